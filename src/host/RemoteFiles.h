#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

#include "host/CommandRunner.h"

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
bool RunBoundedBytes(ICommandRunner& Runner, const QString& Command, QByteArray& Data,
                     bool ErrShow, bool Silent = false);

// The vocabulary of file operations on the host: one shell command each. Paths
// are inserted as they are given; callers pass names from a user or from the
// host through FixFileName, and the fixed paths of HostPaths unchanged.
class TRemoteFiles final {
public:
    explicit TRemoteFiles(ICommandRunner& Runner) : FRunner(Runner) {}

    ICommandRunner& Runner() const { return FRunner; }

    // Entry names of a folder as ls lists them. An empty folder gives the one
    // item "Error Code1: " (grep finds nothing); a missing one the error of ls.
    // Ok, when given, receives the command's result.
    QStringList ListDirectory(const QString& Path, bool* Ok = nullptr);
    // Entries that are not folders; empty for an empty or missing folder.
    QStringList ListFiles(const QString& Path);
    // Names of the direct subfolders in find order; a missing folder gives the
    // error of find as one item.
    QStringList ListFolders(const QString& Path);
    bool FileExists(const QString& Path);
    bool FolderExists(const QString& Path);
    bool DeleteFile(const QString& Path);
    bool DeleteFolder(const QString& Path);
    bool CopyFile(const QString& Source, const QString& Destination);
    bool CopyFolder(const QString& Source, const QString& Destination);
    bool MoveFile(const QString& Source, const QString& Destination);
    bool MoveFolder(const QString& Source, const QString& Destination);
    bool CreateDirectory(const QString& Path);
    bool UnzipFile(const QString& Path, const QString& Directory);
    // Zips the content of FolderName into Dest, which must be a "~/" or
    // absolute path (zip runs inside the folder).
    bool ZipFolder(const QString& FolderName, const QString& Dest);
    // Apparent size in bytes of a file or of a folder with everything in it;
    // 0 when it cannot be read.
    int64_t GetItemSize(const QString& Path);
    // Fetches URL with curl into Path on the host.
    bool DownloadFile(const QString& URL, const QString& Path);

    // Makes a name or path safe for the shell. Blanks, apostrophes, double
    // quotes and parentheses get a backslash before them; letters, digits,
    // every character beyond ASCII and "." "-" "_" "/" "+" "," ":" "=" "@" "%"
    // pass unchanged. Every other ASCII character (all that the shell treats
    // specially) also gets a backslash, and a line feed is passed quoted, so
    // that the name always reaches the command literally. A leading "~/" (or a
    // lone "~") is kept so that the shell still expands it.
    static QString FixFileName(const QString& FileName);
    // The last component of a path: "/" become "\", one trailing "\" goes, and
    // what follows the last "\" or ":" remains.
    static QString ServExtractFileName(const QString& Path);
    // A URL as a shell word: unchanged when it holds only letters, digits and
    // "-._~:/%+,=@" (and starts with no "~"), otherwise single-quoted.
    static QString QuoteUrl(const QString& URL);

private:
    QStringList RunList(const QString& Command, bool ErrShow, bool* Ok);
    bool RunTest(const QString& Command);
    bool RunPlain(const QString& Command, bool ErrShow);

    ICommandRunner& FRunner;
};

}  // namespace korvath
