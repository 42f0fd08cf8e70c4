/*
 * Relays TCP connections from a free loopback port to one IPv4 target, so that tests can make a
 * link stall, lag or break. A single thread polls the listener, a wake pipe and every link's
 * sockets. Each link has two directions, whose bytes are queued as chunks with a due time and
 * written once due. The public methods only set atomics and write a byte to the wake pipe, so the
 * thread wakes and rebuilds its poll set with the new settings; Links is touched only by that
 * thread.
 */
#include "TcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvath::test {

namespace {

using TClock = std::chrono::steady_clock;

// Bytes held in one direction before the proxy stops reading from the sender.
// A delayed link holds what arrives during the delay, so this caps the
// throughput at MaxQueued per delay: 256 MB keeps a 100 ms delay above 2 GB/s,
// faster than anything on this side of the proxy sends.
constexpr size_t MaxQueued = size_t{256} << 20;

// Due is when the chunk may be forwarded; Sent counts the bytes already written after a partial
// send.
struct TChunk {
    TClock::time_point Due;
    std::string Bytes;
    size_t Sent = 0;
};

// One direction of a connection: read from From, written to To.
struct TDirection {
    int From = -1;
    int To = -1;
    std::deque<TChunk> Queue;
    // Queued counts the unsent bytes across the whole queue and is compared with MaxQueued to
    // decide whether to keep reading.
    size_t Queued = 0;
    bool Ended = false;     // From reached its end
    bool ShutDown = false;  // the end was passed on to To
};

struct TLink {
    int Client = -1;
    int Server = -1;
    TDirection Up;    // client to server
    TDirection Down;  // server to client
    bool Failed = false;
    // A finished or failed link is closed and dropped at the end of the loop.
    bool Done() const { return Failed || (Up.ShutDown && Down.ShutDown); }
};

void SetNonBlocking(int Fd) {
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

[[noreturn]] void Fail(const std::string& What) {
    // Appends the errno of the failing call as a number.
    throw std::runtime_error("TTcpProxy: " + What + ": " + std::to_string(errno));
}

}  // namespace

struct TTcpProxy::TImpl {
    sockaddr_in Target{};
    int Listener = -1;
    int WakeRead = -1;
    int WakeWrite = -1;
    uint16_t Port = 0;
    std::atomic<bool> Frozen{false};
    std::atomic<bool> Stop{false};
    std::atomic<bool> CloseRequested{false};
    std::atomic<int64_t> DelayMs{0};
    std::atomic<int> Accepted{0};
    // std::list keeps the TLink addresses held in Run's watch list valid while Accept appends new
    // links.
    std::list<TLink> Links;  // only the thread touches these
    std::thread Thread;

    void Wake() const {
        const char c = 0;
        // The pipe is non-blocking, so a full pipe drops the byte instead of blocking; the bytes
        // already in it wake poll anyway.
        [[maybe_unused]] const ssize_t n = ::write(WakeWrite, &c, 1);
    }

    void Accept() {
        const int client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        // Counted as soon as the client is accepted, even if the connection to the target then
        // fails.
        ++Accepted;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The connect is blocking, so the thread waits for the target before serving any other
        // link; if it fails, the client is closed and sees its connection end.
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&Target), sizeof Target) != 0) {
            if (server >= 0) ::close(server);
            ::close(client);
            return;
        }
        // TCP_NODELAY keeps small writes from being held back, so the only lag added is the set
        // delay.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SetNonBlocking(client);
        SetNonBlocking(server);
        TLink& link = Links.emplace_back();
        link.Client = client;
        link.Server = server;
        link.Up.From = client;
        link.Up.To = server;
        link.Down.From = server;
        link.Down.To = client;
    }

    void Read(TLink& Link, TDirection& Dir) {
        std::string buffer(65536, '\0');
        // EAGAIN and EINTR leave the link as it is; any other error fails the whole link; 0 bytes
        // marks the end of From.
        const ssize_t n = ::read(Dir.From, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) Link.Failed = true;
            return;
        }
        if (n == 0) {
            Dir.Ended = true;
            return;
        }
        buffer.resize(static_cast<size_t>(n));
        Dir.Queued += buffer.size();
        // The due time uses the delay in force at read time; e.g. with 100 ms, bytes read at t go
        // out no earlier than t + 100 ms, and a later SetDelay does not move chunks already
        // queued.
        Dir.Queue.push_back(
            {TClock::now() + std::chrono::milliseconds(DelayMs.load()), std::move(buffer), 0});
    }

    void Write(TLink& Link, TDirection& Dir) {
        while (!Dir.Queue.empty() && Dir.Queue.front().Due <= TClock::now()) {
            TChunk& chunk = Dir.Queue.front();
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
            const ssize_t n = ::send(Dir.To, chunk.Bytes.data() + chunk.Sent,
                                     chunk.Bytes.size() - chunk.Sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EINTR) Link.Failed = true;
                return;
            }
            chunk.Sent += static_cast<size_t>(n);
            Dir.Queued -= static_cast<size_t>(n);
            // A partial send leaves the rest for the next POLLOUT, so chunks go out strictly in
            // order.
            if (chunk.Sent < chunk.Bytes.size()) return;
            Dir.Queue.pop_front();
        }
        // Once the sender has ended and everything is forwarded, the end is passed on by shutting
        // down only the write half, so the other direction keeps working.
        if (Dir.Ended && Dir.Queue.empty() && !Dir.ShutDown) {
            ::shutdown(Dir.To, SHUT_WR);
            Dir.ShutDown = true;
        }
    }

    static void Close(TLink& Link) {
        ::close(Link.Client);
        ::close(Link.Server);
    }

    void Run() {
        struct TWatch {
            TLink* Link;
            TDirection* Dir;
            bool Writing;
        };
        while (!Stop) {
            // exchange clears the request as it reads it, so one CloseAll closes the links present
            // at that moment, once.
            if (CloseRequested.exchange(false)) {
                for (TLink& link : Links) Close(link);
                Links.clear();
            }
            // fds[0] and fds[1] are the wake pipe and the listener; each watch i matches fds[i +
            // 2].
            std::vector<pollfd> fds{{WakeRead, POLLIN, 0}, {Listener, POLLIN, 0}};
            std::vector<TWatch> watches;
            int timeout = -1;
            const auto now = TClock::now();
            // While frozen, no link socket is polled and the timeout stays -1, so bytes wait in
            // the kernel buffers; new connections are still accepted.
            if (!Frozen) {
                for (TLink& link : Links) {
                    for (TDirection* dir : {&link.Up, &link.Down}) {
                        // Reading stops while a direction holds MaxQueued bytes or more, so a slow
                        // receiver holds back the sender.
                        if (!dir->Ended && dir->Queued < MaxQueued) {
                            fds.push_back({dir->From, POLLIN, 0});
                            watches.push_back({&link, dir, false});
                        }
                        const bool due = !dir->Queue.empty() && dir->Queue.front().Due <= now;
                        if (due || (dir->Ended && dir->Queue.empty() && !dir->ShutDown)) {
                            fds.push_back({dir->To, POLLOUT, 0});
                            watches.push_back({&link, dir, true});
                        } else if (!dir->Queue.empty()) {
                            // The timeout is the time left to the earliest due chunk plus 1 ms,
                            // since duration_cast rounds down; e.g. 40.7 ms left gives 40 + 1 =
                            // 41.
                            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  dir->Queue.front().Due - now)
                                                  .count() +
                                              1;
                            if (timeout < 0 || wait < timeout) timeout = static_cast<int>(wait);
                        }
                    }
                }
            }
            // Any poll error other than EINTR ends the thread.
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
            if ((fds[0].revents & POLLIN) != 0) {
                char drain[64];
                [[maybe_unused]] const ssize_t n = ::read(WakeRead, drain, sizeof drain);
            }
            if ((fds[1].revents & POLLIN) != 0) Accept();
            // Freeze may have been set during poll; the watches are then left unserved until Thaw.
            if (Frozen) continue;
            for (size_t i = 0; i < watches.size(); ++i) {
                if (fds[i + 2].revents == 0) continue;
                if (watches[i].Writing)
                    Write(*watches[i].Link, *watches[i].Dir);
                else
                    Read(*watches[i].Link, *watches[i].Dir);
            }
            for (auto it = Links.begin(); it != Links.end();) {
                if (it->Done()) {
                    Close(*it);
                    it = Links.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
};

TTcpProxy::TTcpProxy(const QString& TargetHost, uint16_t TargetPort)
    : FImpl(std::make_unique<TImpl>()) {
    TImpl& d = *FImpl;
    d.Target.sin_family = AF_INET;
    d.Target.sin_port = htons(TargetPort);
    if (::inet_pton(AF_INET, TargetHost.toUtf8().constData(), &d.Target.sin_addr) != 1)
        throw std::runtime_error("TTcpProxy: the target must be an IPv4 address");
    d.Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (d.Listener < 0) Fail("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof local;
    if (::bind(d.Listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(d.Listener, 16) != 0 ||
        ::getsockname(d.Listener, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        Fail("listen");
    d.Port = ntohs(local.sin_port);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
    d.WakeRead = wake[0];
    d.WakeWrite = wake[1];
    // d lives on the heap behind FImpl, so its address stays the same for the thread's whole life.
    d.Thread = std::thread([&d] { d.Run(); });
}

TTcpProxy::~TTcpProxy() {
    // Stop is set before the wake, so the woken loop sees it and returns.
    FImpl->Stop = true;
    FImpl->Wake();
    FImpl->Thread.join();
    // Links still open when the thread ended are closed here, since the thread no longer touches
    // them.
    for (TLink& link : FImpl->Links) TImpl::Close(link);
    ::close(FImpl->Listener);
    ::close(FImpl->WakeRead);
    ::close(FImpl->WakeWrite);
}

uint16_t TTcpProxy::Port() const {
    return FImpl->Port;
}

// Existing links stop moving data until Thaw; bytes already queued keep their due times.
void TTcpProxy::Freeze() {
    FImpl->Frozen = true;
    FImpl->Wake();
}

void TTcpProxy::Thaw() {
    FImpl->Frozen = false;
    FImpl->Wake();
}

// Applies only to data read after the call.
void TTcpProxy::SetDelay(std::chrono::milliseconds Delay) {
    FImpl->DelayMs = Delay.count();
    FImpl->Wake();
}

// The links are closed on the proxy thread at the start of its next loop; connections made after
// that stay open.
void TTcpProxy::CloseAll() {
    FImpl->CloseRequested = true;
    FImpl->Wake();
}

int TTcpProxy::AcceptedCount() const {
    return FImpl->Accepted.load();
}

}  // namespace korvath::test
