#pragma once

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "host/CommandRunner.h"
#include "host/HostLock.h"
#include "host/RemoteFiles.h"
#include "host/TransferProgress.h"
#include "ssh/Result.h"

namespace korvath {

// What a conditional write did.
enum class TWriteOutcome {
    Written,
    // The file was no longer what the client read: nothing was written.
    ChangedSinceRead,
};

// The mode a conditional write gives the file it writes.
enum class TWriteMode {
    // The old file's mode (a new file's follows the umask).
    KeepMode,
    // 0600, readable by the host account alone; every file the write makes
    // on the way is so from its first byte.
    Private,
};

// Moves file content between the client and the host. Where the runner gives
// a stream channel, the bytes travel raw: a read is "cat" of the file behind
// a line with its size, and a write (of 17000 bytes or more) is "cat" into a
// new file beside the destination, which replaces it only when it has
// exactly the size sent, with the old file's mode. Where the host refuses
// the channel, and for small writes, which fit in one command, the content
// travels as hexadecimal text: reads run xxd on the host and parse its dump;
// writes send the content inside echo commands that xxd turns back into
// bytes. There, content of 17000 bytes or more travels in pieces through a
// temporary file of the user and of that one write; a piece that fails, or a
// result of the wrong size, fails the write and leaves the destination as it
// was. Text is UTF-8.
//
// Writes never leave a half-written destination: the bytes are converted into
// a new file beside it, which takes the old file's mode and then replaces it
// in one step only when the conversion succeeded. A write through a symbolic
// link replaces the file it points to.
class THexTransfer final {
public:
    // Longest hexadecimal text sent in one command, and the piece length of
    // large writes.
    static constexpr qsizetype HexChunkLength = 34000;
    // What the progress window counts for each piece sent.
    static constexpr int64_t ProgressUnit = 68000;

    explicit THexTransfer(ICommandRunner& Runner) : FFiles(Runner) {}

    // The signed-in user's display name, which names the temporary file.
    std::function<QString()> UserID;
    // The progress window of large writes; none when null.
    ITransferProgress* Progress = nullptr;
    // The progress of downloads (Download, DownloadFolder) through a stream;
    // none when null.
    ITransferProgress* DownloadProgress = nullptr;
    // Why the last read or write that failed did so: the error text of its
    // command, or what went wrong with a local file.
    QString LastError;
    // How long a conditional write waits for the host lock, in seconds.
    int LockWait = HostLock::WaitSeconds;

    TRemoteFiles& Files() { return FFiles; }

    // Reads a host file into M (open for writing) at its position, then sets
    // the position to 0. False, with M untouched, when the file cannot be read
    // or the dump is not hexadecimal.
    bool LoadFileStream(const THostPath& FilePath, QIODevice& M);
    // The same for a file that must be a regular file (or a link to one) of
    // at most MaxBytes bytes: anything else fails without reading more than
    // MaxBytes + 1 bytes of it.
    bool LoadFileStream(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes);
    // LoadFileStream as one command through the runner instead of a stream,
    // bounded to MaxBytes when it is not negative: a round trip less (a stream
    // first opens its channel), for the small files a screen reads
    // (server.properties, an account file), whose hexadecimal text costs
    // nothing worth a channel.
    bool LoadSmallFile(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes);
    // The command of the read through hexadecimal text (LoadFileStream's
    // fallback) of FilePath; bounded to MaxBytes when it is not negative.
    static QString ReadFileCommand(const THostPath& FilePath, qint64 MaxBytes = -1);
    // What that read makes of the result of its command when it ran
    // elsewhere, for example as a part of a command that read more at once.
    bool LoadFileResult(const THostPath& FilePath, const TCommandResult& Result, QIODevice& M,
                        qint64 MaxBytes = -1);
    // The host file as text; empty when it cannot be read.
    QString LoadFileText(const THostPath& FilePath);
    // The content of a host file that may not exist yet: its bytes; nothing
    // when it does not exist; a failure (why the read failed) when it exists
    // but could not be read, or when whether it exists could not be told.
    // Whether it exists is asked only after the read failed.
    TResult<std::optional<QByteArray>> LoadOptionalFile(const THostPath& FilePath);
    // The same for a small file read as LoadSmallFile reads it: a file that is
    // not a regular file or is larger than MaxBytes is a failure.
    TResult<std::optional<QByteArray>> LoadOptionalSmallFile(const THostPath& FilePath,
                                                             qint64 MaxBytes);
    // The same from the results of the commands ReadFileCommand and
    // ExistsCommand of FilePath run elsewhere, for example as parts of a
    // command that read more at once.
    TResult<std::optional<QByteArray>> LoadOptionalFileResult(const THostPath& FilePath,
                                                              const TCommandResult& Read,
                                                              const TCommandResult& Exists);
    // The command that tells whether FilePath exists.
    static QString ExistsCommand(const THostPath& FilePath);
    // Replaces or creates the host file with the whole content of M (open for
    // reading).
    bool WriteFileStream(const THostPath& FilePath, QIODevice& M);
    bool WriteFileText(const THostPath& FilePath, const QString& Data);
    // Replaces or creates the host file with NewBytes only when it still is
    // what the client read: ReadBytes, or missing when ReadBytes is nothing.
    // One host command compares (by SHA-256) and replaces while holding the
    // host lock (HostLock), so that another client's write cannot come in
    // between; the new bytes travel as WriteFileStream's do, into a new file
    // beside the destination, before the lock is taken. A failure (the lock
    // stayed busy, the write failed, the disk is full) carries the host's
    // reason, and leaves the file as it was. Mode says which mode the
    // written file gets.
    TResult<TWriteOutcome> WriteFileIfUnchanged(const THostPath& FilePath,
                                                const std::optional<QByteArray>& ReadBytes,
                                                const QByteArray& NewBytes,
                                                TWriteMode Mode = TWriteMode::KeepMode);
    // Appends text with echo -e (or -en without NewLine); echo interprets
    // backslash sequences, the shell nothing.
    bool AppendFileText(const THostPath& FilePath, const QString& Data, bool NewLine);
    // Host file to local file; the local file is replaced only when complete.
    bool Download(const THostPath& Source, const QString& Destination);
    // Local file to host file; false when the local file cannot be read.
    bool Upload(const QString& Source, const THostPath& Destination);
    // Host folder to a local zip archive, dot-files included. The archive is
    // made new in the host's scratch folder under the folder's own name and a
    // token of this download, and removed afterwards.
    bool DownloadFolder(const THostPath& Source, const QString& Destination);
    // Local zip archive unpacked into a host folder, through an archive of
    // this upload alone in the scratch folder.
    bool UploadFolder(const QString& Source, const THostPath& Destination);

    // The user's temporary file: one per user name under the scratch folder,
    // as a path safe for the shell.
    THostPath GetTempFile() const;
    bool DeleteTemp();
    bool AppendToTemp(const QString& Data);
    bool AppendToTempNewLine(const QString& Data);
    bool WriteToTemp(const QString& Data);
    QString ReadTemp();

    // The path of the temporary file of a user name. "temp_" + name + ".txt"
    // under ~/Servers/Data/Temp/, with "%", "/" and NUL written as %25, %2F and
    // %00 so that no two names share a file, and escaped for the shell. A name
    // too long for one file name or one command gives "temp_" + the SHA-256 of
    // the name + ".txt". With a Token, "." + Token goes before ".txt".
    static THostPath TempFileFor(const QString& UserID, const QString& Token = QString());
    // A random token that names the scratch files of one transfer, so that two
    // transfers at once (also of one user) never share a file.
    static QString NewToken();

private:
    // LoadOptionalFile, bounded as LoadSmallFile when MaxBytes is not negative.
    TResult<std::optional<QByteArray>> LoadOptionalFile(const THostPath& FilePath, qint64 MaxBytes);
    // The rest of LoadHex once its command ran: Data holds the dump, or the
    // error text when Ok is false.
    bool LoadDump(const THostPath& FilePath, bool Ok, QByteArray& Data, QIODevice& M,
                  qint64 MaxBytes);
    // Writes M whole: always when Digest is nothing, else only when the file
    // still has that SHA-256 ("missing": does not exist). Nothing, with
    // LastError, on failure.
    std::optional<TWriteOutcome> WriteBytes(const THostPath& FilePath, QIODevice& M,
                                            const std::optional<QString>& Digest, TWriteMode Mode);
    // The outcome of a write whose command succeeded with Output.
    std::optional<TWriteOutcome> Outcome(const std::optional<QString>& Digest,
                                         const QString& Output);
    std::optional<TWriteOutcome> WriteLarge(const THostPath& FilePath, const QString& Hex,
                                            const std::optional<QString>& Digest, TWriteMode Mode);
    // The read through hexadecimal text.
    bool LoadHex(const THostPath& FilePath, QIODevice& M, qint64 MaxBytes);
    // Reads the file through a stream into Sink, after telling Size its size
    // (as the host saw it before reading). Nothing when the host refused the
    // stream; otherwise whether the read succeeded (LastError says why not).
    std::optional<bool> LoadStream(const THostPath& FilePath, qint64 MaxBytes,
                                   const std::function<void(qint64 Size)>& Size,
                                   const std::function<bool(QByteArrayView Bytes)>& Sink,
                                   ITransferProgress* Shown);
    // Writes Size bytes of M (from its position) through a stream. Nothing
    // when the host refused the stream; else WriteBytes's answer.
    std::optional<std::optional<TWriteOutcome>> WriteStream(const THostPath& FilePath, QIODevice& M,
                                                            qint64 Size,
                                                            const std::optional<QString>& Digest,
                                                            TWriteMode Mode);

    TRemoteFiles FFiles;
};

}  // namespace korvath
