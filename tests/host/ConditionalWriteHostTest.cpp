#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>
#include <array>
#include <functional>
#include <optional>
#include <thread>

#include "HostTree.h"
#include "TestPath.h"
#include "TestText.h"
#include "host/HexTransfer.h"
#include "host/HostLock.h"

using korvath::test::P;
using korvath::test::Q;

using namespace korvath;
using test::HostShell;

namespace {

using test::RandomBytes;

// Forwards commands only: no stream channel, so large writes go in pieces of
// hexadecimal text through a temporary file.
struct NoStreamRunner final : ICommandRunner {
    ICommandRunner* Forward = nullptr;
    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
        return Forward->Execute(Command, Options);
    }
};

class ConditionalWriteHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(Q("mkdir ~/Servers/work"));
        NoStream.Forward = Runner.get();
    }

    // The file's bytes as the host has them; nothing when it does not exist.
    std::optional<QByteArray> OnHost(const QString& Path) {
        if (HostShell(Q("test -e ") + Path + Q(" && echo y || echo n")) == Q("n\n"))
            return std::nullopt;
        THexTransfer t(*Runner);
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        EXPECT_TRUE(t.LoadFileStream(P(Path), b)) << t.LastError.toStdString();
        return b.data();
    }

    static void Put(const QString& Path, const std::optional<QByteArray>& Bytes) {
        if (!Bytes) {
            HostShell(Q("rm -f ") + Path);
            return;
        }
        HostShell(Q("printf '%s' ") + QString::fromLatin1(Bytes->toHex()) + Q(" | xxd -r -p > ") +
                  Path);
    }

    NoStreamRunner NoStream;
};

}  // namespace

// Each way the bytes travel (one command, a stream, pieces of hexadecimal
// text) writes only when the file is still what was read, keeps its mode and
// leaves no new file behind when it does not write.
TEST_F(ConditionalWriteHost, WritesOnlyWhatIsStillAsRead) {
    const QByteArray small = QByteArray("a=1\nb=Caf\xe9\n");
    const QByteArray large = RandomBytes(40000, 3);
    const struct {
        const char* Name;
        std::optional<QByteArray> Read;  // what the client read
        std::optional<QByteArray> Now;   // what the host has when the write comes
        TWriteOutcome Expected;
    } cases[] = {
        {"unchanged", QByteArray("old\n"), QByteArray("old\n"), TWriteOutcome::Written},
        {"empty", QByteArray(), QByteArray(), TWriteOutcome::Written},
        {"missing", std::nullopt, std::nullopt, TWriteOutcome::Written},
        {"changed", QByteArray("old\n"), QByteArray("other\n"), TWriteOutcome::ChangedSinceRead},
        {"created-since", std::nullopt, QByteArray(), TWriteOutcome::ChangedSinceRead},
        {"removed-since", QByteArray("old\n"), std::nullopt, TWriteOutcome::ChangedSinceRead},
        {"emptied-since", QByteArray("old\n"), QByteArray(), TWriteOutcome::ChangedSinceRead},
    };
    struct TWay {
        const char* Name;
        ICommandRunner* Runner;
        QByteArray Bytes;
    };
    const std::array<TWay, 3> ways{TWay{"command", Runner.get(), small},
                                   TWay{"stream", Runner.get(), large},
                                   TWay{"pieces", &NoStream, large}};
    for (const TWay& way : ways) {
        THexTransfer t(*way.Runner);
        t.UserID = [] { return Q("tester"); };
        for (const auto& c : cases) {
            const std::string name = std::string(way.Name) + "/" + c.Name;
            const QString path = Q("~/Servers/work/") + Q(c.Name);
            Put(path, c.Now);
            if (c.Now) HostShell(Q("chmod 640 ") + path);
            const TResult<TWriteOutcome> r = t.WriteFileIfUnchanged(P(path), c.Read, way.Bytes);
            ASSERT_TRUE(r.Ok()) << name << ": " << r.Error().toStdString();
            EXPECT_EQ(*r, c.Expected) << name;
            EXPECT_EQ(OnHost(path), c.Expected == TWriteOutcome::Written
                                        ? std::optional<QByteArray>(way.Bytes)
                                        : c.Now)
                << name;
            if (c.Now && c.Expected == TWriteOutcome::Written) {
                EXPECT_EQ(HostShell(Q("stat -c %a ") + path), Q("640\n")) << name;
            }
            EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work | grep -c korvath || true")), Q("0\n"))
                << name;
            HostShell(Q("rm -f ") + path);
        }
    }
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
}

// A link is followed as by the plain write; a file that is not writable, or a
// lock that another step holds too long, fails with the host's reason and
// writes nothing.
TEST_F(ConditionalWriteHost, FailuresSayWhyAndWriteNothing) {
    THexTransfer t(*Runner);
    t.LockWait = 1;
    Put(Q("~/Servers/work/target"), QByteArray("old\n"));
    HostShell(Q("ln -s target ~/Servers/work/link"));
    TResult<TWriteOutcome> r =
        t.WriteFileIfUnchanged(P("~/Servers/work/link"), QByteArray("old\n"), "new\n");
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    EXPECT_EQ(*r, TWriteOutcome::Written);
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/target; readlink ~/Servers/work/link")),
              Q("new\ntarget\n"));

    HostShell(Q("chmod 444 ~/Servers/work/target"));
    r = t.WriteFileIfUnchanged(P("~/Servers/work/target"), QByteArray("new\n"), "newer\n");
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.Error().contains(Q("Permission denied"))) << r.Error().toStdString();
    HostShell(Q("chmod 644 ~/Servers/work/target"));

    HostShell(Q("nohup flock ~/Servers/Data/.lock sleep 3 >/dev/null 2>&1 &"));
    HostShell(
        Q("for i in $(seq 50); do flock -n ~/Servers/Data/.lock true || break; sleep 0.1; "
          "done"));
    r = t.WriteFileIfUnchanged(P("~/Servers/work/target"), QByteArray("new\n"), "newer\n");
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.Error().contains(HostLock::BusyText)) << r.Error().toStdString();
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/target")), Q("new\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")), Q("link\ntarget\n"));
}

// Two clients that read the same file and write at once: exactly one writes,
// the other is told the file changed since it read it.
TEST_F(ConditionalWriteHost, OfTwoWritersAtOnceExactlyOneWins) {
    std::unique_ptr<TCommandRunner> second = test::ConnectTestRunner(*Host);
    const QString path = Q("~/Servers/work/race");
    for (int round = 0; round < 8; ++round) {
        const QByteArray base = "base " + QByteArray::number(round) + "\n";
        Put(path, base);
        const std::array<QByteArray, 2> bytes{"first\n", "second\n"};
        std::array<std::optional<TResult<TWriteOutcome>>, 2> results;
        const auto write = [&](int I, ICommandRunner& R) {
            THexTransfer t(R);
            results[I].emplace(t.WriteFileIfUnchanged(P(path), base, bytes[I]));
        };
        std::thread other([&] { write(1, *second); });
        write(0, *Runner);
        other.join();
        int written = 0;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(results[i]->Ok()) << results[i]->Error().toStdString();
            if (**results[i] == TWriteOutcome::Written) {
                ++written;
                EXPECT_EQ(OnHost(path), std::optional<QByteArray>(bytes[i])) << round;
            }
        }
        EXPECT_EQ(written, 1) << round;
    }
}
