#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"

using korvath::test::Q;

using korvath::test::HostShell;

namespace {

using korvath::test::TCliResult;

TCliResult Cli(const QStringList& Args) {
    return korvath::test::RunCli(Args);
}

// Each test starts from a freshly prepared host tree.
class CliFiles : public korvath::test::FreshHostTest {};

}  // namespace

TEST_F(CliFiles, GetPutAndLsWithExitCodes) {
    const korvath::test::TTestHost* h = Host;
    HostShell(Q("mkdir ~/Servers/work ~/Servers/work/empty"));
    QTemporaryDir local;
    // The host key goes to a known-hosts file of the test's own, without a question.
    const QStringList conn = korvath::test::CliConnection(*h, local.filePath(Q("known_hosts")));
    const QString small = local.filePath(Q("small.txt"));
    const QString large = local.filePath(Q("large.bin"));
    QFile s(small);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("hello\n");
    s.close();
    QFile l(large);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    QByteArray big(40000, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    l.write(big);
    l.close();

    // A name that would run a command, were it not taken literally.
    const QString hostile = Q("~/Servers/work/it's $(touch pwned).txt");
    TCliResult r = Cli(conn + QStringList{Q("put"), small, hostile});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, QString());  // small files show no progress
    // On a pipe the progress of a large file shows only when asked for, as
    // plain lines counting the file's own 40000 bytes, which go in one step.
    r = Cli(conn + QStringList{Q("put"), large, Q("~/Servers/work/large.bin")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, QString());
    r = Cli(conn + QStringList{Q("put"), Q("--progress"), large, Q("~/Servers/work/large.bin")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, Q("Uploading large file: 0% 0 B / 39.06 KB\n"
                       "Uploading large file: 100% 39.06 KB / 39.06 KB\n"));
    // On a terminal it is one line redrawn in place and cleared at the end.
    r = korvath::test::RunCliOnTerminal(
        conn + QStringList{Q("put"), large, Q("~/Servers/work/large.bin")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString clear = Q("\r\033[K");
    EXPECT_EQ(r.Err, clear + Q("Uploading large file: 0% 0 B / 39.06 KB") + clear +
                         Q("Uploading large file: 100% 39.06 KB / 39.06 KB") + clear);
    // A download shows its progress the same way.
    const QString largeBack = local.filePath(Q("large.back"));
    const QString getLines =
        Q("Downloading file: 0% 0 B / 39.06 KB\n"
          "Downloading file: 100% 39.06 KB / 39.06 KB\n");
    const struct {
        QStringList Args;
        bool Terminal;
        QString Err;
    } gets[] = {
        {{Q("get"), Q("~/Servers/work/large.bin"), largeBack}, false, QString()},
        {{Q("get"), Q("~/Servers/work/large.bin"), largeBack, Q("--progress")}, false, getLines},
        {{Q("get"), Q("~/Servers/work/large.bin"), largeBack},
         true,
         clear + Q("Downloading file: 0% 0 B / 39.06 KB") + clear +
             Q("Downloading file: 100% 39.06 KB / 39.06 KB") + clear},
        {{Q("get"), hostile, largeBack, Q("--progress")}, false, QString()},  // small: none
    };
    for (const auto& get : gets) {
        QFile::remove(largeBack);
        r = get.Terminal ? korvath::test::RunCliOnTerminal(conn + get.Args) : Cli(conn + get.Args);
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Err, get.Err);
        if (get.Args[1] == hostile) continue;
        QFile lb(largeBack);
        ASSERT_TRUE(lb.open(QIODevice::ReadOnly));
        EXPECT_EQ(lb.readAll(), big);
    }

    r = Cli(conn + QStringList{Q("ls"), Q("~/Servers/work")});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, Q("empty\nit's $(touch pwned).txt\nlarge.bin\n"));
    r = Cli(conn + QStringList{Q("ls"), Q("~/Servers/work/empty")});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, QString());

    const QString back = local.filePath(Q("back.txt"));
    r = Cli(conn + QStringList{Q("get"), hostile, back});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    QFile b(back);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("hello\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));

    const struct {
        QStringList Args;
        int Code;
        const char* Err;
    } failures[] = {
        {{Q("get"), Q("~/Servers/work/missing"), back}, 1, "No such file or directory"},
        {{Q("ls"), Q("~/Servers/work/missing")}, 1, "cannot access"},
        {{Q("put"), local.filePath(Q("missing")), Q("~/x")}, 1, "cannot read"},
        {{Q("put"), small, Q("~/Servers/no/such/folder/x")}, 1, "No such file or directory"},
        {{Q("get"), Q("~/x")}, 2, "get takes exactly two paths"},
        {{Q("ls")}, 2, "ls takes exactly one remote path"},
        {{Q("put"), small, Q("a"), Q("b")}, 2, "put takes exactly two paths"},
        // A leading dash names a file, never an option; an empty name no file.
        {{Q("ls"), Q("-a")}, 1, "cannot access './-a'"},
        {{Q("get"), Q("-n"), back}, 1, "No such file or directory"},
        {{Q("get"), QString(), back}, 2, "the remote path is empty"},
        {{Q("put"), small, QString()}, 2, "the remote path is empty"},
        // --progress is no path, wherever it stands.
        {{Q("put"), Q("--progress"), small, QString()}, 2, "the remote path is empty"},
        {{Q("get"), Q("--progress"), Q("~/x")}, 2, "get takes exactly two paths"},
        {{Q("put"), Q("--progress"), local.filePath(Q("missing")), Q("~/x")}, 1, "cannot read"},
    };
    for (const auto& f : failures) {
        r = Cli(conn + f.Args);
        EXPECT_EQ(r.Code, f.Code) << f.Args.join(Q(" ")).toStdString();
        EXPECT_TRUE(r.Err.contains(Q(f.Err))) << r.Err.toStdString();
    }
    ASSERT_TRUE(b.seek(0));
    EXPECT_EQ(b.readAll(), QByteArray("hello\n"));  // the failed get left it alone

    QTemporaryDir pw;
    QFile wrong(pw.filePath(Q("pw")));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write("not the password\n");
    wrong.close();
    QStringList badConn = conn;
    badConn[7] = wrong.fileName();
    r = Cli(badConn + QStringList{Q("ls"), Q("~")});
    EXPECT_EQ(r.Code, 3);

    const TCliResult help = Cli({Q("--help")});
    for (const char* line : {"get REMOTE LOCAL", "put LOCAL REMOTE", "ls REMOTE", "--progress"})
        EXPECT_TRUE(help.Out.contains(Q(line))) << line;
}
