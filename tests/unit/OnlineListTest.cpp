// The online list's reads and writes as commands: what is written for each
// list read, and that a list that could not be read is never overwritten.
#include <gtest/gtest.h>

#include <optional>

#include "ScriptedRunner.h"
#include "TestText.h"
#include "access/OnlineList.h"
#include "host/HostPaths.h"

using korvath::test::Q;

using namespace korvath;

namespace {

// The text a write command carries to the list, or nothing when Command is
// not a write of the list.
std::optional<QString> WrittenText(const QString& Command) {
    // Only a command that starts by naming the list's path with set -- counts as a write.
    if (!Command.startsWith(Q("set -- ~/Servers/Data/Accounts/online.log;"))) return std::nullopt;
    const QString marker = Q("echo -n \"");
    const qsizetype from = Command.indexOf(marker);
    if (from < 0) return std::nullopt;
    const qsizetype start = from + marker.size();
    // The hex runs from the opening quote after "echo -n" to the next double quote and is decoded
    // back to the text written.
    const qsizetype end = Command.indexOf(QLatin1Char('"'), start);
    return QString::fromUtf8(QByteArray::fromHex(Command.mid(start, end - start).toLatin1()));
}

TEST(OnlineList, WritesTheListBackOnlyWhenItWasRead) {
    // Built by THexTransfer itself, so the expected commands match whatever text it generates.
    const QString readCommand = THexTransfer::ReadFileCommand(HostPaths::OnlineLog);
    const QString existsCommand = THexTransfer::ExistsCommand(HostPaths::OnlineLog);
    using Reply = test::ScriptedRunner::Reply;
    const Reply failed{false, Q("xxd: online.log: Permission denied"), 2};
    struct Case {
        const char* Name;
        std::vector<Reply> Replies;  // the read, then the existence check or the write
        QString UserID;
        bool Add;
        bool Result;
        QStringList Commands;          // the commands that are not writes
        std::optional<QString> Wrote;  // the text of the last write, if any
        // One write is expected when a written text is given and none otherwise; the retrying
        // cases set the count themselves.
        qsizetype Writes = Wrote ? 1 : 0;
    };
    const Reply written{true, Q("written\n"), 0};
    const Reply changed{true, Q("changed\n"), 0};
    // A read that fails or gives no dump leads to an existence check: only "missing" allows
    // writing a new list holding the ID alone, while "present" or a failed check returns false
    // without writing. "changed" after a write makes the list be read again and the ID applied to
    // the new contents, up to MaxAttempts writes, after which the call returns false.
    const Case cases[] = {
        {"add to a list read",
         {{true, Q("612c\n"), 0}, written},
         Q("b"),
         true,
         true,
         {readCommand},
         Q("a,b,")},
        {"add an ID already there",
         {{true, Q("612c622c\n"), 0}, written},
         Q("b"),
         true,
         true,
         {readCommand},
         Q("a,b,")},
        {"remove from a list read",
         {{true, Q("612c622c\n"), 0}, written},
         Q("a"),
         false,
         true,
         {readCommand},
         Q("b,")},
        {"add, list unreadable",
         {failed, {true, Q("present\n"), 0}},
         Q("c"),
         true,
         false,
         {readCommand, existsCommand},
         std::nullopt},
        {"remove, list unreadable",
         {failed, {true, Q("present\n"), 0}},
         Q("a"),
         false,
         false,
         {readCommand, existsCommand},
         std::nullopt},
        {"add, list unreadable and the check failed too",
         {failed, failed},
         Q("c"),
         true,
         false,
         {readCommand, existsCommand},
         std::nullopt},
        {"add, the host sent no dump",
         {{true, Q("not hex\n"), 0}, {true, Q("present\n"), 0}},
         Q("c"),
         true,
         false,
         {readCommand, existsCommand},
         std::nullopt},
        {"add to a list not made yet",
         {failed, {true, Q("missing\n"), 0}, written},
         Q("c"),
         true,
         true,
         {readCommand, existsCommand},
         Q("c,")},
        {"add, another client wrote the list in between: read and added again",
         {{true, Q("612c\n"), 0}, changed, {true, Q("612c632c\n"), 0}, written},
         Q("b"),
         true,
         true,
         {readCommand, readCommand},
         Q("a,c,b,"),
         2},
        {"remove, the list kept changing",
         {{true, Q("612c\n"), 0},
          changed,
          {true, Q("612c\n"), 0},
          changed,
          {true, Q("612c\n"), 0},
          changed,
          {true, Q("612c\n"), 0},
          changed,
          {true, Q("612c\n"), 0},
          changed},
         Q("a"),
         false,
         false,
         {readCommand, readCommand, readCommand, readCommand, readCommand},
         QString(),
         TOnlineList::MaxAttempts},
        {"add, the write failed",
         {{true, Q("612c\n"), 0}, failed},
         Q("b"),
         true,
         false,
         {readCommand},
         Q("a,b,")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScriptedRunner runner;
        // Each command takes the next reply in order, so the list of replies also fixes how many
        // commands may run.
        for (const Reply& r : c.Replies) runner.Replies.push_back(r);
        THexTransfer transfer(runner);
        TOnlineList list(transfer);
        EXPECT_EQ(c.Add ? list.Add(c.UserID) : list.Remove(c.UserID), c.Result);
        QStringList others;
        QStringList writes;
        for (const QString& command : runner.Commands) {
            if (const std::optional<QString> text = WrittenText(command))
                writes.append(*text);
            else
                others.append(command);
        }
        // Compared as joined strings so that a mismatch prints the whole sequence of commands.
        EXPECT_EQ(others.join(Q("\n")).toStdString(), c.Commands.join(Q("\n")).toStdString());
        ASSERT_EQ(writes.size(), c.Writes) << runner.Commands.join(Q("\n")).toStdString();
        if (c.Wrote && !writes.isEmpty()) {
            EXPECT_EQ(writes.last().toStdString(), c.Wrote->toStdString());
        }
        // An empty queue shows that the code used every scripted reply.
        EXPECT_TRUE(runner.Replies.empty());
    }
}

TEST(OnlineList, SplitsAndJoinsEntries) {
    struct Case {
        QString Text;
        QStringList Entries;
        QString Back;  // JoinEntries of Entries
    };
    // SplitEntries drops CR and LF and splits on commas, keeping empty pieces; JoinEntries skips
    // empty entries and ends each kept one with a comma, so ",,a" comes back as "a,".
    const Case cases[] = {
        {QString(), {QString()}, QString()},
        {Q("a,b,"), {Q("a"), Q("b"), QString()}, Q("a,b,")},
        {Q("x,\r\ny,"), {Q("x"), Q("y"), QString()}, Q("x,y,")},
        {Q(",,a"), {QString(), QString(), Q("a")}, Q("a,")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(TOnlineList::SplitEntries(c.Text), c.Entries);
        EXPECT_EQ(TOnlineList::JoinEntries(c.Entries), c.Back);
    }
}

}  // namespace
