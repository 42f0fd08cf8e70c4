// A link that stops carrying data without a reset, between the client and the
// real test host: a proxy in between freezes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "TcpProxy.h"
#include "TestHost.h"
#include "Watchdog.h"
#include "host/CommandRunner.h"
#include "ssh/Exception.h"
#include "ssh/SshExec.h"

using namespace korvath;
using namespace std::chrono_literals;

namespace {

// Short liveness settings, so that a dead link is found within seconds:
// libssh2 sends at most every 2 seconds, so the window is 2 x 3 = 6 seconds.
constexpr unsigned TestAliveInterval = 1;
constexpr unsigned TestAliveCountMax = 3;
constexpr qint64 TestAliveWindowMs = 6000;

ISshSessionPtr ThroughProxy(const test::TTcpProxy& Proxy) {
    ISshSessionPtr s = CreateSshSession(QStringLiteral("127.0.0.1"), Proxy.Port());
    s->SetKnownHostCheck(false, {khcaContinue, khcaStop, khcaAsk, khcaStop}, QString());
    s->SetServerAlive(TestAliveInterval, TestAliveCountMax);
    return s;
}

ISshSessionPtr SignedInThroughProxy(const test::TTestHost& Host, const test::TTcpProxy& Proxy) {
    ISshSessionPtr s = ThroughProxy(Proxy);
    s->Connect(AF_INET);
    if (!s->AuthenticatePassword(Host.User, Host.Password))
        ADD_FAILURE() << "sign-in through the proxy";
    return s;
}

}  // namespace

TEST(SshLinkHost, HostThatAcceptsAndSaysNothingFailsTheHandshakeInTime) {
    KORVATH_REQUIRE_TEST_HOST(h);
    test::TTcpProxy proxy(h->Host, h->Port);
    proxy.Freeze();
    ISshSessionPtr s = ThroughProxy(proxy);
    s->SetTimeout(1500);
    QElapsedTimer clock;
    clock.start();
    test::RunWithWatchdog(
        15s,
        [&] {
            try {
                s->Connect(AF_INET);
                ADD_FAILURE() << "connected to a host that said nothing";
            } catch (const ESshError& e) {
                EXPECT_TRUE(e.Message().endsWith(
                    QStringLiteral("(-9), on API \"libssh2_session_handshake\"")))
                    << e.what();
            }
        },
        [&] { proxy.CloseAll(); }, "the handshake with a silent host has no time-out");
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(proxy.AcceptedCount(), 1);
    s->Disconnect();
}

TEST(SshLinkHost, ConnectThatIsNeverAnsweredTimesOut) {
    // A listener whose queue of pending connections is full: the system drops
    // further connection requests, so a connect gets no answer at all.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    QThread::msleep(200);

    ISshSessionPtr s = CreateSshSession(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
    s->SetTimeout(1500);
    QElapsedTimer clock;
    clock.start();
    test::RunWithWatchdog(
        15s,
        [&] {
            try {
                s->Connect(AF_INET);
                ADD_FAILURE() << "connected to a full listener";
            } catch (const ESocketError& e) {
                EXPECT_TRUE(e.Message().endsWith(QStringLiteral(", on API 'connect'"))) << e.what();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("(%1)").arg(ETIMEDOUT)))
                    << e.what();
            }
        },
        [&] { ::shutdown(listener, SHUT_RDWR); },
        "a connect that is never answered has no time-out");
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 4000);
    for (int filler : fillers) ::close(filler);
    ::close(listener);
}

TEST(SshLinkHost, AuthenticationOverADeadLinkIsATransportError) {
    KORVATH_REQUIRE_TEST_HOST(h);
    test::TTcpProxy proxy(h->Host, h->Port);
    ISshSessionPtr s = ThroughProxy(proxy);
    s->SetTimeout(1500);
    s->Connect(AF_INET);
    proxy.Freeze();
    QElapsedTimer clock;
    clock.start();
    // Not "wrong password": the host could not be asked.
    test::RunWithWatchdog(
        15s, [&] { EXPECT_THROW(s->AuthenticatePassword(h->User, h->Password), ESshError); },
        [&] { proxy.CloseAll(); }, "authentication over a dead link has no time-out");
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(s->GetSessionState(), session_Connected);
}

TEST(SshLinkHost, LinkThatDiesDuringACommandIsReportedInTime) {
    KORVATH_REQUIRE_TEST_HOST(h);
    test::TTcpProxy proxy(h->Host, h->Port);
    // Through the runner every host command goes through: the dead link is
    // its ordinary transport failure.
    TCommandRunner runner;
    runner.SshSession = SignedInThroughProxy(*h, proxy);
    runner.SshExec = CreateSshExec(runner.SshSession);
    std::thread freezer([&] {
        QThread::msleep(500);
        proxy.Freeze();
    });
    QElapsedTimer clock;
    clock.start();
    QString data;
    bool ran = true;
    test::RunWithWatchdog(
        30s, [&] { ran = runner.RunCommand(QStringLiteral("sleep 60"), data, true, true); },
        [&] { proxy.CloseAll(); }, "a dead link during a command is never noticed");
    freezer.join();
    const qint64 elapsed = clock.elapsed();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(data.startsWith(QStringLiteral(
        "Error Code-1: LibSSh2 error: The host has not answered for 6 seconds; the connection "
        "is lost (-9), on API \"libssh2_keepalive_send\"")))
        << data.toStdString();
    EXPECT_EQ(runner.ErrorCount, 1);
    // Found one window after the last answer, plus a check step (and room for
    // a loaded machine).
    EXPECT_GE(elapsed, TestAliveWindowMs);
    EXPECT_LT(elapsed, 500 + TestAliveWindowMs + 4000);

    // Nothing waits on the dead link afterwards: a further command and the
    // disconnect fail or return at once.
    clock.restart();
    EXPECT_FALSE(runner.RunCommand(QStringLiteral("true"), data, true, true));
    EXPECT_EQ(runner.ErrorCount, 2);
    runner.SshSession->Disconnect();
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(SshLinkHost, QuietHealthyCommandOutlivesManyIntervals) {
    KORVATH_REQUIRE_TEST_HOST(h);
    test::TTcpProxy proxy(h->Host, h->Port);
    ISshSessionPtr s = SignedInThroughProxy(*h, proxy);
    ISshExecPtr exec = CreateSshExec(s);
    QString out, err;
    int code = -99;
    // Silent for longer than the window, over a slow link: only the answers to
    // the keepalives come, each late, and that is enough.
    proxy.SetDelay(300ms);
    exec->Exec(QStringLiteral("sleep 7; echo done"), out, err, code);
    EXPECT_EQ(out, QStringLiteral("done\n"));
    EXPECT_EQ(code, 0);
}

TEST(SshLinkHost, UnacknowledgedDataGivesTheSocketUpWithinTheWindow) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    auto unacknowledgedLimit = [&] {
        unsigned value = 0;
        socklen_t length = sizeof value;
        EXPECT_EQ(
            ::getsockopt(s->GetSocketHandle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &value, &length), 0);
        return value;
    };
    EXPECT_EQ(unacknowledgedLimit(), ServerAliveInterval * ServerAliveCountMax * 1000);
    s->SetServerAlive(TestAliveInterval, TestAliveCountMax);
    EXPECT_EQ(unacknowledgedLimit(), TestAliveWindowMs);
    s->SetServerAlive(0, TestAliveCountMax);  // check off: the system's default
    EXPECT_EQ(unacknowledgedLimit(), 0u);
}
