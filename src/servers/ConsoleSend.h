#pragma once

#include <QString>
#include <functional>

#include "host/CommandRunner.h"

namespace korvath {

// The command that types Text into the pane of the tmux session named exactly
// SessionName, then presses Enter. The text arrives as typed: it is one quoted
// shell word, tmux takes it as literal characters (-l), never as key names
// ("Enter", "C-c"), and a final ";" is escaped so that tmux does not read it as
// the end of its command. Enter goes as a key of its own.
QString ConsoleKeysCommand(const QString& SessionName, const QString& Text);

// Types Text and Enter into the console of the server whose session is
// SessionName, when ServerRuns (the state of the server the user is looking
// at); then calls CaptureConsole, when given, so the console shows the answer.
// The command runs silently (no wait box) and its result is not examined: a
// session that ended in between is seen at the next session list.
void SendConsoleCommand(ICommandRunner& Runner, bool ServerRuns, const QString& SessionName,
                        const QString& Text, const std::function<void()>& CaptureConsole = {});

}  // namespace korvath
