#include "host/HexTransfer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

#include "host/FormatText.h"
#include "host/HexText.h"
#include "host/HostLock.h"
#include "host/HostPaths.h"
#include "host/SizeText.h"

namespace korvath {

namespace {

const QString ReadCommand = QStringLiteral("xxd -g 1 -ps %S");
// Asked only after a read failed, to tell a file that does not exist yet from
// one that failed to come through.
const QString FileExistsCommand =
    QStringLiteral("if [ -e %S ]; then echo present; else echo missing; fi");
const QString FileMissing = QStringLiteral("missing\n");
// The conversions of small and large writes; their output goes to the new file
// of ReplaceCommand.
const QString ConvertEchoCommand = QStringLiteral("echo -n \"%S\" | xxd -r -p > \"$t\"");
// xxd -r -p takes any even-length text, so the large write also checks that
// the new file has exactly the size sent before it may replace the destination.
const QString ConvertTempCommand = QStringLiteral(
    "{ xxd -r -p %S > \"$t\" && n=$(wc -c < \"$t\") && { [ \"$n\" -eq %S ] || "
    "{ echo \"$d: the host made $n bytes of %S\" >&2; false; }; }; }");
// A bounded read: only a regular file (or a link to one), and no more than
// the given number of bytes of it.
const QString BoundedReadCommand = QStringLiteral(
    "set -- %S; if [ -f \"$1\" ]; then xxd -g 1 -ps -l %S \"$1\"; "
    "else echo \"$1: not a regular file\" >&2; false; fi");
// Runs a conversion (second argument) into a new file beside the destination
// (first argument) and moves it over the destination only when it succeeded,
// with the destination's mode. "set --" takes the destination as the shell
// reads a word, so it expands exactly as it would after ">". A symbolic link is
// followed, like ">" does. A destination that exists and is not writable is
// refused, as ">" would refuse it. $$ keeps the new files of two writes apart.
const QString ReplaceCommand = QStringLiteral(
    "set -- %S; d=$1; [ -L \"$d\" ] && d=$(readlink -f -- \"$d\"); t=\"$d.korvath-$$\"; "
    "if [ -e \"$d\" ] && [ ! -w \"$d\" ]; then echo \"$d: Permission denied\" >&2; false; "
    "elif %S; then chmod --reference=\"$d\" -- \"$t\" 2>/dev/null; "
    "mv -fT -- \"$t\" \"$d\" || { rm -f -- \"$t\"; false; }; "
    "else rm -f -- \"$t\"; false; fi");
// ReplaceCommand that replaces the destination only when it is still what the
// client read: the conversion runs first, outside the lock (a large write may
// take long); then, holding the host lock, the destination's SHA-256 (or
// "missing" when it does not exist) is compared with the one given (third
// argument), and the new file moves over it only when they match. Standard
// output says which happened: "written" or "changed".
const QString ConditionalReplaceCommand = QStringLiteral(
    "set -- %S; d=$1; [ -L \"$d\" ] && d=$(readlink -f -- \"$d\"); t=\"$d.korvath-$$\"; "
    "if [ -e \"$d\" ] && [ ! -w \"$d\" ]; then echo \"$d: Permission denied\" >&2; false; "
    "elif %S; then %S\nr=$?; rm -f -- \"$t\"; (exit $r); "
    "else rm -f -- \"$t\"; false; fi");
const QString CompareAndMoveCommand = QStringLiteral(
    "if [ -e \"$d\" ]; then h=$(sha256sum < \"$d\") || exit 1; h=${h%%%% *}; else h=missing; fi; "
    "if [ \"$h\" != %S ]; then echo changed; exit 0; fi; "
    "%S mv -fT -- \"$t\" \"$d\" || exit 1; "
    "echo written");
// The new file takes the old file's mode, or is readable by the account alone.
const QString KeepModeStep = QStringLiteral("chmod --reference=\"$d\" -- \"$t\" 2>/dev/null;");
const QString PrivateModeStep = QStringLiteral("chmod 600 -- \"$t\" || exit 1;");
// Put before a private write: every file it makes is the account's alone from
// its first byte.
const QString PrivateUmask = QStringLiteral("umask 077; ");
const QString WrittenAnswer = QStringLiteral("written");
const QString ChangedAnswer = QStringLiteral("changed");
const QString MissingDigest = QStringLiteral("missing");

// The command that runs Convert into a new file beside Path and moves it over
// Path: always when Digest is nothing, else only when Path still has that
// digest, waiting at most LockWait seconds for the lock.
QString ReplaceWith(const QString& Path, const QString& Convert,
                    const std::optional<QString>& Digest, int LockWait, TWriteMode Mode) {
    if (!Digest) return FormatS(ReplaceCommand, {Path, Convert});
    const bool isPrivate = Mode == TWriteMode::Private;
    const QString command = FormatS(
        ConditionalReplaceCommand,
        {Path, Convert,
         HostLock::Locked(
             FormatS(CompareAndMoveCommand, {*Digest, isPrivate ? PrivateModeStep : KeepModeStep}),
             LockWait)});
    return isPrivate ? PrivateUmask + command : command;
}

// Stream reads: the size the host sees, on a line of its own, then the bytes.
const QString StreamReadCommand =
    QStringLiteral("set -- %S; stat -L -c %%s -- \"$1\" && exec cat -- \"$1\"");
const QString StreamBoundedReadCommand = QStringLiteral(
    "set -- %S; if [ -f \"$1\" ]; then stat -L -c %%s -- \"$1\" && exec head -c %S -- \"$1\"; "
    "else echo \"$1: not a regular file\" >&2; false; fi");
// The conversion of stream writes: the bytes of standard input as they are,
// checked for their number, which a cut link or a full disk makes short.
const QString ConvertStreamCommand = QStringLiteral(
    "{ cat > \"$t\" && n=$(wc -c < \"$t\") && { [ \"$n\" -eq %S ] || "
    "{ echo \"$d: the host made $n bytes of %S\" >&2; false; }; }; }");
// A stream write whose link is cut finds its outputs closed: it must still
// remove its new file instead of dying of the broken pipe of its message.
const QString StreamWriteCommand = QStringLiteral("trap '' PIPE; %S");
const QString AppendCommand = QStringLiteral("echo -en \"%S\" >> %S");
const QString AppendLineCommand = QStringLiteral("echo -e \"%S\" >> %S");
const QString TempFileFormat = QStringLiteral("temp_%S.txt");
const QString TokenTempFileFormat = QStringLiteral("temp_%S.%S.txt");

const QString ProgressTitle = QStringLiteral("Uploading large file");
const QString ProgressText = QStringLiteral("This may take a while");
const QString DownloadTitle = QStringLiteral("Downloading file");
// The longest size line a stream read may start with.
constexpr qsizetype MaxSizeLine = 20;

QString Counter(const QString& Transferred, const QString& Total) {
    return QStringLiteral("Data transferred: ") + Transferred + QStringLiteral(" / ") + Total;
}

// Num / Den * 100 rounded to the nearest integer, halves to even, exactly.
int PercentHalfEven(int64_t Num, int64_t Den) {
    if (Den <= 0) return 100;
    const int64_t scaled = Num * 100;
    int64_t q = scaled / Den;
    const int64_t twice = (scaled % Den) * 2;
    if (twice > Den || (twice == Den && (q % 2) != 0)) ++q;
    return static_cast<int>(q);
}

// Text for inside double quotes where only echo -e may interpret anything.
QString EscapeForEcho(const QString& Data) {
    QString out;
    out.reserve(Data.size());
    for (const QChar c : Data) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') ||
            c == QLatin1Char('`'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

// Longest file name Linux accepts, and the longest temporary path that still
// leaves a full piece of a large write within one command.
constexpr qsizetype MaxFileNameBytes = 255;
constexpr qsizetype MaxTempPathBytes = 512;

}  // namespace

THostPath THexTransfer::TempFileFor(const QString& UserID, const QString& Token) {
    QString name;
    name.reserve(UserID.size());
    for (const QChar c : UserID) {
        if (c == QLatin1Char('%'))
            name.append(QStringLiteral("%25"));
        else if (c == QLatin1Char('/'))
            name.append(QStringLiteral("%2F"));
        else if (c.unicode() == 0)
            name.append(QStringLiteral("%00"));
        else
            name.append(c);
    }
    const auto fileFor = [&Token](const QString& Name) {
        return Token.isEmpty() ? FormatS(TempFileFormat, {Name})
                               : FormatS(TokenTempFileFormat, {Name, Token});
    };
    const QString file = fileFor(name);
    THostPath path = HostPaths::TempFolder.Child(file);
    if (Utf8Length(file) <= MaxFileNameBytes && Utf8Length(path.Text()) <= MaxTempPathBytes)
        return path;
    const QByteArray digest =
        QCryptographicHash::hash(UserID.toUtf8(), QCryptographicHash::Sha256).toHex();
    return HostPaths::TempFolder.Child(fileFor(QString::fromLatin1(digest)));
}

QString THexTransfer::NewToken() {
    return QString::number(QRandomGenerator::system()->generate64(), 16)
        .rightJustified(16, QLatin1Char('0'));
}

THostPath THexTransfer::GetTempFile() const {
    return TempFileFor(UserID ? UserID() : QStringLiteral("unknown"));
}

bool THexTransfer::LoadFileStream(const THostPath& FilePath, QIODevice& M) {
    return LoadFileStream(FilePath, M, -1);
}

QString THexTransfer::ReadFileCommand(const THostPath& FilePath, qint64 MaxBytes) {
    return MaxBytes < 0
               ? FormatS(ReadCommand, {FilePath.Text()})
               : FormatS(BoundedReadCommand, {FilePath.Text(), QString::number(MaxBytes + 1)});
}

bool THexTransfer::LoadFileStream(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes) {
    QByteArray bytes;
    const std::optional<bool> streamed = LoadStream(
        FilePath, MaxBytes,
        [&](qint64 Size) {
            // Room for the whole file at once: no copies while it grows.
            if (MaxBytes < 0 || Size <= MaxBytes) bytes.reserve(Size);
        },
        [&](QByteArrayView Bytes) {
            bytes.append(Bytes);
            return true;
        },
        nullptr);
    if (!streamed) return LoadHex(FilePath, M, MaxBytes);
    if (!*streamed) return false;
    if (MaxBytes >= 0 && bytes.size() > MaxBytes) {
        LastError = QStringLiteral("%1 is larger than %2 bytes").arg(FilePath.Text()).arg(MaxBytes);
        return false;
    }
    if (!bytes.isEmpty()) {
        auto* buffer = qobject_cast<QBuffer*>(&M);
        if (buffer != nullptr && buffer->size() == 0)
            buffer->buffer() = std::move(bytes);  // hand the bytes over instead of copying
        else
            M.write(bytes);
    }
    M.seek(0);
    return true;
}

std::optional<bool> THexTransfer::LoadStream(const THostPath& FilePath, qint64 MaxBytes,
                                             const std::function<void(qint64 Size)>& Size,
                                             const std::function<bool(QByteArrayView Bytes)>& Sink,
                                             ITransferProgress* Shown) {
    const QString command =
        MaxBytes < 0
            ? FormatS(StreamReadCommand, {FilePath.Text()})
            : FormatS(StreamBoundedReadCommand, {FilePath.Text(), QString::number(MaxBytes + 1)});
    // The sink runs where the runner runs each step; the progress between
    // steps, on this thread, after the step ended.
    QByteArray sizeLine;
    bool sizeKnown = false;
    bool badSizeLine = false;
    bool sinkFailed = false;
    qint64 total = 0;
    qint64 received = 0;
    TStreamIo io;
    io.Sink = [&](QByteArrayView Bytes) {
        if (!sizeKnown) {
            const qsizetype end = Bytes.indexOf('\n');
            sizeLine.append(Bytes.first(end < 0 ? Bytes.size() : end));
            if (sizeLine.size() > MaxSizeLine) badSizeLine = true;
            if (end < 0 || badSizeLine) return !badSizeLine;
            bool number = false;
            total = sizeLine.toLongLong(&number);
            if (!number || total < 0) {
                badSizeLine = true;
                return false;
            }
            sizeKnown = true;
            if (Size) Size(total);
            Bytes = Bytes.sliced(end + 1);
            if (Bytes.isEmpty()) return true;
        }
        received += Bytes.size();
        sinkFailed = !Sink(Bytes);
        return !sinkFailed;
    };
    bool shown = false;
    if (Shown != nullptr)
        io.Progress = [&](int64_t) {
            // Shown, like the progress of writes, for files of 17000 bytes or more.
            if (sizeKnown && (shown || total >= HexChunkLength / 2)) {
                const qint64 all = std::max(total, received);
                const QString allText = SizeText(all, 2);
                if (!shown) {
                    Shown->Show(DownloadTitle, ProgressText,
                                Counter(QStringLiteral("0B"), allText));
                    Shown->Transferred(0, all);
                    shown = true;
                }
                if (Shown->IsShowing()) {
                    Shown->Update(PercentHalfEven(received, all),
                                  Counter(SizeText(received, 2), allText));
                    Shown->Transferred(received, all);
                }
            }
            return true;
        };
    const TStreamResult result = FFiles.Runner().ExecuteStream(command, io);
    if (shown && Shown->IsShowing()) Shown->Hide();
    if (!result.Opened) return std::nullopt;
    if (sinkFailed) return false;  // the sink's owner says why
    if (badSizeLine || (result.Result.Succeeded() && !sizeKnown)) {
        LastError = QStringLiteral("the host sent no size line before the bytes");
        return false;
    }
    if (!result.Result.Succeeded()) {
        LastError = result.Result.ErrorText();
        return false;
    }
    return true;
}

bool THexTransfer::LoadHex(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes) {
    // The dump stays in the bytes the host sent: as text it would take twice
    // their size again.
    QByteArray data;
    const bool ok =
        RunBoundedBytes(FFiles.Runner(), ReadFileCommand(FilePath, MaxBytes), data, true);
    return LoadDump(FilePath, ok, data, M, MaxBytes);
}

bool THexTransfer::LoadSmallFile(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes) {
    return LoadHex(FilePath, M, MaxBytes);
}

bool THexTransfer::LoadFileResult(const THostPath& FilePath, const TCommandResult& Result,
                                  QIODevice& M, qint64 MaxBytes) {
    const bool ok = Result.Succeeded();
    QByteArray data = ok ? Result.OutputBytes : Result.ErrorText().toUtf8();
    return LoadDump(FilePath, ok, data, M, MaxBytes);
}

bool THexTransfer::LoadDump(const THostPath& FilePath, bool Ok, QByteArray& Data, QIODevice& M,
                            qint64 MaxBytes) {
    if (!Ok) {
        LastError = QString::fromUtf8(Data);
        return false;
    }
    QByteArray bytes;
    if (!ParseHexDump(QByteArrayView(Data), bytes)) {
        LastError = QStringLiteral("the host sent a dump that is not hexadecimal");
        return false;
    }
    Data = QByteArray();  // the dump is twice the size of the bytes: let it go first
    if (MaxBytes >= 0 && bytes.size() > MaxBytes) {
        LastError = QStringLiteral("%1 is larger than %2 bytes").arg(FilePath.Text()).arg(MaxBytes);
        return false;
    }
    if (!bytes.isEmpty()) {
        auto* buffer = qobject_cast<QBuffer*>(&M);
        if (buffer != nullptr && buffer->size() == 0)
            buffer->buffer() = std::move(bytes);  // hand the bytes over instead of copying
        else
            M.write(bytes);
    }
    M.seek(0);
    return true;
}

QString THexTransfer::LoadFileText(const THostPath& FilePath) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!LoadFileStream(FilePath, buffer)) return QString();
    return QString::fromUtf8(buffer.data());
}

QString THexTransfer::ExistsCommand(const THostPath& FilePath) {
    return FormatS(FileExistsCommand, {FilePath.Text()});
}

TResult<std::optional<QByteArray>> THexTransfer::LoadOptionalFile(const THostPath& FilePath) {
    return LoadOptionalFile(FilePath, -1);
}

TResult<std::optional<QByteArray>> THexTransfer::LoadOptionalSmallFile(const THostPath& FilePath,
                                                                       qint64 MaxBytes) {
    return LoadOptionalFile(FilePath, MaxBytes);
}

TResult<std::optional<QByteArray>> THexTransfer::LoadOptionalFile(const THostPath& FilePath,
                                                                  qint64 MaxBytes) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (MaxBytes < 0 ? LoadFileStream(FilePath, buffer) : LoadSmallFile(FilePath, buffer, MaxBytes))
        return {std::move(buffer.buffer())};
    const QString why = LastError;
    QString answer;
    if (FFiles.Runner().RunCommand(ExistsCommand(FilePath), answer, true, false) &&
        answer == FileMissing)
        return {std::nullopt};
    return Fail(why);
}

TResult<std::optional<QByteArray>> THexTransfer::LoadOptionalFileResult(
    const THostPath& FilePath, const TCommandResult& Read, const TCommandResult& Exists) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (LoadFileResult(FilePath, Read, buffer)) return {std::move(buffer.buffer())};
    if (Exists.Succeeded() && Exists.Output == FileMissing) return {std::nullopt};
    return Fail(LastError);
}

bool THexTransfer::WriteFileStream(const THostPath& FilePath, QIODevice& M) {
    return WriteBytes(FilePath, M, std::nullopt, TWriteMode::KeepMode).has_value();
}

TResult<TWriteOutcome> THexTransfer::WriteFileIfUnchanged(
    const THostPath& FilePath, const std::optional<QByteArray>& ReadBytes,
    const QByteArray& NewBytes, TWriteMode Mode) {
    const QString digest =
        ReadBytes ? QString::fromLatin1(
                        QCryptographicHash::hash(*ReadBytes, QCryptographicHash::Sha256).toHex())
                  : MissingDigest;
    QBuffer buffer;
    buffer.setData(NewBytes);
    buffer.open(QIODevice::ReadOnly);
    if (const std::optional<TWriteOutcome> outcome = WriteBytes(FilePath, buffer, digest, Mode))
        return *outcome;
    return Fail(LastError);
}

std::optional<TWriteOutcome> THexTransfer::Outcome(const std::optional<QString>& Digest,
                                                   const QString& Output) {
    if (!Digest) return TWriteOutcome::Written;
    const QString answer = Output.trimmed();
    if (answer == WrittenAnswer) return TWriteOutcome::Written;
    if (answer == ChangedAnswer) return TWriteOutcome::ChangedSinceRead;
    LastError = QStringLiteral("the host did not say whether it wrote the file");
    return std::nullopt;
}

std::optional<TWriteOutcome> THexTransfer::WriteBytes(const THostPath& FilePath, QIODevice& M,
                                                      const std::optional<QString>& Digest,
                                                      TWriteMode Mode) {
    M.seek(0);
    // Content that fits in one command goes in one; more goes as a stream.
    const qint64 size = M.size();
    if (size >= HexChunkLength / 2) {
        if (const std::optional<std::optional<TWriteOutcome>> streamed =
                WriteStream(FilePath, M, size, Digest, Mode))
            return *streamed;
        M.seek(0);
    }
    QString hex = HexEncode(M.readAll());
    if (hex.size() < HexChunkLength) {
        const QString command = ReplaceWith(FilePath.Text(), FormatS(ConvertEchoCommand, {hex}),
                                            Digest, LockWait, Mode);
        // A long destination path can push the single command over the channel's
        // limit; the temporary file then carries the content instead.
        if (Utf8Length(command) <= MaxCommandBytes) {
            QString data;
            if (FFiles.Runner().RunCommand(command, data, true, false))
                return Outcome(Digest, data);
            LastError = data;
            return std::nullopt;
        }
    }
    return WriteLarge(FilePath, hex, Digest, Mode);
}

std::optional<std::optional<TWriteOutcome>> THexTransfer::WriteStream(
    const THostPath& FilePath, QIODevice& M, qint64 Size, const std::optional<QString>& Digest,
    TWriteMode Mode) {
    const QString bytes = QString::number(Size);
    // A stream with standard input keeps no standard output: a conditional
    // write answers on standard error, as its last line.
    QString replace = ReplaceWith(FilePath.Text(), FormatS(ConvertStreamCommand, {bytes, bytes}),
                                  Digest, LockWait, Mode);
    // The host says "written" itself as the last line of the error output:
    // a failure is never taken for success when the channel's exit status
    // did not come through (libssh2 reads a missing one as 0).
    if (Digest)
        replace = QStringLiteral("{ ") + replace + QStringLiteral("\n} 1>&2");
    else
        replace = QStringLiteral("{ ") + replace + QStringLiteral("\n} && echo ") + WrittenAnswer +
                  QStringLiteral(" >&2");
    const QString command = FormatS(StreamWriteCommand, {replace});
    const QString total = SizeText(Size, 2);
    qint64 taken = 0;
    QString localError;
    TStreamIo io;
    if (Progress != nullptr)
        io.Started = [&] {
            Progress->Show(ProgressTitle, ProgressText, Counter(QStringLiteral("0B"), total));
            Progress->Transferred(0, Size);
        };
    // Runs where the runner runs each step.
    io.Source = [&] {
        if (taken >= Size || !localError.isEmpty()) return QByteArray();
        QByteArray next = M.read(std::min<qint64>(StreamStepBytes, Size - taken));
        // A file that shrank or cannot be read: the host then sees too few
        // bytes and keeps the destination.
        if (next.isEmpty())
            localError =
                QStringLiteral("cannot read the content to write: %1").arg(M.errorString());
        taken += next.size();
        return next;
    };
    if (Progress != nullptr)
        io.Progress = [&](int64_t Sent) {
            if (Progress->IsShowing()) {
                Progress->Update(PercentHalfEven(Sent, Size), Counter(SizeText(Sent, 2), total));
                Progress->Transferred(Sent, Size);
            }
            return true;
        };
    const TStreamResult result = FFiles.Runner().ExecuteStream(command, io);
    if (Progress != nullptr && Progress->IsShowing()) Progress->Hide();
    if (!result.Opened) return std::nullopt;
    const QString answer = result.Result.ErrOutput.trimmed().split(QLatin1Char('\n')).last();
    if (result.Result.Succeeded()) {
        if (Digest) return Outcome(Digest, answer);
        if (answer == WrittenAnswer) return TWriteOutcome::Written;
        LastError = QStringLiteral("the host did not confirm the write of %1").arg(FilePath.Text());
        return std::optional<TWriteOutcome>();
    }
    LastError = localError.isEmpty() ? result.Result.ErrorText() : localError;
    return std::optional<TWriteOutcome>();
}

std::optional<TWriteOutcome> THexTransfer::WriteLarge(const THostPath& FilePath, const QString& Hex,
                                                      const std::optional<QString>& Digest,
                                                      TWriteMode Mode) {
    // A file of this write alone: another write at the same time, even by the
    // same user, has a different one.
    const THostPath temp = TempFileFor(UserID ? UserID() : QStringLiteral("unknown"), NewToken());
    const qsizetype pieces =
        std::max<qsizetype>(1, (Hex.size() + HexChunkLength - 1) / HexChunkLength);
    const QString total = SizeText(pieces * ProgressUnit, 2);
    // Two hexadecimal characters carry one byte of the file.
    const int64_t fileBytes = Hex.size() / 2;
    if (Progress != nullptr) {
        Progress->Show(ProgressTitle, ProgressText, Counter(QStringLiteral("0B"), total));
        Progress->Transferred(0, fileBytes);
    }
    bool result = true;
    for (qsizetype i = 0; i < pieces && result; ++i) {
        QString data;
        const QString append =
            FormatS(AppendCommand, {Hex.mid(i * HexChunkLength, HexChunkLength), temp.Text()});
        result =
            RunBounded(FFiles.Runner(),
                       Mode == TWriteMode::Private ? PrivateUmask + append : append, data, true);
        if (!result) {
            LastError = data;
        } else if (Progress != nullptr && Progress->IsShowing()) {
            Progress->Update(PercentHalfEven(i + 1, pieces),
                             Counter(SizeText((i + 1) * ProgressUnit, 2), total));
            Progress->Transferred(std::min<int64_t>((i + 1) * HexChunkLength, Hex.size()) / 2,
                                  fileBytes);
        }
    }
    if (Progress != nullptr && Progress->IsShowing()) Progress->Hide();
    std::optional<TWriteOutcome> outcome;
    if (result) {
        const QString bytes = QString::number(Hex.size() / 2);
        QString data;
        if (RunBounded(FFiles.Runner(),
                       ReplaceWith(FilePath.Text(),
                                   FormatS(ConvertTempCommand, {temp.Text(), bytes, bytes}), Digest,
                                   LockWait, Mode),
                       data, true))
            outcome = Outcome(Digest, data);
        else
            LastError = data;
    }
    (void)FFiles.DeleteFile(temp);  // a leftover only takes room
    return outcome;
}

bool THexTransfer::WriteFileText(const THostPath& FilePath, const QString& Data) {
    QBuffer buffer;
    buffer.setData(Data.toUtf8());
    buffer.open(QIODevice::ReadOnly);
    return WriteFileStream(FilePath, buffer);
}

bool THexTransfer::AppendFileText(const THostPath& FilePath, const QString& Data, bool NewLine) {
    QString data;
    return RunBounded(FFiles.Runner(),
                      FormatS(NewLine ? AppendLineCommand : AppendCommand,
                              {EscapeForEcho(Data), FilePath.Text()}),
                      data, true);
}

bool THexTransfer::Download(const THostPath& Source, const QString& Destination) {
    // The bytes go straight into the new local file, which replaces the old
    // one only once the whole file arrived.
    QSaveFile file(Destination);
    if (file.open(QIODevice::WriteOnly)) {
        const std::optional<bool> streamed = LoadStream(
            Source, -1, nullptr,
            [&](QByteArrayView Bytes) {
                return file.write(Bytes.data(), Bytes.size()) == Bytes.size();
            },
            DownloadProgress);
        if (streamed) {
            if (*streamed && file.commit()) return true;
            if (file.error() == QFileDevice::NoError) return false;  // the host's failure
            LastError = QStringLiteral("cannot write %1: %2").arg(Destination, file.errorString());
            return false;
        }
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        if (!LoadHex(Source, buffer, -1)) return false;
        if (file.write(buffer.data()) == buffer.size() && file.commit()) return true;
    }
    LastError = QStringLiteral("cannot write %1: %2").arg(Destination, file.errorString());
    return false;
}

bool THexTransfer::Upload(const QString& Source, const THostPath& Destination) {
    QFile file(Source);
    if (!file.open(QIODevice::ReadOnly)) {
        LastError = QStringLiteral("cannot read %1: %2").arg(Source, file.errorString());
        return false;
    }
    return WriteFileStream(Destination, file);
}

bool THexTransfer::DownloadFolder(const THostPath& Source, const QString& Destination) {
    // Named after the folder as it was given, and unique to this download, so
    // that no other download's archive can end up in it.
    QString name = Source.Name();
    if (name.isEmpty()) name = QStringLiteral("folder");
    const THostPath archive =
        HostPaths::TempFolder.Child(name + QLatin1Char('.') + NewToken() + QStringLiteral(".zip"));
    bool result = FFiles.ZipFolder(Source, archive).Ok();
    if (result)
        result = Download(archive, Destination);
    else
        LastError = QStringLiteral("cannot zip %1").arg(Source.Text());
    (void)FFiles.DeleteFile(archive);
    return result;
}

bool THexTransfer::UploadFolder(const QString& Source, const THostPath& Destination) {
    const THostPath archive =
        HostPaths::TempFolder.Child(NewToken() + QLatin1Char('.') + QFileInfo(Source).fileName());
    if (!Upload(Source, archive)) return false;
    const bool result = FFiles.UnzipFile(archive, Destination).Ok();
    (void)FFiles.DeleteFile(archive);
    return result;
}

bool THexTransfer::DeleteTemp() {
    return FFiles.DeleteFile(GetTempFile()).Ok();
}

bool THexTransfer::AppendToTemp(const QString& Data) {
    return AppendFileText(GetTempFile(), Data, false);
}

bool THexTransfer::AppendToTempNewLine(const QString& Data) {
    return AppendFileText(GetTempFile(), Data, true);
}

bool THexTransfer::WriteToTemp(const QString& Data) {
    return WriteFileText(GetTempFile(), Data);
}

QString THexTransfer::ReadTemp() {
    return LoadFileText(GetTempFile());
}

}  // namespace korvath
