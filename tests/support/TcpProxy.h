#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

namespace korvath::test {

// Forwards every TCP connection made to Port() on 127.0.0.1 to a target, on a
// thread of its own, to stand in for the network between client and host.
// Frozen, it forwards nothing in either direction and keeps both connections
// open: a link that died without a reset (cable, Wi-Fi, NAT expiry). With a
// delay, every chunk is held that long in each direction, in order, while
// later chunks keep flowing behind it: a distant link, not a narrow one.
class TTcpProxy final {
public:
    TTcpProxy(const QString& TargetHost, uint16_t TargetPort);
    ~TTcpProxy();
    TTcpProxy(const TTcpProxy&) = delete;
    TTcpProxy& operator=(const TTcpProxy&) = delete;

    uint16_t Port() const;
    void Freeze();
    void Thaw();
    void SetDelay(std::chrono::milliseconds Delay);
    // Closes every forwarded connection (both ends), as a reset would.
    void CloseAll();
    // Connections accepted so far.
    int AcceptedCount() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace korvath::test
