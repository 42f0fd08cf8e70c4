#include "servers/ConsoleSend.h"

#include "servers/Tmux.h"

namespace korvath {

void SendConsoleCommand(ICommandRunner& Runner, bool ServerRuns, const QString& SessionName,
                        const QString& Text, const std::function<void()>& CaptureConsole) {
    if (!ServerRuns) return;
    QString ignored;
    Runner.RunCommand(Tmux::SendKeysCommand(SessionName, Text), ignored, true, true);
    if (CaptureConsole) CaptureConsole();
}

}  // namespace korvath
