#pragma once

#include <QString>
#include <functional>

#include "host/CommandRunner.h"
#include "ssh/Result.h"

namespace korvath {

// Types Text and Enter into the console of the server whose session is
// SessionName, when ServerRuns (the state of the server the user is looking
// at); then calls CaptureConsole, when given, so the console shows the answer.
// The command runs silently (no wait box). A stopped server is sent nothing,
// which is no failure. A send tmux refuses (a line longer than a tmux command
// may be, a session that ended since the session list was read) fails with
// tmux's message, and nothing is captured.
TResult<> SendConsoleCommand(ICommandRunner& Runner, bool ServerRuns, const QString& SessionName,
                             const QString& Text, const std::function<void()>& CaptureConsole = {});

}  // namespace korvath
