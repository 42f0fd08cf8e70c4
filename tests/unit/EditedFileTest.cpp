#include "files/EditedFile.h"

#include <gtest/gtest.h>

#include "TestText.h"

namespace korvath {
namespace {

using test::Q;

TEST(EditedFile, DeleteWordCountsLineBreaksAsTwoCharacters) {
    const struct {
        const char* Text;
        qsizetype Caret;
        const char* Expected;
        qsizetype ExpectedCaret;
    } cases[] = {
        // The caret right after "def": the space before it stays.
        {"abc def ghi", 7, "abc  ghi", 4},
        // The caret right after the space that follows "abc".
        {"abc def ghi", 4, "def ghi", 0},
        // Inside a word only what is before the caret goes.
        {"abc def ghi", 6, "abc f ghi", 4},
        // At the start of a line only the line feed goes.
        {"ab\r\ncd", 4, "ab\rcd", 3},
        // Then the lone carriage return is a separator walked back over.
        {"ab\rcd", 3, "cd", 0},
        // Separators first, then the word.
        {"ab cd  \r ", 9, "ab ", 3},
        {"abc", 0, "abc", 0},
        {"", 0, "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeleteWordBeforeCaret(Q(c.Text), c.Caret),
                  (TTextCaret{Q(c.Expected), c.ExpectedCaret}))
            << c.Text << " at " << c.Caret;
}

// A box written as text: "|" is the caret, "\n" a line break, "\r" a line
// break whose line feed Ctrl+Backspace took.
TBoxText Box(const char* Written) {
    TBoxText box;
    for (const QChar c : Q(Written)) {
        if (c == QLatin1Char('|')) {
            box.Caret = box.Text.size();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            box.Text += QLatin1Char('\n');
            box.LoneCr.append(c == QLatin1Char('\r'));
        } else {
            box.Text += c;
        }
    }
    return box;
}

TEST(EditedFile, DeleteWordInBoxKeepsTheLinesShown) {
    const struct {
        const char* Before;
        const char* After;
    } cases[] = {
        {"abc def| ghi", "abc | ghi"},
        {"abc |def ghi", "|def ghi"},
        // At the start of a line the box shows the same lines: the break lost
        // its line feed only, and the next press takes the word before it.
        {"ab\n|cd", "ab\r|cd"},
        {"ab\r|cd", "|cd"},
        {"x ab\r\r|cd", "x |cd"},
        {"ab cd\nef|", "ab cd\r|"},
        {"a\n\n|b", "a\n\r|b"},
        {"one\ntwo| three", "one\r| three"},
        {"|abc\ndef", "|abc\ndef"},
    };
    for (const auto& c : cases) {
        const TBoxText before = Box(c.Before);
        const TBoxText after = DeleteWordInBox(before);
        EXPECT_EQ(after, Box(c.After)) << c.Before;
        // One range before the caret went, nothing after it.
        EXPECT_EQ(after.Text, before.Text.left(after.Caret) + before.Text.mid(before.Caret))
            << c.Before;
    }
}

TEST(EditedFile, LoadSplitsOnEveryBreakAndSaveWritesLineFeeds) {
    const struct {
        const char* Loaded;
        QStringList Lines;
        const char* Saved;
    } cases[] = {
        {"a\r\nb\r\n", {Q("a"), Q("b"), Q("")}, "a\nb\n"},
        {"a\rb\nc", {Q("a"), Q("b"), Q("c")}, "a\nb\nc\n"},
        {"a\n\n", {Q("a"), Q(""), Q("")}, "a\n\n"},
        {"\r\n", {Q(""), Q("")}, "\n"},
        {"", {Q("")}, ""},
        {"x", {Q("x")}, "x\n"},
        {"caf\xc3\xa9\r", {Q("caf\xc3\xa9"), Q("")}, "caf\xc3\xa9\n"},
    };
    for (const auto& c : cases) {
        const QStringList lines = SplitEditorLines(Q(c.Loaded));
        EXPECT_EQ(lines, c.Lines) << c.Loaded;
        EXPECT_EQ(EditorSaveBytes(lines), QByteArray(c.Saved)) << c.Loaded;
    }
    // A carriage return inside a line is removed too; no lines give no text.
    EXPECT_EQ(EditorSaveBytes({Q("a\rb")}), QByteArray("ab\n"));
    EXPECT_EQ(EditorSaveBytes({}), QByteArray());
}

TEST(EditedFile, PositionAndTextChecks) {
    EXPECT_EQ(PositionText(0, 0), Q("Ln: 0, Col: 0"));
    EXPECT_EQ(PositionText(12, 3), Q("Ln: 12, Col: 3"));
    const struct {
        QByteArray Bytes;
        const char* Why;
        QString Text;
    } cases[] = {
        {QByteArray("plain\n"), "", Q("plain\n")},
        // A byte-order mark stays a character of the text.
        {QByteArray("\xef\xbb\xbfwith mark"), "", QChar(0xfeff) + Q("with mark")},
        {QByteArray("a\0b", 3), "it is not text (it holds a NUL byte)", QString()},
        {QByteArray("caf\xe9"), "it is not text (it holds bytes that are not UTF-8)", QString()},
    };
    for (const auto& c : cases) {
        QString text = Q("stale");
        EXPECT_EQ(EditorTextOf(c.Bytes, text), Q(c.Why)) << c.Bytes.toStdString();
        EXPECT_EQ(text, c.Text);
        // What loads as text saves back to the same bytes.
        if (*c.Why == 0) {
            EXPECT_EQ(text.toUtf8(), c.Bytes);
        }
    }
}

}  // namespace
}  // namespace korvath
