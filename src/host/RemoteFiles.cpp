#include "host/RemoteFiles.h"

#include "host/FormatText.h"

namespace korvath {

namespace {

// The commands, one per operation.
const QString ListDirectoryCommand = QStringLiteral("ls %S | grep -v /");
const QString ListFilesCommand = QStringLiteral("ls %S -p | grep -v /");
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
const QString MoveCommand = QStringLiteral("mv %S %S");
const QString CreateDirectoryCommand = QStringLiteral("mkdir %S");
// unzip asks before it replaces a file, and would wait for an answer on the
// channel's input for ever; from /dev/null it reads none, keeps the file and fails.
const QString UnzipCommand = QStringLiteral("unzip %S -d %S < /dev/null");
const QString ZipFolderCommand = QStringLiteral("(cd %S && zip -r %S ./*)");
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

bool RunBoundedBytes(ICommandRunner& Runner, const QString& Command, QByteArray& Data,
                     bool ErrShow, bool Silent) {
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

bool TRemoteFiles::RunPlain(const QString& Command, bool ErrShow) {
    QString data;
    return RunBounded(FRunner, Command, data, ErrShow);
}

QStringList TRemoteFiles::ListDirectory(const QString& Path, bool* Ok) {
    return RunList(FormatS(ListDirectoryCommand, {Path}), true, Ok);
}

QStringList TRemoteFiles::ListFiles(const QString& Path) {
    return RunList(FormatS(ListFilesCommand, {Path}), false, nullptr);
}

QStringList TRemoteFiles::ListFolders(const QString& Path) {
    return RunList(FormatS(ListFoldersCommand, {Path}), true, nullptr);
}

bool TRemoteFiles::FileExists(const QString& Path) {
    return RunTest(FormatS(FileExistsCommand, {Path}));
}

bool TRemoteFiles::FolderExists(const QString& Path) {
    return RunTest(FormatS(FolderExistsCommand, {Path}));
}

bool TRemoteFiles::DeleteFile(const QString& Path) {
    return RunPlain(FormatS(DeleteFileCommand, {Path}), true);
}

bool TRemoteFiles::DeleteFolder(const QString& Path) {
    return RunPlain(FormatS(DeleteFolderCommand, {Path}), false);
}

bool TRemoteFiles::CopyFile(const QString& Source, const QString& Destination) {
    return RunPlain(FormatS(CopyFileCommand, {Source, Destination}), true);
}

bool TRemoteFiles::CopyFolder(const QString& Source, const QString& Destination) {
    return RunPlain(FormatS(CopyFolderCommand, {Source, Destination}), true);
}

bool TRemoteFiles::MoveFile(const QString& Source, const QString& Destination) {
    return RunPlain(FormatS(MoveCommand, {Source, Destination}), true);
}

bool TRemoteFiles::MoveFolder(const QString& Source, const QString& Destination) {
    return RunPlain(FormatS(MoveCommand, {Source, Destination}), true);
}

bool TRemoteFiles::CreateDirectory(const QString& Path) {
    return RunPlain(FormatS(CreateDirectoryCommand, {Path}), true);
}

bool TRemoteFiles::UnzipFile(const QString& Path, const QString& Directory) {
    return RunPlain(FormatS(UnzipCommand, {Path, Directory}), true);
}

bool TRemoteFiles::ZipFolder(const QString& FolderName, const QString& Dest) {
    return RunPlain(FormatS(ZipFolderCommand, {FolderName, Dest}), true);
}

int64_t TRemoteFiles::GetItemSize(const QString& Path) {
    QString data;
    RunBounded(FRunner, FormatS(ItemSizeCommand, {Path}), data, true);
    data.remove(QLatin1Char('\n'));
    bool ok = false;
    const qlonglong size = data.toLongLong(&ok);
    return ok ? size : 0;
}

bool TRemoteFiles::DownloadFile(const QString& URL, const QString& Path) {
    return RunPlain(FormatS(DownloadFileCommand, {QuoteUrl(URL), Path}), true);
}

QString TRemoteFiles::FixFileName(const QString& FileName) {
    QString out;
    out.reserve(FileName.size() + 8);
    qsizetype i = 0;
    // "~/" or a lone "~" at the start stays bare so that the shell expands it.
    if (FileName.startsWith(QStringLiteral("~/")))
        i = 2;
    else if (FileName == QStringLiteral("~"))
        i = 1;
    out.append(FileName.left(i));
    for (; i < FileName.size(); ++i) {
        const char16_t c = FileName[i].unicode();
        // No byte of a character beyond ASCII is special to the shell.
        if (c >= 0x80 || IsPlainAscii(c)) {
            out.append(QChar(c));
        } else if (c == u'\n') {
            // A backslash before a line feed would join lines; quoted it stays.
            out.append(QStringLiteral("'\n'"));
        } else {
            out.append(QLatin1Char('\\'));
            out.append(QChar(c));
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
    bool plain = !URL.startsWith(QLatin1Char('~'));
    for (qsizetype i = 0; plain && i < URL.size(); ++i) {
        const char16_t c = URL[i].unicode();
        plain = c == u'~' || (c < 0x80 && IsPlainAscii(c));
    }
    if (plain) return URL;
    QString quoted = URL;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace korvath
