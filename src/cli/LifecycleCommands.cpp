/*
 * Defines the lifecycle commands: start, stop, terminate and delete act on one catalogue server,
 * while create and software act on the host. The four server actions share one template, whose
 * parameter picks both the core call and the usage word. Each command asks its questions on the
 * terminal, with --yes answering them, and turns the core's result into an exit status through
 * Outcome. The Commands table ties each word and its help text to a factory, and LifecycleCommands
 * hands that table out.
 */
#include "access/ActionGuard.h"
#include "cli/CliOutput.h"
#include "cli/CommandTable.h"
#include "servers/ServerLifecycle.h"
#include "servers/ServerSoftware.h"

namespace korvath::cli {

namespace {

// --yes may stand anywhere after the command word; WithoutYes removes every copy before the words
// are counted.
const QString YesOption = QStringLiteral("--yes");

enum class TAction { Start, Stop, Terminate, Delete };

// For example, "abc --yes" and "--yes abc" both leave ["abc"].
QStringList WithoutYes(const QStringList& Args) {
    QStringList rest = Args;
    rest.removeAll(YesOption);
    return rest;
}

// The exit status of an action: done, or failed with the core's reason unless
// a message already gave one.
int Outcome(TClientSession& Session, const TCliPrompts& Prompts, bool Done, int ShownBefore,
            const QString& Fallback) {
    const QString& error = Session.Lifecycle->LastError;
    if (Done && error.isEmpty()) return ExitOk;
    // A question or message shown during the action has already said why it failed, so the status
    // is ExitFailed with no second message.
    if (Prompts.Shown > ShownBefore) return ExitFailed;
    // With no error from the core and nothing shown, the caller's fallback text is the reason; an
    // empty fallback gives an empty reason.
    return Failure(error.isEmpty() ? Fallback : error);
}

// Asks on the terminal before it acts, or answers yes with --yes.
void AskOnTerminal(TCliPrompts& Prompts, const QStringList& Args) {
    Prompts.AskQuestions = true;
    Prompts.AnswerYes = Args.contains(YesOption);
}

// An action on one server of the catalogue, with the rights of the signed-in
// user.
template <TAction Action>
class TServerActionCommand final : public TServerCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        if (WithoutYes(Args).size() == 1) return {};
        return Word() + QStringLiteral(" takes one server ID");
    }
    QString ServerID(const QStringList& Args) const override { return WithoutYes(Args).first(); }
    int RunOnServer(TClientSession& Session, const QStringList& Args) override {
        AskOnTerminal(Prompts, Args);
        TServerLifecycle& life = *Session.Lifecycle;
        // Counts the messages shown before the action, so that Outcome sees only those the action
        // itself caused.
        const int shown = Prompts.Shown;
        // Action is a template parameter, so each instantiation runs only its own case.
        switch (Action) {
            case TAction::Start:
                return Outcome(Session, Prompts, life.Start(), shown, QString());
            case TAction::Stop:
                return Outcome(Session, Prompts, life.Stop(), shown, QString());
            case TAction::Terminate:
                return Outcome(Session, Prompts, life.Terminate(), shown,
                               QStringLiteral("not terminated: the question was not "
                                              "answered yes (give --yes to answer it)"));
            case TAction::Delete:
                return Outcome(Session, Prompts, life.Delete(), shown,
                               QStringLiteral("not deleted: the question was not answered "
                                              "yes (give --yes to answer it)"));
        }
        // Reached only for an Action outside the four cases.
        return ExitFailed;
    }

private:
    // The command word, used in the usage error.
    static QString Word() {
        switch (Action) {
            case TAction::Start:
                return QStringLiteral("start");
            case TAction::Stop:
                return QStringLiteral("stop");
            case TAction::Terminate:
                return QStringLiteral("terminate");
            case TAction::Delete:
                return QStringLiteral("delete");
        }
        return {};
    }
};

// Makes a server from a store entry, cleaning the ID and folder as the create
// dialog does.
class TCreateCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return WithoutYes(Args).size() == 4
                   ? QString()
                   : QStringLiteral("create takes NAME ID FOLDER SOFTWARE");
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        AskOnTerminal(Prompts, Args);
        const QStringList args = WithoutYes(Args);
        // The catalogue is loaded before anything else, and a failure to load ends the command
        // with its error.
        if (const TResult<> loaded = Session.LoadServers(); !loaded) return Failure(loaded.Error());
        const QString id = TServerLifecycle::CleanServerID(args[1]);
        const QString folder = TServerLifecycle::CleanFolderName(args[2]);
        // The right is required before Authenticate; if Authenticate fails, the command ends with
        // the shown message or "not confirmed", before the store is read.
        Session.Guard->Require(TLifecycleRight::Create);
        const int shown = Prompts.Shown;
        if (!Session.Guard->Authenticate())
            return Outcome(Session, Prompts, false, shown, QStringLiteral("not confirmed"));
        TServerSoftware& software = *Session.Software;
        software.LoadSoftwareList();
        // The software must match a store entry exactly; an unknown name is refused before
        // CreateServer runs.
        if (!software.SoftwareList.contains(args[3]))
            return Failure(QStringLiteral("there is no software %1 in the store (see "
                                          "korvath-cli software)")
                               .arg(args[3]));
        // args[0] is the name as given; only the ID and the folder were cleaned.
        return Outcome(Session, Prompts,
                       Session.Lifecycle->CreateServer(args[0], id, folder, args[3]), shown,
                       QString());
    }
};

// Lists the software store, one entry per line.
class TSoftwareCommand final : public THostCommand {
protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return Args.isEmpty() ? QString() : QStringLiteral("software takes no arguments");
    }
    int RunSignedIn(TClientSession& Session, const QStringList& Args) override {
        (void)Args;
        // An empty store prints nothing, and the command still exits with ExitOk.
        Session.Software->LoadSoftwareList();
        QString out;
        for (const QString& name : Session.Software->SoftwareList) out += name + QLatin1Char('\n');
        PrintOut(out);
        return ExitOk;
    }
};

// Each row holds the command word, its synopsis, its help text and the factory that builds it; the
// delete row's help also carries the note on rights that covers the whole group.
const TCommandInfo Commands[] = {
    {"software", "software", "list the server software store, one entry per line",
     MakeCommand<TSoftwareCommand>},
    {"start", "start ID", "start the server with this ID",
     MakeCommand<TServerActionCommand<TAction::Start>>},
    {"stop", "stop ID", "type \"stop\" into the running server's console",
     MakeCommand<TServerActionCommand<TAction::Stop>>},
    {"terminate", "terminate ID [--yes]",
     "end the server's tmux session at once (data may be\n"
     "lost); asks first unless --yes",
     MakeCommand<TServerActionCommand<TAction::Terminate>>},
    {"create", "create NAME ID FOLDER SOFTWARE",
     "create a server from a store entry; the ID and the\n"
     "folder are cleaned as the create dialog cleans them\n"
     "(spaces become -, the ID in lower case)",
     MakeCommand<TCreateCommand>},
    {"delete", "delete ID [--yes]",
     "delete a stopped server: its folder, service script and\n"
     "catalogue line; asks first unless --yes\n"
     "These commands act with the rights of the signed-in\n"
     "user; create and delete need the host account",
     MakeCommand<TServerActionCommand<TAction::Delete>>},
};

}  // namespace

std::span<const TCommandInfo> LifecycleCommands() {
    return Commands;
}

}  // namespace korvath::cli
