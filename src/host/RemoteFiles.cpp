#include "host/RemoteFiles.h"

#include "host/FormatText.h"
#include "ssh/ShellQuote.h"

namespace korvath {

namespace {

// The commands, one per operation.
const QString ListDirectoryCommand = QStringLiteral("ls %S | grep -v /");
const QString ListFilesFormat = QStringLiteral("ls %S -p | grep -v /");
const QString ListFoldersCommand =
    QStringLiteral("find %S -mindepth 1 -maxdepth 1 -type d -exec basename {} \\;");
const QString FileExistsCommand =
    QStringLiteral("if [ -f %S ]; then echo \"true\"; else echo \"false\"; fi");
const QString FolderExistsCommand =
    QStringLiteral("if [ -d %S ]; then echo \"true\"; else echo \"false\"; fi");
const QString DeleteFileCommand = QStringLiteral("rm %S");
const QString DeleteFolderCommand = QStringLiteral("rm %S -R");
const QString CopyFileCommand = QStringLiteral("cp %S %S");
const QString CopyFolderCommand = QStringLiteral("cp %S %S -r");
const QString CopyIntoFolderCommand = QStringLiteral("cp %S %S/");
const QString CopyFolderContentsCommand = QStringLiteral("cp %S/* %S/ -r");
const QString MoveCommand = QStringLiteral("mv %S %S");
const QString CreateDirectoryCommand = QStringLiteral("mkdir %S");
// The entry names are read first: an archive with an absolute name, a ".."
// component ("/" or "\\" separated) or a symbolic link could put a file
// outside the folder, and is refused before anything is unpacked. unzip asks
// before it replaces a file, and would wait for an answer on the channel's
// input for ever; from /dev/null it reads none, keeps the file and fails.
const QString UnzipCommand = QStringLiteral(
    "n=$(unzip -Z1 %S) && z=$(unzip -Z %0:S) || exit; "
    "u=$(printf '%%s\\n' \"$n\" | grep -E '^[/\\\\]|(^|[/\\\\])\\.\\.([/\\\\]|$)'); "
    "if [ -n \"$u\" ]; then printf 'the archive holds entries outside the folder it unpacks "
    "into:\\n%%s\\n' \"$u\" >&2; exit 1; fi; "
    "if printf '%%s\\n' \"$z\" | grep -q '^l'; then echo 'the archive holds symbolic links, "
    "which could lead outside the folder it unpacks into' >&2; exit 1; fi; "
    "unzip %0:S -d %S < /dev/null");
// zip adds to an archive that exists, so any old one goes first; "." takes
// dot-files too, and -q keeps a large folder's file list off the channel.
// -0 stores the files: what a server folder holds in bulk (region files, jars,
// gzipped logs and data) is compressed already, and deflating it again took
// the host longer than sending the bytes.
const QString ZipFolderCommand = QStringLiteral("(cd %S && rm -f %S && zip -r -q -0 %S .)");
const QString ItemSizeCommand = QStringLiteral("du %S -sh -b | cut -f1");
const QString DownloadFileCommand = QStringLiteral("curl %S --output %S");

// ASCII characters that mean nothing to the shell inside a word (none of them
// starts an expansion, a quote, a redirection or a new word).
bool IsPlainAscii(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
        case u'.':
        case u'-':
        case u'_':
        case u'/':
        case u'+':
        case u',':
        case u':':
        case u'=':
        case u'@':
        case u'%':
            return true;
        default:
            return false;
    }
}

}  // namespace

qsizetype Utf8Length(QStringView Text) {
    qsizetype n = 0;
    const char16_t* p = Text.utf16();
    const char16_t* const end = p + Text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
            n += 4;
            ++p;
        } else {
            n += 3;  // also a lone surrogate, which the encoder replaces
        }
    }
    return n;
}

bool RunBounded(ICommandRunner& Runner, const QString& Command, QString& Data, bool ErrShow,
                bool Silent) {
    const qsizetype bytes = Utf8Length(Command);
    if (bytes > MaxCommandBytes) {
        Data = ErrShow ? QStringLiteral(
                             "Error Code-1: the command is %1 bytes long, more than "
                             "the %2 bytes the SSH channel accepts")
                             .arg(bytes)
                             .arg(MaxCommandBytes)
                       : QString();
        return false;
    }
    return Runner.RunCommand(Command, Data, ErrShow, Silent);
}

bool RunBoundedBytes(ICommandRunner& Runner, const QString& Command, QByteArray& Data, bool ErrShow,
                     bool Silent) {
    if (Utf8Length(Command) > MaxCommandBytes) {
        QString text;
        const bool result = RunBounded(Runner, Command, text, ErrShow, Silent);
        Data = text.toUtf8();
        return result;
    }
    return Runner.RunCommandBytes(Command, Data, ErrShow, Silent);
}

QStringList TRemoteFiles::RunList(const QString& Command, bool ErrShow, bool* Ok) {
    QString data;
    const bool ok = RunBounded(FRunner, Command, data, ErrShow);
    if (Ok != nullptr) *Ok = ok;
    return data.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TRemoteFiles::RunTest(const QString& Command) {
    QString data;
    RunBounded(FRunner, Command, data, true);
    data.remove(QLatin1Char('\n'));
    return data == QStringLiteral("true");
}

TResult<> TRemoteFiles::Run(const QString& Command) {
    QString data;
    if (RunBounded(FRunner, Command, data, true)) return {};
    return Fail(data);
}

QStringList TRemoteFiles::ListDirectory(const THostPath& Path, bool* Ok) {
    return RunList(FormatS(ListDirectoryCommand, {Path.Text()}), true, Ok);
}

QStringList TRemoteFiles::ListFiles(const THostPath& Path) {
    return RunList(ListFilesCommand(Path), false, nullptr);
}

QString TRemoteFiles::ListFilesCommand(const THostPath& Path) {
    return FormatS(ListFilesFormat, {Path.Text()});
}

TResult<QStringList> TRemoteFiles::ListFilesResult(const TCommandResult& Result) {
    // grep finds nothing in an empty folder and exits with 1, silently; ls
    // says why a folder could not be listed.
    if (Result.TransportFailed || (!Result.Succeeded() && !Result.ErrOutput.trimmed().isEmpty()))
        return Fail(Result.ErrorText());
    return Result.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TRemoteFiles::ListFolders(const THostPath& Path) {
    return RunList(FormatS(ListFoldersCommand, {Path.Text()}), true, nullptr);
}

bool TRemoteFiles::FileExists(const THostPath& Path) {
    return RunTest(FormatS(FileExistsCommand, {Path.Text()}));
}

bool TRemoteFiles::FolderExists(const THostPath& Path) {
    return RunTest(FormatS(FolderExistsCommand, {Path.Text()}));
}

TResult<> TRemoteFiles::DeleteFile(const THostPath& Path) {
    return Run(FormatS(DeleteFileCommand, {Path.Text()}));
}

TResult<> TRemoteFiles::DeleteFolder(const THostPath& Path) {
    return Run(FormatS(DeleteFolderCommand, {Path.Text()}));
}

TResult<> TRemoteFiles::CopyFile(const THostPath& Source, const THostPath& Destination) {
    return Run(FormatS(CopyFileCommand, {Source.Text(), Destination.Text()}));
}

TResult<> TRemoteFiles::CopyFolder(const THostPath& Source, const THostPath& Destination) {
    return Run(FormatS(CopyFolderCommand, {Source.Text(), Destination.Text()}));
}

TResult<> TRemoteFiles::CopyIntoFolder(const THostPath& Source, const THostPath& Folder) {
    return Run(FormatS(CopyIntoFolderCommand, {Source.Text(), Folder.Text()}));
}

TResult<> TRemoteFiles::CopyFolderContents(const THostPath& Source, const THostPath& Destination) {
    return Run(FormatS(CopyFolderContentsCommand, {Source.Text(), Destination.Text()}));
}

TResult<> TRemoteFiles::MoveFile(const THostPath& Source, const THostPath& Destination) {
    return Run(FormatS(MoveCommand, {Source.Text(), Destination.Text()}));
}

TResult<> TRemoteFiles::MoveFolder(const THostPath& Source, const THostPath& Destination) {
    return Run(FormatS(MoveCommand, {Source.Text(), Destination.Text()}));
}

TResult<> TRemoteFiles::CreateDirectory(const THostPath& Path) {
    return Run(FormatS(CreateDirectoryCommand, {Path.Text()}));
}

TResult<> TRemoteFiles::UnzipFile(const THostPath& Path, const THostPath& Directory) {
    return Run(FormatS(UnzipCommand, {Path.Text(), Directory.Text()}));
}

TResult<> TRemoteFiles::ZipFolder(const THostPath& FolderName, const THostPath& Dest) {
    return Run(FormatS(ZipFolderCommand, {FolderName.Text(), Dest.Text(), Dest.Text()}));
}

int64_t TRemoteFiles::GetItemSize(const THostPath& Path) {
    QString data;
    RunBounded(FRunner, FormatS(ItemSizeCommand, {Path.Text()}), data, true);
    data.remove(QLatin1Char('\n'));
    bool ok = false;
    const qlonglong size = data.toLongLong(&ok);
    return ok ? size : 0;
}

TResult<> TRemoteFiles::DownloadFile(const QString& URL, const THostPath& Path) {
    // curl reads any word starting with "-" as an option, quoted or not, and
    // no URL starts so.
    if (URL.startsWith(QLatin1Char('-')))
        return Fail(QStringLiteral("%1 is no address: it starts with \"-\"").arg(URL));
    return Run(FormatS(DownloadFileCommand, {QuoteUrl(URL), Path.Text()}));
}

QString TRemoteFiles::FixFileName(const QString& FileName) {
    // "~/" or a lone "~" at the start stays bare so that the shell expands it.
    qsizetype keep = 0;
    if (FileName.startsWith(QStringLiteral("~/")))
        keep = 2;
    else if (FileName == QStringLiteral("~"))
        keep = 1;
    // A word starting with "-" would reach the command as an option.
    const QString prefix =
        FileName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") : FileName.left(keep);
    return prefix + EscapeShellCharacters(FileName.mid(keep));
}

QString TRemoteFiles::EscapeShellCharacters(const QString& Name) {
    QString out;
    out.reserve(Name.size() + 8);
    for (const QChar ch : Name) {
        const char16_t c = ch.unicode();
        // No byte of a character beyond ASCII is special to the shell.
        if (c >= 0x80 || IsPlainAscii(c)) {
            out.append(ch);
        } else if (c == u'\n') {
            // A backslash before a line feed would join lines; quoted it stays.
            out.append(QStringLiteral("'\n'"));
        } else {
            out.append(QLatin1Char('\\'));
            out.append(ch);
        }
    }
    return out;
}

QString TRemoteFiles::ServExtractFileName(const QString& Path) {
    QString p = Path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    const qsizetype cut =
        std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char(':')));
    return p.mid(cut + 1);
}

QString TRemoteFiles::QuoteUrl(const QString& URL) {
    // A leading "-" would be an option of curl, a leading "~" a home folder,
    // and bash also expands "~" after the "=" of a word shaped like
    // "name=value" (and after each ":" in it).
    bool plain = !URL.startsWith(QLatin1Char('~')) && !URL.startsWith(QLatin1Char('-')) &&
                 !(URL.contains(QLatin1Char('=')) && URL.contains(QLatin1Char('~')));
    for (qsizetype i = 0; plain && i < URL.size(); ++i) {
        const char16_t c = URL[i].unicode();
        plain = c == u'~' || (c < 0x80 && IsPlainAscii(c));
    }
    // Whatever QuoteShellWord keeps bare is plain here too, so the rest is quoted.
    return plain ? URL : QuoteShellWord(URL);
}

}  // namespace korvath
