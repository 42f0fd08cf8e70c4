/*
 * Runs the korvath-cli program's recursive put and get against a freshly prepared test host and
 * checks that a folder tree arrives unchanged. WriteFile builds a local tree, which is uploaded
 * and then listed on the host with find. It is downloaded again and compared through LocalTree,
 * which turns a folder into sorted "path content" lines so that two trees compare as two string
 * lists. A table of edge cases then checks exit codes and messages. Afterwards the test checks
 * that neither side holds anything those cases should not have left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "CliProcess.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"

using korvath::test::HostShell;
using korvath::test::Q;

namespace {

// Adds nothing of its own: Host and the freshly prepared host come from FreshHostTest.
class CliFolderTransfer : public korvath::test::FreshHostTest {};

// Creates missing parent folders first, so a deep path such as src/nested/deeper/-dash needs one
// call. A failing ASSERT_TRUE only returns from this helper, and the calling test carries on.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Every path under a local folder with its content ("/" for a folder).
QStringList LocalTree(const QString& Folder) {
    QStringList out;
    // Hidden brings in dot-files such as .dot and the .config folder, and NoDotAndDotDot keeps out
    // . and .. entries. Subdirectories makes the walk recursive, so an empty folder shows up as
    // its own "empty /" line.
    QDirIterator it(Folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Each entry becomes its relative path, a space, then "/" for a folder, the hex of the
        // bytes for a readable file, or "?" otherwise. Hex keeps binary content comparable as
        // text.
        out << QDir(Folder).relativeFilePath(path) + Q(" ") +
                   (it.fileInfo().isDir()         ? Q("/")
                    : f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex())
                                                  : Q("?"));
    }
    // Directory iteration order depends on the file system, so sorting is what lets two equal
    // trees compare equal.
    out.sort();
    return out;
}

}  // namespace

// A folder with nested and empty folders, dot-files, hostile names and a file
// large enough to show progress goes to the host and comes back the same.
TEST_F(CliFolderTransfer, FoldersGoAndComeBackWhole) {
    QTemporaryDir local;
    const QStringList conn = korvath::test::CliConnection(*Host, local.filePath(Q("known_hosts")));
    const QString src = local.filePath(Q("src"));
    WriteFile(src + Q("/.dot"), "dot");
    WriteFile(src + Q("/.config/settings.yml"), "a: 1\n");
    WriteFile(src + Q("/nested/deeper/-dash"), "dash");
    WriteFile(src + Q("/nested/it's $(touch pwned) \"q\" `id`.txt"), "odd");
    QByteArray big(40000, '\0');
    // The fixed seed makes every run upload the same 40000 bytes, each taken from the top 8 bits
    // of a 32-bit draw.
    std::mt19937 random(7);  // incompressible, so that the archive is large too
    for (char& c : big) c = static_cast<char>(random() >> 24);
    WriteFile(src + Q("/world/region.mca"), big);
    QDir().mkpath(src + Q("/empty"));
    // Only the parent is made: the destination up must not exist yet, and a missing parent is
    // refused (see the cases below).
    HostShell(Q("mkdir ~/Servers/work"));

    korvath::test::TCliResult r = korvath::test::RunCli(
        conn + QStringList{Q("put"), Q("-r"), Q("--progress"), src, Q("~/Servers/work/up/")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // Progress goes to standard error, and the 40000-byte file must reach 100%.
    EXPECT_TRUE(r.Err.contains(Q("Uploading large file: 100%"))) << r.Err.toStdString();
    // LC_ALL=C makes sort compare bytes, so the expected order does not depend on the host's
    // locale.
    EXPECT_EQ(HostShell(Q("cd ~/Servers/work/up && find . | LC_ALL=C sort")),
              Q(".\n./.config\n./.config/settings.yml\n./.dot\n./empty\n./nested\n"
                "./nested/deeper\n./nested/deeper/-dash\n./nested/it's $(touch pwned) \"q\" "
                "`id`.txt\n./world\n./world/region.mca\n"));
    // Nothing is left beside it.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")), Q("up\n"));

    const QString back = local.filePath(Q("back"));
    r = korvath::test::RunCli(conn + QStringList{Q("get"), Q("-r"), Q("~/Servers/work/up"), back});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(LocalTree(back), LocalTree(src));
    // 5 files and 5 folders (.config, empty, nested, nested/deeper, world). This guards against
    // two empty trees passing the comparison above.
    EXPECT_EQ(LocalTree(src).size(), 10);
    // Into a folder that exists: the copy goes inside under its own name.
    r = korvath::test::RunCli(
        conn + QStringList{Q("get"), Q("-r"), Q("~/Servers/work/up/"), local.path()});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(LocalTree(local.filePath(Q("up"))), LocalTree(src));
    // A name ending in .zip keeps the host's archive.
    r = korvath::test::RunCli(conn + QStringList{Q("get"), Q("-r"), Q("--progress"),
                                                 Q("~/Servers/work/up"),
                                                 local.filePath(Q("up.zip"))});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(Q("Downloading file: 100%"))) << r.Err.toStdString();
    QFile zip(local.filePath(Q("up.zip")));
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    // A ZIP file begins with the bytes "PK".
    EXPECT_EQ(zip.read(2), QByteArray("PK"));
    // The file name holding $(touch pwned) was never run by a shell on the host. grep -c prints 0
    // but exits 1 on no match, so || true keeps HostShell's output as "0".
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());

    const QString emptyLocal = local.filePath(Q("nothing"));
    QDir().mkdir(emptyLocal);
    // Each case gives the arguments, the exit code and a piece of standard error. An empty Err
    // matches any output, because contains("") is true.
    const struct {
        QStringList Args;
        int Code;
        const char* Err;
    } cases[] = {
        {{Q("put"), Q("-r"), emptyLocal, Q("~/Servers/work/none")}, 0, ""},
        {{Q("get"), Q("-r"), Q("~/Servers/work/none"), local.filePath(Q("none"))}, 0, ""},
        {{Q("put"), Q("-r"), src, Q("~/Servers/work/up")},
         1,
         "already a file or folder of that name"},
        {{Q("put"), Q("-r"), src, Q("~/Servers/work/no/such/up")},
         1,
         "would go into does not exist"},
        {{Q("put"), Q("-r"), local.filePath(Q("missing")), Q("~/x")}, 1, "no such folder"},
        {{Q("get"), Q("-r"), Q("~/Servers/work/up"), local.filePath(Q("known_hosts"))},
         1,
         "exists already"},
        {{Q("get"), Q("-r"), Q("~/Servers/work/missing"), local.filePath(Q("m"))},
         1,
         "cannot download"},
        {{Q("get"), Q("-r"), Q("~/Servers/work/up")}, 2, "get -r takes exactly two paths"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(Q(" ")).toStdString());
        r = korvath::test::RunCli(conn + c.Args);
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(Q(c.Err))) << r.Err.toStdString();
    }
    // The empty upload made an empty folder named none, while the refused puts added nothing
    // beside up. The fixed home path is swapped for Host->Home.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work ~/Servers/work/none")),
              Q("/home/dizavurez/Servers/work:\nnone\nup\n\n/home/dizavurez/Servers/work/none:\n")
                  .replace(Q("/home/dizavurez"), Host->Home));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(Q("m"))));
    EXPECT_TRUE(QFileInfo(local.filePath(Q("none"))).isDir());
    EXPECT_TRUE(QDir(local.filePath(Q("none"))).isEmpty());
    // A failed get leaves nothing beside its place.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{Q("back"), Q("known_hosts"), Q("none"), Q("nothing"), Q("src"), Q("up"),
                           Q("up.zip")}));
}
