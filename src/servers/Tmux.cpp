#include "servers/Tmux.h"

#include "ssh/ShellQuote.h"

namespace korvath::Tmux {

namespace {

// "-t" with the session named exactly ID.
QString SessionTarget(const QString& ID) {
    return QStringLiteral(" -t ") + QuoteShellWord(QLatin1Char('=') + ID);
}

// "-t" with the current pane of the session named exactly ID.
QString PaneTarget(const QString& ID) {
    return QStringLiteral(" -t ") + QuoteShellWord(QLatin1Char('=') + ID + QLatin1Char(':'));
}

}  // namespace

QString ListSessionsCommand() {
    return QStringLiteral("tmux list-s -F \"#{session_name},#{session_created}\"");
}

QString NewSessionCommand(const QString& Name, const QString& ShellCommand) {
    return QStringLiteral("tmux new-session -d -s ") + QuoteShellWord(Name) + QLatin1Char(' ') +
           QuoteShellWord(ShellCommand);
}

QString HasSessionCommand(const QString& ID) {
    return QStringLiteral("tmux has-session") + SessionTarget(ID);
}

QString KillSessionCommand(const QString& ID) {
    return QStringLiteral("tmux kill-session") + SessionTarget(ID);
}

QString CaptureCommand(const QString& ID) {
    // -J joins the lines the pane wrapped at its width, so that a view wraps
    // them at its own.
    return QStringLiteral("tmux capture-pane -p -J") + PaneTarget(ID) + QStringLiteral(" -S -");
}

QString SendKeysCommand(const QString& ID, const QString& Text) {
    // tmux ends a command at an argument ending in ";" and drops that ";"; a
    // backslash before it keeps it as a character (and tmux turns "\;" back
    // into ";", so a text ending in "\;" arrives whole as well).
    QString literal = Text;
    if (literal.endsWith(QLatin1Char(';'))) literal.insert(literal.size() - 1, QLatin1Char('\\'));
    const QString target = PaneTarget(ID);
    return QStringLiteral("tmux send-keys") + target + QStringLiteral(" -l -- ") +
           QuoteShellWord(literal) + QStringLiteral(" && tmux send-keys") + target +
           QStringLiteral(" Enter");
}

bool NoServerRunning(const TCommandResult& ListResult) {
    if (ListResult.TransportFailed || ListResult.ExitCode != 1) return false;
    const QString error = ListResult.ErrOutput.trimmed();
    if (error.contains(QLatin1Char('\n'))) return false;
    return error.startsWith(QStringLiteral("no server running on ")) ||
           (error.startsWith(QStringLiteral("error connecting to ")) &&
            error.endsWith(QStringLiteral(" (No such file or directory)")));
}

}  // namespace korvath::Tmux
