#include "cli/ConsoleCommands.h"

#include <QThread>

#include "access/AccessChecks.h"
#include "cli/CliConnection.h"
#include "cli/CliOutput.h"
#include "host/HexTransfer.h"
#include "host/SilentAbort.h"
#include "servers/Catalogue.h"
#include "servers/Console.h"
#include "servers/PlayerLists.h"
#include "ssh/Exception.h"

namespace korvath::cli {

namespace {

const QString FollowOption = QStringLiteral("--follow");

// The catalogue and the session list read, and the server of one ID selected
// for the signed-in user, as picking it in the server list does.
class TServerCommand : public THostCommand {
protected:
    int RunSignedIn(TSignedIn& Host, const QStringList& Args) final {
        FTransfer = std::make_unique<THexTransfer>(Host.Runner);
        FTransfer->UserID = [&Host] { return Host.UserID; };
        FCatalogue = std::make_unique<TCatalogue>(Host.Runner, *FTransfer, FState);
        TAccess& access = Host.UserAccess;
        FCatalogue->ViewAllowed = [&access](const QString& ID) {
            return access.ServerPermissions(ID).ViewServer;
        };
        FCatalogue->LoadIcons = false;
        if (const std::optional<int> failed = ReadSessions()) return *failed;
        FCatalogue->LoadServerCatalogue();
        if (!FCatalogue->LastError.isEmpty()) return Failure(FCatalogue->LastError);
        const QString id = ServerID(Args);
        const int index = FState.SearchServerID(id);
        if (index < 0) return Failure(QStringLiteral("no server with the ID ") + id);
        if (!FState.Servers[index].Avalabile)
            AccessError(FPrompts, QStringLiteral("You have not been given permission to view "
                                                 "this server."));
        FState.SelectedServer = index;
        if (!HasPageAccess(access, FState, Page()))
            AccessError(FPrompts, QStringLiteral("You have not been given permission to open "
                                                 "this page."));
        FConsole =
            std::make_unique<TConsole>(Host.Runner, FState, ConsoleGuard(access, FState, FPrompts));
        // The typed words that act on the server have commands of their own.
        FConsole->StartServer = [this, id] {
            AccessFailure(QStringLiteral("to start a server use: korvath-cli start ") + id);
        };
        FConsole->TerminateServer = [this, id] {
            AccessFailure(QStringLiteral("to terminate a server use: korvath-cli terminate ") + id);
        };
        return RunOnServer(Host, Args);
    }

    // Reads the session list again; a failure is the command's.
    std::optional<int> ReadSessions() {
        try {
            FCatalogue->LoadSessions();
        } catch (const Exception& e) {
            return Failure(e.Message());
        }
        FState.UpdateSessionIndexes();
        return std::nullopt;
    }

    // Says why and abandons the command.
    [[noreturn]] void AccessFailure(const QString& Message) {
        Failure(Message);
        SilentAbort();
    }

    virtual QString ServerID(const QStringList& Args) const { return Args.first(); }
    virtual TServPageAccess Page() const = 0;
    virtual int RunOnServer(TSignedIn& Host, const QStringList& Args) = 0;

    TCliPrompts FPrompts;
    TServerState FState;
    std::unique_ptr<THexTransfer> FTransfer;
    std::unique_ptr<TCatalogue> FCatalogue;
    std::unique_ptr<TConsole> FConsole;
};

// Prints the console once, or follows it.
class TConsoleCommand final : public TServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        if (Args.size() == 1 && Args.first() != FollowOption) return {};
        if (Args.size() == 2 && Args.indexOf(FollowOption) >= 0 &&
            Args.lastIndexOf(FollowOption) == Args.indexOf(FollowOption))
            return {};
        return QStringLiteral("console takes a server ID and optionally --follow");
    }
    std::optional<int> Prepare(const QStringList& Args) override {
        FFollow = Args.contains(FollowOption);
        return std::nullopt;
    }
    QString ServerID(const QStringList& Args) const override {
        return Args.first() != FollowOption ? Args.first() : Args.last();
    }
    TServPageAccess Page() const override { return TServPageAccess::Console; }
    int RunOnServer(TSignedIn& Host, const QStringList& Args) override {
        (void)Host;
        (void)Args;
        // What the view would show, as lines: a replacement in full, an append
        // from where it continues.
        FConsole->ShowChange = [](const TConsoleChange& Change) {
            QString text = Change.Text;
            if (Change.Kind == TConsoleChange::TKind::Append && text.startsWith(QLatin1Char('\n')))
                text.remove(0, 1);
            if (!text.isEmpty()) PrintOut(text + QLatin1Char('\n'));
        };
        FConsole->CaptureConsole();
        while (FFollow) {
            QThread::msleep(TConsole::UpdateInterval);
            if (const std::optional<int> failed = ReadSessions()) return *failed;
            FConsole->CaptureConsole();
        }
        return ExitOk;
    }

private:
    bool FFollow = false;
};

// Types one line into the console, as "Run" does.
class TSendCommand final : public TServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.size() == 2 ? QString()
                                : QStringLiteral("send takes a server ID and one line of text");
    }
    TServPageAccess Page() const override { return TServPageAccess::Console; }
    int RunOnServer(TSignedIn& Host, const QStringList& Args) override {
        (void)Host;
        QString line = Args[1];
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            return Failure(QStringLiteral("the text must be one line"));
        const TServer server = FState.CurrentServer();
        // The right comes first, also for an empty line; a line for a stopped
        // server (other than start) would go nowhere.
        if (!line.isEmpty() && !server.Running() && line != QStringLiteral("start")) {
            CheckRunRight();
            return Failure(server.UXID + QStringLiteral(" is not running"));
        }
        FConsole->RunConsoleInput(line);
        return ExitOk;
    }

private:
    // RunConsoleInput tests the right and does nothing else for an empty line.
    void CheckRunRight() {
        QString empty;
        FConsole->RunConsoleInput(empty);
    }
};

// The online players and the four lists, one LIST<TAB>NAME line each.
class TPlayersCommand final : public TServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.size() == 1 ? QString() : QStringLiteral("players takes a server ID");
    }
    TServPageAccess Page() const override { return TServPageAccess::Players; }
    int RunOnServer(TSignedIn& Host, const QStringList& Args) override {
        (void)Args;
        TPlayerLists lists(*FTransfer, FState, *FConsole,
                           ConsoleGuard(Host.UserAccess, FState, FPrompts), FPrompts);
        lists.LoadPlayerLists();
        lists.UpdateOnlinePlayers();
        QString out;
        for (const QString& name : lists.OnlinePlayers)
            out += QStringLiteral("online\t") + TabField(name) + QLatin1Char('\n');
        for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists) {
            const QString list = contract.File.chopped(5);  // without ".json"
            for (int row = 0; row < lists.RowCount(contract.Kind); ++row)
                out += list + QLatin1Char('\t') + TabField(lists.EntryName(contract.Kind, row)) +
                       QLatin1Char('\n');
        }
        PrintOut(out);
        return ExitOk;
    }
};

}  // namespace

std::unique_ptr<TCliCommand> ConsoleCommand(const QString& Command) {
    if (Command == QStringLiteral("console")) return std::make_unique<TConsoleCommand>();
    if (Command == QStringLiteral("send")) return std::make_unique<TSendCommand>();
    if (Command == QStringLiteral("players")) return std::make_unique<TPlayersCommand>();
    return nullptr;
}

}  // namespace korvath::cli
