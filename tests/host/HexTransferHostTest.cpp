/*
 * Tests THexTransfer against a real host: byte-exact writes and reads, the switch from a single
 * command to a scratch-file route for large writes, appends, per-user scratch files, and file and
 * folder transfers to and from local disk. Results are checked on the host itself, through
 * HostShell, sha256sum and ls, not through the code under test. The HexTransferHost fixture
 * creates a work folder and points Counting at the real runner, and its Write and Read helpers
 * pass byte arrays through QBuffer streams. TamperingRunner sits between a transfer and the host
 * to rewrite commands and record the longest one, and CounterProgress keeps every counter string
 * it is shown.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>

#include "HostTree.h"
#include "ScriptedRunner.h"
#include "TestHost.h"
#include "TestPath.h"
#include "TestText.h"
#include "host/HexText.h"
#include "host/HexTransfer.h"
#include "host/RemoteFiles.h"

using korvath::test::P;
using korvath::test::Q;

using namespace korvath;
using test::HostShell;

namespace {

using test::RandomBytes;

// Local digest as lowercase hex, the same form sha256sum prints, so the two strings can be
// compared directly.
QString Sha256(const QByteArray& Bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

// The host's own view of a file: its SHA-256, read without the client's code.
QString HostSha256(const QString& Path) {
    // Path goes into the shell unquoted, so a leading ~ expands and a path with blanks would
    // split. Reading from a redirect keeps the file name out of the output, cut keeps the first
    // field, and trimmed drops the line feed.
    return HostShell(QStringLiteral("sha256sum < ") + Path + QStringLiteral(" | cut -d' ' -f1"))
        .trimmed();
}

// Forwards every command to the real host; Edit may change a command first
// (to inject a fault), and the longest command sent is kept.
struct TamperingRunner final : ICommandRunner {
    // Must be set before the first Execute, because it is dereferenced without a check.
    ICommandRunner* Forward = nullptr;
    // When empty, every command passes through unchanged.
    std::function<QString(const QString&)> Edit;
    // Counted in UTF-8 bytes through Utf8Length, so it can be compared with MaxCommandBytes.
    qsizetype Longest = 0;
    // Longest is measured on the edited command, which is the one the host actually receives.
    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
        const QString sent = Edit ? Edit(Command) : Command;
        Longest = std::max(Longest, Utf8Length(sent));
        return Forward->Execute(sent, Options);
    }
};

// Show and Update both append their counter, so Counters holds every value displayed, in order.
// Showing follows only the Show and Hide calls.
struct CounterProgress final : ITransferProgress {
    QStringList Counters;
    bool Showing = false;
    void Show(const QString&, const QString&, const QString& Counter) override {
        Showing = true;
        Counters.append(Counter);
    }
    void Update(int, const QString& Counter) override { Counters.append(Counter); }
    void Hide() override { Showing = false; }
    bool IsShowing() const override { return Showing; }
};

class HexTransferHost : public test::FreshHostTest {
protected:
    // Without a host there is nothing to prepare, so setup stops right after the base class.
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(QStringLiteral("mkdir ~/Servers/work"));
        // Counting forwards to the real runner by default. LongPathsNeverMakeACommandTooLong puts
        // a TamperingRunner in between instead.
        Counting.Forward = Runner.get();
        // The progress counters compared below are expected in the C locale's number form.
        QLocale::setDefault(QLocale::c());
    }

    // The bytes are offered as a read-only stream, and the result is WriteFileStream's own success
    // flag.
    bool Write(THexTransfer& T, const QString& Path, const QByteArray& Bytes) {
        QBuffer b;
        b.setData(Bytes);
        b.open(QIODevice::ReadOnly);
        return T.WriteFileStream(P(Path), b);
    }

    // Returns nullopt when LoadFileStream fails, so a missing file can be told apart from an empty
    // one.
    std::optional<QByteArray> Read(THexTransfer& T, const QString& Path) {
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        if (!T.LoadFileStream(P(Path), b)) return std::nullopt;
        return b.data();
    }

    test::ScriptedRunner Counting;
};

}  // namespace

// Covers every byte value once, the same 256 bytes repeated 100 times, and 3 MiB + 17 random bytes
// from seed 7. Each case is checked on the host by hash and then read back through the transfer.
TEST_F(HexTransferHost, ContentRoundTripsByteForByte) {
    THexTransfer t(*Runner);
    t.UserID = [] { return Q("tester"); };
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"all-bytes", all},
        {"all-bytes-large", all.repeated(100)},  // 25 600 bytes: through the temporary file
        {"random-3mb", RandomBytes(3 * 1024 * 1024 + 17, 7)},
    };
    for (const auto& c : cases) {
        const QString path = Q("~/Servers/work/") + Q(c.Name);
        ASSERT_TRUE(Write(t, path, c.Bytes)) << c.Name << ": " << t.LastError.toStdString();
        EXPECT_EQ(HostSha256(path), Sha256(c.Bytes)) << c.Name;
        EXPECT_EQ(Read(t, path), std::optional<QByteArray>(c.Bytes)) << c.Name;
    }
    // No temporary file or new file is left behind.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
    // ls sorts its output, so exactly these three names and nothing else may remain.
    EXPECT_EQ(HostShell(Q("ls ~/Servers/work")), Q("all-bytes\nall-bytes-large\nrandom-3mb\n"));
}

// An existing file with content must become empty, and a file that did not exist must be created;
// stat -c %s prints the size in bytes.
TEST_F(HexTransferHost, EmptyWritesCreateAndTruncate) {
    THexTransfer t(*Runner);
    HostShell(Q("printf 'old content' > ~/Servers/work/full"));
    for (const char* name : {"full", "new"}) {
        const QString path = Q("~/Servers/work/") + Q(name);
        EXPECT_TRUE(Write(t, path, QByteArray())) << name;
        EXPECT_EQ(HostShell(Q("stat -c %s ") + path), Q("0\n")) << name;
        EXPECT_EQ(Read(t, path), std::optional<QByteArray>(QByteArray())) << name;
    }
}

TEST_F(HexTransferHost, The17000ByteThresholdAndItsCommands) {
    THexTransfer t(Counting);
    t.UserID = [] { return Q("administrator (bob)"); };
    CounterProgress progress;
    t.Progress = &progress;
    // The user's temporary file, with a token of the one write.
    const QString tempStart = Q("~/Servers/Data/Temp/temp_administrator\\ \\(bob\\).");

    // One byte under the threshold, the write is a single command that sets the destination as $1
    // and pipes the hex straight to xxd. No progress is shown.
    const QByteArray small = RandomBytes(16999, 1);
    ASSERT_TRUE(Write(t, Q("~/Servers/work/small"), small)) << t.LastError.toStdString();
    ASSERT_EQ(Counting.Commands.size(), 1);
    EXPECT_TRUE(Counting.Commands[0].startsWith(Q("set -- ~/Servers/work/small; ")));
    EXPECT_TRUE(Counting.Commands[0].contains(Q("echo -n \"") + HexEncode(small) +
                                              Q("\" | xxd -r -p > \"$t\"")));
    EXPECT_TRUE(progress.Counters.isEmpty());
    EXPECT_EQ(HostSha256(Q("~/Servers/work/small")), Sha256(small));

    Counting.Commands.clear();
    // At 17000 bytes the write takes three commands: append the hex to the user's scratch file,
    // convert it into the destination, then remove the scratch file. The counter is shown twice,
    // at zero and at the full total.
    const QByteArray large = RandomBytes(17000, 2);
    ASSERT_TRUE(Write(t, Q("~/Servers/work/large"), large)) << t.LastError.toStdString();
    ASSERT_EQ(Counting.Commands.size(), 3);
    // Dropping the leading "rm " gives the scratch path that the other two commands must use.
    const QString temp = Counting.Commands[2].mid(3);
    EXPECT_TRUE(temp.startsWith(tempStart) && temp.endsWith(Q(".txt"))) << temp.toStdString();
    EXPECT_EQ(Counting.Commands[0], Q("echo -en \"") + HexEncode(large) + Q("\" >> ") + temp);
    EXPECT_TRUE(Counting.Commands[1].startsWith(Q("set -- ~/Servers/work/large; ")));
    EXPECT_TRUE(Counting.Commands[1].contains(Q("xxd -r -p ") + temp + Q(" > \"$t\"")));
    EXPECT_EQ(Counting.Commands[2], Q("rm ") + temp);
    EXPECT_EQ(progress.Counters, (QStringList{Q("Data transferred: 0B / 66.4 KB"),
                                              Q("Data transferred: 66.4 KB / 66.4 KB")}));
    EXPECT_EQ(HostSha256(Q("~/Servers/work/large")), Sha256(large));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
}

TEST_F(HexTransferHost, LongPathsNeverMakeACommandTooLong) {
    // A destination of about 560 characters: with it, 16 999 bytes would not fit
    // in one command any more.
    QString dir = Q("~/Servers/work");
    // Fifty levels of ten characters each add 500 characters to the destination.
    for (int i = 0; i < 50; ++i) dir += Q("/d12345678");
    HostShell(Q("mkdir -p ") + dir);
    TamperingRunner tampering;
    tampering.Forward = Runner.get();
    Counting.Forward = &tampering;
    THexTransfer t(Counting);
    // A 240-character user name also lengthens the scratch file's name.
    t.UserID = [] { return QString(240, QLatin1Char('u')); };  // and a long user name
    for (const qsizetype size : {qsizetype{100}, qsizetype{16999}, qsizetype{40000}}) {
        Counting.Commands.clear();
        const QByteArray bytes = RandomBytes(size, static_cast<quint32>(size));
        const QString path = dir + Q("/f") + QString::number(size);
        ASSERT_TRUE(Write(t, path, bytes)) << size << ": " << t.LastError.toStdString();
        EXPECT_EQ(HostSha256(path), Sha256(bytes)) << size;
        // With these long names, 16999 bytes already takes the scratch-file route, where a short
        // path needed only one command.
        EXPECT_EQ(Counting.Commands.size(), size == 100 ? 1 : size == 16999 ? 3 : 5) << size;
        EXPECT_EQ(Read(t, path), std::optional<QByteArray>(bytes)) << size;
    }
    // Holds for every command sent in all three writes, since Longest keeps the maximum.
    EXPECT_LE(tampering.Longest, MaxCommandBytes);
    EXPECT_EQ(Runner->ErrorCount, 0);
}

TEST_F(HexTransferHost, AFailedConversionKeepsTheOldContent) {
    // The file size limit makes xxd fail part-way, as a full disk would.
    TamperingRunner tampering;
    tampering.Forward = Runner.get();
    // Only commands containing the conversion get the file size limit, so the hex still arrives
    // and the failure happens inside xxd.
    tampering.Edit = [](const QString& c) {
        return c.contains(Q("xxd -r -p")) ? Q("ulimit -f 4; ") + c : c;
    };
    THexTransfer t(tampering);
    const QByteArray old = RandomBytes(30000, 3);
    const QString path = Q("~/Servers/work/precious");
    // Sets up 30000 bytes of prior content with an untampered transfer.
    THexTransfer plain(*Runner);
    ASSERT_TRUE(Write(plain, path, old));
    // 16000 bytes uses the single-command route and 60000 the scratch-file route. Both must fail
    // and leave the old hash in place.
    for (const qsizetype size : {qsizetype{16000}, qsizetype{60000}}) {
        EXPECT_FALSE(Write(t, path, RandomBytes(size, 4))) << size;
        EXPECT_EQ(HostSha256(path), Sha256(old)) << size;
    }
    // Neither the new file nor the temporary file stays.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")), Q("precious\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
}

TEST_F(HexTransferHost, ReplacingKeepsModeFollowsLinksAndHonoursReadOnly) {
    THexTransfer t(*Runner);
    HostShell(
        Q("cd ~/Servers/work && printf old > script.sh && chmod 750 script.sh && "
          "printf old > target && ln -s target link && "
          "printf locked > locked && chmod 444 locked"));
    // Writing over an executable keeps its 750 mode, and the new script runs.
    EXPECT_TRUE(t.WriteFileText(P("~/Servers/work/script.sh"), Q("#!/bin/sh\necho hi\n")));
    EXPECT_EQ(HostShell(Q("stat -c %a ~/Servers/work/script.sh")), Q("750\n"));
    EXPECT_EQ(HostShell(Q("~/Servers/work/script.sh")), Q("hi\n"));

    // Writing through a symbolic link keeps the link and puts the content into its target.
    EXPECT_TRUE(t.WriteFileText(P("~/Servers/work/link"), Q("through the link")));
    EXPECT_EQ(HostShell(Q("readlink ~/Servers/work/link")), Q("target\n"));
    EXPECT_EQ(t.LoadFileText(P("~/Servers/work/target")), Q("through the link"));

    // A mode 444 file refuses the write, and the shell's error text reaches LastError.
    EXPECT_FALSE(t.WriteFileText(P("~/Servers/work/locked"), Q("changed")));
    EXPECT_TRUE(t.LastError.contains(Q("Permission denied"))) << t.LastError.toStdString();
    EXPECT_EQ(t.LoadFileText(P("~/Servers/work/locked")), Q("locked"));

    // A folder is not a file to write.
    EXPECT_FALSE(t.WriteFileText(P("~/Servers/work"), Q("x")));
    // A refused write leaves no stray file in the folder.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")), Q("link\nlocked\nscript.sh\ntarget\n"));
}

TEST_F(HexTransferHost, ReadsOfMissingAndEmptyFilesAndUtf8Text) {
    THexTransfer t(*Runner);
    HostShell(Q(": > ~/Servers/work/empty"));
    QBuffer m;
    m.setData("untouched");
    m.open(QIODevice::ReadWrite);
    m.seek(4);
    // A failed read leaves the stream untouched: same bytes, and position still 4.
    EXPECT_FALSE(t.LoadFileStream(P("~/Servers/work/missing"), m));
    EXPECT_EQ(m.data(), QByteArray("untouched"));
    EXPECT_EQ(m.pos(), 4);
    // LoadFileText gives an empty string for a missing file and an empty file alike; only Read
    // tells them apart.
    EXPECT_EQ(t.LoadFileText(P("~/Servers/work/missing")), QString());
    EXPECT_EQ(t.LoadFileText(P("~/Servers/work/empty")), QString());
    EXPECT_EQ(Read(t, Q("~/Servers/work/empty")), std::optional<QByteArray>(QByteArray()));

    // Mixes 2-, 3- and 4-byte UTF-8 sequences with a CRLF ending, all of which must survive
    // exactly.
    const QString text = Q("motd=Caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\nline 2\r\n");
    EXPECT_TRUE(t.WriteFileText(P("~/Servers/work/utf8"), text));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/utf8")), text);
    EXPECT_EQ(t.LoadFileText(P("~/Servers/work/utf8")), text);
}

TEST_F(HexTransferHost, AppendedTextArrivesLiterally) {
    THexTransfer t(*Runner);
    const THostPath path = P("~/Servers/work/appended");
    // Hex-looking text is stored as typed. A true last argument adds a line feed after the text,
    // as the expected content shows.
    EXPECT_TRUE(t.AppendFileText(path, Q("4A4B"), false));
    EXPECT_TRUE(t.AppendFileText(path, Q("\"$(touch ~/pwned)`touch ~/pwned` $HOME"), true));
    EXPECT_TRUE(t.AppendFileText(path, Q("tab\\there"), false));  // echo -e reads "\t"
    EXPECT_EQ(HostShell(Q("cat ") + path.Text()),
              Q("4A4B\"$(touch ~/pwned)`touch ~/pwned` $HOME\ntab\there"));
    // grep -c exits with 1 when it counts zero matches, so "|| true" keeps the shell command from
    // failing.
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));
}

TEST_F(HexTransferHost, TwoUsersUseTwoTemporaryFiles) {
    // Names with blanks, quotes, command substitution and slashes, plus one that looks already
    // escaped.
    const QString ids[] = {Q("alice"), Q("administrator (bob)"), Q("it's \"me\" $(touch ~/pwned)"),
                           Q("a/b"), Q("a%2Fb")};
    QStringList expected;
    for (const QString& id : ids) {
        THexTransfer t(*Runner);
        t.UserID = [id] { return id; };
        EXPECT_TRUE(t.AppendToTemp(Q("41"))) << id.toStdString();
        EXPECT_EQ(t.ReadTemp(), Q("41")) << id.toStdString();
        QString name = Q("temp_") + id + Q(".txt");
        // % is escaped first: "a%2Fb" becomes "temp_a%252Fb.txt", while "a/b" becomes
        // "temp_a%2Fb.txt", so the two names never collide.
        name.replace(Q("%"), Q("%25")).replace(Q("/"), Q("%2F"));
        expected.append(name);
    }
    expected.sort();
    EXPECT_EQ(HostShell(Q("ls ~/Servers/Data/Temp")), expected.join(QLatin1Char('\n')) + Q("\n"));
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));

    // Each user's large write goes through a file of its own, which it removes,
    // and leaves every user's temporary file alone.
    for (qsizetype i = 0; i < std::ssize(ids); ++i) {
        THexTransfer t(*Runner);
        // Captures a reference to the array element, which outlives each transfer.
        t.UserID = [&id = ids[i]] { return id; };
        const QByteArray bytes = RandomBytes(20000, static_cast<quint32>(i));
        ASSERT_TRUE(Write(t, Q("~/Servers/work/big"), bytes)) << ids[i].toStdString();
        EXPECT_EQ(HostSha256(Q("~/Servers/work/big")), Sha256(bytes));
        // After each large write, the listing still equals the scratch files left by the appends
        // above.
        EXPECT_EQ(HostShell(Q("ls ~/Servers/Data/Temp")),
                  expected.join(QLatin1Char('\n')) + Q("\n"));
    }
}

// A piece of a large write that fails, arrives short or goes missing fails
// the whole write: the destination keeps its content and no scratch file stays.
TEST_F(HexTransferHost, ALostPieceFailsTheLargeWrite) {
    const struct {
        const char* Name;
        // Replaces the second "echo -en" command of the large write.
        std::function<QString(const QString&)> Second;  // what becomes of the second piece
    } cases[] = {
        {"fails", [](const QString&) { return Q("echo 'disk full' >&2; false"); }},
        {"arrives short",
         [](const QString& c) {
             QString s = c;
             // Cuts the two characters just before the closing quote, so the piece arrives two
             // characters short.
             return s.remove(s.indexOf(Q("\" >> ")) - 2, 2);
         }},
        {"goes missing", [](const QString&) { return Q("true"); }},
    };
    const QByteArray old = RandomBytes(1000, 8);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        THexTransfer plain(*Runner);
        ASSERT_TRUE(Write(plain, Q("~/Servers/work/target"), old));
        // Only append commands are counted, so the second append of the 100000-byte write is the
        // one altered.
        int appends = 0;
        TamperingRunner tampering;
        tampering.Forward = Runner.get();
        tampering.Edit = [&](const QString& c) {
            if (!c.startsWith(Q("echo -en"))) return c;
            return ++appends == 2 ? k.Second(c) : c;
        };
        THexTransfer t(tampering);
        t.UserID = [] { return Q("tester"); };
        EXPECT_FALSE(Write(t, Q("~/Servers/work/target"), RandomBytes(100000, 9)));
        EXPECT_FALSE(t.LastError.isEmpty());
        EXPECT_EQ(HostSha256(Q("~/Servers/work/target")), Sha256(old));
        EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());
        EXPECT_EQ(HostShell(Q("ls -A ~/Servers/work")), Q("target\n"));
    }
}

// A folder download gets an archive of its own: an archive left in the
// scratch folder under the folder's name never mixes into it, and dot-files
// come along.
TEST_F(HexTransferHost, FolderDownloadsStartFromANewArchive) {
    THexTransfer t(*Runner);
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    // Archives made from "other" already sit in the scratch folder under the folder's name and
    // under its last word. Neither may leak intruder into the download.
    HostShell(
        Q("cd ~/Servers/work && mkdir other 'Alpha World' && printf i > other/intruder && "
          "(cd other && zip -q -r ~/Servers/Data/Temp/Alpha\\ World.zip . && "
          "zip -q -r ~/Servers/Data/Temp/World.zip .) && "
          "printf a > 'Alpha World/a.txt' && printf h > 'Alpha World/.hidden'"));
    const QString zip = local.filePath(Q("got.zip"));
    ASSERT_TRUE(t.DownloadFolder(P("~/Servers/work/Alpha World"), zip))
        << t.LastError.toStdString();
    // The archive goes back to the host so unzip can list it there.
    ASSERT_TRUE(t.Upload(zip, "~/Servers/work/got.zip"));
    EXPECT_EQ(HostShell(Q("unzip -Z1 ~/Servers/work/got.zip | sort")), Q(".hidden\na.txt\n"));
    // Only the archives that were there before remain.
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), Q("Alpha World.zip\nWorld.zip\n"));
}

TEST_F(HexTransferHost, LocalFilesAndFoldersCrossOver) {
    THexTransfer t(*Runner);
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QByteArray bytes = RandomBytes(50000, 6);
    const QString upload = local.filePath(Q("upload.bin"));
    QFile f(upload);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    EXPECT_TRUE(t.Upload(upload, P("~/Servers/work/up.bin")));
    EXPECT_EQ(HostSha256(Q("~/Servers/work/up.bin")), Sha256(bytes));
    const QString down = local.filePath(Q("down.bin"));
    EXPECT_TRUE(t.Download(P("~/Servers/work/up.bin"), down));
    QFile d(down);
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), bytes);
    d.close();

    // Failures: a missing host file leaves the local file as it was; a missing
    // local file sends nothing.
    EXPECT_FALSE(t.Download(P("~/Servers/work/missing"), down));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), bytes);
    EXPECT_FALSE(t.Upload(local.filePath(Q("missing")), P("~/Servers/work/none")));
    EXPECT_FALSE(t.Files().FileExists(P("~/Servers/work/none")));

    // A folder (with a nested folder, a blank in a name and a hidden file
    // below the top) goes down as a zip and back up into another folder.
    HostShell(
        Q("cd ~/Servers/work && mkdir -p 'my world/region' && "
          "printf 'level' > 'my world/level.dat' && head -c 30000 /dev/urandom > "
          "'my world/region/r.0.0.mca' && printf x > 'my world/region/.hidden'"));
    const QString zip = local.filePath(Q("world.zip"));
    // The trailing slash on the folder path must still give a valid archive.
    ASSERT_TRUE(t.DownloadFolder(P("~/Servers/work/my world/"), zip));
    QFile z(zip);
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    // The file starts with the zip local-file-header signature.
    EXPECT_EQ(z.read(4), QByteArray("PK\x03\x04", 4));
    z.close();
    ASSERT_TRUE(t.Files().CreateDirectory(P("~/Servers/work/copy")));
    ASSERT_TRUE(t.UploadFolder(zip, P("~/Servers/work/copy")));
    // Paths are relative and sorted, so two trees with the same files give the same text. xargs
    // splits only on line feeds, so names with blanks stay whole.
    const QString listing = Q("find . -type f | sort | xargs -d '\\n' sha256sum");
    EXPECT_EQ(HostShell(Q("cd ~/Servers/work/copy && ") + listing),
              HostShell(Q("cd ~/Servers/work/'my world' && ") + listing));
    EXPECT_EQ(HostShell(Q("ls -A ~/Servers/Data/Temp")), QString());  // archives removed

    // Unpacking over existing files neither hangs nor replaces them.
    EXPECT_FALSE(t.UploadFolder(zip, P("~/Servers/work/copy")));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/work/copy/level.dat")), Q("level"));
    // An empty folder makes no archive.
    HostShell(Q("mkdir ~/Servers/work/empty"));
    // No archive is made for an empty folder, and no local file is created.
    EXPECT_FALSE(t.DownloadFolder(P("~/Servers/work/empty/"), local.filePath(Q("e.zip"))));
    EXPECT_FALSE(QFile::exists(local.filePath(Q("e.zip"))));
}
