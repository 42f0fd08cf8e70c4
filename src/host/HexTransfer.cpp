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
#include "host/HostPaths.h"
#include "host/SizeText.h"

namespace korvath {

namespace {

const QString ReadCommand = QStringLiteral("xxd -g 1 -ps %S");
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
const QString AppendCommand = QStringLiteral("echo -en \"%S\" >> %S");
const QString AppendLineCommand = QStringLiteral("echo -e \"%S\" >> %S");
const QString TempFileFormat = QStringLiteral("temp_%S.txt");
const QString TokenTempFileFormat = QStringLiteral("temp_%S.%S.txt");

const QString ProgressTitle = QStringLiteral("Uploading large file");
const QString ProgressText = QStringLiteral("This may take a while");

QString Counter(const QString& Transferred, const QString& Total) {
    return QStringLiteral("Data transferred: ") + Transferred + QStringLiteral(" / ") + Total;
}

// Num / Den * 100 rounded to the nearest integer, halves to even, exactly.
int PercentHalfEven(int64_t Num, int64_t Den) {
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

bool THexTransfer::LoadFileStream(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes) {
    const QString command =
        MaxBytes < 0
            ? FormatS(ReadCommand, {FilePath.Text()})
            : FormatS(BoundedReadCommand, {FilePath.Text(), QString::number(MaxBytes + 1)});
    // The dump stays in the bytes the host sent: as text it would take twice
    // their size again.
    QByteArray data;
    if (!RunBoundedBytes(FFiles.Runner(), command, data, true)) {
        LastError = QString::fromUtf8(data);
        return false;
    }
    QByteArray bytes;
    if (!ParseHexDump(QByteArrayView(data), bytes)) {
        LastError = QStringLiteral("the host sent a dump that is not hexadecimal");
        return false;
    }
    data = QByteArray();  // the dump is twice the size of the bytes: let it go first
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

bool THexTransfer::WriteFileStream(const THostPath& FilePath, QIODevice& M) {
    M.seek(0);
    QString hex = HexEncode(M.readAll());
    if (hex.size() < HexChunkLength) {
        const QString command =
            FormatS(ReplaceCommand, {FilePath.Text(), FormatS(ConvertEchoCommand, {hex})});
        // A long destination path can push the single command over the channel's
        // limit; the temporary file then carries the content instead.
        if (Utf8Length(command) <= MaxCommandBytes) {
            QString data;
            const bool result = FFiles.Runner().RunCommand(command, data, true, false);
            if (!result) LastError = data;
            return result;
        }
    }
    return WriteLarge(FilePath, hex);
}

bool THexTransfer::WriteLarge(const THostPath& FilePath, const QString& Hex) {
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
        result = RunBounded(
            FFiles.Runner(),
            FormatS(AppendCommand, {Hex.mid(i * HexChunkLength, HexChunkLength), temp.Text()}),
            data, true);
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
    if (result) {
        const QString bytes = QString::number(Hex.size() / 2);
        QString data;
        result = RunBounded(
            FFiles.Runner(),
            FormatS(ReplaceCommand,
                    {FilePath.Text(), FormatS(ConvertTempCommand, {temp.Text(), bytes, bytes})}),
            data, true);
        if (!result) LastError = data;
    }
    FFiles.DeleteFile(temp);
    return result;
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
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!LoadFileStream(Source, buffer)) return false;
    QSaveFile file(Destination);
    if (file.open(QIODevice::WriteOnly) && file.write(buffer.data()) == buffer.size() &&
        file.commit())
        return true;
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
    bool result = FFiles.ZipFolder(Source, archive);
    if (result)
        result = Download(archive, Destination);
    else
        LastError = QStringLiteral("cannot zip %1").arg(Source.Text());
    FFiles.DeleteFile(archive);
    return result;
}

bool THexTransfer::UploadFolder(const QString& Source, const THostPath& Destination) {
    const THostPath archive =
        HostPaths::TempFolder.Child(NewToken() + QLatin1Char('.') + QFileInfo(Source).fileName());
    if (!Upload(Source, archive)) return false;
    const bool result = FFiles.UnzipFile(archive, Destination);
    FFiles.DeleteFile(archive);
    return result;
}

bool THexTransfer::DeleteTemp() {
    return FFiles.DeleteFile(GetTempFile());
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
