#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "host/HexTransfer.h"
#include "host/HostPath.h"
#include "host/Prompts.h"
#include "ssh/Result.h"

namespace korvath {

// The largest file the text editor opens: a larger one is refused, not cut.
inline constexpr qint64 EditorMaxBytes = qint64{8} * 1024 * 1024;

// The characters that end a word for Ctrl+Backspace: the space and the
// carriage return.
inline constexpr char16_t WordSeparators[] = u" \r";

// The caret's place in the footer: "Ln: %d, Col: %d" with the line (1 for
// the first) and the column (1 at the start of a line).
QString PositionText(int Line, int Column);

// The lines of a text as the editor shows them: a line feed, a carriage
// return and a carriage return followed by a line feed each end a line. An
// empty text is one empty line; a text ending with a line break has an empty
// last line.
QStringList SplitEditorLines(const QString& Text);

// What saving the editor's lines writes: the lines joined by line feeds with
// one after the last line too, every carriage return removed; no lines, or
// one empty line (an empty box), give no bytes.
QByteArray EditorSaveBytes(const QStringList& Lines);

// The text and the caret after a Ctrl+Backspace.
struct TTextCaret {
    QString Text;
    qsizetype Caret = 0;
    bool operator==(const TTextCaret&) const = default;
};

// Ctrl+Backspace on a text where a line break is a carriage return followed
// by a line feed (a carriage return alone also ends its line): from the caret
// back over the separators that stand directly before it, then back over the
// characters that are not separators (a line feed is one of them) up to the
// previous separator, which stays, or the start of the text. What lies between
// there and the caret goes and the caret moves there; nothing after the caret
// is touched. With nothing before the caret nothing changes.
TTextCaret DeleteWordBeforeCaret(const QString& Text, qsizetype Caret);

// A text box's content as the editor keeps it: its text with one "\n" per
// line break (as Qt's text boxes give it), the caret there, and for each line
// break whether Ctrl+Backspace took its line feed, leaving the carriage return
// alone (which still ends its line, so the box shows the same lines).
struct TBoxText {
    QString Text;
    qsizetype Caret = 0;
    // One entry per line break, in order; a missing entry is a whole break.
    QList<bool> LoneCr;
    bool operator==(const TBoxText&) const = default;
};

// DeleteWordBeforeCaret on a box: its text counted with every line break as
// a carriage return and a line feed (or the carriage return alone), the
// result mapped back to the box. The result's text is the box's with one
// range [result caret, box caret) removed.
TBoxText DeleteWordInBox(const TBoxText& Box);

// One text file of the host open in the editor: the bytes it had when it was
// read, so that a save replaces it only when nobody changed it meanwhile, and
// why it could not be read, in which case it is never written over.
class TEditedFile final {
public:
    TEditedFile(THexTransfer& Transfer, THostPath Filepath);

    const THostPath& Filepath() const { return FFilepath; }

    // Reads the file: at most EditorMaxBytes of a regular file whose bytes
    // are UTF-8 text without NUL. False, with LoadError saying why, otherwise;
    // the file then cannot be saved over until a read succeeds.
    bool LoadFile();
    // The file was just created empty and is edited from an empty box; a save
    // expects it still empty.
    void StartEmpty();

    // The text read; empty after a failed read.
    const QString& Text() const { return FText; }
    // Whether a read (or StartEmpty) gave the bytes a save is checked against.
    bool Readable() const { return FRead.has_value(); }
    // Why the last read failed; empty when it did not.
    const QString& LoadError() const { return FLoadError; }
    // The bytes last read or written.
    const std::optional<QByteArray>& ReadBytes() const { return FRead; }

    // Writes Bytes when the file still holds what was read; the read bytes
    // become Bytes on success. A failure carries the host's reason; a file
    // that was never read is refused.
    TResult<TWriteOutcome> Write(const QByteArray& Bytes);
    // The file's bytes as the host has them now: nothing when it does not
    // exist; a failure when it cannot be read as LoadFile reads.
    TResult<std::optional<QByteArray>> ReadCurrent();

    // The editor's save of Lines with its questions and messages: when the
    // file changed on the host since it was read, asks whether to write over
    // it (the change is read first, so a Yes answers for exactly what is
    // there; a change after the question asks again); a failure is shown with
    // the host's reason. True when the lines were written.
    bool SaveFile(const QStringList& Lines, IPrompts& Prompts);

private:
    THexTransfer& FTransfer;
    THostPath FFilepath;
    std::optional<QByteArray> FRead;
    QString FText;
    QString FLoadError;
};

// Why Bytes cannot be edited as text (a NUL byte, bytes that are not UTF-8);
// empty when they can. Text receives their text.
QString EditorTextOf(const QByteArray& Bytes, QString& Text);

}  // namespace korvath
