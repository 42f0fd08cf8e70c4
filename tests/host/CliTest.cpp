/*
 * Tests korvath-cli's command line: run with one command or with lines from standard input, usage
 * errors and help, and cli::RunAndDisconnect called in process. Cli starts the program with the
 * given arguments. Connection adds the host options and a password file, plus a known_hosts file
 * shared by all of them. The exit codes asserted are 0 for success, 1 for a failed command, 2 for
 * a usage error and 3 for a sign-in or connection failure.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "CliProcess.h"
#include "TestHost.h"
#include "cli/CliCommand.h"
#include "host/SilentAbort.h"
#include "ssh/Exception.h"

namespace {
using korvath::test::TCliResult;

TCliResult Cli(const QStringList& Args) {
    return korvath::test::RunCli(Args);
}

// The host key is recorded in a file of the test's own, without a question.
QStringList Connection(const korvath::test::TTestHost& h, const QString& passwordFile) {
    // Being static, one temporary folder and one known_hosts file serve every call until the
    // process ends. Only the first connection records the host key.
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
    // A failed command is reported as "Error Code<status>: " followed by its standard error. ls
    // exits 2 for a missing path, hence Code2.
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("Error Code2: ls: cannot access")))
        << r.Err.toStdString();

    QTemporaryDir dir;
    const QString wrong = dir.filePath(QStringLiteral("pw"));
    QFile f(wrong);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not the password\n");
    f.close();
    r = Cli(Connection(*h, wrong) + QStringList{QStringLiteral("run"), QStringLiteral("true")});
    // A wrong password exits 3 with a message of exactly one line.
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(r.Err.count(QLatin1Char('\n')), 1) << r.Err.toStdString();

    // Nothing listens on port 1 of the loopback address, so the connection itself fails. This also
    // exits 3, naming the 'connect' call.
    r = Cli({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
             QStringLiteral("1"), QStringLiteral("--user"), h->User,
             QStringLiteral("--password-file"), h->PasswordFile, QStringLiteral("run"),
             QStringLiteral("true")});
    EXPECT_EQ(r.Code, 3);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("on API 'connect'"))) << r.Err.toStdString();
}

// "run -" runs every line of standard input over one sign-in, in order, all
// of them even after one failed; the exit status is that of the first failure.
TEST(CliHost, RunCommandsFromStandardInput) {
    KORVATH_REQUIRE_TEST_HOST(h);
    const QStringList args =
        Connection(*h, h->PasswordFile) + QStringList{QStringLiteral("run"), QStringLiteral("-")};
    // Name labels failures, Input is fed to standard input, and Out and Err must match exactly.
    const struct {
        const char* Name;
        QByteArray Input;
        int Code;
        const char* Out;
        const char* Err;
    } cases[] = {
        {"a failure in the middle",
         "echo one\n\nprintf 'two\\n'\necho bad >&2; exit 4\n  \necho three\nexit 1\n"
         "echo four",
         1, "one\ntwo\nthree\nfour\n", "Error Code4: bad\nError Code1: \n"},
        {"all succeed", "echo a\necho b\n", 0, "a\nb\n", ""},
        {"the first fails", "false\necho after\n", 1, "after\n", "Error Code1: \n"},
        {"blank lines only", "\n \n\t\n", 0, "", ""},
        {"no input", "", 0, "", ""},
    };
    // In the first case, blank and space-only lines are skipped and the last line runs without a
    // line feed. "exit 4" shows as Code4 in its error line, yet the program's own exit code is 1,
    // as it is for the "false" case.
    for (const auto& c : cases) {
        const TCliResult r = korvath::test::RunCli(args, c.Input);
        EXPECT_EQ(r.Code, c.Code) << c.Name;
        EXPECT_EQ(r.Out, QString::fromUtf8(c.Out)) << c.Name;
        EXPECT_EQ(r.Err, QString::fromUtf8(c.Err)) << c.Name;
    }
}

// None of these needs a host: each fails while the arguments are read, exits 2 and prefixes its
// message with "korvath-cli: ". Port 70000 is beyond the port range, so it is refused as not a
// number.
TEST(CliHost, UsageErrors) {
    const struct {
        QStringList Args;
        const char* Error;
    } cases[] = {
        {{}, "no command given"},
        {{QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--user"),
          QStringLiteral("u"), QStringLiteral("run"), QStringLiteral("true")},
         "--password-file is required"},
        // No account name is assumed for a host named on the command line.
        {{QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--password-file"),
          QStringLiteral("f"), QStringLiteral("run"), QStringLiteral("true")},
         "--user is required with --host"},
        {{QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--user"),
          QStringLiteral("u"), QStringLiteral("--password-file"), QStringLiteral("f"),
          QStringLiteral("frobnicate")},
         "unknown command frobnicate"},
        {{QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("run"),
          QStringLiteral("x")},
         "--port needs a number"},
        {{QStringLiteral("--host")}, "--host needs a value"},
    };
    for (const auto& c : cases) {
        const TCliResult r = Cli(c.Args);
        EXPECT_EQ(r.Code, 2) << c.Args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("korvath-cli: ") + QString::fromUtf8(c.Error)))
            << r.Err.toStdString();
    }
    // --help prints to standard output and exits 0.
    const TCliResult help = Cli({QStringLiteral("--help")});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.contains(QStringLiteral("run 'COMMAND'")));
    EXPECT_TRUE(help.Out.contains(QStringLiteral("run -  ")));
    EXPECT_TRUE(help.Out.contains(QStringLiteral("(blank lines are skipped)")));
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
        // Each case needs its own signed-in runner, because every case ends by disconnecting it.
        auto runner = korvath::test::ConnectTestRunner(*h);
        // Checking that the session is signed in first shows that the Disconnected state below
        // comes from RunAndDisconnect.
        ASSERT_EQ(runner->SshSession->GetSessionState(), korvath::session_Authorized) << c.Name;
        int status = -1;
        // No exception escapes, not even a thrown int. A normal return passes its value through,
        // and every abort or throw becomes 1.
        EXPECT_NO_THROW(status = korvath::cli::RunAndDisconnect(*runner, c.Work)) << c.Name;
        EXPECT_EQ(status, c.Status) << c.Name;
        EXPECT_EQ(runner->SshSession->GetSessionState(), korvath::session_Disconnected) << c.Name;
    }
}
