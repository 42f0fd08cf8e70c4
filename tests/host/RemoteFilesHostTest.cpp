#include <gtest/gtest.h>

#include <QSet>

#include "HostTree.h"
#include "TestHost.h"
#include "TestPath.h"
#include "TestText.h"
#include "host/HexTransfer.h"
#include "host/RemoteFiles.h"

using korvath::test::P;
using korvath::test::Q;

using namespace korvath;
using test::HostShell;

namespace {

// The paths below a host folder as the host sees them, whatever they hold.
QSet<QString> HostNames(const QString& Dir) {
    const QString out = HostShell(Q("find ") + Dir + Q(" -mindepth 1 -printf '%P\\0'"));
    QSet<QString> names;
    for (const QString& n : out.split(QChar(0), Qt::SkipEmptyParts)) names.insert(n);
    return names;
}

class RemoteFilesHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(
            Q("cd ~/Servers && mkdir work && cd work && mkdir empty mixed folders && "
              "printf x > mixed/b.txt && printf y > mixed/a.jar && mkdir mixed/plugins && "
              "mkdir folders/one folders/two && head -c 1000 /dev/zero > mixed/k.bin"));
    }
};

}  // namespace

TEST_F(RemoteFilesHost, ListsReadFoldersAsDescribed) {
    TRemoteFiles f(*Runner);
    const QString w = Q("~/Servers/work/");
    const QString home = Host->Home + Q("/Servers/work/");
    const struct {
        const char* Folder;
        QStringList Directory, Files, Folders;
    } cases[] = {
        {"mixed",
         {Q("a.jar"), Q("b.txt"), Q("k.bin"), Q("plugins")},
         {Q("a.jar"), Q("b.txt"), Q("k.bin")},
         {Q("plugins")}},
        {"folders", {Q("one"), Q("two")}, {}, {Q("one"), Q("two")}},
        {"empty", {Q("Error Code1: ")}, {}, {}},
        {"missing",
         {Q("Error Code1: ls: cannot access '") + home + Q("missing': No such file or directory")},
         {},
         {Q("Error Code1: find: '") + home + Q("missing': No such file or directory")}},
    };
    for (const auto& c : cases) {
        const THostPath path = P(w + Q(c.Folder));
        EXPECT_EQ(f.ListDirectory(path), c.Directory) << c.Folder;
        EXPECT_EQ(f.ListFiles(path), c.Files) << c.Folder;
        QStringList folders = f.ListFolders(path);
        folders.sort();  // find order is the file system's
        EXPECT_EQ(folders, c.Folders) << c.Folder;
    }
}

TEST_F(RemoteFilesHost, ExistenceSizesAndFolderOperations) {
    TRemoteFiles f(*Runner);
    const struct {
        const char* Path;
        bool File, Folder;
        int64_t Size;
    } cases[] = {
        {"~/Servers/work/mixed/b.txt", true, false, 1},
        {"~/Servers/work/mixed/k.bin", true, false, 1000},
        {"~/Servers/work/mixed/plugins", false, true, -1},
        {"~/Servers/work/missing", false, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.FileExists(P(c.Path)), c.File) << c.Path;
        EXPECT_EQ(f.FolderExists(P(c.Path)), c.Folder) << c.Path;
        if (c.Size >= 0) {
            EXPECT_EQ(f.GetItemSize(P(c.Path)), c.Size) << c.Path;
        }
    }
    // A folder's size is that of everything in it as du counts it.
    EXPECT_EQ(f.GetItemSize(P("~/Servers/work/mixed")),
              HostShell(Q("du -sb ~/Servers/work/mixed | cut -f1")).trimmed().toLongLong());
    HostShell(Q(": > ~/Servers/work/zero"));
    EXPECT_EQ(f.GetItemSize(P("~/Servers/work/zero")), 0);

    EXPECT_TRUE(f.CopyFolder(P("~/Servers/work/mixed"), P("~/Servers/work/copy")));
    EXPECT_TRUE(f.MoveFolder(P("~/Servers/work/copy"), P("~/Servers/work/moved")));
    EXPECT_EQ(HostNames(Q("~/Servers/work/moved")),
              (QSet<QString>{Q("a.jar"), Q("b.txt"), Q("k.bin"), Q("plugins")}));
    EXPECT_TRUE(f.DeleteFolder(P("~/Servers/work/moved")));
    EXPECT_FALSE(f.FolderExists(P("~/Servers/work/moved")));
    EXPECT_FALSE(f.DeleteFile(P("~/Servers/work/missing")));
    EXPECT_FALSE(f.CreateDirectory(P("~/Servers/work/mixed")));

    // An archive in the way is replaced, not added to (zip would refuse this one).
    HostShell(Q("printf junk > ~/Servers/work/m.zip"));
    EXPECT_TRUE(f.ZipFolder(P("~/Servers/work/mixed"), P("~/Servers/work/m.zip")));
    EXPECT_TRUE(f.UnzipFile(P("~/Servers/work/m.zip"), P("~/Servers/work/unzipped")));
    EXPECT_EQ(HostNames(Q("~/Servers/work/unzipped")), HostNames(Q("~/Servers/work/mixed")));
    // unzip asks before it replaces a file: it gets no answer, keeps the file
    // and fails instead of waiting.
    HostShell(Q("printf mine > ~/Servers/work/unzipped/b.txt"));
    EXPECT_FALSE(f.UnzipFile(P("~/Servers/work/m.zip"), P("~/Servers/work/unzipped")));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/unzipped/b.txt")), Q("mine"));
    EXPECT_FALSE(f.ZipFolder(P("~/Servers/work/empty"), P("~/Servers/work/e.zip")));
}

TEST_F(RemoteFilesHost, CopiesIntoAndOverFolders) {
    TRemoteFiles f(*Runner);
    HostShell(
        Q("mkdir ~/Servers/work/dest && printf old > ~/Servers/work/dest/b.txt && "
          "printf hidden > ~/Servers/work/mixed/.dot"));
    EXPECT_TRUE(f.CopyIntoFolder(P("~/Servers/work/mixed/a.jar"), P("~/Servers/work/folders")));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/folders/a.jar")), Q("y"));
    // Everything but the dot-files, over what is there.
    EXPECT_TRUE(f.CopyFolderContents(P("~/Servers/work/mixed"), P("~/Servers/work/dest")));
    EXPECT_EQ(HostNames(Q("~/Servers/work/dest")),
              (QSet<QString>{Q("a.jar"), Q("b.txt"), Q("k.bin"), Q("plugins")}));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/dest/b.txt")), Q("x"));
    // A folder with nothing the pattern takes fails with cp's message.
    const TResult<> none =
        f.CopyFolderContents(P("~/Servers/work/empty"), P("~/Servers/work/dest"));
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.Error().startsWith(Q("Error Code1: cp: cannot stat")))
        << none.Error().toStdString();
}

// One read tells a file that is there from one that is not and from one that
// could not be read.
TEST_F(RemoteFilesHost, AnOptionalFileIsReadMissingOrFailed) {
    THexTransfer t(*Runner);
    const TResult<std::optional<QByteArray>> read =
        t.LoadOptionalFile(P("~/Servers/work/mixed/b.txt"));
    ASSERT_TRUE(read) << read.Error().toStdString();
    EXPECT_EQ(*read, std::optional<QByteArray>("x"));
    const TResult<std::optional<QByteArray>> missing = t.LoadOptionalFile(P("~/Servers/work/none"));
    ASSERT_TRUE(missing) << missing.Error().toStdString();
    EXPECT_FALSE(missing->has_value());
    // A folder exists but reads as no file.
    const TResult<std::optional<QByteArray>> failed = t.LoadOptionalFile(P("~/Servers/work/mixed"));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.Error().isEmpty());
}

// Each name goes through every operation as a literal name: nothing runs,
// nothing expands, and no other file appears or goes. Commands run in the
// home folder, so "touch pwned" would leave ~/pwned.
TEST_F(RemoteFilesHost, HostileNamesStayLiteral) {
    TRemoteFiles f(*Runner);
    THexTransfer t(*Runner);
    const QString names[] = {
        Q("a$(touch ~/pwned);b c.txt"),  // in the folder "a$(touch ~"
        Q("a$(touch pwned);b c.txt"),
        Q("back`touch pwned`quote"),
        Q("line\nfeed;touch pwned"),
        Q("amp&touch pwned|cat>redirect<in"),
        Q("glob*?[ab]{c,d}.txt"),
        Q("bang!hash#percent%s%S%%"),
        Q("back\\slash\\n$HOME"),
        Q("quote's \"double\" (paren)"),
        Q("~root"),
        Q("-rf"),
        Q("tab\tcr\r"),
        Q("Caf\xC3\xA9 \xE2\x9C\x93"),
    };
    const QString dir = Q("~/Servers/work/hostile/");
    // Files an unescaped glob would match, and the folder of the first name.
    HostShell(Q("mkdir ") + dir + Q(" && cd ") + dir +
              Q(" && touch glob1.txt ac.txt && mkdir 'a$(touch ~'"));
    const QSet<QString> before = HostNames(dir);
    for (const QString& name : names) {
        const std::string label = name.toStdString();
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        const THostPath parent = P(dir + name.left(slash + 1));
        const QString leaf = name.mid(slash + 1);
        const THostPath path = P(dir + name);
        const THostPath copy = P(dir + name + Q(".copy"));
        const THostPath moved = P(dir + name + Q(".moved"));
        const THostPath folder = P(dir + name + Q(".d"));

        ASSERT_TRUE(t.WriteFileText(path, name)) << label << t.LastError.toStdString();
        EXPECT_TRUE(f.FileExists(path)) << label;
        EXPECT_EQ(HostNames(dir), before + QSet<QString>{name}) << label;
        // ls prints a line feed in a name as it is, which splits the item.
        EXPECT_TRUE(f.ListFiles(parent).contains(leaf.split(Q("\n")).last())) << label;
        EXPECT_TRUE(f.CopyFile(path, copy)) << label;
        EXPECT_TRUE(f.MoveFile(copy, moved)) << label;
        EXPECT_EQ(t.LoadFileText(moved), name) << label;
        // du's line for a name with a line feed spans two lines, which does not
        // read as a number: size 0.
        EXPECT_EQ(f.GetItemSize(moved), name.contains(QLatin1Char('\n')) ? 0 : name.toUtf8().size())
            << label;
        EXPECT_TRUE(f.CreateDirectory(folder)) << label;
        EXPECT_TRUE(f.FolderExists(folder)) << label;
        EXPECT_TRUE(f.ListFolders(parent).contains(leaf.split(Q("\n")).last() + Q(".d"))) << label;
        const QSet<QString> during = {name, name + Q(".moved"), name + Q(".d")};
        EXPECT_EQ(HostNames(dir), before + during) << label;
        EXPECT_TRUE(f.DeleteFolder(folder)) << label;
        EXPECT_TRUE(f.DeleteFile(moved)) << label;
        EXPECT_TRUE(f.DeleteFile(path)) << label;
        EXPECT_EQ(HostNames(dir), before) << label;
    }
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
}

TEST_F(RemoteFilesHost, TildeStillExpandsAndUrlsAreFetchedLiterally) {
    TRemoteFiles f(*Runner);
    EXPECT_TRUE(f.FolderExists(P("~/Servers/work/mixed")));
    EXPECT_TRUE(f.FolderExists(P("~")));
    // curl of a local file URL: the query part with "&" and "$(...)" stays in
    // the URL and runs nothing.
    HostShell(Q("printf fetched > ~/Servers/work/src"));
    const QString url = Q("file://") + Host->Home + Q("/Servers/work/src?a=1&b=$(touch ~/pwned)");
    (void)f.DownloadFile(url, P("~/Servers/work/fetched"));
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));
    EXPECT_TRUE(f.DownloadFile(Q("file://") + Host->Home + Q("/Servers/work/src"),
                               P("~/Servers/work/fetched")));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/fetched")), Q("fetched"));
    // A "URL" curl would read as an option fetches nothing and succeeds at nothing.
    for (const char* option : {"--version", "-K/dev/null"}) {
        EXPECT_FALSE(f.DownloadFile(Q(option), P("~/Servers/work/option"))) << option;
        EXPECT_FALSE(f.FileExists(P("~/Servers/work/option"))) << option;
    }
}

TEST_F(RemoteFilesHost, UnzipRefusesArchivesThatLeadOutAndTakesHostileNames) {
    TRemoteFiles f(*Runner);
    // Each archive holds keep.txt first, then the entry that leads out.
    HostShell(
        Q("cd ~/Servers/work && mkdir z && cd z && printf ok > keep.txt && printf hi > a.txt && "
          "ln -s /tmp link && "
          "zip -q up.zip keep.txt a.txt && printf '@ a.txt\\n@=../escape.txt\\n' | zipnote -w "
          "up.zip && "
          "zip -q abs.zip keep.txt a.txt && printf '@ a.txt\\n@=/abs.txt\\n' | zipnote -w "
          "abs.zip && "
          "zip -q back.zip keep.txt a.txt && printf '@ a.txt\\n@=x\\\\..\\\\..\\\\b.txt\\n' | "
          "zipnote -w back.zip && "
          "zip -qy ln.zip keep.txt link"));
    const struct {
        const char* Archive;
        const char* Reason;
    } refused[] = {
        {"up.zip", "outside the folder it unpacks into:\n../escape.txt"},
        {"abs.zip", "outside the folder it unpacks into:\n/abs.txt"},
        {"back.zip", "outside the folder it unpacks into:\nx\\..\\..\\b.txt"},
        {"ln.zip", "symbolic links"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Archive);
        HostShell(Q("rm -rf ~/Servers/work/t && mkdir ~/Servers/work/t"));
        const TResult<> r = f.UnzipFile(
            THostPath::Typed(Q("~/Servers/work/z/") + Q(c.Archive)).value(), P("~/Servers/work/t"));
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.Error().contains(Q(c.Reason))) << r.Error().toStdString();
        // Nothing was unpacked, inside the folder or beside it.
        EXPECT_EQ(HostNames(Q("~/Servers/work/t")), QSet<QString>());
        EXPECT_EQ(HostShell(Q("ls ~/Servers/work")), Q("empty\nfolders\nmixed\nt\nz\n"));
    }

    // An archive and a folder with hostile names unpack where they say.
    const QString hostile = Q("it's \"$(touch pwned)\" -x\nline");
    HostShell(
        Q("cd ~/Servers/work && mkdir -- \"$(printf 'd it'\\''s $(x)\\nnl')\" && "
          "cp z/up.zip \"$(printf 'it'\\''s \"$(touch pwned)\" -x\\nline').zip\" && "
          "printf ok > keep.txt && zip -q good.zip keep.txt && rm keep.txt"));
    const THostPath folder = THostPath::Typed(Q("~/Servers/work/d it's $(x)\nnl")).value();
    EXPECT_TRUE(f.UnzipFile(P("~/Servers/work/good.zip"), folder));
    EXPECT_FALSE(
        f.UnzipFile(THostPath::Typed(Q("~/Servers/work/") + hostile + Q(".zip")).value(), folder));
    EXPECT_EQ(HostShell(Q("cd ~/Servers/work && ls \"$(printf 'd it'\\''s $(x)\\nnl')\" && "
                          "ls ~ | grep -c pwned || true")),
              Q("keep.txt\n0\n"));
}
