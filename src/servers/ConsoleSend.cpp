#include "servers/ConsoleSend.h"

#include "host/ShellWord.h"

namespace korvath {

QString ConsoleKeysCommand(const QString& SessionName, const QString& Text) {
    // "=NAME:" names the session exactly (never one whose name merely starts
    // with NAME) and its current pane.
    const QString target = ShellWord(QLatin1Char('=') + SessionName + QLatin1Char(':'));
    // tmux ends a command at an argument ending in ";" and drops that ";"; a
    // backslash before it keeps it as a character (and tmux turns "\;" back
    // into ";", so a text ending in "\;" arrives whole as well).
    QString literal = Text;
    if (literal.endsWith(QLatin1Char(';'))) literal.insert(literal.size() - 1, QLatin1Char('\\'));
    return QStringLiteral("tmux send-keys -t ") + target + QStringLiteral(" -l -- ") +
           ShellWord(literal) + QStringLiteral(" && tmux send-keys -t ") + target +
           QStringLiteral(" Enter");
}

void SendConsoleCommand(ICommandRunner& Runner, bool ServerRuns, const QString& SessionName,
                        const QString& Text, const std::function<void()>& CaptureConsole) {
    if (!ServerRuns) return;
    QString ignored;
    Runner.RunCommand(ConsoleKeysCommand(SessionName, Text), ignored, true, true);
    if (CaptureConsole) CaptureConsole();
}

}  // namespace korvath
