/*
 * Tests TCommandRunner against a fake command channel and a hooks object that only records calls,
 * so no network or window is involved. FakeExec lets each test choose what a command returns or
 * throws. RecordingHooks logs every hook the runner calls, in order, so a test can compare the
 * exact sequence. The tests cover how RunCommand folds output into one text and how Execute keeps
 * the parts apart. They also cover how transport failures are counted up to ErrorLimit, what
 * happens at the limit, and what the error checker then asks. The last tests check the socket and
 * libssh2 result checks and a session that was never connected.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "ScriptedPrompts.h"
#include "host/CommandRunner.h"
#include "host/SilentAbort.h"
#include "ssh/Exception.h"

using namespace korvath;

namespace {

// Injects the outcomes of the command channel.
class FakeExec final : public ISshExec {
public:
    // Each test sets this through Outcome, TransportFailure or a lambda of its own before a
    // command runs; Exec hands its output parameters straight to it.
    std::function<void(const QString&, QString&, QString&, int&)> Behaviour;
    void SetBufferSize(int64_t) override {}
    void Cancel() override {}
    void Exec(const QString& Command, QString& Output, QString& ErrOutput, int& ExitCode) override {
        Behaviour(Command, Output, ErrOutput, ExitCode);
    }
};

// Keeps every hook call as a short text in Calls, so a test can compare the order of pausing,
// enabling and signing off.
class RecordingHooks final : public IRunnerHooks {
public:
    QStringList Calls;
    // Returned by CanWatch; SilentCommandsAreNeverWatched switches it to see how the runner picks
    // the Watch flag.
    bool Watchable = false;
    // The Watch flag of each RunExec call, in call order.
    QList<bool> Watched;
    // Runs the work at once on the calling thread, so the command's result is ready when
    // RunCommand or Execute returns.
    void RunExec(const std::function<void()>& Work, bool Watch) override {
        Watched.append(Watch);
        Work();
    }
    bool CanWatch() const override { return Watchable; }
    void SetUserActionsEnabled(bool Enabled) override {
        Calls << (Enabled ? QStringLiteral("enable actions") : QStringLiteral("disable actions"));
    }
    void SetErrorCheckerEnabled(bool Enabled) override {
        Calls << (Enabled ? QStringLiteral("checker on") : QStringLiteral("checker off"));
    }
    void PauseBackgroundWork() override { Calls << QStringLiteral("pause"); }
    void ResumeBackgroundWork() override { Calls << QStringLiteral("resume"); }
    void SignedOff() override { Calls << QStringLiteral("signed off"); }
    void SignInAgain() override { Calls << QStringLiteral("sign in again"); }
    void RequireSignIn() override { Calls << QStringLiteral("require sign-in"); }
};

// hooks is declared before runner, so runner is destroyed first and never outlives the hooks it
// points to.
struct RunnerFixture : ::testing::Test {
    std::shared_ptr<FakeExec> exec = std::make_shared<FakeExec>();
    RecordingHooks hooks;
    TCommandRunner runner{&hooks};
    void SetUp() override {
        runner.SshExec = exec;
        runner.SshSession = CreateSshSession(QStringLiteral("127.0.0.1"), 22);  // never connected
    }
    // The lambda captures copies, so every later Exec gives the same output, error text and exit
    // code until the next Outcome.
    void Outcome(const QString& out, const QString& err, int code) {
        exec->Behaviour = [=](const QString&, QString& o, QString& e, int& c) {
            o = out;
            e = err;
            c = code;
        };
    }
    // Every Exec throws ESshError; the tests expect this message after the prefix "Error Code-1:
    // ".
    void TransportFailure() {
        exec->Behaviour = [](const QString&, QString&, QString&, int&) {
            throw ESshError(QStringLiteral(
                "LibSSh2 error: gone (-7), on API \"libssh2_channel_open_session\""));
        };
    }
};

}  // namespace

// RunCommand folds the result into one text. Exit 0 gives stdout as it is and ignores stderr. A
// non-zero exit gives "Error Code<n>: " plus stderr when ErrShow is set, and an empty text
// otherwise; stdout is dropped in both cases.
TEST_F(RunnerFixture, ResultTexts) {
    struct Case {
        QString Out, Err;
        int Code;
        bool ErrShow;
        bool Result;
        QString Data;
    };
    const Case cases[] = {
        {"", "", 0, true, true, ""},
        {"line\r\nnext\n", "warning", 0, true, true, "line\r\nnext\n"},
        {"partial", "ls: cannot access 'x'\n", 2, true, false,
         "Error Code2: ls: cannot access 'x'\n"},
        {"partial", "ls: cannot access 'x'\n", 2, false, false, ""},
        {"", "", 1, true, false, "Error Code1: "},
    };
    for (const Case& c : cases) {
        Outcome(c.Out, c.Err, c.Code);
        // The "stale" text shows that data is replaced on every outcome, including the empty
        // result of case one.
        QString data = QStringLiteral("stale");
        EXPECT_EQ(runner.RunCommand(QStringLiteral("cmd"), data, c.ErrShow, false), c.Result);
        EXPECT_EQ(data, c.Data);
        // The busy flag must be cleared after each command, or the next one would find the runner
        // busy.
        EXPECT_FALSE(runner.CommandBusy);
    }
    EXPECT_EQ(runner.ErrorCount, 0);  // exit codes are not transport failures
}

// The structured result keeps what the texts of RunCommand fold together.
TEST_F(RunnerFixture, ResultParts) {
    struct Case {
        QString Out, Err;
        int Code;
    };
    const Case cases[] = {
        {"", "", 0},
        {"line\r\nnext\n", "warning", 0},
        {"partial", "ls: cannot access 'x'\n", 2},
        {"", "", 1},
    };
    for (const Case& c : cases) {
        Outcome(c.Out, c.Err, c.Code);
        // Default options; the checks show that exit codes, both streams and a clear
        // TransportFailed flag all come through as the channel gave them.
        const TCommandResult r = runner.Execute(QStringLiteral("cmd"), {});
        EXPECT_EQ(r.ExitCode, c.Code);
        EXPECT_EQ(r.Output, c.Out);
        EXPECT_EQ(r.ErrOutput, c.Err);
        EXPECT_FALSE(r.TransportFailed);
        EXPECT_EQ(r.Succeeded(), c.Code == 0);
        // ErrorText is formed even on success, e.g. case two gives "Error Code0: warning".
        EXPECT_EQ(r.ErrorText(), QStringLiteral("Error Code%1: ").arg(c.Code) + c.Err);
    }
    TransportFailure();
    const TCommandResult r = runner.Execute(QStringLiteral("cmd"), {.Silent = true});
    EXPECT_TRUE(r.TransportFailed);
    EXPECT_FALSE(r.Succeeded());
    // A thrown transport error has no exit code, so -1 stands in the result, and the exception's
    // message becomes the error text.
    EXPECT_EQ(r.ExitCode, -1);
    EXPECT_EQ(
        r.ErrorText(),
        QStringLiteral(
            "Error Code-1: LibSSh2 error: gone (-7), on API \"libssh2_channel_open_session\""));
    // Only the transport failure counted; the four exit-code cases above left ErrorCount at zero.
    EXPECT_EQ(runner.ErrorCount, 1);
}

// Each failure below ErrorLimit returns false and adds one to ErrorCount without calling any hook;
// the failure that reaches the limit throws ESilentAbort and runs the sign-off sequence.
TEST_F(RunnerFixture, TransportFailuresCountAndTheFifthSignsOff) {
    TransportFailure();
    QString data;
    for (int i = 1; i < TCommandRunner::ErrorLimit; ++i) {
        EXPECT_FALSE(runner.RunCommand(QStringLiteral("ls"), data, true, false));
        EXPECT_EQ(
            data,
            QStringLiteral(
                "Error Code-1: LibSSh2 error: gone (-7), on API \"libssh2_channel_open_session\""));
        EXPECT_EQ(runner.ErrorCount, i);
    }
    EXPECT_TRUE(hooks.Calls.isEmpty());
    EXPECT_THROW(runner.RunCommand(QStringLiteral("ls"), data, true, false), ESilentAbort);
    // The busy flag is cleared even though the command ended by throwing.
    EXPECT_FALSE(runner.CommandBusy);
    EXPECT_EQ(hooks.Calls, (QStringList{"pause", "disable actions", "signed off", "checker on"}));

    // Until the checker resets the counter, every command signs off again, even a good one.
    Outcome(QStringLiteral("ok"), QString(), 0);
    // ErrorCount is still at the limit, so the runner signs off before the good command can
    // succeed.
    EXPECT_THROW(runner.RunCommand(QStringLiteral("true"), data, false, true), ESilentAbort);

    // The checker's question: "Yes" signs in again.
    hooks.Calls.clear();
    test::ScriptedPrompts prompts;
    prompts.QueueYes();
    // The checker asks one Yes/No question; Yes resets ErrorCount, turns the checker off, enables
    // actions, signs in again and resumes background work, in that order.
    runner.ErrorCheckerTimer(prompts);
    EXPECT_EQ(runner.ErrorCount, 0);
    ASSERT_EQ(prompts.Calls.size(), 1u);
    EXPECT_EQ(prompts.Calls[0].Title, QStringLiteral("Error and errors"));
    EXPECT_EQ(
        prompts.Calls[0].Text,
        QStringLiteral(
            "Way to many server errors were encountered. So we logged you off. Log back in?"));
    EXPECT_EQ(prompts.Calls[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(hooks.Calls,
              (QStringList{"checker off", "enable actions", "sign in again", "resume"}));

    // "No" leaves the sign-in to the user instead.
    hooks.Calls.clear();
    prompts.QueueNo();
    runner.ErrorCheckerTimer(prompts);
    // No skips both the new sign-in and the resume, and leaves the sign-in to the user.
    EXPECT_EQ(hooks.Calls, (QStringList{"checker off", "enable actions", "require sign-in"}));
    // With ErrorCount at zero, a good command runs again without signing off.
    EXPECT_TRUE(runner.RunCommand(QStringLiteral("true"), data, false, true));
}

// A command whose output passes the limit fails with the reason, but the link
// is sound: however often it happens, the user is not signed off.
TEST_F(RunnerFixture, OutputOverTheLimitFailsTheCommandNotTheLink) {
    // EOutputLimit is a failure of the command, not of the link.
    exec->Behaviour = [](const QString&, QString&, QString&, int&) {
        throw EOutputLimit(QStringLiteral("The command's output is larger than the limit"));
    };
    // Twice ErrorLimit, far more than would sign off if these were counted.
    for (int i = 0; i < 2 * TCommandRunner::ErrorLimit; ++i) {
        const TCommandResult r = runner.Execute(QStringLiteral("cat big"), {});
        EXPECT_FALSE(r.Succeeded());
        EXPECT_EQ(r.ErrOutput, QStringLiteral("The command's output is larger than the limit"));
    }
    EXPECT_EQ(runner.ErrorCount, 0);
    EXPECT_TRUE(hooks.Calls.isEmpty());
}

// With no exec channel, the runner reports a transport failure without calling Exec, and counts it
// once.
TEST_F(RunnerFixture, WithoutAChannelTheCommandIsATransportFailure) {
    runner.SshExec.reset();
    QString data;
    EXPECT_FALSE(runner.RunCommand(QStringLiteral("true"), data, true, false));
    EXPECT_EQ(data,
              QStringLiteral("Error Code-1: LibSsh2 session is not connected and authorised"));
    EXPECT_EQ(runner.ErrorCount, 1);
}

// Exceptions from outside the runner's own error types pass through unchanged and are not counted,
// but the busy flag is still cleared.
TEST_F(RunnerFixture, ForeignExceptionsPassThrough) {
    exec->Behaviour = [](const QString&, QString&, QString&, int&) {
        throw std::runtime_error("not ours");
    };
    QString data;
    EXPECT_THROW(runner.RunCommand(QStringLiteral("x"), data, true, false), std::runtime_error);
    EXPECT_FALSE(runner.CommandBusy);
    EXPECT_EQ(runner.ErrorCount, 0);
}

// The work is watched only when the hooks can watch and the command is not silent. Command a is
// silent, b is watchable and not silent, and c runs while the hooks cannot watch.
TEST_F(RunnerFixture, SilentCommandsAreNeverWatched) {
    Outcome(QString(), QString(), 0);
    QString data;
    hooks.Watchable = true;
    runner.RunCommand(QStringLiteral("a"), data, false, true);
    runner.RunCommand(QStringLiteral("b"), data, false, false);
    hooks.Watchable = false;
    runner.RunCommand(QStringLiteral("c"), data, false, false);
    EXPECT_EQ(hooks.Watched, (QList<bool>{false, true, false}));
}

// Success and the would-block code pass. Any other code throws ESocketError with the system text,
// the code and the API name in single quotes.
TEST(ErrorChecks, MessageFormats) {
    EXPECT_NO_THROW(CheckSocketResult(0, QStringLiteral("connect")));
    EXPECT_NO_THROW(CheckSocketResult(EWOULDBLOCK, QStringLiteral("connect")));
    try {
        CheckSocketResult(ECONNREFUSED, QStringLiteral("connect"));
        FAIL() << "no error raised";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Socket error: Connection refused (%1), on API 'connect'")
                      .arg(ECONNREFUSED));
    }

    // Non-negative libssh2 results pass even without a session.
    EXPECT_NO_THROW(CheckLibSsh2Result(0, nullptr, QStringLiteral("x")));
    EXPECT_NO_THROW(CheckLibSsh2Result(12, nullptr, QStringLiteral("x")));
    // The would-block code passes only when a session is given.
    ISshSessionPtr session = CreateSshSession(QStringLiteral("127.0.0.1"), 22);
    EXPECT_NO_THROW(CheckLibSsh2Result(-37, session.get(), QStringLiteral("x")));
    try {
        CheckLibSsh2Result(-37, nullptr, QStringLiteral("libssh2_init"));
        FAIL() << "no error raised";
    } catch (const ESshError& e) {
        // Without a session there is no error description, so the text between "error:" and the
        // code is empty.
        EXPECT_EQ(e.Message(), QStringLiteral("LibSSh2 error:  (-37), on API \"libssh2_init\""));
    }
}

// Each session adds one to the libssh2 instance count and removes it when destroyed. An
// unconnected session tolerates repeated Disconnect calls, reports invalid handles and refuses
// password sign-in. It checks known hosts by default against the user's ~/.ssh/known_hosts.
TEST(SshSession, DisconnectAndHoldersWithoutAConnection) {
    const int before = TLibSSh2::InstanceCount();
    {
        ISshSessionPtr s = CreateSshSession(QStringLiteral("127.0.0.1"), 22);
        EXPECT_EQ(TLibSSh2::InstanceCount(), before + 1);
        EXPECT_EQ(s->GetSessionState(), session_Disconnected);
        EXPECT_NO_THROW(s->Disconnect());
        EXPECT_NO_THROW(s->Disconnect());
        EXPECT_EQ(s->GetSocketHandle(), InvalidSocket);
        EXPECT_EQ(s->GetSessionHandle(), nullptr);
        EXPECT_EQ(s->DescribeNegotiatedMethods(), QString());
        EXPECT_FALSE(s->AuthenticatePassword(QStringLiteral("u"), QStringLiteral("p")));
        EXPECT_TRUE(s->GetKnownHostCheck().EnableCheck);
        EXPECT_TRUE(
            s->GetKnownHostCheck().KnownHostsFile.endsWith(QStringLiteral("/.ssh/known_hosts")));
        const TKnownHostCheckPolicy defaults{khcaContinue, khcaStop, khcaAsk, khcaAsk};
        EXPECT_EQ(s->GetKnownHostCheck().Policy, defaults);
    }
    EXPECT_EQ(TLibSSh2::InstanceCount(), before);
}

// The expected values fix the bits: amKey alone is 4, and all four methods together give 15.
TEST(SshSession, AuthMethodBits) {
    const TAuthMethods all{amInteractive, amPassword, amKey, amHostBased};
    EXPECT_EQ(all.Bits(), 15);
    EXPECT_EQ(TAuthMethods{amKey}.Bits(), 4);
    EXPECT_TRUE(TAuthMethods().Empty());
}
