#pragma once

#include <QString>
#include <functional>

#include "host/CommandRunner.h"

namespace korvath {

// Types Text and Enter into the console of the server whose session is
// SessionName, when ServerRuns (the state of the server the user is looking
// at); then calls CaptureConsole, when given, so the console shows the answer.
// The command runs silently (no wait box) and its result is not examined: a
// session that ended in between is seen at the next session list.
void SendConsoleCommand(ICommandRunner& Runner, bool ServerRuns, const QString& SessionName,
                        const QString& Text, const std::function<void()>& CaptureConsole = {});

}  // namespace korvath
