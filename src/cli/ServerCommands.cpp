#include "cli/ServerCommands.h"

#include <cstdio>

#include "ssh/Exception.h"
#include "host/HexTransfer.h"
#include "cli/CliOutput.h"
#include "host/SilentAbort.h"

namespace korvath::cli {

namespace {

// A value as one tab-separated field.
QString Field(const QString& Value) {
    QString out;
    out.reserve(Value.size());
    for (const QChar c : Value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

}  // namespace

bool IsServerCommand(const QString& Command) {
    return Command == QStringLiteral("servers");
}

QString ServerLine(const TServer& Server) {
    return QStringList{Field(Server.UXID), Field(Server.Name), Field(Server.Folder),
                       Field(Server.Software),
                       Server.Running() ? QStringLiteral("running") : QStringLiteral("stopped")}
        .join(QLatin1Char('\t'));
}

int ListServers(ICommandRunner& Runner, const TCatalogue::TViewAllowed& ViewAllowed) {
    THexTransfer transfer(Runner);
    TServerState state;
    TCatalogue catalogue(Runner, transfer, state);
    catalogue.ViewAllowed = ViewAllowed;
    catalogue.LoadIcons = false;
    try {
        catalogue.LoadSessions();
    } catch (const Exception& e) {
        Print(stderr, QStringLiteral("korvath-cli: ") + e.Message() + QLatin1Char('\n'));
        return ExitFailed;
    }
    catalogue.LoadServerCatalogue();
    if (!catalogue.LastError.isEmpty()) {
        Print(stderr, QStringLiteral("korvath-cli: ") + catalogue.LastError + QLatin1Char('\n'));
        return ExitFailed;
    }
    QString out;
    for (const TServer& server : state.Servers) out += ServerLine(server) + QLatin1Char('\n');
    Print(stdout, out);
    return ExitOk;
}

int RunServerCommand(const QString& Command, const QStringList& Args,
                     const TConnectOptions& Options) {
    if (!Args.isEmpty()) return UsageError(Command + QStringLiteral(" takes no arguments"));
    if (Options.Host.isEmpty() != Options.PasswordFile.isEmpty())
        return UsageError(QStringLiteral("--host and --password-file go together"));

    TCommandRunner runner;
    QString error;
    TAccess access;
    if (!ConnectRunner(Options, runner, error, nullptr, &access)) {
        Print(stderr, QStringLiteral("korvath-cli: ") + error + QLatin1Char('\n'));
        return ExitConnect;
    }
    int status = ExitFailed;
    RunGuarded([&] {
        status = ListServers(runner, [&access](const QString& ID) {
            return access.ServerPermissions(ID).ViewServer;
        });
    });
    runner.SshSession->Disconnect();
    return status;
}

}  // namespace korvath::cli
