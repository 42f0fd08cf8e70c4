#include "cli/CommandTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>

#include "cli/CliOutput.h"
#include "cli/CliProgress.h"
#include "cli/FolderArchive.h"
#include "files/EditedFile.h"
#include "files/FileBrowser.h"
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

// The user's editor: $VISUAL, else $EDITOR; empty when neither is set.
QString EditorCommand() {
    const QString visual = qEnvironmentVariable("VISUAL").trimmed();
    return visual.isEmpty() ? qEnvironmentVariable("EDITOR").trimmed() : visual;
}

// The local copy's name: the remote file's own (its extension tells the
// editor what the text is), control characters made "_".
QString LocalCopyName(const THostPath& Remote) {
    QString name = Remote.Name();
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('_');
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("file");
    return name;
}

// edit REMOTE: the file read as the text editor reads it, into a private
// folder of its own, opened in the user's editor, and written back, when it
// changed, only if the host still has what was read.
class TEditCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        if (Args.size() != 1) return QStringLiteral("edit takes exactly one remote path");
        return Args[0].isEmpty() ? EmptyRemoteError : QString();
    }
    std::optional<int> Prepare(const QStringList& Args) override {
        (void)Args;
        if (EditorCommand().isEmpty())
            return Failure(QStringLiteral("no editor: set VISUAL or EDITOR"));
        return std::nullopt;
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        const QString& remote = Args[0];
        const THostPath path = THostPath::Typed(remote).value();
        TEditedFile file(Session.Transfer, path);
        if (!file.LoadFile())
            return Failure(QStringLiteral("cannot edit %1: %2").arg(remote, file.LoadError()));

        // Created 0700: the copy is the user's alone.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/korvath-edit-XXXXXX"));
        if (!folder.isValid())
            return Failure(QStringLiteral("cannot make a local folder for the copy: ") +
                           folder.errorString());
        const QString local = folder.filePath(LocalCopyName(path));
        QFile out(local);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(*file.ReadBytes()) != file.ReadBytes()->size() || !out.flush())
            return Failure(
                QStringLiteral("cannot write the local copy %1: %2").arg(local, out.errorString()));
        out.close();
        const auto kept = [&folder, &local](const QString& What) {
            folder.setAutoRemove(false);
            return Failure(What + QStringLiteral("; your copy is kept at ") + local);
        };

        // The editor's text is a command line of the shell, as users set it
        // ("code --wait", "vim -u NONE"); the copy is its last argument.
        QProcess editor;
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.setInputChannelMode(QProcess::ForwardedInputChannel);
        const QString command = EditorCommand();
        editor.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), command + QStringLiteral(" \"$1\""),
                      QStringLiteral("sh"), local});
        if (!editor.waitForStarted(-1))
            return Failure(
                QStringLiteral("cannot run the editor %1: %2").arg(command, editor.errorString()));
        editor.waitForFinished(-1);
        if (editor.exitStatus() != QProcess::NormalExit || editor.exitCode() != 0)
            return kept(
                QStringLiteral("the editor %1 failed (exit status %2); nothing was written to %3")
                    .arg(command)
                    .arg(editor.exitStatus() == QProcess::NormalExit ? editor.exitCode() : -1)
                    .arg(remote));

        QFile in(local);
        if (!in.open(QIODevice::ReadOnly))
            return kept(QStringLiteral("cannot read the edited copy: ") + in.errorString());
        const QByteArray edited = in.readAll();
        in.close();
        if (edited == *file.ReadBytes()) return ExitOk;

        TCliProgress progress(stderr, StderrProgressDisplay(false));
        Session.Transfer.Progress = &progress;
        const TResult<TWriteOutcome> written = file.Write(edited);
        Session.Transfer.Progress = nullptr;
        if (!written)
            return kept(
                QStringLiteral("cannot write %1: %2").arg(remote, written.Error().trimmed()));
        if (*written == TWriteOutcome::ChangedSinceRead)
            return kept(QStringLiteral("%1 was changed on the host while you edited it; nothing "
                                       "was written")
                            .arg(remote));
        return ExitOk;
    }
};

const QString ServerOption = QStringLiteral("--server");

// An operation on host paths, bounded with --server ID to that server's
// folder as the file browser bounds its copies and moves.
class TPathCommand : public THostCommand {
protected:
    TPathCommand(QString Word, qsizetype Count) : FWord(std::move(Word)), FCount(Count) {}

    QString ArgumentsError(const QStringList& Args) const override {
        QStringList paths;
        QString server;
        if (!SplitArguments(Args, paths, server))
            return ServerOption + QStringLiteral(" takes a server ID");
        if (paths.size() != FCount)
            return FWord + (FCount == 1 ? QStringLiteral(" takes exactly one remote path")
                                        : QStringLiteral(" takes exactly two remote paths"));
        if (paths.contains(QString())) return EmptyRemoteError;
        return {};
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        QStringList paths;
        QString server;
        SplitArguments(Args, paths, server);
        if (!server.isEmpty()) {
            if (const TResult<> loaded = Session.LoadServers(); !loaded)
                return Failure(loaded.Error());
            if (const TResult<> selected = Session.SelectServerID(server); !selected)
                return Failure(selected.Error());
            // The server's files are the file browser's, behind the
            // administrator check.
            if (!Session.Guard->Authenticate()) return ExitFailed;
            const QString bound = Session.Servers.CurrentServer().GetPath();
            switch (CheckBound(Session.Runner, paths, bound)) {
                case TBoundVerdict::Missing:
                    return Failure(DestinationMissingText);
                case TBoundVerdict::Outside:
                    return Failure(SecurityRuleText);
                case TBoundVerdict::Inside:
                    break;
            }
        }
        std::vector<THostPath> typed;
        for (const QString& path : paths) typed.push_back(THostPath::Typed(path).value());
        TRemoteFiles files(Session.Runner);
        if (const TResult<> done = Apply(files, typed); !done)
            return Failure(QStringLiteral("%1 failed: %2").arg(FWord, done.Error()));
        return ExitOk;
    }
    // Where Paths lie against the bound.
    virtual TBoundVerdict CheckBound(ICommandRunner& Runner, const QStringList& Paths,
                                     const QString& Bound) const = 0;
    virtual TResult<> Apply(TRemoteFiles& Files, const std::vector<THostPath>& Paths) const = 0;

private:
    // The paths of Args and the ID after --server; false when --server has none.
    static bool SplitArguments(const QStringList& Args, QStringList& Paths, QString& Server) {
        for (qsizetype i = 0; i < Args.size(); ++i) {
            if (Args[i] != ServerOption) {
                Paths.append(Args[i]);
                continue;
            }
            if (i + 1 >= Args.size() || Args[i + 1].isEmpty()) return false;
            Server = Args[++i];
        }
        return true;
    }

    QString FWord;
    qsizetype FCount;
};

// rm and mkdir: one path strictly inside the bound.
class TOnePathCommand final : public TPathCommand {
public:
    using TApply = TResult<> (TRemoteFiles::*)(const THostPath&);
    TOnePathCommand(QString Word, TApply Operation)
        : TPathCommand(std::move(Word), 1), FApply(Operation) {}

protected:
    TBoundVerdict CheckBound(ICommandRunner& Runner, const QStringList& Paths,
                             const QString& Bound) const override {
        return CheckPathsInsideBound(Runner, Paths, std::nullopt, Bound);
    }
    TResult<> Apply(TRemoteFiles& Files, const std::vector<THostPath>& Paths) const override {
        return (Files.*FApply)(Paths[0]);
    }

private:
    TApply FApply;
};

// mv, cp and unzip: a source strictly inside the bound and a destination
// that is a folder inside it (or a new name in one).
class TTwoPathCommand final : public TPathCommand {
public:
    using TApply = TResult<> (TRemoteFiles::*)(const THostPath&, const THostPath&);
    TTwoPathCommand(QString Word, TApply Operation)
        : TPathCommand(std::move(Word), 2), FApply(Operation) {}

protected:
    TBoundVerdict CheckBound(ICommandRunner& Runner, const QStringList& Paths,
                             const QString& Bound) const override {
        return CheckPathsInsideBound(Runner, {Paths[0]}, Paths[1], Bound);
    }
    TResult<> Apply(TRemoteFiles& Files, const std::vector<THostPath>& Paths) const override {
        return (Files.*FApply)(Paths[0], Paths[1]);
    }

private:
    TApply FApply;
};

// A folder is removed with everything in it; a file or a link alone.
std::unique_ptr<TCliCommand> MakeRemove(QStringList& Args) {
    (void)Args;
    return std::make_unique<TOnePathCommand>(QStringLiteral("rm"), &TRemoteFiles::DeleteFolder);
}
std::unique_ptr<TCliCommand> MakeMakeFolder(QStringList& Args) {
    (void)Args;
    return std::make_unique<TOnePathCommand>(QStringLiteral("mkdir"),
                                             &TRemoteFiles::CreateDirectory);
}
std::unique_ptr<TCliCommand> MakeMove(QStringList& Args) {
    (void)Args;
    return std::make_unique<TTwoPathCommand>(QStringLiteral("mv"), &TRemoteFiles::MoveFile);
}
// A folder is copied with everything in it.
std::unique_ptr<TCliCommand> MakeCopy(QStringList& Args) {
    (void)Args;
    return std::make_unique<TTwoPathCommand>(QStringLiteral("cp"), &TRemoteFiles::CopyFolder);
}
std::unique_ptr<TCliCommand> MakeUnzip(QStringList& Args) {
    (void)Args;
    return std::make_unique<TTwoPathCommand>(QStringLiteral("unzip"), &TRemoteFiles::UnzipFile);
}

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
    {"edit", "edit REMOTE",
     "open the host text file REMOTE in $VISUAL (else $EDITOR)\n"
     "on a private local copy and write it back when it\n"
     "changed, unless the host's file changed meanwhile (then\n"
     "nothing is written and the copy is kept); a file that\n"
     "is not UTF-8 text or is over 8 MB is refused",
     MakeCommand<TEditCommand>},
    {"rm", "rm [--server ID] REMOTE",
     "remove the host file or folder REMOTE; a folder goes\n"
     "with everything in it",
     MakeRemove},
    {"mkdir", "mkdir [--server ID] REMOTE", "make the host folder REMOTE", MakeMakeFolder},
    {"mv", "mv [--server ID] FROM TO",
     "move or rename the host file or folder FROM to TO (into\n"
     "TO when it is a folder)",
     MakeMove},
    {"cp", "cp [--server ID] FROM TO",
     "copy the host file or folder FROM to TO (into TO when\n"
     "it is a folder); a folder with everything in it",
     MakeCopy},
    {"unzip", "unzip [--server ID] ARCHIVE FOLDER",
     "unpack the host zip archive ARCHIVE into FOLDER; one\n"
     "with an entry that would land outside FOLDER is refused\n"
     "rm, mkdir, mv, cp and unzip take REMOTE paths literally\n"
     "(a leading ~/ is the home folder); with --server ID\n"
     "every path must lie inside that server's folder",
     MakeUnzip},
};

}  // namespace

std::span<const TCommandInfo> FileCommands() {
    return Commands;
}

}  // namespace korvath::cli
