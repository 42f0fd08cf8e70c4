#pragma once

#include <QString>

#include "host/CommandRunner.h"
#include "host/HostPaths.h"

namespace korvath::HostLock {

// Every step that reads, changes and writes back a file of the host's tree,
// and every lifecycle step that must not interleave with another client's,
// runs as one host command holding one lock: flock(1) on this file. Two
// administrators' steps then follow each other instead of mixing. A lock dies
// with the process that holds it, so a client that vanished frees it; a step
// that hangs is waited for at most WaitSeconds.
inline const THostPath LockFile{"~/Servers/Data/.lock"};
constexpr int WaitSeconds = 30;
// The exit status of a command that could not get the lock in time.
constexpr int BusyExitCode = 75;
inline const QString BusyText = QStringLiteral(
    "Another change on the host is holding its lock (~/Servers/Data/.lock); nothing was done. "
    "Try again in a moment.");

// Command, run in a subshell with the lock held. When the lock stays taken
// for Wait seconds, Command does not run: the result has BusyExitCode and
// BusyText on standard error.
QString Locked(const QString& Command, int Wait = WaitSeconds);

// Whether Result is that of a locked command that did not get the lock.
bool Busy(const TCommandResult& Result);

}  // namespace korvath::HostLock
