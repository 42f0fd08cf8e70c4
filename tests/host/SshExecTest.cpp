#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QCryptographicHash>
#include <QThread>
#include <thread>

#include "TestHost.h"
#include "Watchdog.h"
#include "ssh/Exception.h"
#include "ssh/SshExec.h"

using namespace korvath;

namespace {
struct Result {
    QString Out, Err;
    int Code = -99;
};

Result ExecOnce(ISshExec& exec, const QString& command) {
    Result r;
    exec.Exec(command, r.Out, r.Err, r.Code);
    return r;
}

// Every case runs both ways a command can travel: through the shell that
// stays open (the default) and on a channel of its own (its fallback).
class SshExecHost : public ::testing::TestWithParam<TExecTransport> {
protected:
    ISshExecPtr MakeExec(ISshSessionPtr Session) {
        return GetParam() == TExecTransport::Shell ? CreateSshExec(std::move(Session))
                                                   : CreateChannelExec(std::move(Session));
    }
    // Whether the commands really went the way under test: a shell that
    // silently fell back would test the fallback twice.
    void ExpectTransport(const ISshExec& Exec) { EXPECT_EQ(Exec.Transport(), GetParam()); }
};

std::string TransportName(const ::testing::TestParamInfo<TExecTransport>& Info) {
    return Info.param == TExecTransport::Shell ? "Shell" : "Channel";
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Transports, SshExecHost,
                         ::testing::Values(TExecTransport::Shell, TExecTransport::Channel),
                         TransportName);

TEST_P(SshExecHost, OutputsAndExitCodes) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);

    Result r = ExecOnce(*exec, QStringLiteral("true"));
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, QString());
    EXPECT_EQ(r.Code, 0);

    r = ExecOnce(*exec, QStringLiteral("echo oops >&2; exit 1"));
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, QStringLiteral("oops\n"));
    EXPECT_EQ(r.Code, 1);

    r = ExecOnce(*exec, QStringLiteral("printf 'caf\\303\\251\\r\\n'; exit 7"));
    EXPECT_EQ(r.Out, QStringLiteral("caf\u00e9\r\n"));
    EXPECT_EQ(r.Code, 7);

    // Bytes that are not UTF-8 decode with replacement characters, no error.
    r = ExecOnce(*exec, QStringLiteral("printf 'a\\377b'"));
    EXPECT_EQ(r.Out, QStringLiteral("a\ufffdb"));
    EXPECT_EQ(r.Code, 0);
    // The byte form hands them over as they came.
    QByteArray out, err;
    int code = -1;
    exec->ExecBytes(QStringLiteral("printf 'a\\377b'; printf 'e\\376' >&2; exit 3"), out, err,
                    code);
    EXPECT_EQ(out, QByteArray("a\xff"
                              "b"));
    EXPECT_EQ(err, QByteArray("e\xfe"));
    EXPECT_EQ(code, 3);

    // Output much larger than the read buffer and the channel window, whole and in order.
    r = ExecOnce(*exec, QStringLiteral("seq 1 100000"));
    QString expected;
    for (int i = 1; i <= 100000; ++i) expected += QString::number(i) + QLatin1Char('\n');
    EXPECT_EQ(r.Out.size(), expected.size());
    EXPECT_TRUE(r.Out == expected);
    ExpectTransport(*exec);
}

TEST_P(SshExecHost, LargeErrorOutputWhileStandardOutputIsOpen) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    s->SetTimeout(5000);
    ISshExecPtr exec = MakeExec(s);
    // A stall (the error output's window full while standard output is read)
    // prints nothing and the host stays alive, so nothing in the client ends
    // it: the watchdog does, and cuts the link to get the reader back.
    Result r;
    test::RunWithWatchdog(
        std::chrono::seconds(20),
        [&] {
            r = ExecOnce(*exec,
                         QStringLiteral("head -c 300000 /dev/zero | tr '\\0' e >&2; echo out; "
                                        "head -c 200000 /dev/zero | tr '\\0' f >&2"));
        },
        [&] {
            exec->Cancel();
            ::shutdown(s->GetSocketHandle(), SHUT_RDWR);
        },
        "the command stalled: large error output was not read while standard output was open");
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, QStringLiteral("out\n"));
    EXPECT_EQ(r.Err, QString(300000, QLatin1Char('e')) + QString(200000, QLatin1Char('f')));
    ExpectTransport(*exec);
}

TEST_P(SshExecHost, SilenceBeforeTheFirstOutputHasNoLimitButSilenceAfterItTimesOut) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    s->SetTimeout(1000);
    ISshExecPtr exec = MakeExec(s);
    Result r = ExecOnce(*exec, QStringLiteral("sleep 2.5; echo late"));
    EXPECT_EQ(r.Out, QStringLiteral("late\n"));
    EXPECT_EQ(r.Code, 0);
    ExpectTransport(*exec);
    try {
        ExecOnce(*exec, QStringLiteral("echo early; sleep 4"));
        FAIL() << "no time-out";
    } catch (const ESshError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("LibSSh2 error: ")));
        EXPECT_TRUE(
            e.Message().endsWith(QStringLiteral("(-9), on API \"libssh2_channel_read_ex\"")))
            << e.what();
    }
}

TEST_P(SshExecHost, CancelReturns130AndLeavesTheOutputsAlone) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);
    std::thread canceller([&] {
        QThread::msleep(400);
        exec->Cancel();
    });
    QString out = QStringLiteral("before"), err = QStringLiteral("before");
    int code = 0;
    exec->Exec(QStringLiteral("sleep 20"), out, err, code);
    canceller.join();
    EXPECT_EQ(code, ExecCancelledExitCode);
    EXPECT_EQ(out, QStringLiteral("before"));
    EXPECT_EQ(err, QStringLiteral("before"));
    EXPECT_TRUE(s->GetBlockingMode());
    // The next command runs as usual.
    const Result next = ExecOnce(*exec, QStringLiteral("echo next"));
    EXPECT_EQ(next.Out, QStringLiteral("next\n"));
    EXPECT_EQ(next.Code, 0);
    ExpectTransport(*exec);
}

TEST_P(SshExecHost, RefusesAnUnauthorisedSession) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = CreateSshSession(h->Host, h->Port);
    s->SetKnownHostCheck(false, {khcaContinue, khcaStop, khcaAsk, khcaStop}, QString());
    s->Connect(AF_INET);
    ISshExecPtr exec = MakeExec(s);
    try {
        ExecOnce(*exec, QStringLiteral("true"));
        FAIL() << "ran on an unauthorised session";
    } catch (const ESshError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("LibSsh2 session is not connected and authorised"));
    }
}

TEST_P(SshExecHost, CommandEndedBySignalFails) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);
    struct Case {
        const char* Command;
        QString Out;
        int Code;
        const char* Signal;
    };
    const Case cases[] = {
        {"kill -9 $$", QString(), 137, "KILL"},
        {"echo partial; echo oops >&2; kill -TERM $$", QStringLiteral("partial\n"), 143, "TERM"},
        {"printf cut; kill -SEGV $$", QStringLiteral("cut"), 139, "SEGV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        const Result r = ExecOnce(*exec, QString::fromUtf8(c.Command));
        EXPECT_EQ(r.Code, c.Code);
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_TRUE(r.Err.endsWith(QStringLiteral("The command was ended by the signal %1.\n")
                                       .arg(QLatin1String(c.Signal))))
            << r.Err.toStdString();
        QByteArray out, err;
        int code = 0;
        exec->ExecBytes(QString::fromUtf8(c.Command), out, err, code);
        EXPECT_EQ(code, c.Code);
        EXPECT_TRUE(err.endsWith("signal " + QByteArray(c.Signal) + ".\n")) << err.toStdString();
    }
    // The status of a command that ends normally still comes through.
    EXPECT_EQ(ExecOnce(*exec, QStringLiteral("exit 9")).Code, 9);
    ExpectTransport(*exec);
}

TEST_P(SshExecHost, OutputBeyondTheLimitFails) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);
    exec->SetOutputLimit(100000);
    const Result fits = ExecOnce(*exec, QStringLiteral("head -c 100000 /dev/zero | tr '\\0' a"));
    EXPECT_EQ(fits.Code, 0);
    EXPECT_EQ(fits.Out.size(), 100000);

    struct Case {
        const char* Command;
        bool Bytes;
    };
    const Case cases[] = {
        {"head -c 100001 /dev/zero", false},
        {"head -c 60000 /dev/zero; head -c 60000 /dev/zero >&2", true},  // both streams count
        {"cat /dev/zero", true},                                         // never ends by itself
        {"cat /dev/zero >&2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        QString out = QStringLiteral("before");
        QByteArray bytes = "before";
        int code = -99;
        // Without a limit, the endless output would be read for ever.
        test::RunWithWatchdog(
            std::chrono::seconds(20),
            [&] {
                try {
                    if (c.Bytes) {
                        QByteArray err;
                        exec->ExecBytes(QString::fromUtf8(c.Command), bytes, err, code);
                    } else {
                        QString err;
                        exec->Exec(QString::fromUtf8(c.Command), out, err, code);
                    }
                    ADD_FAILURE() << "no limit";
                } catch (const ESshError& e) {
                    EXPECT_EQ(e.Message(),
                              QStringLiteral("The command's output is larger than the limit of "
                                             "100000 bytes; it was stopped"));
                }
            },
            [&] { exec->Cancel(); }, "endless output is read without a limit");
        EXPECT_EQ(out, QStringLiteral("before"));
        EXPECT_EQ(bytes, QByteArray("before"));
        // The session goes on working.
        EXPECT_EQ(ExecOnce(*exec, QStringLiteral("echo ok")).Out, QStringLiteral("ok\n"));
    }
    ExpectTransport(*exec);
}

TEST_P(SshExecHost, CommandsRunAsBashDoes) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);
    struct Case {
        QString Command;
        QString Out;
        QString Err;
        int Code;
    };
    // In order: each case also shows that the ones before left nothing behind.
    const Case cases[] = {
        {QStringLiteral("printf 'no line break'"), QStringLiteral("no line break"), {}, 0},
        {QStringLiteral("echo line"), QStringLiteral("line\n"), {}, 0},
        {QStringLiteral("printf 'two\\n\\n'"), QStringLiteral("two\n\n"), {}, 0},
        {QStringLiteral("printf err >&2"), {}, QStringLiteral("err"), 0},
        {QString(), {}, {}, 0},
        {QStringLiteral("true"), {}, {}, 0},
        {QStringLiteral("false"), {}, {}, 1},
        {QStringLiteral("exit 130"), {}, {}, 130},
        {QStringLiteral("exit 137"), {}, {}, 137},  // a status, not a signal
        {QStringLiteral("echo \u00e9\u20ac \"a'b\" \\\\"),
         QStringLiteral("\u00e9\u20ac a'b \\\n"),
         {},
         0},
        {QStringLiteral("echo one\necho two\n"), QStringLiteral("one\ntwo\n"), {}, 0},
        // Standard input is at its end at once.
        {QStringLiteral("cat; echo \"cat: $?\""), QStringLiteral("cat: 0\n"), {}, 0},
        {QStringLiteral("read -r line; echo \"read: $?\""), QStringLiteral("read: 1\n"), {}, 0},
        // Nothing of one command reaches the next: directory, variables, exit.
        {QStringLiteral("cd /; X=set; export Y=set; exit 4"), {}, {}, 4},
        {QStringLiteral("pwd; echo \"${X-unset} ${Y-unset}\""),
         h->Home + QStringLiteral("\nunset unset\n"),
         {},
         0},
        {QStringLiteral("echo $0"), QStringLiteral("bash\n"), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command.toStdString());
        const Result r = ExecOnce(*exec, c.Command);
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Code, c.Code);
    }
    // A command that does not exist: 127 and the shell's message.
    const Result missing = ExecOnce(*exec, QStringLiteral("no-such-command-here"));
    EXPECT_EQ(missing.Code, 127);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("not found"))) << missing.Err.toStdString();
    ExpectTransport(*exec);
}

// A process a command leaves in the background holding its outputs writes
// into that command's outputs, which end only when it ends; the next command's
// outputs are its own. A daemon that sends its outputs elsewhere (as tmux's
// server does) does not hold the command.
TEST_P(SshExecHost, OutputOfABackgroundProcessIsItsCommands) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);
    const QString dir = ExecOnce(*exec, QStringLiteral("mktemp -d")).Out.trimmed();
    ASSERT_FALSE(dir.isEmpty());
    // The next command waits until the background part wrote: whatever of it
    // a command of its own would not keep lands in the next.
    const Result first =
        ExecOnce(*exec, QStringLiteral("(sleep 1; echo stray; printf stray >&2; touch %1/wrote) & "
                                       "echo first")
                            .arg(dir));
    EXPECT_EQ(first.Out, QStringLiteral("first\nstray\n"));
    EXPECT_EQ(first.Err, QStringLiteral("stray"));
    EXPECT_EQ(first.Code, 0);
    const Result next = ExecOnce(
        *exec,
        QStringLiteral("until [ -e %1/wrote ]; do sleep 0.05; done; echo next; exit 4").arg(dir));
    EXPECT_EQ(next.Out, QStringLiteral("next\n"));
    EXPECT_EQ(next.Err, QString());
    EXPECT_EQ(next.Code, 4);

    const QString daemons[] = {
        QStringLiteral("nohup sleep 60 >/dev/null 2>&1 & echo \"$!\" >%1/pid; echo started"),
        QStringLiteral("tmux -S %1/tmux new-session -d 'sleep 60' && echo started"),
    };
    for (const QString& daemon : daemons) {
        SCOPED_TRACE(daemon.toStdString());
        Result started;
        test::RunWithWatchdog(
            std::chrono::seconds(20), [&] { started = ExecOnce(*exec, daemon.arg(dir)); },
            [&] { exec->Cancel(); }, "a command that started a daemon waits for it");
        EXPECT_EQ(started.Out, QStringLiteral("started\n"));
        EXPECT_EQ(started.Code, 0);
    }
    ExecOnce(
        *exec,
        QStringLiteral("kill \"$(cat %1/pid)\"; tmux -S %1/tmux kill-server; rm -rf %1").arg(dir));
    ExpectTransport(*exec);
}

TEST_P(SshExecHost, BinaryAndVeryLargeOutputArriveWhole) {
    KORVATH_REQUIRE_TEST_HOST(h);
    ISshSessionPtr s = test::ConnectTestSession(*h);
    ISshExecPtr exec = MakeExec(s);
    // Every byte value, in order.
    QByteArray out, err;
    int code = -1;
    exec->ExecBytes(
        QStringLiteral("for i in $(seq 0 255); do printf \"\\\\$(printf %03o $i)\"; done"), out,
        err, code);
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(err, QByteArray());
    EXPECT_TRUE(out == all);

    // 20 MB of random bytes, with their hash on the error output.
    exec->ExecBytes(QStringLiteral("f=$(mktemp); head -c 20000000 /dev/urandom >\"$f\"; "
                                   "sha256sum <\"$f\" | cut -c1-64 >&2; cat \"$f\"; rm -f \"$f\""),
                    out, err, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.size(), 20000000);
    EXPECT_EQ(err, QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex() + '\n');
    ExpectTransport(*exec);
}
