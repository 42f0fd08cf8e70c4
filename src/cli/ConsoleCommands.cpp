/*
 * Defines the command-line commands console, send, players and player, each acting on the console
 * of one selected server, and returns them as a table from ConsoleCommands. Each command derives
 * from TConsoleServerCommand. Its RunOnServer builds a fresh TConsole for the session and sets
 * hooks that turn start, terminate and failed sends into an abandoned command. It then hands
 * control to the subclass's RunOnConsole. Subclasses refuse bad argument lists in ArgumentsError
 * and pick the page whose right they need through Page. Output goes to PrintOut, and each error
 * goes to Failure, whose value is returned as the exit status.
 */
#include <QThread>

#include "access/AccessChecks.h"
#include "cli/CliOutput.h"
#include "cli/CommandTable.h"
#include "servers/Console.h"
#include "servers/PlayerLists.h"
#include "ssh/Exception.h"

namespace korvath::cli {

namespace {

const QString FollowOption = QStringLiteral("--follow");
const QString LastLogOption = QStringLiteral("--last-log");

// A line tmux refused to type, and a console that could not be read.
QString NotSent(const QString& Reason) {
    return QStringLiteral("the line did not reach the console: ") + Reason;
}
QString NotRead(const QString& Reason) {
    return QStringLiteral("could not read the console: ") + Reason;
}

// A command on a server's console: the console of the selected server, whose
// typed words that act on the server point to the commands of their own.
class TConsoleServerCommand : public TServerCommand {
protected:
    // The right asked for follows Page(), so players and player need the Players page right while
    // console and send need the Console page right.
    std::optional<TPageRight> PageRight() const override {
        return TPageRight{Page(), QStringLiteral("You have not been given permission to open "
                                                 "this page.")};
    }
    int RunOnServer(TClientSession& Session, const QStringList& Args) final {
        TAccess& access = Session.Access.UserAccess;
        TServerState& state = Session.Servers;
        // A new console is made on every run, with a guard built from the user's access and the
        // server state, and every hook is set before RunOnConsole can use it.
        FConsole =
            std::make_unique<TConsole>(Session.Runner, state, ConsoleGuard(access, state, Prompts));
        const QString id = state.CurrentServer().UXID;
        // The ID is captured by value because the lambda is stored in FConsole and outlives this
        // call's locals.
        FConsole->StartServer = [id] {
            AbandonCommand(QStringLiteral("to start a server use: korvath-cli start ") + id);
        };
        FConsole->TerminateServer = [id] {
            AbandonCommand(QStringLiteral("to terminate a server use: korvath-cli terminate ") +
                           id);
        };
        // A line the console could not send abandons the command with the NotSent wording rather
        // than returning a status.
        FConsole->SendFailed = [](const QString& Reason) { AbandonCommand(NotSent(Reason)); };
        return RunOnConsole(Session, Args);
    }

    // Reads the session list again; a failure is the command's.
    static std::optional<int> ReadSessions(TClientSession& Session) {
        // LoadSessions reports failure by throwing, and the exception becomes the command's
        // failure status.
        try {
            Session.Catalogue.LoadSessions();
        } catch (const Exception& e) {
            return Failure(e.Message());
        }
        // The indexes are updated only after a load that succeeded, so they match the list just
        // read.
        Session.Servers.UpdateSessionIndexes();
        // An empty result tells the caller to carry on; a value is the exit status to return.
        return std::nullopt;
    }

    virtual TServPageAccess Page() const { return TServPageAccess::Console; }
    virtual int RunOnConsole(TClientSession& Session, const QStringList& Args) = 0;

    // Owned by the command and replaced on each RunOnServer; subclasses dereference it only from
    // RunOnConsole.
    std::unique_ptr<TConsole> FConsole;
};

// Prints the console once, or follows it.
class TConsoleCommand final : public TConsoleServerCommand {
protected:
    // Accepts an ID alone, or an ID and one option in either order. For example, "s1 --follow" and
    // "--last-log s1" pass, but "s1 s2" and "--follow --last-log" do not, so the two options never
    // come together.
    QString ArgumentsError(const QStringList& Args) const override {
        const auto option = [](const QString& A) {
            return A == FollowOption || A == LastLogOption;
        };
        if (Args.size() == 1 && !option(Args.first())) return {};
        if (Args.size() == 2 && option(Args.first()) != option(Args.last())) return {};
        return QStringLiteral("console takes a server ID and optionally --follow or --last-log");
    }
    std::optional<int> Prepare(const QStringList& Args) override {
        FFollow = Args.contains(FollowOption);
        FLastLog = Args.contains(LastLogOption);
        return std::nullopt;
    }
    // The ID is whichever argument is not an option: the first unless it is an option, otherwise
    // the last.
    QString ServerID(const QStringList& Args) const override {
        return Args.first() != FollowOption && Args.first() != LastLogOption ? Args.first()
                                                                             : Args.last();
    }
    int RunOnConsole(TClientSession& Session, const QStringList& Args) override {
        (void)Args;
        // What the view would show, as lines: a replacement in full, an append
        // from where it continues.
        FConsole->ShowChange = [](const TConsoleChange& Change) {
            QString text = Change.Text;
            // Each printed change already ends with a newline, so an append's own leading newline
            // would otherwise print an empty line.
            if (Change.Kind == TConsoleChange::TKind::Append && text.startsWith(QLatin1Char('\n')))
                text.remove(0, 1);
            // A change with no text left prints nothing at all, not even a blank line.
            if (!text.isEmpty()) PrintOut(text + QLatin1Char('\n'));
        };
        // A stopped server has no console to print, only the log of its last run.
        if (FLastLog) {
            if (const TResult<> shown = FConsole->ShowLastLog(); !shown)
                return Failure(shown.Error());
            return ExitOk;
        }
        const TServer server = Session.Servers.CurrentServer();
        if (!server.Running())
            return Failure(TConsole::NotRunningText + QStringLiteral(" (") + server.UXID +
                           QStringLiteral("); --last-log prints what it wrote in its last run"));
        // The first capture shows the whole console through ShowChange; any error in it ends the
        // command before following starts.
        FConsole->CaptureConsole();
        if (!FConsole->CaptureError().isEmpty()) return Failure(NotRead(FConsole->CaptureError()));
        // The loop has no exit of its own: with --follow it ends only on a read failure or an
        // interruption.
        while (FFollow) {
            // msleep takes milliseconds, so UpdateInterval is a time in milliseconds.
            QThread::msleep(TConsole::UpdateInterval);
            // The session list is read again before each capture so the capture uses current
            // session indexes.
            if (const std::optional<int> failed = ReadSessions(Session)) return *failed;
            FConsole->CaptureConsole();
            if (!FConsole->CaptureError().isEmpty())
                return Failure(NotRead(FConsole->CaptureError()));
        }
        return ExitOk;
    }

private:
    bool FFollow = false;
    bool FLastLog = false;
};

// Types one line into the console, as "Run" does.
class TSendCommand final : public TConsoleServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.size() == 2 ? QString()
                                : QStringLiteral("send takes a server ID and one line of text");
    }
    int RunOnConsole(TClientSession& Session, const QStringList& Args) override {
        // ArgumentsError allows exactly two arguments here, so Args[1] is the text and Args[0] the
        // ID.
        QString line = Args[1];
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            return Failure(QStringLiteral("the text must be one line"));
        const TServer server = Session.Servers.CurrentServer();
        // The right comes first, also for an empty line; a line for a stopped
        // server (other than start) would go nowhere.
        if (!line.isEmpty() && !server.Running() && line != QStringLiteral("start")) {
            CheckRunRight();
            return Failure(server.UXID + QStringLiteral(" is not running"));
        }
        // An empty line also gets here; then RunConsoleInput only tests the right.
        if (const TResult<> sent = FConsole->RunConsoleInput(line); !sent)
            return Failure(NotSent(sent.Error()));
        return ExitOk;
    }

private:
    // RunConsoleInput tests the right and does nothing else for an empty line.
    void CheckRunRight() {
        QString empty;
        (void)FConsole->RunConsoleInput(empty);
    }
};

// The online players and the four lists, one LIST<TAB>NAME line each.
class TPlayersCommand final : public TConsoleServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.size() == 1 ? QString() : QStringLiteral("players takes a server ID");
    }
    TServPageAccess Page() const override { return TServPageAccess::Players; }
    int RunOnConsole(TClientSession& Session, const QStringList& Args) override {
        (void)Args;
        // The lists share this command's console and get a guard of their own, built the same way
        // as the console's.
        TPlayerLists lists(Session.Transfer, Session.Servers, *FConsole,
                           ConsoleGuard(Session.Access.UserAccess, Session.Servers, Prompts),
                           Prompts);
        // The list files are read before the online players are asked for; a list that fails
        // leaves its reason in ReadErrors.
        lists.LoadPlayerLists();
        lists.UpdateOnlinePlayers();
        QString out;
        for (const QString& name : lists.OnlinePlayers)
            out += QStringLiteral("online\t") + TabField(name) + QLatin1Char('\n');
        // Lines come out in the order of GameServer::PlayerLists, after all the online lines.
        for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists) {
            const QString list = TPlayerLists::ListName(contract.Kind);
            for (int row = 0; row < lists.RowCount(contract.Kind); ++row)
                out += list + QLatin1Char('\t') + TabField(lists.EntryName(contract.Kind, row)) +
                       QLatin1Char('\n');
        }
        PrintOut(out);
        // A list that could not be read printed no lines: its reason fails
        // the command.
        int status = ExitOk;
        // Failure is called for each non-empty reason, and the status is the value of the last
        // such call.
        for (const QString& error : lists.ReadErrors)
            if (!error.isEmpty()) status = Failure(error);
        return status;
    }
};

// Adds a name to a list or removes it, as the page's add button and delete
// label do.
class TPlayerCommand final : public TConsoleServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        // Exactly four arguments are accepted: the ID, add or remove, a list name that
        // KindOfListName knows, and a name.
        if (Args.size() != 4 ||
            (Args[1] != QStringLiteral("add") && Args[1] != QStringLiteral("remove")) ||
            !TPlayerLists::KindOfListName(Args[2]))
            return QStringLiteral(
                "player takes a server ID, add or remove, a list (whitelist, ops, "
                "banned-players or banned-ips) and a name");
        if (Args[3].isEmpty() || Args[3].contains(QLatin1Char('\n')) ||
            Args[3].contains(QLatin1Char('\r')))
            return QStringLiteral("the name must be one line and not empty");
        return {};
    }
    TServPageAccess Page() const override { return TServPageAccess::Players; }
    int RunOnConsole(TClientSession& Session, const QStringList& Args) override {
        TPlayerLists lists(Session.Transfer, Session.Servers, *FConsole,
                           ConsoleGuard(Session.Access.UserAccess, Session.Servers, Prompts),
                           Prompts);
        // ArgumentsError refuses any list name without a kind, so the optional is expected to hold
        // one here.
        const TPlayerLists::TKind kind = *TPlayerLists::KindOfListName(Args[2]);
        // The lists are loaded before the change, so AddName and RemoveName work on what the host
        // has now.
        lists.LoadPlayerLists();
        const bool done = Args[1] == QStringLiteral("add") ? lists.AddName(kind, Args[3], false)
                                                           : lists.RemoveName(kind, Args[3], false);
        // On a refusal, LastError gives the reason that is reported.
        return done ? ExitOk : Failure(lists.LastError);
    }
};

// Each entry holds the command word, its usage, its help text and the factory that makes the
// command; the help texts have line breaks placed for printing.
const TCommandInfo Commands[] = {
    {"console", "console ID [--follow | --last-log]",
     "print the console of the server with that ID (what the\n"
     "Console page shows); with --follow keep printing what\n"
     "is new, once a second, until interrupted; a console\n"
     "that cannot be read, or a server that is not running,\n"
     "is an error; --last-log prints the last lines of a\n"
     "stopped server's logs/latest.log instead",
     MakeCommand<TConsoleCommand>},
    {"send", "send ID TEXT",
     "type the line TEXT into that server's console, as the\n"
     "Console page's Run does; it reaches the game verbatim,\n"
     "or the command fails with tmux's reason",
     MakeCommand<TSendCommand>},
    {"players", "players ID",
     "print that server's players, one LIST<TAB>NAME line\n"
     "each: online, whitelist, ops, banned-players and\n"
     "banned-ips (the address as the name); a list that\n"
     "cannot be read or is not JSON prints no lines and its\n"
     "reason on standard error, and the exit status is 1",
     MakeCommand<TPlayersCommand>},
    {"player", "player ID add|remove LIST NAME",
     "add NAME to the list LIST of that server (whitelist,\n"
     "ops, banned-players or banned-ips, as players prints\n"
     "them) or remove it, as the Players & Bans page does:\n"
     "the game's command while the server runs, an edit of\n"
     "the list's file while it is stopped; a list that\n"
     "cannot be read is never changed",
     MakeCommand<TPlayerCommand>},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const TCommandInfo> ConsoleCommands() {
    return Commands;
}

}  // namespace korvath::cli
