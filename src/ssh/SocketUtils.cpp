/*
 * Opens TCP connections for the SSH code and turns socket and resolver failures into ESocketError.
 * ConnectSocket resolves the host and tries each address in turn with a non-blocking connect. One
 * deadline covers all the attempts together, and the socket it returns is back in blocking mode
 * with TCP_NODELAY set. CheckSocketResult is where an error code becomes an exception. Each live
 * TSocketLayer is counted in one process-wide counter.
 */
#include "ssh/SocketUtils.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace korvath {

namespace {
// Atomic, so layers created and destroyed on different threads still keep the count exact.
std::atomic<int> SocketLayerCount{0};
}

TSocketLayer::TSocketLayer() {
    ++SocketLayerCount;
}
TSocketLayer::~TSocketLayer() {
    --SocketLayerCount;
}
int TSocketLayer::InstanceCount() {
    return SocketLayerCount.load();
}

// Each call makes a new layer, so InstanceCount tells how many holders are alive right now.
std::shared_ptr<ISocketLayer> GetSocketLayer() {
    return std::make_shared<TSocketLayer>();
}

QString SocketErrorText(int ErrorCode) {
    // Resolver codes (EAI_*) are negative, so the sign decides which table gives the text.
    if (ErrorCode < 0) return QString::fromLocal8Bit(gai_strerror(ErrorCode));
    return QString::fromLocal8Bit(std::strerror(ErrorCode));
}

void CheckSocketResult(int ErrorCode, const QString& Api) {
    if (ErrorCode == 0 || ErrorCode == EWOULDBLOCK || ErrorCode == EAGAIN ||
        ErrorCode == EINPROGRESS)
        return;
    throw ESocketError(QStringLiteral("Socket error: %1 (%2), on API '%3'")
                           .arg(SocketErrorText(ErrorCode))
                           .arg(ErrorCode)
                           .arg(Api));
}

namespace {

// Connects Sock to Address without blocking past Deadline (an invalid timer:
// no limit). Returns 0 or the errno of the failure.
int ConnectBefore(TSocket Sock, const addrinfo& Address, const QDeadlineTimer& Deadline) {
    // The original flags are kept so that blocking mode can be restored once the connect has
    // succeeded.
    const int flags = ::fcntl(Sock, F_GETFL);
    if (flags < 0 || ::fcntl(Sock, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
    int error = 0;
    if (::connect(Sock, Address.ai_addr, Address.ai_addrlen) != 0) {
        error = errno;
        // An interrupted connect also goes on in the background, so it is waited for like one in
        // progress. After a poll, SO_ERROR gives 0 for a connected socket, which ends the loop, or
        // the connect's own errno.
        while (error == EINPROGRESS || error == EINTR) {
            pollfd fd{Sock, POLLOUT, 0};
            const qint64 left = Deadline.remainingTime();  // -1: forever
            // An expired deadline gives 0 here: poll returns at once and the attempt fails as
            // ETIMEDOUT.
            const int rc = ::poll(&fd, 1, left < 0 ? -1 : static_cast<int>(left));
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) return errno;
            if (rc == 0) return ETIMEDOUT;
            socklen_t len = sizeof error;
            if (::getsockopt(Sock, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
        }
    }
    // Only on success, because the caller closes a socket that failed anyway.
    if (error == 0 && ::fcntl(Sock, F_SETFL, flags) < 0) error = errno;
    return error;
}

}  // namespace

TSocket TSocketLayer::ConnectSocket(const QString& Host, uint16_t Port, uint8_t Family,
                                    long TimeoutMilliseconds) {
    // Any value of 0 or less means no limit.
    const QDeadlineTimer deadline = TimeoutMilliseconds > 0
                                        ? QDeadlineTimer(TimeoutMilliseconds)
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    addrinfo hints{};
    hints.ai_family = Family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const QByteArray host = Host.toUtf8();
    const QByteArray service = QByteArray::number(Port);
    int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &list);
    // EAI_SYSTEM means the cause is in errno, which is then reported as a positive errno code.
    if (rc == EAI_SYSTEM) rc = errno;
    if (rc != 0) CheckSocketResult(rc, QStringLiteral("getaddrinfo"));

    // Each address gets a socket of its own: a socket whose connect failed may
    // not be connected again.
    TSocket sock = InvalidSocket;
    int lastError = 0;
    int socketError = 0;
    // The loop stops at the first address that connects.
    for (addrinfo* a = list; a != nullptr && sock == InvalidSocket; a = a->ai_next) {
        const TSocket candidate = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        // If no socket can be created, the next addresses will not fare better, so the loop stops
        // and the failure is raised below.
        if (candidate < 0) {
            socketError = errno;
            break;
        }
        lastError = ConnectBefore(candidate, *a, deadline);
        if (lastError == 0)
            sock = candidate;
        else
            ::close(candidate);
        // The deadline is shared, so later addresses would get no time at all.
        if (lastError == ETIMEDOUT) break;  // the time for all attempts is used up
    }
    ::freeaddrinfo(list);
    if (socketError != 0) CheckSocketResult(socketError, QStringLiteral("socket"));
    if (sock == InvalidSocket) {
        // A would-block code would pass the check quietly; a failed connect must not.
        if (lastError == 0 || lastError == EWOULDBLOCK || lastError == EINPROGRESS)
            lastError = ECONNREFUSED;
        CheckSocketResult(lastError, QStringLiteral("connect"));
    }

    // Each command is a short request/response exchange: without this every
    // command waits on delayed acknowledgements.
    int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return sock;
}

// The value is in milliseconds; 0 puts the system's default back.
void SetUnacknowledgedTimeout(TSocket Socket, unsigned Milliseconds) {
    if (Socket == InvalidSocket) return;
    ::setsockopt(Socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &Milliseconds, sizeof Milliseconds);
}

}  // namespace korvath
