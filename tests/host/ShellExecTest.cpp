// The shell that stays open on the host and runs the commands one after the
// other: what only it can get wrong.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QThread>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "ssh/Exception.h"
#include "ssh/ShellExec.h"

using namespace korvath;

namespace {

// Code starts at -99 rather than 0, so an Exec that never writes the exit code cannot pass for a
// command that succeeded.
struct Result {
    QString Out, Err;
    int Code = -99;
};

// Runs one command through the text form of Exec and gathers its three outputs; an exception from
// Exec passes straight through, which the EXPECT_THROW in ShellThatEndsIsReplaced relies on.
Result ExecOnce(ISshExec& Exec, const QString& Command) {
    Result r;
    Exec.Exec(Command, r.Out, r.Err, r.Code);
    return r;
}

// Markers the test knows: every one handed out is recorded.
struct TKnownMarkers {
    // Markers in the order they were handed out; a test reads the size before and after a command
    // to see whether any marker was asked for in between.
    std::vector<QByteArray> Issued;
    TShellExecOptions Options() {
        TShellExecOptions options;
        // The lambda captures this, so the TKnownMarkers must outlive the exec built from these
        // options, as each test's declaration order ensures. Each marker is a fixed prefix, its
        // index and 20 'x' characters, so the third is the prefix, then "2", then the x's: all
        // distinct and all known to the test.
        options.NewMarker = [this] {
            Issued.push_back(QByteArray("feedface") + QByteArray::number(Issued.size()) +
                             QByteArray(20, 'x'));
            return Issued.back();
        };
        return options;
    }
};

}  // namespace

TEST(ShellExecHost, OneShellRunsCommandAfterCommand) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = CreateShellExec(s);
    // $PPID names the shell's parent process, so two equal lines show both commands ran in the
    // same shell.
    const Result first = ExecOnce(*exec, QStringLiteral("echo $PPID"));
    const Result second = ExecOnce(*exec, QStringLiteral("echo $PPID"));
    EXPECT_EQ(first.Code, 0);
    EXPECT_FALSE(first.Out.isEmpty());
    EXPECT_EQ(first.Out, second.Out);
    EXPECT_EQ(exec->Transport(), TExecTransport::Shell);
}

TEST(ShellExecHost, MarkersOfEarlierCommandsInTheOutputAreData) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    TKnownMarkers markers;
    ISshExecPtr exec = CreateShellExec(s, markers.Options());
    // One command first, so markers have been handed out before the text below is built from them.
    ASSERT_EQ(ExecOnce(*exec, QStringLiteral("echo one")).Out, QStringLiteral("one\n"));
    // Every marker so far, as the shell writes them around a command's outputs.
    QByteArray text;
    // The text ends with a marker and '>' but no line end, so the output also stops partway
    // through what looks like a frame.
    for (const QByteArray& marker : markers.Issued)
        text += marker + "<" + marker + "=\n" + marker + ">\n" + marker + ">0 -\n" + marker + ">";
    // Markers hold only letters, digits, '<', '=', '>', spaces, '-' and line ends, never a single
    // quote, so the text stays whole inside the quotes; printf's '%s' prints it unchanged on both
    // streams, and exit 3 checks that the code still gets through.
    const QString command = QStringLiteral("printf '%s' '%1'; printf '%s' '%1' >&2; exit 3")
                                .arg(QString::fromLatin1(text));
    QByteArray out, err;
    int code = -1;
    exec->ExecBytes(command, out, err, code);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(out, text);
    EXPECT_EQ(err, text);
    EXPECT_EQ(exec->Transport(), TExecTransport::Shell);
}

TEST(ShellExecHost, CancelClosesTheShellAndTheNextCommandStartsANewOne) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = CreateShellExec(s);
    const QString before = ExecOnce(*exec, QStringLiteral("echo $PPID")).Out;
    // Cancel comes from another thread about 300 ms into the 20 second sleep while ExecOnce below
    // is blocked; the thread is joined before exec is used again.
    std::thread canceller([&] {
        QThread::msleep(300);
        exec->Cancel();
    });
    const Result cancelled = ExecOnce(*exec, QStringLiteral("sleep 20"));
    canceller.join();
    EXPECT_EQ(cancelled.Code, ExecCancelledExitCode);
    const Result after = ExecOnce(*exec, QStringLiteral("echo $PPID"));
    EXPECT_EQ(after.Code, 0);
    EXPECT_FALSE(after.Out.isEmpty());
    // A different $PPID shows that the shell closed by Cancel was replaced by a new one.
    EXPECT_NE(after.Out, before);
    EXPECT_EQ(exec->Transport(), TExecTransport::Shell);
}

TEST(ShellExecHost, ShellThatEndsIsReplaced) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = CreateShellExec(s);
    // Ended under a command: that command's outcome is lost, a transport error.
    EXPECT_THROW(ExecOnce(*exec, QStringLiteral("echo partial; kill -9 $PPID; sleep 5")),
                 ESshError);
    // The previous command ended its shell from inside, so this one runs in a replacement; its
    // $PPID, trimmed of the line end, is what gets killed from outside next.
    const QString shell = ExecOnce(*exec, QStringLiteral("echo $PPID")).Out.trimmed();
    ASSERT_FALSE(shell.isEmpty());

    // Ended while idle (from elsewhere): the next command never started in
    // it, so it runs in a new one.
    ISshExecPtr other = CreateChannelExec(test::ConnectTestSession(*h));
    ASSERT_EQ(ExecOnce(*other, QStringLiteral("kill -9 %1").arg(shell)).Code, 0);
    QThread::msleep(300);
    const Result next = ExecOnce(*exec, QStringLiteral("echo $PPID"));
    EXPECT_EQ(next.Code, 0);
    EXPECT_NE(next.Out.trimmed(), shell);
    EXPECT_FALSE(next.Out.trimmed().isEmpty());
    EXPECT_EQ(exec->Transport(), TExecTransport::Shell);
}

TEST(ShellExecHost, HostWhereTheShellCannotStartRunsEachCommandOnItsOwnChannel) {
    KORVATH_REQUIRE_TEST_HOST(h);
    struct Case {
        const char* Why;
        QString StartCommand;
    };
    const Case cases[] = {
        {"no such program", QStringLiteral("exec /nonexistent/bash")},
        {"ends at once", QStringLiteral("exit 1")},
        {"prints something else and ends", QStringLiteral("echo menu; echo oops >&2; exit 0 ")},
        {"never says it is ready", QStringLiteral("exec sleep 3 #")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        ISshSessionPtr s = test::ConnectTestSession(*h);
        s->SetTimeout(1000);
        TKnownMarkers markers;
        TShellExecOptions options = markers.Options();
        options.StartCommand = c.StartCommand;
        ISshExecPtr exec = CreateShellExec(s, options);
        // The command writes to both streams and exits 5, so the per-channel fallback must keep
        // stdout, stderr and the code apart.
        Result r = ExecOnce(*exec, QStringLiteral("echo out; echo err >&2; exit 5"));
        EXPECT_EQ(r.Out, QStringLiteral("out\n"));
        EXPECT_EQ(r.Err, QStringLiteral("err\n"));
        EXPECT_EQ(r.Code, 5);
        EXPECT_EQ(exec->Transport(), TExecTransport::Channel);
        // Once refused, the shell is not tried again for every command.
        const size_t issued = markers.Issued.size();
        r = ExecOnce(*exec, QStringLiteral("echo again"));
        EXPECT_EQ(r.Out, QStringLiteral("again\n"));
        EXPECT_EQ(markers.Issued.size(), issued);
    }
}
