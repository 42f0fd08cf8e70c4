/*
 * Tests the hex helpers and THexTransfer against scripted runners that record each shell command
 * and answer it in turn. HexEncode and ParseHexDump must round-trip every byte value through the
 * dump format that xxd prints, and SizeText formats byte counts in binary units under the current
 * locale. THexTransfer builds one escaped temporary path per user ID. It uploads large data by
 * appending pieces to a temporary file while driving a progress window, then converting the file
 * with xxd and removing it. It loads a file by reading a dump into a stream. The tests check the
 * exact commands, their order, and what the stream and LastError hold after a failure.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>
#include <QSet>

#include "ScriptedRunner.h"
#include "TestPath.h"
#include "TestText.h"
#include "host/HexText.h"
#include "host/HexTransfer.h"
#include "host/RemoteFiles.h"
#include "host/SizeText.h"

using korvath::test::Q;

using namespace korvath;

namespace {

// All 256 byte values in order, so one round trip covers NUL, control bytes and high bytes alike.
QByteArray AllByteValues() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(static_cast<char>(i));
    return b;
}

// Records what the progress window is asked to do.
struct RecordingProgress final : ITransferProgress {
    QStringList Calls;
    bool Showing = false;
    void Show(const QString& Title, const QString& Text, const QString& Counter) override {
        Showing = true;
        Calls.append(Title + QLatin1Char('|') + Text + QLatin1Char('|') + Counter);
    }
    void Update(int Percent, const QString& Counter) override {
        Calls.append(QString::number(Percent) + QLatin1Char('|') + Counter);
    }
    void Hide() override {
        Showing = false;
        Calls.append(Q("hide"));
    }
    bool IsShowing() const override { return Showing; }
    // The file's own bytes, as "done/total".
    QStringList Bytes;
    // Kept apart from Calls because it reports the file's own bytes, not the text shown in the
    // window.
    void Transferred(int64_t Done, int64_t Total) override {
        Bytes.append(QString::number(Done) + QLatin1Char('/') + QString::number(Total));
    }
};
}  // namespace

TEST(HexText, EncodesUpperCaseAndParsesDumps) {
    const QByteArray all = AllByteValues();
    const QString hex = HexEncode(all);
    // Two characters per byte give 512 for 256 bytes, in upper case, so the last three bytes read
    // FDFEFF.
    EXPECT_EQ(hex.size(), 512);
    EXPECT_EQ(hex.left(8), Q("00010203"));
    EXPECT_EQ(hex.right(6), Q("FDFEFF"));

    // What xxd -g 1 -ps prints: lower case, a line break after 60 characters.
    QString dump = hex.toLower();
    // Inserting at 60 and then every 61 characters skips over the line feed just added, so each
    // line holds exactly 60 hex characters.
    for (qsizetype i = 60; i < dump.size(); i += 61) dump.insert(i, QLatin1Char('\n'));
    dump += QLatin1Char('\n');
    QByteArray out;
    // The dump is lower case and broken into lines, yet ParseHexDump must still return every byte
    // in order.
    ASSERT_TRUE(ParseHexDump(dump, out));
    EXPECT_EQ(out, all);

    // Blanks, CR and LF are dropped before decoding; a single odd character at the end is ignored
    // whatever it is, while any other non-hex character, a tab included, fails the whole parse.
    const struct {
        const char* Text;
        const char* Bytes;  // nullptr: not hexadecimal
    } cases[] = {
        {"", ""},          {"4a 4B\r\n4c\r4d\n", "JKLM"},
        {"414", "A"},                            // an odd last character is ignored
        {"41z", "A"},                            // whatever it is
        {"41 4\n", "A"},                         // also after blanks
        {"4g41", nullptr}, {"41\t42", nullptr},  // a tab is not removed
        {"zz41", nullptr},
    };
    for (const auto& c : cases) {
        // Starting from "kept" shows that the decoded bytes are appended rather than replacing the
        // buffer, and that a failed parse leaves the buffer exactly as it was.
        QByteArray bytes("kept");
        const bool ok = ParseHexDump(Q(c.Text), bytes);
        EXPECT_EQ(ok, c.Bytes != nullptr) << c.Text;
        EXPECT_EQ(bytes, QByteArray("kept") + (c.Bytes ? QByteArray(c.Bytes) : QByteArray()))
            << c.Text;
    }
}

TEST(SizeText, TruncatesInTheUnitOfTheMagnitude) {
    // The C locale fixes '.' as the decimal separator; it is set again at the end so that later
    // tests do not run under German.
    QLocale::setDefault(QLocale::c());
    // Units step by 1024, and the value is cut to Decimals places with trailing zeros dropped:
    // 17000/1024 = 16.601… gives 16.6, and 5000000000 / 1024³ = 4.656… gives 4.6 at one place.
    const struct {
        int64_t Bytes;
        int Decimals;
        const char* Text;
    } cases[] = {
        {0, 2, "0 B"},
        {1023, 2, "1023 B"},
        {1024, 2, "1 KB"},
        {17000, 2, "16.6 KB"},
        {68000, 2, "66.4 KB"},
        {1048575, 2, "1023.99 KB"},  // truncated, not rounded up to 1024
        {1572864, 2, "1.5 MB"},
        {1073741824, 2, "1 GB"},
        {5000000000, 1, "4.6 GB"},
        {17000, 0, "16 KB"},
        {-2048, 2, "-2 KB"},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeText(c.Bytes, c.Decimals), Q(c.Text)) << c.Bytes;
    // Under German the decimal separator becomes a comma, and "1023 B" shows no thousands
    // separator.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(SizeText(68000, 2), Q("66,4 KB"));
    EXPECT_EQ(SizeText(1023, 2), Q("1023 B"));  // no group separator
    QLocale::setDefault(QLocale::c());
}

TEST(HexTransfer, TemporaryFilesAreOnePerUserAndSafe) {
    // The ID is escaped with backslashes so the path can stand unquoted in a command while ~ still
    // expands; '/' becomes %2F and '%' itself becomes %25, so "a/b" and "a%2Fb" still map to
    // different files.
    const struct {
        const char* UserID;
        const char* Path;
    } cases[] = {
        {"alice", "~/Servers/Data/Temp/temp_alice.txt"},
        {"administrator (bob)", "~/Servers/Data/Temp/temp_administrator\\ \\(bob\\).txt"},
        {"it's $(x)", "~/Servers/Data/Temp/temp_it\\'s\\ \\$\\(x\\).txt"},
        {"a/b", "~/Servers/Data/Temp/temp_a%2Fb.txt"},
        {"a%2Fb", "~/Servers/Data/Temp/temp_a%252Fb.txt"},
    };
    QSet<QString> paths;
    for (const auto& c : cases) {
        const QString path = THexTransfer::TempFileFor(Q(c.UserID)).Text();
        EXPECT_EQ(path, Q(c.Path));
        paths.insert(path);
    }
    // Five IDs give five distinct paths, so no two users share a temporary file.
    EXPECT_EQ(paths.size(), std::size(cases));

    // Names too long for one file name get a digest, still one per user.
    const QString a = THexTransfer::TempFileFor(QString(300, QLatin1Char('a'))).Text();
    const QString b = THexTransfer::TempFileFor(QString(301, QLatin1Char('a'))).Text();
    EXPECT_NE(a, b);
    for (const QString& p : {a, b}) {
        EXPECT_TRUE(p.startsWith(Q("~/Servers/Data/Temp/temp_"))) << p.toStdString();
        EXPECT_FALSE(p.mid(20).contains(QLatin1Char('/')));
        EXPECT_LE(p.size(), 100);
    }
}

TEST(HexTransfer, LargeWritesReportTheirProgress) {
    QLocale::setDefault(QLocale::c());
    // Each piece carries 17000 of the file's bytes, and the counter grows by 68000 bytes (66.4 KB)
    // per piece, the shorter last piece included. So 40000 bytes in three pieces total 3 × 68000 =
    // 204000, shown truncated as 199.21 KB, while 2/3 gives 67 percent.
    const struct {
        qsizetype Bytes;
        QStringList Updates;
        // The file's own bytes after showing and after each piece.
        QStringList FileBytes;
    } cases[] = {
        {17000, {Q("100|Data transferred: 66.4 KB / 66.4 KB")}, {Q("0/17000"), Q("17000/17000")}},
        // The last of three pieces is shorter.
        {40000,
         {Q("33|Data transferred: 66.4 KB / 199.21 KB"),
          Q("67|Data transferred: 132.81 KB / 199.21 KB"),
          Q("100|Data transferred: 199.21 KB / 199.21 KB")},
         {Q("0/40000"), Q("17000/40000"), Q("34000/40000"), Q("40000/40000")}},
        // 8 pieces: the halves 12.5, 37.5, 62.5 and 87.5 go to the even neighbour.
        {136000,
         {Q("12|Data transferred: 66.4 KB / 531.25 KB"),
          Q("25|Data transferred: 132.81 KB / 531.25 KB"),
          Q("38|Data transferred: 199.21 KB / 531.25 KB"),
          Q("50|Data transferred: 265.62 KB / 531.25 KB"),
          Q("62|Data transferred: 332.03 KB / 531.25 KB"),
          Q("75|Data transferred: 398.43 KB / 531.25 KB"),
          Q("88|Data transferred: 464.84 KB / 531.25 KB"),
          Q("100|Data transferred: 531.25 KB / 531.25 KB")},
         {Q("0/136000"), Q("17000/136000"), Q("34000/136000"), Q("51000/136000"), Q("68000/136000"),
          Q("85000/136000"), Q("102000/136000"), Q("119000/136000"), Q("136000/136000")}},
    };
    for (const auto& c : cases) {
        test::ScriptedRunner runner;
        RecordingProgress progress;
        // A fresh runner, window and transfer per case keeps the recorded commands and calls from
        // one size apart from the next.
        THexTransfer transfer(runner);
        transfer.Progress = &progress;
        QBuffer data;
        data.setData(QByteArray(c.Bytes, 'x'));
        data.open(QIODevice::ReadOnly);
        // No replies are queued, and the runner's default answers must let every command of the
        // upload succeed.
        EXPECT_TRUE(transfer.WriteFileStream("~/f", data));
        // The total is the text after " / " in the last update, e.g. "199.21 KB"; the opening Show
        // must already carry it, with "0B" as the amount done.
        const QString total = c.Updates.last().section(QLatin1String(" / "), 1);
        const QStringList expected =
            QStringList{Q("Uploading large file|This may take a while|Data transferred: 0B / ") +
                        total} +
            c.Updates + QStringList{Q("hide")};
        EXPECT_EQ(progress.Calls, expected);
        EXPECT_EQ(progress.Bytes, c.FileBytes);
        // one append per piece, convert, delete
        EXPECT_EQ(runner.Commands.size(), c.Updates.size() + 2);
    }

    // A window the user closed is neither updated nor hidden again.
    RecordingProgress progress;
    QBuffer data;
    data.setData(QByteArray(40000, 'x'));
    data.open(QIODevice::ReadOnly);
    // Clears Showing as soon as the first piece is appended, as if the user closed the window
    // mid-upload; every command gets a default TCommandResult, which the write still accepts.
    struct ClosingRunner final : ICommandRunner {
        RecordingProgress* P;
        TCommandResult Execute(const QString& Command, const TRunOptions&) override {
            if (Command.startsWith(QLatin1String("echo -en"))) P->Showing = false;
            return {};
        }
    } closing;
    closing.P = &progress;
    THexTransfer closed(closing);
    closed.Progress = &progress;
    EXPECT_TRUE(closed.WriteFileStream("~/f", data));
    // Only the opening Show was recorded, with no Update and no Hide, and Transferred was called
    // only for the initial 0/40000.
    EXPECT_EQ(progress.Calls.size(), 1);
    EXPECT_EQ(progress.Bytes, QStringList{Q("0/40000")});
}

TEST(HexTransfer, AppendedTextReachesEchoUnexpanded) {
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    // With false the text reaches echo -en as given. With true it goes to echo -e with each double
    // quote, dollar, backtick and backslash escaped, so the shell substitutes nothing inside the
    // double quotes and echo -e receives the original characters.
    EXPECT_TRUE(transfer.AppendFileText("~/f", Q("4A4B"), false));
    EXPECT_TRUE(transfer.AppendFileText("~/f", Q("a\"b$(c)`d`\\n"), true));
    EXPECT_EQ(runner.Commands, (QStringList{Q("echo -en \"4A4B\" >> ~/f"),
                                            Q("echo -e \"a\\\"b\\$(c)\\`d\\`\\\\n\" >> ~/f")}));
}

TEST(HexTransfer, AFailedOrGarbledReadLeavesTheStreamAlone) {
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    // The first read fails with exit code 2, and the second succeeds but its dump holds non-hex
    // characters; both must fail without touching the stream's bytes or position.
    runner.QueueFail(2, Q("xxd: nope: No such file or directory\n"));
    runner.QueueOk(Q("41zz42\n"));
    for (int i = 0; i < 2; ++i) {
        QBuffer m;
        m.setData("before");
        m.open(QIODevice::ReadWrite);
        m.seek(3);
        EXPECT_FALSE(transfer.LoadFileStream("~/f", m));
        EXPECT_EQ(m.data(), QByteArray("before"));
        EXPECT_EQ(m.pos(), 3);
    }
    // A failed read is not retried: there is one xxd command per LoadFileStream call.
    EXPECT_EQ(runner.Commands, (QStringList{Q("xxd -g 1 -ps ~/f"), Q("xxd -g 1 -ps ~/f")}));
    EXPECT_EQ(runner.ErrShows, (QList<bool>{true, true}));

    // Read bytes go in at the stream's position, which then returns to 0.
    runner.QueueOk(Q("4142\n"));
    QBuffer m;
    m.setData("xyz!");
    m.open(QIODevice::ReadWrite);
    // Bytes overwrite from position 1, so "xyz!" becomes "xAB!"; the stream is then rewound to 0,
    // ready to be read from the start.
    m.seek(1);
    EXPECT_TRUE(transfer.LoadFileStream("~/f", m));
    EXPECT_EQ(m.data(), QByteArray("xAB!"));
    EXPECT_EQ(m.pos(), 0);
}

TEST(HexTransfer, LargeWritesCheckEveryPieceAndTheSize) {
    // 40000 bytes: three pieces. The reply of each command in turn; a failed
    // one ends the write: no further piece, no conversion, the temporary file
    // removed, the error reported.
    const struct {
        const char* Name;
        int FailAt;  // index of the command that fails, -1 for none
        QStringList Kinds;
    } cases[] = {
        {"all pieces arrive", -1, {Q("append"), Q("append"), Q("append"), Q("convert"), Q("rm")}},
        {"first piece fails", 0, {Q("append"), Q("rm")}},
        {"second piece fails", 1, {Q("append"), Q("append"), Q("rm")}},
        {"conversion fails", 3, {Q("append"), Q("append"), Q("append"), Q("convert"), Q("rm")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScriptedRunner runner;
        // Five replies in command order, with the one at FailAt failing with exit code 1; replies
        // after an early failure are simply never used.
        for (int i = 0; i < 5; ++i) {
            if (i == c.FailAt)
                runner.QueueFail(1, Q("no space left"));
            else
                runner.QueueOk();
        }
        THexTransfer transfer(runner);
        // A fixed UserID makes the temporary file name predictable enough to check against the
        // commands.
        transfer.UserID = [] { return Q("alice"); };
        QBuffer data;
        data.setData(QByteArray(40000, 'x'));
        data.open(QIODevice::ReadOnly);
        EXPECT_EQ(transfer.WriteFileStream("~/f", data), c.FailAt < 0);
        if (c.FailAt >= 0) {
            EXPECT_TRUE(transfer.LastError.contains(Q("no space left")));
        }
        QStringList kinds;
        for (const QString& command : runner.Commands)
            kinds.append(command.startsWith(Q("echo -en")) ? Q("append")
                         : command.startsWith(Q("rm "))    ? Q("rm")
                                                           : Q("convert"));
        EXPECT_EQ(kinds, c.Kinds);
        // Every piece and the removal name one temporary file of this user.
        const QString temp = runner.Commands.last().mid(3);
        EXPECT_TRUE(temp.startsWith(Q("~/Servers/Data/Temp/temp_alice."))) << temp.toStdString();
        for (const QString& command : runner.Commands.mid(0, runner.Commands.size() - 1))
            if (command.startsWith(Q("echo -en"))) {
                EXPECT_TRUE(command.endsWith(Q(" >> ") + temp));
            }
        // The new file replaces the destination only with exactly the size sent.
        if (c.Kinds.contains(Q("convert"))) {
            const QString convert = runner.Commands[3];
            // The conversion decodes into the file named by $t and compares its byte count $n with
            // the 40000 sent.
            EXPECT_TRUE(convert.contains(Q("xxd -r -p ") + temp + Q(" > \"$t\"")))
                << convert.toStdString();
            EXPECT_TRUE(convert.contains(Q("[ \"$n\" -eq 40000 ]"))) << convert.toStdString();
        }
    }
}

TEST(HexTransfer, EachTransferHasItsOwnScratchFiles) {
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    transfer.UserID = [] { return Q("alice"); };
    QStringList temps;
    for (int i = 0; i < 2; ++i) {
        QBuffer data;
        data.setData(QByteArray(20000, 'x'));
        data.open(QIODevice::ReadOnly);
        ASSERT_TRUE(transfer.WriteFileStream("~/f", data));
        // The last command of each write removes that write's temporary file, so two equal
        // removals would mean both writes shared one file.
        temps.append(runner.Commands.last());
    }
    EXPECT_NE(temps[0], temps[1]);

    // Folder downloads: an archive named after the folder as given, new for
    // each download, removed before zip writes it.
    runner.Commands.clear();
    for (int i = 0; i < 2; ++i) {
        // The zip command fails with exit code 1, after which only the archive's removal follows,
        // and DownloadFolder returns false.
        runner.QueueFail(1);  // zip fails: no download follows
        EXPECT_FALSE(transfer.DownloadFolder(test::P("~/w/Alpha World/"), Q("/nonexistent")));
    }
    ASSERT_EQ(runner.Commands.size(), 4);  // zip, rm archive; twice
    // The folder name is escaped as in the temporary paths; the command enters the folder, deletes
    // any archive already at the new name and then zips "." from inside it.
    const QString prefix = Q("(cd ~/w/Alpha\\ World/ && rm -f ~/Servers/Data/Temp/Alpha\\ World.");
    EXPECT_TRUE(runner.Commands[0].startsWith(prefix)) << runner.Commands[0].toStdString();
    EXPECT_TRUE(runner.Commands[2].startsWith(prefix)) << runner.Commands[2].toStdString();
    EXPECT_NE(runner.Commands[0], runner.Commands[2]);
    EXPECT_TRUE(runner.Commands[0].endsWith(Q(".zip .)")));
}

// A stream write counts as done only when the host said "written": an exit
// status of 0 alone (which is also what a status that never came through
// reads as) with anything else on the error output is a failure.
TEST(HexTransfer, AStreamWriteNeedsTheHostsWord) {
    struct TStreamRunner final : ICommandRunner {
        QString ErrOutput;
        QByteArray Received;
        // Only the stream path is exercised; a plain command here would just get a default result.
        TCommandResult Execute(const QString&, const TRunOptions&) override {
            return TCommandResult();
        }
        TStreamResult ExecuteStream(const QString&, const TStreamIo& Io) override {
            // Pulls pieces from Io.Source until one comes back empty, keeping every byte, then
            // reports the stream opened with exit code 0 and the chosen error output.
            for (QByteArray b = Io.Source(); !b.isEmpty(); b = Io.Source()) Received += b;
            TStreamResult r;
            r.Opened = true;
            r.Result.ExitCode = 0;
            r.Result.ErrOutput = ErrOutput;
            return r;
        }
    };
    // A single chunk of HexChunkLength bytes is enough to go through the stream path once per
    // case.
    const QByteArray bytes = test::RandomBytes(THexTransfer::HexChunkLength, 7);
    const struct {
        const char* ErrOutput;
        bool Written;
    } cases[] = {{"written\n", true},
                 {"", false},
                 {"~/x: Permission denied\n", false},
                 {"written\nthen something else\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ErrOutput);
        TStreamRunner runner;
        runner.ErrOutput = QString::fromUtf8(c.ErrOutput);
        THexTransfer transfer(runner);
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        EXPECT_EQ(transfer.WriteFileStream(test::P("~/x"), b), c.Written);
        // Whatever the verdict, every byte reached the stream, so a failure comes from the missing
        // confirmation and not from lost data.
        EXPECT_EQ(runner.Received, bytes);
        if (!c.Written) {
            EXPECT_TRUE(transfer.LastError.contains(test::Q("did not confirm")))
                << transfer.LastError.toStdString();
        }
    }
}
