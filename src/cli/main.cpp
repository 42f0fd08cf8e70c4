// korvath-cli: the command-line client on the same core as the windows.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>

#include "cli/AccessCommands.h"
#include "cli/CliConnection.h"
#include "cli/CliOutput.h"
#include "cli/FileCommands.h"
#include "cli/ServerCommands.h"
#include "host/SilentAbort.h"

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
    "Without --host and --password-file, run, get, put, ls and servers sign in\n"
    "with the saved sign-in file (login.ini, login.access or accesslogin.dat,\n"
    "tried in that order).\n"
    "\n"
    "Commands:\n"
    "  run 'COMMAND'       run a shell command on the host; prints its output to\n"
    "                      standard output, or the error to standard error\n"
    "  get REMOTE LOCAL    copy the host file REMOTE to the local file LOCAL\n"
    "  put LOCAL REMOTE    copy the local file LOCAL to the host file REMOTE (the\n"
    "                      progress of large files goes to standard error)\n"
    "  ls REMOTE           list the host folder REMOTE, one name per line\n"
    "                      REMOTE is taken literally; a leading ~/ means the\n"
    "                      account's home folder\n"
    "  servers             list the server catalogue, one server per line:\n"
    "                      ID, name, folder, software and running or stopped,\n"
    "                      separated by tabs (a tab, carriage return or backslash\n"
    "                      in a value is written \\t, \\r or \\\\)\n"
    "  key make            print the login key of the connection options (--host,\n"
    "                      --port, --user and the password from --password-file, or\n"
    "                      asked on the terminal); does not connect\n"
    "  key parse KEY       print the host, port and user name a login key holds\n"
    "                      (never its password)\n"
    "  access show FILE [--account]\n"
    "                      print the rules of an access file (or, with --account, of\n"
    "                      a copy of a host account file): user ID, main permissions,\n"
    "                      default rule and server rules; the password comes from\n"
    "                      --password-file or is asked on the terminal\n"
    "\n"
    "Exit status: 0 success, 1 the command failed, 2 usage error,\n"
    "3 could not connect or authenticate.\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);

    cli::TConnectOptions options;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            PrintOut(QString::fromUtf8(UsageText));
            return ExitOk;
        }
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) return false;
            target = args[++i];
            return true;
        };
        if (a == QStringLiteral("--host")) {
            if (!value(options.Host)) return UsageError(QStringLiteral("--host needs a value"));
        } else if (a == QStringLiteral("--user")) {
            if (!value(options.User)) return UsageError(QStringLiteral("--user needs a value"));
        } else if (a == QStringLiteral("--password-file")) {
            if (!value(options.PasswordFile))
                return UsageError(QStringLiteral("--password-file needs a value"));
        } else if (a == QStringLiteral("--known-hosts")) {
            if (!value(options.KnownHostsFile))
                return UsageError(QStringLiteral("--known-hosts needs a value"));
        } else if (a == QStringLiteral("--settings-dir")) {
            if (!value(options.SettingsDir))
                return UsageError(QStringLiteral("--settings-dir needs a value"));
        } else if (a == QStringLiteral("--accept-new-host-key")) {
            options.AcceptNewHostKey = true;
        } else if (a == QStringLiteral("--port")) {
            QString text;
            bool ok = false;
            const uint port = value(text) ? text.toUInt(&ok) : 0;
            if (!ok || port == 0 || port > 65535)
                return UsageError(QStringLiteral("--port needs a number from 1 to 65535"));
            options.Port = static_cast<uint16_t>(port);
        } else if (a.startsWith(QStringLiteral("--")) && rest.isEmpty()) {
            return UsageError(QStringLiteral("unknown option ") + a);
        } else {
            rest.append(a);
        }
    }

    if (rest.isEmpty()) return UsageError(QStringLiteral("no command given"));
    const QString command = rest.takeFirst();
    if (cli::IsAccessCommand(command)) return cli::RunAccessCommand(command, rest, options);
    if (cli::IsFileCommand(command)) return cli::RunFileCommand(command, rest, options);
    if (cli::IsServerCommand(command)) return cli::RunServerCommand(command, rest, options);
    if (command != QStringLiteral("run")) return UsageError(QStringLiteral("unknown command ") + command);
    if (rest.size() != 1) return UsageError(QStringLiteral("run takes exactly one shell command"));
    if (!options.UsesSavedSignIn()) {
        if (options.Host.isEmpty()) return UsageError(QStringLiteral("--host is required"));
        if (options.PasswordFile.isEmpty())
            return UsageError(QStringLiteral("--password-file is required"));
    }

    TCommandRunner runner;
    QString error;
    if (!cli::ConnectRunner(options, runner, error)) {
        PrintErr(QStringLiteral("korvath-cli: ") + error + QLatin1Char('\n'));
        return ExitConnect;
    }
    int status = ExitFailed;
    RunGuarded([&] {
        QString data;
        if (runner.RunCommand(rest.first(), data, true, false)) {
            PrintOut(data);
            status = ExitOk;
        } else {
            PrintErr(data.endsWith(QLatin1Char('\n')) || data.isEmpty() ? data
                                                                        : data + QLatin1Char('\n'));
        }
    });
    runner.SshSession->Disconnect();
    return status;
}
