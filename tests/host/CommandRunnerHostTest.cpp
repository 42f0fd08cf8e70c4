/*
 * Runs real commands through a TCommandRunner connected to the test host and checks how results
 * come back. It covers the text and byte forms of RunCommand, the structured Execute result, and
 * how transport failures are counted until the runner signs off. Each test begins with
 * KORVATH_REQUIRE_TEST_HOST, which provides h for ConnectTestRunner.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "TestHost.h"
#include "host/SilentAbort.h"

using namespace korvath;

TEST(CommandRunnerHost, ResultsOfRealCommands) {
    KORVATH_REQUIRE_TEST_HOST(h);
    auto runner = test::ConnectTestRunner(*h);
    QString data = QStringLiteral("stale");
    // data starts as "stale", so a success is expected to replace it even when the output is
    // empty.
    EXPECT_TRUE(runner->RunCommand(QStringLiteral("true"), data, true, false));
    EXPECT_EQ(data, QString());
    // Only standard output is expected in data; "warn" on standard error is dropped on success.
    EXPECT_TRUE(runner->RunCommand(QStringLiteral("echo hi; echo warn >&2"), data, true, false));
    EXPECT_EQ(data, QStringLiteral("hi\n"));

    // With the third argument true, a failure is expected to leave "Error Code" with the exit
    // status followed by standard error; with false, data is left empty.
    EXPECT_FALSE(runner->RunCommand(QStringLiteral("ls /no/such/folder"), data, true, false));
    EXPECT_EQ(data,
              QStringLiteral(
                  "Error Code2: ls: cannot access '/no/such/folder': No such file or directory\n"));
    EXPECT_FALSE(runner->RunCommand(QStringLiteral("ls /no/such/folder"), data, false, false));
    EXPECT_EQ(data, QString());

    // The byte form: the same results, the output as sent.
    QByteArray bytes = "stale";
    // \377 is not valid UTF-8; the byte form is expected to return it unchanged.
    EXPECT_TRUE(runner->RunCommandBytes(QStringLiteral("printf 'x\\377'"), bytes, true, false));
    EXPECT_EQ(bytes, QByteArray("x\xff"));
    EXPECT_FALSE(runner->RunCommandBytes(QStringLiteral("ls /no/such/folder"), bytes, true, false));
    EXPECT_EQ(bytes,
              QByteArray(
                  "Error Code2: ls: cannot access '/no/such/folder': No such file or directory\n"));
    EXPECT_FALSE(runner->RunCommandBytes(QStringLiteral("exit 4"), bytes, false, false));
    EXPECT_EQ(bytes, QByteArray());
    // Failing commands over a working connection leave ErrorCount at 0.
    EXPECT_EQ(runner->ErrorCount, 0);
}

// The structured result: exit code, standard output and standard error apart,
// also when the command fails, in both output forms.
TEST(CommandRunnerHost, ResultPartsOfRealCommands) {
    KORVATH_REQUIRE_TEST_HOST(h);
    auto runner = test::ConnectTestRunner(*h);
    const TCommandResult text =
        runner->Execute(QStringLiteral("echo out; echo err >&2; exit 3"), {});
    EXPECT_EQ(text.ExitCode, 3);
    EXPECT_FALSE(text.TransportFailed);
    EXPECT_EQ(text.Output, QStringLiteral("out\n"));
    EXPECT_EQ(text.ErrOutput, QStringLiteral("err\n"));
    const TCommandResult bytes =
        runner->Execute(QStringLiteral("printf 'out\\377'; echo err >&2; exit 3"),
                        {.Silent = true, .Form = TOutputForm::Bytes});
    EXPECT_EQ(bytes.ExitCode, 3);
    EXPECT_FALSE(bytes.TransportFailed);
    EXPECT_EQ(bytes.OutputBytes, QByteArray("out\xff"));
    EXPECT_EQ(bytes.ErrOutput, QStringLiteral("err\n"));
    EXPECT_TRUE(runner->Execute(QStringLiteral("true"), {}).Succeeded());
    EXPECT_EQ(runner->ErrorCount, 0);
}

TEST(CommandRunnerHost, DroppedConnectionCountsAndTheFifthFailureSignsOff) {
    KORVATH_REQUIRE_TEST_HOST(h);
    auto runner = test::ConnectTestRunner(*h);
    struct SignOffs final : IRunnerHooks {
        int Count = 0;
        void SignedOff() override { ++Count; }
    } signOffs;
    runner->SetHooks(&signOffs);
    // The connection goes away under the session.
    ::shutdown(runner->SshSession->GetSocketHandle(), SHUT_RDWR);
    QString data;
    EXPECT_FALSE(runner->RunCommand(QStringLiteral("echo hi"), data, true, false));
    EXPECT_TRUE(data.startsWith(QStringLiteral("Error Code-1: LibSSh2 error: ")))
        << data.toStdString();
    EXPECT_EQ(runner->ErrorCount, 1);
    // The loop brings the failures up to ErrorLimit - 1; the next call, the ErrorLimit-th failure,
    // is expected to throw ESilentAbort and call SignedOff once.
    for (int i = 2; i < TCommandRunner::ErrorLimit; ++i)
        EXPECT_FALSE(runner->RunCommand(QStringLiteral("echo hi"), data, false, false));
    EXPECT_EQ(data, QString());
    EXPECT_THROW(runner->RunCommand(QStringLiteral("echo hi"), data, true, false), ESilentAbort);
    EXPECT_EQ(signOffs.Count, 1);
    EXPECT_EQ(runner->SshSession->GetSessionState(), session_Disconnected);
    // Signed off: the channel now refuses at once.
    runner->ErrorCount = 0;
    EXPECT_FALSE(runner->RunCommand(QStringLiteral("echo hi"), data, true, false));
    EXPECT_EQ(data,
              QStringLiteral("Error Code-1: LibSsh2 session is not connected and authorised"));
}
