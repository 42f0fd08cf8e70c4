#include "host/HostLock.h"

#include "ssh/ShellQuote.h"

namespace korvath::HostLock {

QString Locked(const QString& Command, int Wait) {
    // File descriptor 9 holds the lock file open for the subshell's life; the
    // lock goes with it, also when the command fails or is killed.
    return QStringLiteral("( flock -w %1 9 || { printf '%s\\n' %2 >&2; exit %3; }\n%4\n) 9>>%5")
        .arg(QString::number(Wait), QuoteShellWord(BusyText), QString::number(BusyExitCode),
             Command, LockFile.Text());
}

bool Busy(const TCommandResult& Result) {
    return !Result.TransportFailed && Result.ExitCode == BusyExitCode &&
           Result.ErrOutput.contains(BusyText);
}

}  // namespace korvath::HostLock
