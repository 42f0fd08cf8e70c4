#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

#include "host/CommandRunner.h"
#include "host/HostPath.h"
#include "ssh/Result.h"

namespace korvath {

// The longest command the SSH channel accepts: libssh2 1.10 refuses an exec
// request of more than 34 725 bytes with LIBSSH2_ERROR_INVAL, which the runner
// would count as a failure of the connection. The margin covers nothing but
// rounding; commands are measured in UTF-8 bytes.
constexpr qsizetype MaxCommandBytes = 34700;

// Length of Text in UTF-8 bytes, without converting it.
qsizetype Utf8Length(QStringView Text);

// Runs Command through Runner, unless it is longer than MaxCommandBytes: such a
// command is not sent at all and fails like a command that could not run
// ("Error Code-1: ..." with ErrShow), without counting against the connection.
bool RunBounded(ICommandRunner& Runner, const QString& Command, QString& Data, bool ErrShow,
                bool Silent = false);
// The same with the output as bytes.
bool RunBoundedBytes(ICommandRunner& Runner, const QString& Command, QByteArray& Data, bool ErrShow,
                     bool Silent = false);

// The vocabulary of file operations on the host: one shell command each. Paths
// are THostPath words, which carry every name already escaped.
class TRemoteFiles final {
public:
    explicit TRemoteFiles(ICommandRunner& Runner) : FRunner(Runner) {}

    ICommandRunner& Runner() const { return FRunner; }

    // Entry names of a folder as ls lists them. An empty folder gives the one
    // item "Error Code1: " (grep finds nothing); a missing one the error of ls.
    // Ok, when given, receives the command's result.
    QStringList ListDirectory(const THostPath& Path, bool* Ok = nullptr);
    // Entries that are not folders; empty for an empty or missing folder.
    QStringList ListFiles(const THostPath& Path);
    // The command of ListFiles, to run as a part of a command that reads
    // more at once, and the names its Result gives: a failure when it did
    // not run or the listing failed with an error (a missing folder), none
    // for an empty folder.
    static QString ListFilesCommand(const THostPath& Path);
    static TResult<QStringList> ListFilesResult(const TCommandResult& Result);
    // Names of the direct subfolders in find order; a missing folder gives the
    // error of find as one item.
    QStringList ListFolders(const THostPath& Path);
    bool FileExists(const THostPath& Path);
    bool FolderExists(const THostPath& Path);

    // The operations that change files. Each fails with the error text of its
    // command ("Error Code" + exit code + ": " + error output).
    TResult<> DeleteFile(const THostPath& Path);
    TResult<> DeleteFolder(const THostPath& Path);
    TResult<> CopyFile(const THostPath& Source, const THostPath& Destination);
    TResult<> CopyFolder(const THostPath& Source, const THostPath& Destination);
    // Copies a file into the folder Folder under its own name.
    TResult<> CopyIntoFolder(const THostPath& Source, const THostPath& Folder);
    // Copies every file and folder in Source, names starting with "." excepted
    // (the pattern skips them), into the folder Destination, over what is
    // there. Fails when Source holds nothing the pattern takes.
    TResult<> CopyFolderContents(const THostPath& Source, const THostPath& Destination);
    TResult<> MoveFile(const THostPath& Source, const THostPath& Destination);
    TResult<> MoveFolder(const THostPath& Source, const THostPath& Destination);
    // Makes the folder; fails when it exists.
    TResult<> CreateDirectory(const THostPath& Path);
    // Unpacks the archive Path into Directory. A file there that the archive
    // would replace is kept, and the unpacking fails. An archive with an entry
    // that would land outside Directory (an absolute name, a ".." component,
    // a symbolic link) is refused, saying which, before anything is unpacked.
    TResult<> UnzipFile(const THostPath& Path, const THostPath& Directory);
    // Zips the content of FolderName, dot-files included, stored without
    // compression, into a new archive
    // Dest (one that exists is removed first), which must be a "~/" or
    // absolute path (zip runs inside the folder).
    TResult<> ZipFolder(const THostPath& FolderName, const THostPath& Dest);
    // Apparent size in bytes of a file or of a folder with everything in it;
    // 0 when it cannot be read.
    int64_t GetItemSize(const THostPath& Path);
    // Fetches URL with curl into Path on the host. A URL starting with "-"
    // (curl would take it for an option) is refused without a command.
    TResult<> DownloadFile(const QString& URL, const THostPath& Path);

    // Makes a name or path safe for the shell. Blanks, apostrophes, double
    // quotes and parentheses get a backslash before them; letters, digits,
    // every character beyond ASCII and "." "-" "_" "/" "+" "," ":" "=" "@" "%"
    // pass unchanged. Every other ASCII character (all that the shell treats
    // specially) also gets a backslash, and a line feed is passed quoted, so
    // that the name always reaches the command literally. A leading "~/" (or a
    // lone "~") is kept so that the shell still expands it, and a leading "-"
    // gets "./" before it so that no command takes the name for an option.
    static QString FixFileName(const QString& FileName);
    // The character escapes of FixFileName alone, for a name that goes
    // somewhere inside a word: every "~" escaped, no "./" added.
    static QString EscapeShellCharacters(const QString& Name);
    // The last component of a path: "/" become "\", one trailing "\" goes, and
    // what follows the last "\" or ":" remains.
    static QString ServExtractFileName(const QString& Path);
    // A URL as a shell word: unchanged when it holds only letters, digits and
    // "-._~:/%+,=@", starts with neither "~" nor "-", and does not hold both "="
    // and "~"; otherwise single-quoted.
    static QString QuoteUrl(const QString& URL);

private:
    QStringList RunList(const QString& Command, bool ErrShow, bool* Ok);
    bool RunTest(const QString& Command);
    TResult<> Run(const QString& Command);

    ICommandRunner& FRunner;
};

}  // namespace korvath
