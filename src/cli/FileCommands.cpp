#include "cli/FileCommands.h"

#include <unistd.h>

#include <QFileInfo>
#include <cstdio>

#include "host/HexTransfer.h"
#include "host/RemoteFiles.h"
#include "cli/CliOutput.h"
#include "host/SilentAbort.h"

namespace korvath::cli {

namespace {

// The progress of a large upload on standard error: one line, redrawn on a
// terminal, one line per piece otherwise.
class TStderrProgress final : public ITransferProgress {
public:
    void Show(const QString& Title, const QString& Text, const QString& Counter) override {
        FShowing = true;
        Print(stderr, Title + QStringLiteral(": ") + Text + QLatin1Char('\n'));
        Line(0, Counter);
    }
    void Update(int Percent, const QString& Counter) override { Line(Percent, Counter); }
    void Hide() override {
        FShowing = false;
        if (FTerminal) Print(stderr, QStringLiteral("\n"));
    }
    bool IsShowing() const override { return FShowing; }

private:
    void Line(int Percent, const QString& Counter) {
        const QString text =
            QStringLiteral("%1% %2").arg(QString::number(Percent).rightJustified(3), Counter);
        Print(stderr, FTerminal ? QStringLiteral("\r\033[K") + text : text + QLatin1Char('\n'));
    }

    bool FShowing = false;
    const bool FTerminal = isatty(STDERR_FILENO) != 0;
};

int Get(THexTransfer& Transfer, const QString& Remote, const QString& Local) {
    if (Transfer.Download(TRemoteFiles::FixFileName(Remote), Local)) return ExitOk;
    return Failure(QStringLiteral("cannot download %1: %2").arg(Remote, Transfer.LastError));
}

int Put(THexTransfer& Transfer, const QString& Local, const QString& Remote) {
    TStderrProgress progress;
    Transfer.Progress = &progress;
    if (Transfer.Upload(Local, TRemoteFiles::FixFileName(Remote))) return ExitOk;
    return Failure(QStringLiteral("cannot upload to %1: %2").arg(Remote, Transfer.LastError));
}

int List(TRemoteFiles& Files, const QString& Remote) {
    bool ok = false;
    const QStringList names = Files.ListDirectory(TRemoteFiles::FixFileName(Remote), &ok);
    if (ok) {
        for (const QString& name : names) Print(stdout, name + QLatin1Char('\n'));
        return ExitOk;
    }
    // An empty folder fails with nothing on the error output: grep found no line.
    if (names == QStringList{QStringLiteral("Error Code1: ")}) return ExitOk;
    return Failure(names.join(QLatin1Char('\n')));
}

}  // namespace

bool IsFileCommand(const QString& Command) {
    return Command == QStringLiteral("get") || Command == QStringLiteral("put") ||
           Command == QStringLiteral("ls");
}

int RunFileCommand(const QString& Command, const QStringList& Args,
                   const TConnectOptions& Options) {
    const qsizetype wanted = Command == QStringLiteral("ls") ? 1 : 2;
    if (Args.size() != wanted)
        return UsageError(wanted == 1 ? QStringLiteral("ls takes exactly one remote path")
                                      : QStringLiteral("%1 takes exactly two paths").arg(Command));
    if (!Options.UsesSavedSignIn()) {
        if (Options.Host.isEmpty()) return UsageError(QStringLiteral("--host is required"));
        if (Options.PasswordFile.isEmpty())
            return UsageError(QStringLiteral("--password-file is required"));
    }
    if (Command == QStringLiteral("put") && !QFileInfo(Args[0]).isFile())
        return Failure(QStringLiteral("cannot read %1: no such file").arg(Args[0]));

    TCommandRunner runner;
    QString error;
    QString userID;
    if (!ConnectRunner(Options, runner, error, &userID)) {
        Print(stderr, QStringLiteral("korvath-cli: ") + error + QLatin1Char('\n'));
        return ExitConnect;
    }
    THexTransfer transfer(runner);
    // The name the sign-in goes by names the temporary file of large uploads.
    transfer.UserID = [userID] { return userID; };
    int status = ExitFailed;
    RunGuarded([&] {
        if (Command == QStringLiteral("get"))
            status = Get(transfer, Args[0], Args[1]);
        else if (Command == QStringLiteral("put"))
            status = Put(transfer, Args[0], Args[1]);
        else
            status = List(transfer.Files(), Args[0]);
    });
    runner.SshSession->Disconnect();
    return status;
}

}  // namespace korvath::cli
