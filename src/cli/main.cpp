// korvath-cli: the command-line client on the same core as the windows.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>

#include "CliConnection.h"
#include "SilentAbort.h"

using namespace korvath;

namespace {

enum ExitCodes { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitConnect = 3 };

const char* const UsageText =
    "Usage: korvath-cli [connection options] COMMAND [ARGUMENTS]\n"
    "\n"
    "Runs one action on a Minecraft server host over SSH.\n"
    "\n"
    "Connection options:\n"
    "  --host H            host name or IPv4 address of the host (required)\n"
    "  --port P            SSH port (default 22)\n"
    "  --user U            account on the host (default dizavurez)\n"
    "  --password-file F   file whose first line is the account's password (required)\n"
    "\n"
    "Commands:\n"
    "  run 'COMMAND'       run a shell command on the host; prints its output to\n"
    "                      standard output, or the error to standard error\n"
    "\n"
    "Exit status: 0 success, 1 the command failed, 2 usage error,\n"
    "3 could not connect or authenticate.\n";

void PrintOut(const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintErr(const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

int UsageError(const QString& Message) {
    PrintErr(QStringLiteral("korvath-cli: ") + Message +
             QStringLiteral("\nTry 'korvath-cli --help'.\n"));
    return ExitUsage;
}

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
    if (command != QStringLiteral("run")) return UsageError(QStringLiteral("unknown command ") + command);
    if (rest.size() != 1) return UsageError(QStringLiteral("run takes exactly one shell command"));
    if (options.Host.isEmpty()) return UsageError(QStringLiteral("--host is required"));
    if (options.PasswordFile.isEmpty()) return UsageError(QStringLiteral("--password-file is required"));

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
