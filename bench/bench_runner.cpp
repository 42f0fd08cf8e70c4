// Measures the cost of one command through the runner against a bare libssh2
// channel (open, exec, read, close) on a connection of the same kind, both
// through the benchmark link with --delay MS each way. Needs the test host:
//   KORVATH_TESTHOST_ENV=/tmp/th/env build/.../bench/bench_runner [--delay MS] [N]
// N commands per round (300 by default, 20 with a delay), three rounds each.
#include <libssh2.h>

#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "BenchLink.h"
#include "TestHost.h"

using namespace korvath;

namespace {

double BareChannelLoop(LIBSSH2_SESSION* session, int n) {
    std::vector<char> buffer(8191);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        LIBSSH2_CHANNEL* c =
            libssh2_channel_open_ex(session, "session", 7, 0x10000, 0x8000, nullptr, 0);
        if (c == nullptr || libssh2_channel_exec(c, "true") != 0) {
            std::fprintf(stderr, "bare channel failed\n");
            return -1;
        }
        while (libssh2_channel_read_ex(c, 0, buffer.data(), buffer.size()) > 0) {
        }
        while (libssh2_channel_read_ex(c, 1, buffer.data(), buffer.size()) > 0) {
        }
        libssh2_channel_close(c);
        libssh2_channel_free(c);
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6 / n;
}

double RunnerLoop(TCommandRunner& runner, int n) {
    QString data;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        if (!runner.RunCommand(QStringLiteral("true"), data, true, false)) {
            std::fprintf(stderr, "runner failed: %s\n", qPrintable(data));
            return -1;
        }
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6 / n;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    const int n = args.isEmpty() ? (delay > 0 ? 20 : 300) : args[0].toInt();
    if (n <= 0) {
        std::fprintf(stderr, "usage: bench_runner [--delay MS] [N]\n");
        return 2;
    }
    const test::TTestHost* direct = bench::TestHostOrSay();
    if (direct == nullptr) return 2;
    const bench::TBenchLink link(*direct, delay);
    const test::TTestHost* host = &link.Host();
    auto runner = test::ConnectTestRunner(*host);
    ISshSessionPtr bare = test::ConnectTestSession(*host);

    // Warm up both paths, then alternate rounds so that drift affects both alike.
    const int warmUp = delay > 0 ? 3 : 20;
    RunnerLoop(*runner, warmUp);
    BareChannelLoop(bare->GetSessionHandle(), warmUp);
    double r = 0, b = 0;
    for (int round = 0; round < 3; ++round) {
        r += RunnerLoop(*runner, n);
        b += BareChannelLoop(bare->GetSessionHandle(), n);
    }
    r /= 3;
    b /= 3;
    std::printf("delay each way:           %d ms\n", delay);
    std::printf("RunCommand(\"true\"):      %.3f ms per call (%d calls x 3)\n", r, n);
    std::printf("bare libssh2 channel:     %.3f ms per call\n", b);
    std::printf("ratio runner / bare:      %.2f\n", r / b);
    return 0;
}
