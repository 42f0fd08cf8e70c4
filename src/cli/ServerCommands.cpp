#include "cli/ServerCommands.h"

#include <cstdio>
#include <optional>

#include "cli/CliOutput.h"
#include "host/HexTransfer.h"
#include "ssh/Exception.h"

namespace korvath::cli {

QString ServerLine(const TServer& Server) {
    return QStringList{TabField(Server.UXID), TabField(Server.Name), TabField(Server.Folder),
                       TabField(Server.Software),
                       Server.Running() ? QStringLiteral("running") : QStringLiteral("stopped")}
        .join(QLatin1Char('\t'));
}

int ListServers(ICommandRunner& Runner, const TCatalogue::TViewAllowed& ViewAllowed) {
    THexTransfer transfer(Runner);
    TServerState state;
    TCatalogue catalogue(Runner, transfer, state);
    catalogue.ViewAllowed = ViewAllowed;
    catalogue.LoadIcons = false;
    // The session list and the catalogue in one command.
    std::optional<QString> sessionsError;
    catalogue.LoadServerList(
        [&sessionsError](const Exception& Error) { sessionsError = Error.Message(); });
    if (sessionsError) return Failure(*sessionsError);
    if (!catalogue.LastError.isEmpty()) return Failure(catalogue.LastError);
    QString out;
    for (const TServer& server : state.Servers) out += ServerLine(server) + QLatin1Char('\n');
    Print(stdout, out);
    return ExitOk;
}

namespace {

class TServersCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.isEmpty() ? QString() : QStringLiteral("servers takes no arguments");
    }
    int RunSignedIn(TSignedIn& Host, const QStringList& Args) override {
        (void)Args;
        TAccess& access = Host.UserAccess;
        return ListServers(Host.Runner, [&access](const QString& ID) {
            return access.ServerPermissions(ID).ViewServer;
        });
    }
};

}  // namespace

std::unique_ptr<TCliCommand> ServerCommand(const QString& Command) {
    if (Command == QStringLiteral("servers")) return std::make_unique<TServersCommand>();
    return nullptr;
}

}  // namespace korvath::cli
