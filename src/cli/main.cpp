// korvath-cli: the command-line client on the same core as the windows.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "cli/AccessCommands.h"
#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/ConfigCommands.h"
#include "cli/ConsoleCommands.h"
#include "cli/FileCommands.h"
#include "cli/LifecycleCommands.h"
#include "cli/ServerCommands.h"

using namespace korvath;
using namespace korvath::cli;

namespace {

const char* const UsageText =
    "Usage: korvath-cli [connection options] COMMAND [ARGUMENTS]\n"
    "\n"
    "Runs one action on a Minecraft server host over SSH.\n"
    "\n"
    "Connection options:\n"
    "  --host H            host name or IPv4 address of the host (required by key\n"
    "                      make)\n"
    "  --port P            SSH port (default 22)\n"
    "  --user U            account on the host (default dizavurez)\n"
    "  --password-file F   file whose first line is the password: the account's\n"
    "                      password (required with --host), or with\n"
    "                      'access show' the access file's password\n"
    "  --known-hosts F     known-hosts file the host key is checked against\n"
    "                      (default ~/.ssh/known_hosts); a key not recorded there\n"
    "                      is asked about on the terminal, a changed key is refused\n"
    "  --accept-new-host-key\n"
    "                      record a host key not yet known without asking\n"
    "  --settings-dir D    folder of the saved sign-in files (default\n"
    "                      $XDG_DATA_HOME/VelmoraSoftware/Korvath)\n"
    "\n"
    "Without --host and --password-file, run, get, put, ls, servers, config,\n"
    "console, send and players sign in with the saved sign-in file (login.ini,\n"
    "login.access or accesslogin.dat, tried in that order).\n"
    "\n"
    "Commands:\n"
    "  run 'COMMAND'       run a shell command on the host; prints its output to\n"
    "                      standard output, or the error to standard error\n"
    "  run -               run the commands read from standard input, one per line\n"
    "                      (blank lines are skipped), one after the other over one\n"
    "                      sign-in, each printing as run 'COMMAND' does; all run,\n"
    "                      and the exit status is that of the first that failed\n"
    "  get REMOTE LOCAL    copy the host file REMOTE to the local file LOCAL\n"
    "  put LOCAL REMOTE    copy the local file LOCAL to the host file REMOTE\n"
    "                      get and put show the progress of a large file on\n"
    "                      standard error as one line redrawn in place; when\n"
    "                      standard error is not a terminal, only with --progress\n"
    "                      (given after the command word), then as plain lines\n"
    "  ls REMOTE           list the host folder REMOTE, one name per line\n"
    "                      REMOTE is taken literally; a leading ~/ means the\n"
    "                      account's home folder\n"
    "  servers             list the server catalogue, one server per line:\n"
    "                      ID, name, folder, software and running or stopped,\n"
    "                      separated by tabs (a tab, carriage return or backslash\n"
    "                      in a value is written \\t, \\r or \\\\)\n"
    "  config ID           print the settings of the server's server.properties in\n"
    "                      file order, one key=value line each\n"
    "  config ID KEY=VALUE...\n"
    "                      set these settings as the Config Editor's Save writes\n"
    "                      them (keys the file lacks are added at the end); refused\n"
    "                      while the server runs, and when the file holds lines\n"
    "                      that saving would drop or move\n"
    "  software            list the server software store, one entry per line\n"
    "  start ID            start the server with this ID\n"
    "  stop ID             type \"stop\" into the running server's console\n"
    "  terminate ID [--yes]\n"
    "                      end the server's tmux session at once (data may be\n"
    "                      lost); asks first unless --yes\n"
    "  create NAME ID FOLDER SOFTWARE\n"
    "                      create a server from a store entry; the ID and the\n"
    "                      folder are cleaned as the create dialog cleans them\n"
    "                      (spaces become -, the ID in lower case)\n"
    "  delete ID [--yes]   delete a stopped server: its folder, service script and\n"
    "                      catalogue line; asks first unless --yes\n"
    "                      These commands act with the rights of the signed-in\n"
    "                      user; create and delete need the host account\n"
    "  console ID [--follow]\n"
    "                      print the console of the server with that ID (what the\n"
    "                      Console page shows); with --follow keep printing what\n"
    "                      is new, once a second, until interrupted\n"
    "  send ID TEXT        type the line TEXT into that server's console, as the\n"
    "                      Console page's Run does; it reaches the game verbatim\n"
    "  players ID          print that server's players, one LIST<TAB>NAME line\n"
    "                      each: online, whitelist, ops, banned-players and\n"
    "                      banned-ips (the address as the name)\n"
    "  key make            print the login key of the connection options (--host,\n"
    "                      --port, --user and the password from --password-file, or\n"
    "                      asked on the terminal); does not connect\n"
    "  key parse KEY       print the host, port and user name a login key holds\n"
    "                      (never its password)\n"
    "  key parse -         the same with the key read from standard input, which\n"
    "                      keeps it out of the process list\n"
    "  access show FILE [--account]\n"
    "                      print the rules of an access file (or, with --account, of\n"
    "                      a copy of a host account file): user ID, main permissions,\n"
    "                      default rule and server rules; the password comes from\n"
    "                      --password-file or is asked on the terminal\n"
    "\n"
    "Exit status: 0 success, 1 the command failed, 2 usage error,\n"
    "3 could not connect or authenticate.\n";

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
    int RunSignedIn(TSignedIn& Host, const QStringList& Args) override {
        (void)Args;
        int status = ExitOk;
        for (const QString& command : FCommands) {
            const int done = RunOne(Host.Runner, command);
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

std::unique_ptr<TCliCommand> FindCommand(const QString& Command, QStringList& Args) {
    if (Command == QStringLiteral("run")) return std::make_unique<TShellCommand>();
    if (auto command = AccessCommand(Command, Args)) return command;
    if (auto command = FileCommand(Command)) return command;
    if (auto command = ConfigCommand(Command)) return command;
    if (auto command = LifecycleCommand(Command)) return command;
    if (auto command = ConsoleCommand(Command)) return command;
    return ServerCommand(Command);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TCommandLine line;
    if (const std::optional<int> usage =
            ParseCommandLine(QCoreApplication::arguments().mid(1), line))
        return *usage;
    if (line.Help) {
        PrintOut(QString::fromUtf8(UsageText));
        return ExitOk;
    }
    const std::unique_ptr<TCliCommand> command = FindCommand(line.Command, line.Args);
    if (!command) return UsageError(QStringLiteral("unknown command ") + line.Command);
    return command->Run(line.Args, line.Options);
}
