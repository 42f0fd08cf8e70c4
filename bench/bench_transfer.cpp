// Measures the hex file transfer against the test host:
//   - peak memory of reading a 100 MB file (getrusage maxrss, before and after),
//   - LoadFileStream of 10 MB against the bare transfer of the same
//     "xxd -g 1 -ps" output over a libssh2 channel,
//   - the parse of 20 MB of dump text,
//   - WriteFileStream of 1 MB and 10 MB: time and number of commands.
// Needs the test host:
//   KORVATH_TESTHOST_ENV=/tmp/th/env build/.../bench/bench_transfer
// Works in ~/korvath-bench on the host and removes it at the end.
#include <libssh2.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ScriptedRunner.h"
#include "TestHost.h"
#include "host/HexText.h"
#include "host/HexTransfer.h"

using namespace korvath;

namespace {

constexpr qsizetype MB = 1024 * 1024;

long MaxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

bool Shell(TCommandRunner& Runner, const QString& Command) {
    QString data;
    if (Runner.RunCommand(Command, data, true, true)) return true;
    std::fprintf(stderr, "host command failed: %s\n%s\n", qPrintable(Command), qPrintable(data));
    return false;
}

// The same dump read over a plain blocking channel into one byte array:
// what the transfer costs without the runner, the text decoding and the parse.
double BareRead(LIBSSH2_SESSION* Session, const char* Command, bool SmallWindow, qsizetype& Bytes) {
    QElapsedTimer t;
    t.start();
    LIBSSH2_CHANNEL* c = SmallWindow
                             ? libssh2_channel_open_ex(Session, "session", 7, ExecWindowSize,
                                                       ExecPacketSize, nullptr, 0)
                             : libssh2_channel_open_session(Session);
    if (c == nullptr || libssh2_channel_exec(c, Command) != 0) return -1;
    QByteArray out;
    std::vector<char> buffer(256 * 1024);
    ssize_t n;
    while ((n = libssh2_channel_read(c, buffer.data(), buffer.size())) > 0)
        out.append(buffer.data(), n);
    while (libssh2_channel_read_stderr(c, buffer.data(), buffer.size()) > 0) {
    }
    libssh2_channel_close(c);
    libssh2_channel_free(c);
    Bytes = out.size();
    return Ms(t);
}

QByteArray RandomBytes(qsizetype Size) {
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), Size / 4);
    return b;
}

}  // namespace

int main() {
    QString why;
    const test::TTestHost* host = test::TTestHost::Get(&why);
    if (host == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    auto runner = test::ConnectTestRunner(*host);
    const QString dir = QStringLiteral("~/korvath-bench");
    if (!Shell(*runner, QStringLiteral("rm -rf ~/korvath-bench && mkdir ~/korvath-bench && "
                                       "head -c 104857600 /dev/urandom > ~/korvath-bench/f100 && "
                                       "head -c 10485760 /dev/urandom > ~/korvath-bench/f10")))
        return 1;

    THexTransfer transfer(*runner);
    transfer.UserID = [] { return QStringLiteral("bench"); };

    // Peak memory first, while the process is still small.
    {
        const long before = MaxRssKb();
        QBuffer m;
        m.open(QIODevice::ReadWrite);
        QElapsedTimer t;
        t.start();
        const THostPath f100 = THostPath::Typed(dir + QStringLiteral("/f100")).value();
        const bool ok = transfer.LoadFileStream(f100, m);
        const double ms = Ms(t);
        const long after = MaxRssKb();
        std::printf("read 100 MB:               %s, %.0f ms, %lld bytes\n", ok ? "ok" : "FAILED",
                    ms, static_cast<long long>(m.size()));
        std::printf("  peak memory growth:      %.1f MB (%.2f x the file)\n",
                    (after - before) / 1024.0, (after - before) / 1024.0 / 100.0);
    }

    // LoadFileStream of 10 MB against the bare channel, best of three each.
    {
        ISshSessionPtr bare = test::ConnectTestSession(*host);
        const QByteArray command = QStringLiteral("xxd -g 1 -ps %1/f10")
                                       .arg(dir)
                                       .toUtf8()
                                       .replace("~", host->Home.toUtf8());
        double load = 1e18, bareDefault = 1e18, bareSmall = 1e18;
        qsizetype dumpBytes = 0;
        for (int round = 0; round < 3; ++round) {
            QBuffer m;
            m.open(QIODevice::ReadWrite);
            QElapsedTimer t;
            t.start();
            const THostPath f10 = THostPath::Typed(dir + QStringLiteral("/f10")).value();
            if (!transfer.LoadFileStream(f10, m) || m.size() != 10 * MB) {
                std::fprintf(stderr, "LoadFileStream of 10 MB failed\n");
                return 1;
            }
            load = std::min(load, Ms(t));
            bareDefault = std::min(bareDefault, BareRead(bare->GetSessionHandle(),
                                                         command.constData(), false, dumpBytes));
            bareSmall = std::min(bareSmall, BareRead(bare->GetSessionHandle(), command.constData(),
                                                     true, dumpBytes));
        }
        std::printf("LoadFileStream 10 MB:      %.0f ms\n", load);
        std::printf(
            "  bare channel, default window (2 MB): %.0f ms for %lld dump bytes -> ratio %.2f\n",
            bareDefault, static_cast<long long>(dumpBytes), load / bareDefault);
        std::printf("  bare channel, the exec's window (64 KB): %.0f ms -> ratio %.2f\n", bareSmall,
                    load / bareSmall);
    }

    // The parse of 20 MB of dump text, as xxd prints it.
    {
        const QString hex = HexEncode(RandomBytes(10 * MB)).toLower();
        QString dump;
        dump.reserve(hex.size() + hex.size() / 60 + 1);
        for (qsizetype i = 0; i < hex.size(); i += 60) {
            dump.append(QStringView(hex).mid(i, 60));
            dump.append(QLatin1Char('\n'));
        }
        double best = 1e18;
        for (int round = 0; round < 5; ++round) {
            QByteArray out;
            QElapsedTimer t;
            t.start();
            ParseHexDump(dump, out);
            best = std::min(best, Ms(t));
        }
        std::printf("parse %.1f M characters of dump: %.1f ms (best of 5)\n", dump.size() / 1e6,
                    best);
    }

    // Writes: time and commands.
    for (const qsizetype size : {1 * MB, 10 * MB}) {
        test::ScriptedRunner counting;
        counting.Forward = runner.get();
        THexTransfer writer(counting);
        writer.UserID = [] { return QStringLiteral("bench"); };
        QBuffer m;
        m.setData(RandomBytes(size));
        m.open(QIODevice::ReadOnly);
        QElapsedTimer t;
        t.start();
        const THostPath w = THostPath::Typed(dir + QStringLiteral("/w")).value();
        const bool ok = writer.WriteFileStream(w, m);
        const double ms = Ms(t);
        std::printf("WriteFileStream %lld MB:     %s, %.0f ms, %lld commands (%.2f ms each)\n",
                    static_cast<long long>(size / MB), ok ? "ok" : "FAILED", ms,
                    static_cast<long long>(counting.Commands.size()),
                    ms / counting.Commands.size());
    }

    Shell(*runner, QStringLiteral("rm -rf ~/korvath-bench"));
    return 0;
}
