/*
 * Runs korvath-cli's file commands as a separate process against a freshly prepared host tree and
 * checks exit codes and standard error: 0 on success, 1 on a failed operation, 2 on a usage error,
 * and 3 with a wrong password. The first test moves a small and a large file both ways over a pipe
 * and over a terminal to check the progress output, then lists folders and feeds in bad arguments.
 * The second test runs mkdir, cp, mv, rm and unzip with and without --server. After each step it
 * checks the host with a shell test, and later steps depend on what earlier ones created. Names
 * that a shell would split or run are used throughout to show that paths are taken literally.
 */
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

// Runs with pipes for standard output and error, never on a terminal; RunCliOnTerminal covers that
// case.
TCliResult Cli(const QStringList& Args) {
    return korvath::test::RunCli(Args);
}

// Each test starts from a freshly prepared host tree.
class CliFiles : public korvath::test::FreshHostTest {};

}  // namespace

TEST_F(CliFiles, GetPutAndLsWithExitCodes) {
    const korvath::test::TTestHost* h = Host;
    // The empty subfolder lets ls be checked on a folder with nothing in it.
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
    // Byte i holds i*7 cut to a char, so the 40000 bytes vary and a dropped or reordered block
    // would fail the comparison.
    QByteArray big(40000, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    l.write(big);
    l.close();

    // A name that would run a command, were it not taken literally.
    const QString hostile = Q("~/Servers/work/it's $(touch pwned).txt");
    // Small files show no progress, so an empty standard error is expected here.
    TCliResult r = Cli(conn + QStringList{Q("put"), small, hostile});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, QString());  // small files show no progress
    // On a pipe the progress of a large file shows only when asked for, as
    // plain lines counting the file's own 40000 bytes, which go in one step.
    r = Cli(conn + QStringList{Q("put"), large, Q("~/Servers/work/large.bin")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, QString());
    // 40000 bytes / 1024 = 39.0625, shown as "39.06 KB". The file goes in one step, so the only
    // lines printed are 0% and 100%.
    r = Cli(conn + QStringList{Q("put"), Q("--progress"), large, Q("~/Servers/work/large.bin")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, Q("Uploading large file: 0% 0 B / 39.06 KB\n"
                       "Uploading large file: 100% 39.06 KB / 39.06 KB\n"));
    // On a terminal it is one line redrawn in place and cleared at the end.
    r = korvath::test::RunCliOnTerminal(
        conn + QStringList{Q("put"), large, Q("~/Servers/work/large.bin")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    // \r returns to the start of the line and ESC[K erases to its end. The expected stream is
    // clear, line, clear, line, clear.
    const QString clear = Q("\r\033[K");
    EXPECT_EQ(r.Err, clear + Q("Uploading large file: 0% 0 B / 39.06 KB") + clear +
                         Q("Uploading large file: 100% 39.06 KB / 39.06 KB") + clear);
    // A download shows its progress the same way.
    const QString largeBack = local.filePath(Q("large.back"));
    const QString getLines =
        Q("Downloading file: 0% 0 B / 39.06 KB\n"
          "Downloading file: 100% 39.06 KB / 39.06 KB\n");
    // The last row uses the small hostile file: even with --progress it prints nothing, and its
    // content is not compared with the large file.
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
        // Removing the old copy first means that each comparison reads what this run downloaded.
        QFile::remove(largeBack);
        r = get.Terminal ? korvath::test::RunCliOnTerminal(conn + get.Args) : Cli(conn + get.Args);
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Err, get.Err);
        if (get.Args[1] == hostile) continue;
        QFile lb(largeBack);
        ASSERT_TRUE(lb.open(QIODevice::ReadOnly));
        EXPECT_EQ(lb.readAll(), big);
    }

    // Names come one per line in sorted order; the empty folder gives empty output.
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
    // grep -c prints 0 and exits with 1 when nothing matches; "|| true" keeps HostShell from
    // seeing a failed command.
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));

    // Code 2 rows are rejected before anything runs. Code 1 rows reach the host and carry its
    // error text, which is matched by substring.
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
    // b has been open since the first get; seeking back rereads the file after the failed get to
    // the same path.
    ASSERT_TRUE(b.seek(0));
    EXPECT_EQ(b.readAll(), QByteArray("hello\n"));  // the failed get left it alone

    QTemporaryDir pw;
    QFile wrong(pw.filePath(Q("pw")));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write("not the password\n");
    wrong.close();
    QStringList badConn = conn;
    // Replaces the eighth connection argument with a file that holds a wrong password; the listing
    // must then end with code 3.
    badConn[7] = wrong.fileName();
    r = Cli(badConn + QStringList{Q("ls"), Q("~")});
    EXPECT_EQ(r.Code, 3);

    const TCliResult help = Cli({Q("--help")});
    for (const char* line : {"get REMOTE LOCAL", "put LOCAL REMOTE", "ls REMOTE", "--progress"})
        EXPECT_TRUE(help.Out.contains(Q(line))) << line;
}

// --server ID limits paths to that server's folder: other servers, links leading out, "..", and
// the folder itself are refused with the security message. Without --server, paths outside any
// server are accepted.
TEST_F(CliFiles, FileOperationsWithAndWithoutAServerBound) {
    QTemporaryDir local;
    const QStringList conn = korvath::test::CliConnection(*Host, local.filePath(Q("known_hosts")));
    // Registers lobby in info.conf and adds lobby2, whose name begins like lobby. It links
    // lobby/out to other and builds a.zip, then up.zip, a copy whose entry zipnote renames to
    // ../escape.txt.
    HostShell(
        Q("printf 'Lobby,lobby,lobby,x\\n' >> ~/Servers/Data/info.conf && cd ~/Servers && "
          "mkdir -p lobby/world lobby2 other && ln -s ~/Servers/other lobby/out && "
          "printf f > lobby/f.txt && cd lobby && printf k > keep.txt && zip -q a.zip keep.txt && "
          "cp a.zip up.zip && printf '@ keep.txt\\n@=../escape.txt\\n' | zipnote -w up.zip && "
          "rm keep.txt"));
    // A leading dash, a quote, a command substitution and a newline in one name.
    const QString hostile = Q("~/Servers/lobby/-it's \"$(touch pwned)\" a\nb");
    const QString bound = Q("--server");
    const QString security = Q("That command violates security rules.");
    // Rows run in order: sub is made, then copied into, then moved to moved, then removed.
    // Likewise the hostile folder is made, moved to hostile2 and copied back before hostile2 is
    // removed.
    const struct {
        QStringList Args;
        int Code;
        QString Err;    // a part of standard error
        QString After;  // a shell test that holds afterwards
    } cases[] = {
        {{Q("rm")}, 2, Q("rm takes exactly one remote path"), Q("true")},
        {{Q("mv"), Q("~/a")}, 2, Q("mv takes exactly two remote paths"), Q("true")},
        {{Q("rm"), bound}, 2, Q("--server takes a server ID"), Q("true")},
        {{Q("mkdir"), bound, Q("nosuch"), Q("~/Servers/lobby/x")},
         1,
         Q("nosuch"),
         Q("[ ! -e ~/Servers/lobby/x ]")},
        {{Q("mkdir"), Q("~/Servers/lobby/new")}, 0, QString(), Q("[ -d ~/Servers/lobby/new ]")},
        {{Q("mkdir"), bound, Q("lobby"), Q("~/Servers/lobby/sub")},
         0,
         QString(),
         Q("[ -d ~/Servers/lobby/sub ]")},
        {{Q("mkdir"), bound, Q("lobby"), Q("~/Servers/lobby2/x")},
         1,
         security,
         Q("[ ! -e ~/Servers/lobby2/x ]")},
        {{Q("mkdir"), bound, Q("lobby"), Q("~/Servers/lobby/out/x")},
         1,
         security,
         Q("[ ! -e ~/Servers/other/x ]")},
        {{Q("cp"), bound, Q("lobby"), Q("~/Servers/lobby/f.txt"), Q("~/Servers/lobby/../other")},
         1,
         security,
         Q("[ ! -e ~/Servers/other/f.txt ]")},
        {{Q("mv"), bound, Q("lobby"), Q("~/Servers/lobby/f.txt"), Q("~/Servers/lobby/out")},
         1,
         security,
         Q("[ ! -e ~/Servers/other/f.txt ]")},
        {{Q("mv"), bound, Q("lobby"), Q("~/Servers/lobby/f.txt"), Q("~/Servers/lobby/no/x")},
         1,
         Q("The destination folder does not exist!"),
         Q("[ -e ~/Servers/lobby/f.txt ]")},
        {{Q("cp"), bound, Q("lobby"), Q("~/Servers/lobby/f.txt"), Q("~/Servers/lobby/sub")},
         0,
         QString(),
         Q("[ -e ~/Servers/lobby/sub/f.txt ]")},
        {{Q("mv"), bound, Q("lobby"), Q("~/Servers/lobby/sub"), Q("~/Servers/lobby/moved")},
         0,
         QString(),
         Q("[ -e ~/Servers/lobby/moved/f.txt ]")},
        {{Q("rm"), bound, Q("lobby"), Q("~/Servers/lobby")},
         1,
         security,
         Q("[ -d ~/Servers/lobby ]")},
        {{Q("rm"), bound, Q("lobby"), Q("~/Servers/lobby/moved")},
         0,
         QString(),
         Q("[ ! -e ~/Servers/lobby/moved ]")},
        {{Q("rm"), Q("~/Servers/lobby/nothing")},
         1,
         Q("rm failed: Error Code1: rm: cannot remove"),
         Q("true")},
        {{Q("unzip"), bound, Q("lobby"), Q("~/Servers/lobby/a.zip"), Q("~/Servers/lobby/unz")},
         0,
         QString(),
         Q("[ -e ~/Servers/lobby/unz/keep.txt ]")},
        {{Q("unzip"), Q("~/Servers/lobby/up.zip"), Q("~/Servers/lobby/bad")},
         1,
         Q("outside the folder it unpacks into:\n../escape.txt"),
         Q("[ ! -e ~/Servers/lobby/bad ]")},
        {{Q("mkdir"), bound, Q("lobby"), hostile}, 0, QString(), Q("[ -d ~/Servers/lobby/-it* ]")},
        {{Q("mv"), bound, Q("lobby"), hostile, hostile + Q("2")},
         0,
         QString(),
         Q("[ -d ~/Servers/lobby/-it*2 ]")},
        {{Q("cp"), bound, Q("lobby"), hostile + Q("2"), hostile},
         0,
         QString(),
         Q("[ $(ls -d ~/Servers/lobby/-it* | wc -l) = 4 ]")},
        {{Q("rm"), bound, Q("lobby"), hostile + Q("2")},
         0,
         QString(),
         Q("[ $(ls -d ~/Servers/lobby/-it* | wc -l) = 2 ] && [ ! -e ~/pwned ] && [ ! -e "
           "~/Servers/lobby/pwned ]")},
    };
    // Each row labels its failures with its arguments.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(Q(" ")).toStdString());
        const TCliResult r = Cli(conn + c.Args);
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        // An empty Err means the command must write nothing to standard error.
        if (c.Err.isEmpty()) {
            EXPECT_EQ(r.Err, QString());
        } else {
            EXPECT_TRUE(r.Err.contains(c.Err)) << r.Err.toStdString();
        }
        // The echo turns the shell test's result into "yes" or "no", so a failing test shows as a
        // plain mismatch. The hostile names hold a newline, so ls prints each as two lines: two
        // folders count 4 and one counts 2.
        EXPECT_EQ(HostShell(c.After + Q(" && echo yes || echo no")), Q("yes\n"));
    }
}
