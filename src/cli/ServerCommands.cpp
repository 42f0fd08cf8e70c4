/*
 * Prints the server catalogue for the "servers" command: ServerLine formats one entry, and
 * TServersCommand prints every loaded entry, one per line, in a single write.
 */
#include "cli/ServerCommands.h"

#include "cli/CliOutput.h"
#include "cli/CommandTable.h"

namespace korvath::cli {

QString ServerLine(const TServer& Server) {
    return QStringList{TabField(Server.UXID), TabField(Server.Name), TabField(Server.Folder),
                       TabField(Server.Software),
                       Server.Running() ? QStringLiteral("running") : QStringLiteral("stopped")}
        .join(QLatin1Char('\t'));
}

namespace {

// Lists the catalogue, one line per entry; a server hidden from the user shows
// its placeholder values.
class TServersCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.isEmpty() ? QString() : QStringLiteral("servers takes no arguments");
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        (void)Args;
        // The catalogue is loaded on each run; a load failure prints its error and none of the
        // list.
        if (const TResult<> loaded = Session.LoadServers(); !loaded) return Failure(loaded.Error());
        QString out;
        for (const TServer& server : Session.Servers.Servers)
            out += ServerLine(server) + QLatin1Char('\n');
        PrintOut(out);
        return ExitOk;
    }
};

// The single row ties "servers" to its synopsis, its help text and its factory.
const TCommandInfo Commands[] = {
    {"servers", "servers",
     "list the server catalogue, one server per line:\n"
     "ID, name, folder, software and running or stopped,\n"
     "separated by tabs (a tab, carriage return or backslash\n"
     "in a value is written \\t, \\r or \\\\)",
     MakeCommand<TServersCommand>},
};

}  // namespace

std::span<const TCommandInfo> ServerCommands() {
    return Commands;
}

}  // namespace korvath::cli
