#include "cli/CommandTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "cli/CliOutput.h"
#include "cli/CliProgress.h"
#include "cli/FolderArchive.h"
#include "host/FormatText.h"
#include "host/HexTransfer.h"
#include "host/RemoteFiles.h"

namespace korvath::cli {

namespace {

// An empty remote path names no file: xxd would read the channel's input.
const QString EmptyRemoteError = QStringLiteral("the remote path is empty");

// Passes every command on and keeps the result of the last one, so that a
// caller of an operation that gives only texts can still read its parts.
class TResultKeepingRunner final : public ICommandRunner {
public:
    explicit TResultKeepingRunner(ICommandRunner& Inner) : FInner(Inner) {}

    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
        FLast = FInner.Execute(Command, Options);
        return *FLast;
    }
    // The result of the last command; nothing when none ran.
    const std::optional<TCommandResult>& Last() const { return FLast; }

private:
    ICommandRunner& FInner;
    std::optional<TCommandResult> FLast;
};

const QString ProgressOption = QStringLiteral("--progress");
// Right after the command word (or --progress): the paths name folders.
const QString FolderOption = QStringLiteral("-r");

// Whether the transfer moves a folder.
bool IsFolderTransfer(QStringList Args) {
    Args.removeAll(ProgressOption);
    return !Args.isEmpty() && Args.first() == FolderOption;
}

// The arguments of a transfer without --progress and -r.
QStringList TransferPaths(QStringList Args) {
    const bool folder = IsFolderTransfer(Args);
    Args.removeAll(ProgressOption);
    if (folder) Args.removeFirst();
    return Args;
}

// A path without the "/" at its end ("/" itself stays).
QString WithoutTrailingSlash(QString Path) {
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/'))) Path.chop(1);
    return Path;
}

// The name a folder transfer gives its copy: the last component of Path, or
// "folder" when that names no folder of its own ("~", "/", "..").
QString FolderName(const QString& Path) {
    const QString path = WithoutTrailingSlash(Path);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QStringLiteral("~") || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return QStringLiteral("folder");
    return name;
}

// Whether a local path names anything, a broken link included.
bool LocalExists(const QString& Path) {
    const QFileInfo info(Path);
    return info.exists() || info.isSymLink();
}

// Fails when anything is at the host path.
const QString AbsentCommand = QStringLiteral(
    "if [ -e %S ] || [ -L %S ]; then echo 'there is already a file or folder of that name' >&2; "
    "exit 1; fi; if ! [ -d \"$(dirname -- %S)\" ]; then echo 'the folder it would go into does "
    "not exist' >&2; exit 1; fi");
// Succeeds for an empty host folder, which zip refuses to archive.
const QString EmptyFolderCommand = QStringLiteral("[ -d %S ] && [ -z \"$(ls -A %S)\" ]");
// Puts the folder unpacked beside the destination in its place, unless the
// destination appeared meanwhile: then the unpacked folder goes.
const QString PlaceFolderCommand = QStringLiteral(
    "if [ -e %S ] || [ -L %S ]; then rm -rf %S; echo 'there is already a file or folder of that "
    "name' >&2; exit 1; fi; mv -T %S %S");

// A transfer signed in as Host: the name the sign-in goes by names the
// temporary file of large uploads. Its progress shows on standard error, on a
// pipe or a file only with --progress.
class TTransferCommand : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        const QStringList paths = TransferPaths(Args);
        if (paths.size() != 2)
            return FWord + (IsFolderTransfer(Args) ? QStringLiteral(" -r") : QString()) +
                   QStringLiteral(" takes exactly two paths");
        return paths[FRemoteIndex].isEmpty() ? EmptyRemoteError : QString();
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        THexTransfer& transfer = Session.Transfer;
        TCliProgress progress(stderr, StderrProgressDisplay(Args.contains(ProgressOption)));
        transfer.Progress = &progress;
        transfer.DownloadProgress = &progress;
        const QStringList paths = TransferPaths(Args);
        const int status = IsFolderTransfer(Args) ? RunFolderTransfer(transfer, paths[0], paths[1])
                                                  : RunTransfer(transfer, paths[0], paths[1]);
        transfer.Progress = nullptr;
        transfer.DownloadProgress = nullptr;
        return status;
    }
    virtual int RunTransfer(THexTransfer& Transfer, const QString& From, const QString& To) = 0;
    virtual int RunFolderTransfer(THexTransfer& Transfer, const QString& From,
                                  const QString& To) = 0;

    TTransferCommand(QString Word, qsizetype RemoteIndex)
        : FWord(std::move(Word)), FRemoteIndex(RemoteIndex) {}

private:
    QString FWord;
    qsizetype FRemoteIndex;
};

class TGetCommand final : public TTransferCommand {
public:
    TGetCommand() : TTransferCommand(QStringLiteral("get"), 0) {}

protected:
    int RunTransfer(THexTransfer& Transfer, const QString& Remote, const QString& Local) override {
        if (Transfer.Download(THostPath::Typed(Remote).value(), Local)) return ExitOk;
        return Failure(QStringLiteral("cannot download %1: %2").arg(Remote, Transfer.LastError));
    }
    // The host zips the folder; a LOCAL ending in ".zip" keeps that archive,
    // any other is the folder unpacked (inside LOCAL when that is a folder).
    // The copy is made beside its place and put there only when whole.
    int RunFolderTransfer(THexTransfer& Transfer, const QString& Remote,
                          const QString& Local) override {
        const THostPath source = THostPath::Typed(WithoutTrailingSlash(Remote)).value();
        if (Local.endsWith(QStringLiteral(".zip"))) {
            if (Transfer.DownloadFolder(source, Local)) return ExitOk;
            return Failure(
                QStringLiteral("cannot download %1: %2").arg(Remote, Transfer.LastError));
        }
        const QString target =
            QFileInfo(Local).isDir() ? QDir(Local).filePath(FolderName(Remote)) : Local;
        if (LocalExists(target)) return Failure(QStringLiteral("%1 exists already").arg(target));
        QTemporaryDir work(QFileInfo(target).absolutePath() +
                           QStringLiteral("/.korvath-get-XXXXXX"));
        if (!work.isValid())
            return Failure(QStringLiteral("cannot write in %1: %2")
                               .arg(QFileInfo(target).absolutePath(), work.errorString()));
        const QString archive = work.filePath(QStringLiteral("folder.zip"));
        const QString unpacked = work.filePath(QStringLiteral("folder"));
        if (!QDir().mkdir(unpacked))
            return Failure(QStringLiteral("cannot make the folder %1").arg(unpacked));
        if (!Transfer.DownloadFolder(source, archive)) {
            const QString why = Transfer.LastError;
            QString data;
            if (!RunBounded(Transfer.Files().Runner(),
                            FormatS(EmptyFolderCommand, {source.Text(), source.Text()}), data,
                            true))
                return Failure(QStringLiteral("cannot download %1: %2").arg(Remote, why));
        } else if (const TResult<> done = UnpackArchive(archive, unpacked); !done) {
            return Failure(QStringLiteral("cannot unpack %1: %2").arg(Remote, done.Error()));
        }
        if (LocalExists(target) || !QDir().rename(unpacked, target))
            return Failure(QStringLiteral("cannot put the folder in place at %1").arg(target));
        return ExitOk;
    }
};

class TPutCommand final : public TTransferCommand {
public:
    TPutCommand() : TTransferCommand(QStringLiteral("put"), 1) {}

protected:
    std::optional<int> Prepare(const QStringList& Args) override {
        const QString local = TransferPaths(Args).first();
        if (IsFolderTransfer(Args)) {
            if (QFileInfo(local).isDir()) return std::nullopt;
            return Failure(QStringLiteral("cannot read %1: no such folder").arg(local));
        }
        if (QFileInfo(local).isFile()) return std::nullopt;
        return Failure(QStringLiteral("cannot read %1: no such file").arg(local));
    }
    int RunTransfer(THexTransfer& Transfer, const QString& Local, const QString& Remote) override {
        if (Transfer.Upload(Local, THostPath::Typed(Remote).value())) return ExitOk;
        return Failure(QStringLiteral("cannot upload to %1: %2").arg(Remote, Transfer.LastError));
    }
    // The folder is zipped here and unpacked on the host into a new folder
    // beside REMOTE, which takes REMOTE's place only when whole; REMOTE must
    // not exist.
    int RunFolderTransfer(THexTransfer& Transfer, const QString& Local,
                          const QString& Remote) override {
        const THostPath target = THostPath::Typed(WithoutTrailingSlash(Remote)).value();
        ICommandRunner& runner = Transfer.Files().Runner();
        QString data;
        if (!RunBounded(runner,
                        FormatS(AbsentCommand, {target.Text(), target.Text(), target.Text()}), data,
                        true))
            return Failure(QStringLiteral("cannot upload to %1: %2").arg(Remote, data));
        if (QDir(Local)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty()) {
            if (const TResult<> made = Transfer.Files().CreateDirectory(target); !made)
                return Failure(QStringLiteral("cannot upload to %1: %2").arg(Remote, made.Error()));
            return ExitOk;
        }
        QTemporaryDir work;
        if (!work.isValid())
            return Failure(QStringLiteral("cannot make a temporary folder: ") + work.errorString());
        const QString archive = work.filePath(QStringLiteral("folder.zip"));
        if (const TResult<> packed = PackFolder(Local, archive); !packed)
            return Failure(QStringLiteral("cannot pack %1: %2").arg(Local, packed.Error()));
        const THostPath partial =
            target.WithSuffix(QStringLiteral(".part-") + THexTransfer::NewToken());
        if (!Transfer.UploadFolder(archive, partial)) {
            (void)Transfer.Files().DeleteFolder(partial);
            return Failure(QStringLiteral("cannot upload to %1: %2")
                               .arg(Remote, Transfer.LastError.isEmpty()
                                                ? QStringLiteral("the host could not unpack it")
                                                : Transfer.LastError));
        }
        if (!RunBounded(runner,
                        FormatS(PlaceFolderCommand, {target.Text(), target.Text(), partial.Text(),
                                                     partial.Text(), target.Text()}),
                        data, true))
            return Failure(QStringLiteral("cannot upload to %1: %2").arg(Remote, data));
        return ExitOk;
    }
};

class TListCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        if (Args.size() != 1) return QStringLiteral("ls takes exactly one remote path");
        return Args[0].isEmpty() ? EmptyRemoteError : QString();
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        TResultKeepingRunner runner(Session.Runner);
        TRemoteFiles files(runner);
        bool ok = false;
        const QStringList names = files.ListDirectory(THostPath::Typed(Args[0]).value(), &ok);
        if (ok) {
            QString out;
            for (const QString& name : names) out += name + QLatin1Char('\n');
            Print(stdout, out);
            return ExitOk;
        }
        // The listing ends in grep, which fails, saying nothing, when it finds
        // no line: the folder is empty.
        const std::optional<TCommandResult>& last = runner.Last();
        if (last && !last->TransportFailed && last->ExitCode == 1 && last->ErrOutput.isEmpty())
            return ExitOk;
        return Failure(last ? last->ErrorText() : names.join(QLatin1Char('\n')));
    }
};

const TCommandInfo Commands[] = {
    {"get", "get REMOTE LOCAL", "copy the host file REMOTE to the local file LOCAL",
     MakeCommand<TGetCommand>},
    {"get", "get -r REMOTE LOCAL",
     "copy the host folder REMOTE, zipped on the host: a\n"
     "LOCAL ending in .zip keeps the archive, any other is\n"
     "the folder (made new; inside LOCAL when that is a\n"
     "folder)",
     MakeCommand<TGetCommand>},
    {"put", "put LOCAL REMOTE", "copy the local file LOCAL to the host file REMOTE",
     MakeCommand<TPutCommand>},
    {"put", "put -r LOCAL REMOTE",
     "copy the local folder LOCAL to the new host folder\n"
     "REMOTE, zipped here and unpacked on the host\n"
     "get and put show the progress of a large file on\n"
     "standard error as one line redrawn in place; when\n"
     "standard error is not a terminal, only with --progress\n"
     "(given after the command word), then as plain lines",
     MakeCommand<TPutCommand>},
    {"ls", "ls REMOTE",
     "list the host folder REMOTE, one name per line\n"
     "REMOTE is taken literally; a leading ~/ means the\n"
     "account's home folder",
     MakeCommand<TListCommand>},
};

}  // namespace

std::span<const TCommandInfo> FileCommands() {
    return Commands;
}

}  // namespace korvath::cli
