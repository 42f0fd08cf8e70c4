#pragma once

// Waiting on the host for the non-blocking libssh2 steps of a command, shared
// by the ways a command reaches the host.

#include <libssh2.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>

#include "ssh/LibSsh2.h"
#include "ssh/SshSession.h"

namespace korvath {

// Runs libssh2 calls without blocking for its lifetime, so that every wait
// goes through AwaitStep and checks the link for life; blocking again after.
class TNonBlockingScope final {
public:
    explicit TNonBlockingScope(ISshSession& Session) : FSession(Session) {
        FSession.SetBlockingMode(false);
    }
    ~TNonBlockingScope() { FSession.SetBlockingMode(true); }
    TNonBlockingScope(const TNonBlockingScope&) = delete;
    TNonBlockingScope& operator=(const TNonBlockingScope&) = delete;

private:
    ISshSession& FSession;
};

// Waits up to Milliseconds for the session's socket to be ready in the
// directions libssh2 waits for; true when it is.
bool WaitSocket(ISshSession& Session, int Milliseconds);

// Raises libssh2's time-out error as the failure of Api.
[[noreturn]] void RaiseTimeout(ISshSession& Session, const QString& Api);

// Raises the error of a command whose outputs together passed Limit bytes.
[[noreturn]] void RaiseOutputLimit(int64_t Limit);

// The number of a signal named as RFC 4254 names them (without "SIG"), on
// Linux; 0 for a name not known here.
int SignalNumber(const QByteArray& Name);

// The line that ends the error output of a command ended by the signal Name.
QByteArray SignalLine(const ISshSession& Session, const QByteArray& Name);

// Repeats Step (a non-blocking libssh2 call) while it would block, waiting for
// the socket in between and checking that the host is alive, and returns its
// first other result. Raises libssh2's time-out error once the session's
// time-out passed, and the liveness check's error when the link is dead.
template <class TStep>
int AwaitResult(ISshSession& Session, TStep Step, const QString& Api) {
    const long timeout = libssh2_session_get_timeout(Session.GetSessionHandle());
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const int rc = Step();
        if (rc != LIBSSH2_ERROR_EAGAIN) return rc;
        Session.CheckServerAlive();
        if (timeout > 0 && elapsed.elapsed() >= timeout) RaiseTimeout(Session, Api);
        WaitSocket(Session, 1000);
    }
}

// AwaitResult that raises the error of any negative result.
template <class TStep>
int AwaitStep(ISshSession& Session, TStep Step, const QString& Api) {
    const int rc = AwaitResult(Session, Step, Api);
    CheckLibSsh2Result(rc, &Session, Api);
    return rc;
}

}  // namespace korvath
