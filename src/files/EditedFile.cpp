/*
 * Turns a host file's bytes into editor text and the editor's lines back into bytes, does
 * Ctrl+Backspace for plain text and for text boxes, and keeps one host file's read bytes so that a
 * save writes over the file only if it is unchanged. LoadFile or StartEmpty sets FRead. Write and
 * SaveFile pass FRead to WriteFileIfUnchanged as the expected content, and with FRead empty they
 * refuse and give FLoadError as the reason. After a read fails, the shell probe turns the failure
 * into words, and ReadCurrent uses the same probe to tell a deleted file from an unreadable one.
 * SaveFile loops: on a changed file it reads again, asks, and retries with what it read as the new
 * expected bytes.
 */
#include "files/EditedFile.h"

#include <QBuffer>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

#include "host/FormatText.h"

namespace korvath {

namespace {

// Zero entries are skipped because WordSeparators is a string literal whose last element is its
// terminating zero, which would otherwise match a NUL character in the text.
bool IsWordSeparator(QChar C) {
    for (const char16_t s : WordSeparators)
        if (s != 0 && C.unicode() == s) return true;
    return false;
}

// Asked only after a read failed, to say why in words: "missing", "folder",
// "special" (neither a file nor a folder), "unreadable", or the size.
const QString ProbeCommand = QStringLiteral(
    "set -- %S; if [ ! -e \"$1\" ]; then echo missing; elif [ -d \"$1\" ]; then echo folder; "
    "elif [ ! -f \"$1\" ]; then echo special; elif [ ! -r \"$1\" ]; then echo unreadable; "
    "else stat -L -c %%s -- \"$1\"; fi");

const QString SaveFailedTitle = QStringLiteral("Could not save file");
const QString ChangedTitle = QStringLiteral("File changed on the host");

}  // namespace

// Example: PositionText(3, 7) gives "Ln: 3, Col: 7".
QString PositionText(int Line, int Column) {
    return QStringLiteral("Ln: %1, Col: %2").arg(Line).arg(Column);
}

// Example: "a\r\nb\rc\n" gives "a", "b", "c" and a final "". The last append also turns an empty
// text into one empty line.
QStringList SplitEditorLines(const QString& Text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        lines.append(Text.mid(start, i - start));
        // A carriage return with its line feed is one break: stepping over the line feed keeps it
        // from ending an extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    lines.append(Text.mid(start));
    return lines;
}

QByteArray EditorSaveBytes(const QStringList& Lines) {
    // The empty line after a final line break is where the caret may go, not
    // a line of the text: the break after the last line is written anyway.
    qsizetype count = Lines.size();
    // Example: lines "a" and "" give "a\n", lines "a" and "b" give "a\nb\n", and a lone "" gives
    // no bytes.
    if (count > 0 && Lines.back().isEmpty()) --count;
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        text += Lines[i];
        text += QLatin1Char('\n');
    }
    // A carriage return left inside a line is dropped, so the bytes use line feeds only.
    text.remove(QLatin1Char('\r'));
    return text.toUtf8();
}

TTextCaret DeleteWordBeforeCaret(const QString& Text, qsizetype Caret) {
    // The caret is clamped, so a caret out of range acts as the start or the end of the text.
    Caret = std::clamp<qsizetype>(Caret, 0, Text.size());
    // Example: in "ab cd  " with the caret at 7, the first loop steps back over the two spaces to
    // 5 and the second over "dc" to 3, stopping at the space. The result is "ab " with the caret
    // at 3.
    qsizetype from = Caret;
    while (from > 0 && IsWordSeparator(Text[from - 1])) --from;
    while (from > 0 && !IsWordSeparator(Text[from - 1])) --from;
    // Nothing was passed over, for example with the caret at 0, so the text is returned as it was.
    if (from == Caret) return {Text, Caret};
    return {Text.left(from) + Text.mid(Caret), from};
}

TBoxText DeleteWordInBox(const TBoxText& Box) {
    const qsizetype caret = std::clamp<qsizetype>(Box.Caret, 0, Box.Text.size());
    QString counted;
    counted.reserve(Box.Text.size() * 2);
    qsizetype countedCaret = 0;
    qsizetype breakIndex = 0;
    for (qsizetype i = 0; i < Box.Text.size(); ++i) {
        // The caret is recorded before the character at it is appended, so it maps to the start of
        // that character's counted form, never between a counted carriage return and its line
        // feed.
        if (i == caret) countedCaret = counted.size();
        const QChar c = Box.Text[i];
        if (c != QLatin1Char('\n')) {
            counted += c;
            continue;
        }
        // breakIndex counts the line feeds met so far and indexes LoneCr. An index past the list's
        // end counts as a whole break.
        const bool lone = breakIndex < Box.LoneCr.size() && Box.LoneCr[breakIndex];
        ++breakIndex;
        counted += QLatin1Char('\r');
        if (!lone) counted += QLatin1Char('\n');
    }
    // A caret at the end of the text is never met inside the loop.
    if (caret == Box.Text.size()) countedCaret = counted.size();

    // Example: box "ab\ncd" with the caret at 3 is counted as "ab\r\ncd" with the caret at 4. The
    // deletion takes only the line feed and gives "ab\rcd" with the caret at 3, which maps back to
    // "ab\ncd", caret 3, LoneCr [true].
    const TTextCaret after = DeleteWordBeforeCaret(counted, countedCaret);
    // Back to the box: a carriage return, alone or with its line feed, is one
    // line break; a line feed alone (which the deletion never leaves) too.
    TBoxText out;
    out.Text.reserve(Box.Text.size());
    // -1 means the caret is not yet placed. It is set when j reaches after.Caret, and a caret at
    // the end is placed after the loop.
    out.Caret = -1;
    const QString& t = after.Text;
    for (qsizetype j = 0; j < t.size(); ++j) {
        if (j == after.Caret) out.Caret = out.Text.size();
        const QChar c = t[j];
        if (c == QLatin1Char('\r')) {
            const bool pair = j + 1 < t.size() && t[j + 1] == QLatin1Char('\n');
            out.Text += QLatin1Char('\n');
            out.LoneCr.append(!pair);
            if (pair) {
                ++j;
                // A caret between the carriage return and its line feed maps to just after the
                // box's line break.
                if (j == after.Caret) out.Caret = out.Text.size();
            }
        } else if (c == QLatin1Char('\n')) {
            out.Text += QLatin1Char('\n');
            out.LoneCr.append(false);
        } else {
            out.Text += c;
        }
    }
    if (out.Caret < 0) out.Caret = out.Text.size();
    return out;
}

QString EditorTextOf(const QByteArray& Bytes, QString& Text) {
    Text.clear();
    // A NUL byte refuses the bytes before any decoding. On either refusal, Text is left empty.
    if (Bytes.contains('\0')) return QStringLiteral("it is not text (it holds a NUL byte)");
    // A byte-order mark stays in the text, so that saving keeps it.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom);
    QString text = decode(Bytes);
    // An invalid UTF-8 sequence anywhere in the bytes sets the decoder's error, since all bytes
    // are decoded in one call.
    if (decode.hasError())
        return QStringLiteral("it is not text (it holds bytes that are not UTF-8)");
    Text = std::move(text);
    return QString();
}

// Transfer is kept by reference, so it must outlive this object.
TEditedFile::TEditedFile(THexTransfer& Transfer, THostPath Filepath)
    : FTransfer(Transfer), FFilepath(std::move(Filepath)) {}

void TEditedFile::StartEmpty() {
    // An empty byte array rather than no value: a save is allowed and expects the file to be
    // empty.
    FRead = QByteArray();
    FText.clear();
    FLoadError.clear();
}

bool TEditedFile::LoadFile() {
    // FRead is reset first, so every failed read below leaves the file unwritable.
    FRead.reset();
    FText.clear();
    FLoadError.clear();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!FTransfer.LoadFileStream(FFilepath, buffer, EditorMaxBytes)) {
        // The read's own reason is kept before the probe runs another command.
        const QString hostReason = FTransfer.LastError;
        // Why, in words: the read's own error is the host's text of a command.
        const TCommandResult probe = FTransfer.Files().Runner().Execute(
            FormatS(ProbeCommand, {FFilepath.Text()}), TRunOptions{});
        // A failed probe gives an empty answer, which falls through to the host's reason.
        const QString answer = probe.Succeeded() ? probe.Output.trimmed() : QString();
        bool number = false;
        // number is true only when the answer is a whole number, the size printed by stat.
        const qint64 size = answer.toLongLong(&number);
        // A size within the limit means the read failed for some other reason, so the host's
        // reason is shown. With the 8 MiB limit, the size message says "larger than 8 MB".
        if (answer == QStringLiteral("missing"))
            FLoadError = QStringLiteral("it does not exist");
        else if (answer == QStringLiteral("folder"))
            FLoadError = QStringLiteral("it is a folder");
        else if (answer == QStringLiteral("special"))
            FLoadError = QStringLiteral("it is not a regular file");
        else if (answer == QStringLiteral("unreadable"))
            FLoadError = QStringLiteral("it cannot be read (permission denied)");
        else if (number && size > EditorMaxBytes)
            FLoadError = QStringLiteral("it is larger than %1 MB, the most the editor opens")
                             .arg(EditorMaxBytes / (1024 * 1024));
        else
            FLoadError = QStringLiteral("it could not be read: ") + hostReason.trimmed();
        return false;
    }
    QByteArray bytes = buffer.data();
    const QString why = EditorTextOf(bytes, FText);
    if (!why.isEmpty()) {
        FLoadError = why;
        return false;
    }
    // FRead is set only after the bytes decode as text, so a file that is not text also stays
    // unwritable.
    FRead = std::move(bytes);
    return true;
}

TResult<std::optional<QByteArray>> TEditedFile::ReadCurrent() {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (FTransfer.LoadFileStream(FFilepath, buffer, EditorMaxBytes))
        return std::optional<QByteArray>(buffer.data());
    const QString hostReason = FTransfer.LastError;
    const TCommandResult probe = FTransfer.Files().Runner().Execute(
        FormatS(ProbeCommand, {FFilepath.Text()}), TRunOptions{});
    // Only a probe that answers "missing" gives "no file". Any other failure, a failed probe
    // included, is an error with the read's reason.
    if (probe.Succeeded() && probe.Output.trimmed() == QStringLiteral("missing"))
        return std::optional<QByteArray>();
    return Fail(hostReason.trimmed());
}

TResult<TWriteOutcome> TEditedFile::Write(const QByteArray& Bytes) {
    if (!FRead)
        return Fail(QStringLiteral("%1 was not read, so it is not written over: %2")
                        .arg(FFilepath.Name(), FLoadError));
    TResult<TWriteOutcome> written = FTransfer.WriteFileIfUnchanged(FFilepath, *FRead, Bytes);
    // Only an actual write moves FRead on. On ChangedSinceRead, FRead keeps the old bytes and the
    // outcome is returned to the caller.
    if (written && *written == TWriteOutcome::Written) FRead = Bytes;
    return written;
}

bool TEditedFile::SaveFile(const QStringList& Lines, IPrompts& Prompts) {
    const QString name = FFilepath.Name();
    if (!FRead) {
        Prompts.ShowMessage(SaveFailedTitle,
                            QStringLiteral("%1 could not be read, so it is not written over: %2.")
                                .arg(name, FLoadError),
                            TMsgKind::Error);
        return false;
    }
    const QByteArray bytes = EditorSaveBytes(Lines);
    // expected starts as the bytes read. After a Yes it becomes what was read again, or no value
    // for a deleted file, so the retry then expects the file to be absent.
    std::optional<QByteArray> expected = *FRead;
    // The loop ends on a write, a failed write, a failed second read, or a No.
    for (;;) {
        const TResult<TWriteOutcome> written =
            FTransfer.WriteFileIfUnchanged(FFilepath, expected, bytes);
        if (!written) {
            Prompts.ShowMessage(
                SaveFailedTitle,
                QStringLiteral("%1 could not be saved: %2").arg(name, written.Error().trimmed()),
                TMsgKind::Error);
            return false;
        }
        // Any other outcome means the host's file differs from expected.
        if (*written == TWriteOutcome::Written) {
            FRead = bytes;
            return true;
        }
        // Read what is there now, so that a Yes replaces exactly that and a
        // change made while the question shows is asked about again.
        const TResult<std::optional<QByteArray>> current = ReadCurrent();
        if (!current) {
            Prompts.ShowMessage(SaveFailedTitle,
                                QStringLiteral("%1 was changed on the host and cannot be read "
                                               "again, so it was not saved: %2")
                                    .arg(name, current.Error()),
                                TMsgKind::Error);
            return false;
        }
        const QString question =
            current->has_value() ? QStringLiteral(
                                       "%1 was changed on the host since it was opened here. Save "
                                       "anyway and replace that change with yours?")
                                 : QStringLiteral(
                                       "%1 was deleted on the host since it was opened here. Save "
                                       "it again with your text?");
        if (!Prompts.AskYesNo(ChangedTitle, question.arg(name))) return false;
        expected = *current;
    }
}

}  // namespace korvath
