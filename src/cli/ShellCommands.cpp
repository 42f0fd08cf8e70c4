#include <QFile>

#include "cli/CliOutput.h"
#include "cli/CommandTable.h"

namespace korvath::cli {

namespace {

// The argument of run that reads the commands from standard input.
const QString FromInput = QStringLiteral("-");

// Runs one shell command, or with "-" each line of standard input in turn, and
// passes on each one's output, or its error on failure.
class TShellCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.size() == 1 ? QString() : QStringLiteral("run takes exactly one shell command");
    }
    // The commands are read in full before signing in, so that a question
    // asked on the terminal during the sign-in never takes one of them as its
    // answer.
    std::optional<int> Prepare(const QStringList& Args) override {
        if (Args.first() != FromInput) {
            FCommands = Args;
            return std::nullopt;
        }
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            PrintErr(QStringLiteral("korvath-cli: cannot read the commands from standard input\n"));
            return 1;
        }
        const QString text = QString::fromUtf8(input.readAll());
        FCommands.clear();
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) FCommands.append(line);
        return std::nullopt;
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        (void)Args;
        int status = ExitOk;
        for (const QString& command : FCommands) {
            const int done = RunOne(Session.Runner, command);
            if (status == ExitOk) status = done;
        }
        return status;
    }

private:
    static int RunOne(TCommandRunner& Runner, const QString& Command) {
        const TCommandResult result = Runner.Execute(Command, {});
        if (result.Succeeded()) {
            PrintOut(result.Output);
            return ExitOk;
        }
        const QString error = result.ErrorText();
        PrintErr(error.endsWith(QLatin1Char('\n')) ? error : error + QLatin1Char('\n'));
        return ExitFailed;
    }

    QStringList FCommands;
};

const TCommandInfo Commands[] = {
    {"run", "run 'COMMAND'",
     "run a shell command on the host; prints its output to\n"
     "standard output, or the error to standard error",
     MakeCommand<TShellCommand>},
    {"run", "run -",
     "run the commands read from standard input, one per line\n"
     "(blank lines are skipped), one after the other over one\n"
     "sign-in, each printing as run 'COMMAND' does; all run,\n"
     "and the exit status is that of the first that failed",
     MakeCommand<TShellCommand>},
};

}  // namespace

std::span<const TCommandInfo> ShellCommands() {
    return Commands;
}

}  // namespace korvath::cli
