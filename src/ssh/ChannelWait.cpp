/*
 * Small helpers for the non-blocking libssh2 loops: a poll on the session's socket, raisers for a
 * time-out and for too much output, and the mapping of a signal name to its number or to a line
 * for the user.
 */
#include "ssh/ChannelWait.h"

#include <poll.h>

#include <cerrno>
#include <utility>

#include "ssh/Exception.h"
#include "ssh/SocketUtils.h"

namespace korvath {

bool WaitSocket(ISshSession& Session, int Milliseconds) {
    pollfd fd{Session.GetSocketHandle(), POLLIN, 0};
    const int directions = libssh2_session_block_directions(Session.GetSessionHandle());
    // When libssh2 is stuck sending, it is waiting for the socket to take writes; polling only for
    // input could sleep through the whole wait.
    if ((directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) != 0) fd.events |= POLLOUT;
    const int rc = ::poll(&fd, 1, Milliseconds);
    // An interrupted poll counts as not ready, like a poll that timed out, and the caller's loop
    // waits again.
    if (rc < 0 && errno != EINTR) CheckSocketResult(errno, QStringLiteral("select"));
    return rc > 0;
}

void RaiseTimeout(ISshSession& Session, const QString& Api) {
    libssh2_session_set_last_error(Session.GetSessionHandle(), LIBSSH2_ERROR_TIMEOUT,
                                   "Timed out waiting on socket");
    RaiseLibSsh2Error(LIBSSH2_ERROR_TIMEOUT, &Session, Api);
}

void RaiseOutputLimit(int64_t Limit) {
    throw EOutputLimit(
        QStringLiteral("The command's output is larger than the limit of %1 bytes; it was stopped")
            .arg(Limit));
}

int SignalNumber(const QByteArray& Name) {
    static const std::pair<const char*, int> known[] = {
        {"HUP", 1},   {"INT", 2},   {"QUIT", 3},  {"ILL", 4},   {"ABRT", 6},
        {"FPE", 8},   {"KILL", 9},  {"USR1", 10}, {"SEGV", 11}, {"USR2", 12},
        {"PIPE", 13}, {"ALRM", 14}, {"TERM", 15}};
    for (const auto& [name, number] : known)
        if (Name == name) return number;
    return 0;
}

QByteArray SignalLine(const ISshSession& Session, const QByteArray& Name) {
    return Session.EncodeText(
        QStringLiteral("The command was ended by the signal %1.\n").arg(Session.DecodeText(Name)));
}

}  // namespace korvath
