#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "cli/CliCommand.h"
#include "host/SilentAbort.h"
#include "ssh/Exception.h"
#include "CliProcess.h"
#include "TestHost.h"

namespace {
using korvath::test::TCliResult;

TCliResult Cli(const QStringList& Args) { return korvath::test::RunCli(Args); }

// The host key is recorded in a file of the test's own, without a question.
QStringList Connection(const korvath::test::TTestHost& h, const QString& passwordFile) {
    static QTemporaryDir knownHosts;
    return korvath::test::CliConnection(h, knownHosts.filePath(QStringLiteral("known_hosts")),
                                        passwordFile);
}
}  // namespace

TEST(CliHost, RunCommand) {
    KORVATH_REQUIRE_TEST_HOST(h);
    const QStringList conn = Connection(*h, h->PasswordFile);

    TCliResult r = Cli(conn + QStringList{QStringLiteral("run"), QStringLiteral("echo hi")});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, QStringLiteral("hi\n"));
    EXPECT_EQ(r.Err, QString());

    r = Cli(conn + QStringList{QStringLiteral("run"), QStringLiteral("ls /no/such/folder")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, QString());
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("Error Code2: ls: cannot access"))) << r.Err.toStdString();

    QTemporaryDir dir;
    const QString wrong = dir.filePath(QStringLiteral("pw"));
    QFile f(wrong);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not the password\n");
    f.close();
    r = Cli(Connection(*h, wrong) + QStringList{QStringLiteral("run"), QStringLiteral("true")});
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(r.Err.count(QLatin1Char('\n')), 1) << r.Err.toStdString();

    r = Cli({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
             QStringLiteral("1"), QStringLiteral("--password-file"), h->PasswordFile,
             QStringLiteral("run"), QStringLiteral("true")});
    EXPECT_EQ(r.Code, 3);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("on API 'connect'"))) << r.Err.toStdString();
}

TEST(CliHost, UsageErrors) {
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("run"),
         QStringLiteral("true")},  // no password file
        {QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--password-file"),
         QStringLiteral("f"), QStringLiteral("frobnicate")},
        {QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("run"), QStringLiteral("x")},
        {QStringLiteral("--host")},
    };
    for (const QStringList& args : cases) {
        const TCliResult r = Cli(args);
        EXPECT_EQ(r.Code, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.Err.isEmpty());
    }
    const TCliResult help = Cli({QStringLiteral("--help")});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.contains(QStringLiteral("run 'COMMAND'")));
}

// Whatever ends a command on the host, its connection is closed: a normal
// end, a refusal (the silent abort), an error of ours or a foreign one.
TEST(CliHost, EveryCommandEndDisconnects) {
    KORVATH_REQUIRE_TEST_HOST(h);
    const struct {
        const char* Name;
        std::function<int()> Work;
        int Status;
    } cases[] = {
        {"done", [] { return 0; }, 0},
        {"failed", [] { return 1; }, 1},
        {"silent abort", []() -> int { korvath::SilentAbort(); }, 1},
        {"our error", []() -> int { throw korvath::Exception(QStringLiteral("boom")); }, 1},
        {"foreign error", []() -> int { throw std::runtime_error("boom"); }, 1},
        {"anything", []() -> int { throw 42; }, 1},
    };
    for (const auto& c : cases) {
        auto runner = korvath::test::ConnectTestRunner(*h);
        ASSERT_EQ(runner->SshSession->GetSessionState(), korvath::session_Authorized) << c.Name;
        int status = -1;
        EXPECT_NO_THROW(status = korvath::cli::RunAndDisconnect(*runner, c.Work)) << c.Name;
        EXPECT_EQ(status, c.Status) << c.Name;
        EXPECT_EQ(runner->SshSession->GetSessionState(), korvath::session_Disconnected) << c.Name;
    }
}
