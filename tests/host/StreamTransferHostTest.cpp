// Transfers as raw byte streams on a channel of their own, against the real
// host: what travels, what a failure in the middle leaves behind, and the
// hexadecimal path where the host refuses the channel.
#include <gtest/gtest.h>
#include <libssh2.h>
#include <sys/socket.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "HostTree.h"
#include "TcpProxy.h"
#include "TestHost.h"
#include "TestPath.h"
#include "TestText.h"
#include "Watchdog.h"
#include "host/HexTransfer.h"
#include "host/SizeText.h"
#include "ssh/SshExec.h"
#include "ssh/SshStream.h"

using korvath::test::P;
using korvath::test::Q;

using namespace korvath;
using namespace std::chrono_literals;
using test::HostShell;

namespace {

QByteArray RandomBytes(qsizetype Size, quint32 Seed) {
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator gen(Seed);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), Size / 4);
    for (qsizetype i = Size / 4 * 4; i < Size; ++i) b[i] = static_cast<char>(gen.bounded(256));
    return b;
}

QByteArray AllByteValues() {
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
    return all;
}

QString Sha256(const QByteArray& Bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

QString HostSha256(const QString& Path) {
    return HostShell(QStringLiteral("sha256sum < ") + Path + QStringLiteral(" | cut -d' ' -f1"))
        .trimmed();
}

// Records what the progress window was told.
struct TRecordingProgress final : ITransferProgress {
    QString Title;
    QStringList Counters;
    std::vector<std::pair<int64_t, int64_t>> Bytes;
    bool Showing = false;
    std::function<void()> OnUpdate;
    void Show(const QString& ShownTitle, const QString&, const QString& Counter) override {
        Title = ShownTitle;
        Showing = true;
        Counters.append(Counter);
    }
    void Update(int, const QString& Counter) override {
        Counters.append(Counter);
        if (OnUpdate) OnUpdate();
    }
    void Transferred(int64_t Done, int64_t Total) override { Bytes.emplace_back(Done, Total); }
    void Hide() override { Showing = false; }
    bool IsShowing() const override { return Showing; }
};

// Holds every channel the host still grants on a session, so that the next
// one is refused (the test host grants 200 to a connection).
class TChannelHog final {
public:
    explicit TChannelHog(ISshSession& Session) : FSession(Session) {
        for (int i = 0; i < 400; ++i) {
            LIBSSH2_CHANNEL* c = libssh2_channel_open_session(Session.GetSessionHandle());
            if (c == nullptr) break;
            FChannels.push_back(c);
        }
    }
    ~TChannelHog() {
        for (LIBSSH2_CHANNEL* c : FChannels) libssh2_channel_free(c);
    }
    size_t Count() const { return FChannels.size(); }

private:
    ISshSession& FSession;
    std::vector<LIBSSH2_CHANNEL*> FChannels;
};

class StreamTransferHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(Q("mkdir ~/Servers/work"));
    }

    static bool Write(THexTransfer& T, const QString& Path, const QByteArray& Bytes) {
        QBuffer b;
        b.setData(Bytes);
        b.open(QIODevice::ReadOnly);
        return T.WriteFileStream(P(Path), b);
    }

    static std::optional<QByteArray> Read(THexTransfer& T, const QString& Path) {
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        if (!T.LoadFileStream(P(Path), b)) return std::nullopt;
        return b.data();
    }

    // A runner signed in through Proxy, with a liveness window of 2 seconds.
    std::unique_ptr<TCommandRunner> RunnerThrough(const test::TTcpProxy& Proxy) const {
        auto r = std::make_unique<TCommandRunner>();
        r->SshSession = CreateSshSession(Q("127.0.0.1"), Proxy.Port());
        r->SshSession->SetKnownHostCheck(false, {khcaContinue, khcaStop, khcaAsk, khcaStop},
                                         QString());
        r->SshSession->SetServerAlive(1, 2);
        r->SshSession->Connect(AF_INET);
        EXPECT_TRUE(r->SshSession->AuthenticatePassword(Host->User, Host->Password));
        r->SshExec = CreateSshExec(r->SshSession);
        return r;
    }

    // Waits up to a few seconds for the host to list no file in Folder but
    // Expected (the host removes its new file once it sees the link gone).
    static QString ListingSettles(const QString& Folder, const QString& Expected) {
        QString listing;
        for (int i = 0; i < 50; ++i) {
            listing = HostShell(Q("ls -A ") + Folder);
            if (listing == Expected) break;
            QThread::msleep(100);
        }
        return listing;
    }
};

}  // namespace

// What comes out is what went in, byte for byte, on both ways, at the sizes
// where a window or a buffer ends.
TEST_F(StreamTransferHost, BytesTravelUnchanged) {
    THexTransfer t(*Runner);
    const QByteArray all = AllByteValues();
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"all-bytes", all},
        {"all-bytes-streamed", all.repeated(100)},  // 25 600: a write through the stream
        {"window", RandomBytes(StreamWindowSize, 1)},
        {"window-and-one", RandomBytes(StreamWindowSize + 1, 2)},
        {"one-step", RandomBytes(StreamStepBytes, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Q("~/Servers/work/") + Q(c.Name);
        ASSERT_TRUE(Write(t, path, c.Bytes)) << t.LastError.toStdString();
        EXPECT_EQ(HostSha256(path), Sha256(c.Bytes));
        EXPECT_EQ(Read(t, path), std::optional<QByteArray>(c.Bytes));
    }
    // An empty file reads empty; its size line is all the host sends.
    HostShell(Q(": > ~/Servers/work/empty"));
    EXPECT_EQ(Read(t, Q("~/Servers/work/empty")), std::optional<QByteArray>(QByteArray()));
    // The new files beside the targets are gone, no scratch file was made.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")),
              Q("all-bytes\nall-bytes-streamed\nempty\none-step\nwindow\nwindow-and-one\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
    EXPECT_EQ(Runner->ErrorCount, 0);
}

// The stream itself: an empty input, an empty output and the exit status and
// error output of the command.
TEST_F(StreamTransferHost, EmptyStreamsAndTheCommandsOutcome) {
    TStreamIo input;
    input.Source = [] { return QByteArray(); };
    TStreamResult r =
        Runner->ExecuteStream(Q("cat > ~/Servers/work/none; echo said >&2; exit 3"), input);
    EXPECT_TRUE(r.Opened);
    EXPECT_EQ(r.Result.ExitCode, 3);
    EXPECT_EQ(r.Result.ErrOutput, Q("said\n"));
    EXPECT_EQ(HostShell(Q("stat -c %s ~/Servers/work/none")), Q("0\n"));

    QByteArray got("untouched");
    TStreamIo output;
    output.Sink = [&](QByteArrayView Bytes) {
        got.append(Bytes);
        return true;
    };
    got.clear();
    r = Runner->ExecuteStream(Q("true"), output);
    EXPECT_TRUE(r.Opened);
    EXPECT_TRUE(r.Result.Succeeded());
    EXPECT_EQ(got, QByteArray());
    r = Runner->ExecuteStream(Q("kill -TERM $$"), output);
    EXPECT_EQ(r.Result.ExitCode, 143);
    EXPECT_TRUE(r.Result.ErrOutput.contains(Q("signal TERM"))) << r.Result.ErrOutput.toStdString();
}

// A write goes as the file's own bytes: the progress counts them, and the
// write replaces the destination as the small write does (mode kept, link
// followed, read-only refused without reading everything).
TEST_F(StreamTransferHost, WritesReplaceTheFileAsSmallWritesDo) {
    THexTransfer t(*Runner);
    TRecordingProgress progress;
    t.Progress = &progress;
    HostShell(Q(
        "cd ~/Servers/work && printf old > script.sh && chmod 750 script.sh && "
        "printf old > target && ln -s target link && printf locked > locked && chmod 444 locked"));
    const QByteArray bytes = RandomBytes(3 * StreamStepBytes + 5, 4);
    ASSERT_TRUE(Write(t, Q("~/Servers/work/script.sh"), bytes)) << t.LastError.toStdString();
    EXPECT_EQ(HostShell(Q("stat -c %a ~/Servers/work/script.sh")), Q("750\n"));
    EXPECT_EQ(progress.Title, Q("Uploading large file"));
    const QString total = SizeText(bytes.size(), 2);
    EXPECT_EQ(progress.Counters.first(), Q("Data transferred: 0B / ") + total);
    EXPECT_EQ(progress.Counters.last(), Q("Data transferred: ") + total + Q(" / ") + total);
    ASSERT_FALSE(progress.Bytes.empty());
    EXPECT_EQ(progress.Bytes.back(), std::make_pair(int64_t{bytes.size()}, int64_t{bytes.size()}));
    EXPECT_EQ(progress.Bytes.size(), 5u);  // 0, then after each of four steps
    EXPECT_FALSE(progress.Showing);

    ASSERT_TRUE(Write(t, Q("~/Servers/work/link"), bytes));
    EXPECT_EQ(HostShell(Q("readlink ~/Servers/work/link")), Q("target\n"));
    EXPECT_EQ(HostSha256(Q("~/Servers/work/target")), Sha256(bytes));

    EXPECT_FALSE(Write(t, Q("~/Servers/work/locked"), RandomBytes(64 * StreamStepBytes, 5)));
    EXPECT_TRUE(t.LastError.contains(Q("Permission denied"))) << t.LastError.toStdString();
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/locked")), Q("locked"));
    // A bounded read of a folder or of a file above the bound fails.
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    EXPECT_FALSE(t.LoadFileStream(P("~/Servers/work"), b, 100));
    EXPECT_FALSE(t.LoadFileStream(P("~/Servers/work/target"), b, bytes.size() - 1));
    EXPECT_TRUE(t.LoadFileStream(P("~/Servers/work/target"), b, bytes.size()));
    EXPECT_EQ(b.data(), bytes);
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")), Q("link\nlocked\nscript.sh\ntarget\n"));
    EXPECT_EQ(Runner->ErrorCount, 0);
}

// 100 MB both ways between local files; the download shows its progress.
TEST_F(StreamTransferHost, HundredMegabytesUpAndDown) {
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QByteArray bytes = RandomBytes(100 * 1024 * 1024, 6);
    const QString hash = Sha256(bytes);
    const QString up = local.filePath(Q("up.bin"));
    {
        QFile f(up);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    THexTransfer t(*Runner);
    TRecordingProgress down;
    t.DownloadProgress = &down;
    ASSERT_TRUE(t.Upload(up, P("~/Servers/work/big"))) << t.LastError.toStdString();
    EXPECT_EQ(HostSha256(Q("~/Servers/work/big")), hash);
    const QString got = local.filePath(Q("down.bin"));
    ASSERT_TRUE(t.Download(P("~/Servers/work/big"), got)) << t.LastError.toStdString();
    QFile f(got);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QCryptographicHash h(QCryptographicHash::Sha256);
    ASSERT_TRUE(h.addData(&f));
    EXPECT_EQ(QString::fromLatin1(h.result().toHex()), hash);
    EXPECT_EQ(down.Title, Q("Downloading file"));
    ASSERT_FALSE(down.Bytes.empty());
    EXPECT_EQ(down.Bytes.back(), std::make_pair(int64_t{bytes.size()}, int64_t{bytes.size()}));
    EXPECT_FALSE(down.Showing);
}

// A link cut or frozen in the middle of a transfer, or a transfer cancelled:
// the destination keeps what it had, the host's new file goes, and a cut
// counts as a transport failure.
TEST_F(StreamTransferHost, AFailureInTheMiddleLeavesTheDestinationAsItWas) {
    const QByteArray old = RandomBytes(30000, 7);
    THexTransfer plain(*Runner);
    ASSERT_TRUE(Write(plain, Q("~/Servers/work/target"), old));
    const QByteArray bytes = RandomBytes(40 * StreamStepBytes, 8);
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString localFile = local.filePath(Q("kept"));
    {
        QFile f(localFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("local");
    }
    HostShell(Q("head -c 40000000 /dev/urandom > ~/Servers/work/source"));
    enum class TFault { Cut, Freeze };
    for (const TFault fault : {TFault::Cut, TFault::Freeze}) {
        SCOPED_TRACE(fault == TFault::Cut ? "cut" : "frozen");
        test::TTcpProxy proxy(Host->Host, Host->Port);
        std::unique_ptr<TCommandRunner> runner = RunnerThrough(proxy);
        // A write whose bytes the link no longer takes waits out the time-out.
        runner->SshSession->SetTimeout(3000);
        THexTransfer t(*runner);
        TRecordingProgress progress;
        t.Progress = &progress;
        t.DownloadProgress = &progress;
        progress.OnUpdate = [&] {
            if (progress.Counters.size() != 3) return;
            if (fault == TFault::Cut)
                proxy.CloseAll();
            else
                proxy.Freeze();
        };
        test::RunWithWatchdog(
            30s,
            [&] {
                EXPECT_FALSE(Write(t, Q("~/Servers/work/target"), bytes));
                EXPECT_FALSE(t.LastError.isEmpty());
                EXPECT_EQ(runner->ErrorCount, 1);
            },
            [&] { proxy.CloseAll(); }, "a dead link during a stream write is not found");
        if (fault == TFault::Freeze) proxy.CloseAll();  // lets the host see the end
        EXPECT_EQ(HostSha256(Q("~/Servers/work/target")), Sha256(old));
        EXPECT_EQ(ListingSettles(Q("~/Servers/work"), Q("source\ntarget\n")),
                  Q("source\ntarget\n"));
    }
    // A download cut in the middle keeps the local file.
    {
        test::TTcpProxy proxy(Host->Host, Host->Port);
        std::unique_ptr<TCommandRunner> runner = RunnerThrough(proxy);
        THexTransfer t(*runner);
        TRecordingProgress progress;
        t.DownloadProgress = &progress;
        progress.OnUpdate = [&] {
            if (progress.Counters.size() == 3) proxy.CloseAll();
        };
        EXPECT_FALSE(t.Download(P("~/Servers/work/source"), localFile));
        QFile f(localFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("local"));
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Q("kept")});
    }
    // Cancelled after the first step: the session carries on.
    int steps = 0;
    TStreamIo io;
    qint64 offered = 0;
    io.Source = [&] {
        offered += StreamStepBytes;
        return bytes.mid(offered - StreamStepBytes, StreamStepBytes);
    };
    io.Progress = [&](int64_t) { return ++steps < 2; };
    const QString bytesText = QString::number(bytes.size());
    const TStreamResult r = Runner->ExecuteStream(
        Q("cat > ~/Servers/work/partial; n=$(wc -c < ~/Servers/work/partial); "
          "[ \"$n\" -eq ") +
            bytesText + Q(" ] || rm ~/Servers/work/partial"),
        io);
    EXPECT_TRUE(r.Opened);
    EXPECT_EQ(r.Result.ExitCode, ExecCancelledExitCode);
    EXPECT_EQ(steps, 2);
    EXPECT_LE(offered, 3 * StreamStepBytes);
    QString data;
    EXPECT_TRUE(Runner->RunCommand(Q("echo after"), data, true, false)) << data.toStdString();
    EXPECT_EQ(data, Q("after\n"));
    EXPECT_EQ(ListingSettles(Q("~/Servers/work"), Q("source\ntarget\n")), Q("source\ntarget\n"));
    EXPECT_EQ(Runner->ErrorCount, 0);
}

// Where the host refuses the stream's channel, the same operations go as
// hexadecimal text, and nothing counts as a failure.
TEST_F(StreamTransferHost, ARefusedChannelFallsBackToHexText) {
    QString data;
    ASSERT_TRUE(Runner->RunCommand(Q("true"), data, true, false));  // the shell holds its channel
    TChannelHog hog(*Runner->SshSession);
    ASSERT_GT(hog.Count(), 0u);
    TStreamIo io;
    io.Sink = [](QByteArrayView) { return true; };
    EXPECT_FALSE(Runner->ExecuteStream(Q("true"), io).Opened);

    THexTransfer t(*Runner);
    TRecordingProgress progress;
    t.Progress = &progress;
    const QByteArray bytes = AllByteValues().repeated(300);  // 76 800 bytes: two hex pieces
    ASSERT_TRUE(Write(t, Q("~/Servers/work/hex"), bytes)) << t.LastError.toStdString();
    EXPECT_EQ(HostSha256(Q("~/Servers/work/hex")), Sha256(bytes));
    // The counter of the hexadecimal pieces, as that path always showed it.
    const qsizetype pieces =
        (bytes.size() * 2 + THexTransfer::HexChunkLength - 1) / THexTransfer::HexChunkLength;
    EXPECT_EQ(progress.Counters.first(),
              Q("Data transferred: 0B / ") + SizeText(pieces * THexTransfer::ProgressUnit, 2));
    EXPECT_EQ(Read(t, Q("~/Servers/work/hex")), std::optional<QByteArray>(bytes));
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    ASSERT_TRUE(t.Download(P("~/Servers/work/hex"), local.filePath(Q("d"))));
    QFile f(local.filePath(Q("d")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(Runner->ErrorCount, 0);
}

// Cancel, from another thread, stops a stream that waits for the host; the
// session then runs the next command as usual.
TEST(SshStreamHost, CancelStopsAWaitingStream) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = CreateSshExec(s);
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "writing" : "reading");
        TSshStream stream(s);
        // A command that neither reads nor prints on its standard output (only
        // dots on its error output, until the channel closes): a read waits
        // for output, a write for room in the window.
        ASSERT_TRUE(stream.Start(Q("while sleep 0.2; do printf . >&2; done < /dev/null")));
        std::thread canceller([&] {
            QThread::msleep(300);
            stream.Cancel();
        });
        QElapsedTimer clock;
        clock.start();
        test::RunWithWatchdog(
            10s,
            [&] {
                if (writing) {
                    const QByteArray bytes(64 * 1024 * 1024, 'x');
                    EXPECT_FALSE(stream.Write(bytes));
                } else {
                    EXPECT_FALSE(stream.Read([](QByteArrayView) {}, StreamStepBytes));
                }
                EXPECT_EQ(stream.Finish(), ExecCancelledExitCode);
            },
            [&] { s->Disconnect(); }, "a cancelled stream goes on waiting");
        canceller.join();
        EXPECT_LT(clock.elapsed(), 5000);
    }
    QString out;
    QString err;
    int code = -1;
    exec->Exec(Q("echo after"), out, err, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, Q("after\n"));
}
