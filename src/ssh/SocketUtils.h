#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "ssh/Exception.h"

namespace korvath {

using TSocket = int;
constexpr TSocket InvalidSocket = -1;

// Keeps the socket layer available while any holder lives. On POSIX there is
// nothing to start, but the counting is kept so that the first creation and the
// last release are decided exactly once.
class ISocketLayer {
public:
    virtual ~ISocketLayer() = default;
    // Creates a TCP stream socket of the family, resolves Host and connects to
    // the first resolved address that accepts. All attempts together take at
    // most TimeoutMilliseconds (0: no limit); running over fails with the
    // system's time-out error. Raises ESocketError.
    virtual TSocket ConnectSocket(const QString& Host, uint16_t Port, uint8_t Family,
                                  long TimeoutMilliseconds) = 0;
};

class TSocketLayer final : public ISocketLayer {
public:
    TSocketLayer();
    ~TSocketLayer() override;
    TSocketLayer(const TSocketLayer&) = delete;
    TSocketLayer& operator=(const TSocketLayer&) = delete;
    TSocket ConnectSocket(const QString& Host, uint16_t Port, uint8_t Family,
                          long TimeoutMilliseconds) override;
    static int InstanceCount();
};

std::shared_ptr<ISocketLayer> GetSocketLayer();

// Returns quietly for 0 and for the would-block codes; otherwise raises
// ESocketError "Socket error: %s (%d), on API '%s'" with the system's text and
// code of the failure and the name of the call that failed. Negative codes are
// resolver (getaddrinfo) results, positive codes are errno values.
void CheckSocketResult(int ErrorCode, const QString& Api);

// Limits how long data sent on the socket may stay unacknowledged before the
// system gives the connection up (TCP_USER_TIMEOUT); 0 keeps the system's default.
void SetUnacknowledgedTimeout(TSocket Socket, unsigned Milliseconds);

// The system's text for a socket or resolver error code.
QString SocketErrorText(int ErrorCode);

}  // namespace korvath
