/*
 * Types a console line into a running server's tmux session silently, failing with tmux's message
 * when the send is refused.
 */
#include "servers/ConsoleSend.h"

#include "servers/Tmux.h"

namespace korvath {

TResult<> SendConsoleCommand(ICommandRunner& Runner, bool ServerRuns, const QString& SessionName,
                             const QString& Text, const std::function<void()>& CaptureConsole) {
    if (!ServerRuns) return {};
    const TCommandResult sent =
        Runner.Execute(Tmux::SendKeysCommand(SessionName, Text), {.Silent = true});
    if (!sent.Succeeded()) {
        const QString reason = sent.ErrOutput.trimmed();
        // The runner's own error text is used only when tmux printed nothing.
        return Fail(reason.isEmpty() ? sent.ErrorText().trimmed() : reason);
    }
    if (CaptureConsole) CaptureConsole();
    return {};
}

}  // namespace korvath
