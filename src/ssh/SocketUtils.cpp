#include "ssh/SocketUtils.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace korvath {

namespace {
std::atomic<int> WinSockCount{0};
}

TWinSock::TWinSock() { ++WinSockCount; }
TWinSock::~TWinSock() { --WinSockCount; }
int TWinSock::InstanceCount() { return WinSockCount.load(); }

std::shared_ptr<IWinSock> GetWinSock() { return std::make_shared<TWinSock>(); }

QString SocketErrorText(int ErrorCode) {
    if (ErrorCode < 0) return QString::fromLocal8Bit(gai_strerror(ErrorCode));
    return QString::fromLocal8Bit(std::strerror(ErrorCode));
}

void CheckSocketResult(int ErrorCode, const QString& Api) {
    if (ErrorCode == 0 || ErrorCode == EWOULDBLOCK || ErrorCode == EAGAIN ||
        ErrorCode == EINPROGRESS)
        return;
    throw ESocketError(QStringLiteral("Windows socket error: %1 (%2), on API '%3'")
                           .arg(SocketErrorText(ErrorCode))
                           .arg(ErrorCode)
                           .arg(Api));
}

TSocket TWinSock::ConnectSocket(const QString& Host, uint16_t Port, uint8_t Family) {
    TSocket sock = ::socket(Family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (sock < 0) CheckSocketResult(errno, QStringLiteral("socket"));

    addrinfo hints{};
    hints.ai_family = Family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const QByteArray host = Host.toUtf8();
    const QByteArray service = QByteArray::number(Port);
    int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &list);
    if (rc == EAI_SYSTEM) rc = errno;
    if (rc != 0) {
        ::close(sock);  // the socket never reaches the caller
        CheckSocketResult(rc, QStringLiteral("GetaddrinfoW"));
    }

    bool connected = false;
    int lastError = 0;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (::connect(sock, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
            break;
        }
        lastError = errno;
    }
    ::freeaddrinfo(list);
    if (!connected) {
        ::close(sock);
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

}  // namespace korvath
