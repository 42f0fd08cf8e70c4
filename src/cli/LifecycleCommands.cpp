#include "cli/LifecycleCommands.h"

#include <optional>

#include "access/AccessChecks.h"
#include "access/ActionGuard.h"
#include "cli/CliOutput.h"
#include "host/HexTransfer.h"
#include "servers/Catalogue.h"
#include "servers/ServerLifecycle.h"
#include "servers/ServerSoftware.h"
#include "ssh/Exception.h"

namespace korvath::cli {

namespace {

const QString YesOption = QStringLiteral("--yes");

// The terminal's prompts for these commands: messages on standard error (and
// counted, so that a failure the core already explained is not explained
// twice), questions asked on the terminal or answered by --yes.
class TLifecyclePrompts final : public IPrompts {
public:
    explicit TLifecyclePrompts(bool AnswerYes) : FAnswerYes(AnswerYes) {}

    int Shown = 0;

    TMsgResult MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                          TMsgButtons Buttons) override {
        if (Buttons != TMsgButtons::YesNo) {
            ++Shown;
            return FTerminal.MessageBox(Title, Text, Kind, Buttons);
        }
        if (FAnswerYes) return TMsgResult::Yes;
        const std::optional<QString> answer =
            FTerminal.InputBox(Title, Text + QStringLiteral(" [y/N]"), QString());
        const QString word = answer.value_or(QString()).trimmed().toLower();
        return word == QStringLiteral("y") || word == QStringLiteral("yes") ? TMsgResult::Yes
                                                                            : TMsgResult::No;
    }
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt,
                                    const QString& Default, bool Secret) override {
        return FTerminal.InputBox(Title, Prompt, Default, Secret);
    }
    QStringList OpenFiles(const QString& Title, const QString& Filter, bool Multiple) override {
        return FTerminal.OpenFiles(Title, Filter, Multiple);
    }
    std::optional<QString> SaveFile(const QString& Title, const QString& Filter,
                                    const QString& DefaultName) override {
        return FTerminal.SaveFile(Title, Filter, DefaultName);
    }
    void SetClipboardText(const QString& Text) override { FTerminal.SetClipboardText(Text); }

private:
    TCliPrompts FTerminal;
    bool FAnswerYes;
};

enum class TAction { Start, Stop, Terminate, Create, Delete, Software };

struct TActionInfo {
    const char* Word;
    TAction Action;
    int Arguments;  // besides --yes
    const char* Usage;
};

const TActionInfo ActionInfos[] = {
    {"start", TAction::Start, 1, "start takes one server ID"},
    {"stop", TAction::Stop, 1, "stop takes one server ID"},
    {"terminate", TAction::Terminate, 1, "terminate takes one server ID"},
    {"create", TAction::Create, 4, "create takes NAME ID FOLDER SOFTWARE"},
    {"delete", TAction::Delete, 1, "delete takes one server ID"},
    {"software", TAction::Software, 0, "software takes no arguments"},
};

QStringList WithoutYes(const QStringList& Args) {
    QStringList rest = Args;
    rest.removeAll(YesOption);
    return rest;
}

// The catalogue, the store and the actions of one signed-in command.
class TLifecycleSession final {
public:
    TLifecycleSession(TSignedIn& Host, bool AnswerYes)
        : FHost(Host),
          Prompts(AnswerYes),
          Transfer(Host.Runner),
          Catalogue(Host.Runner, Transfer, State),
          Guard(Host.UserAccess, State, Prompts, [this] { return Authenticate(); }),
          Software(Host.Runner, State, Catalogue, Prompts, Guard),
          Lifecycle(Host.Runner, Transfer, State, Catalogue, Software, Prompts, Guard) {
        TAccess& access = Host.UserAccess;
        Catalogue.ViewAllowed = [&access](const QString& ID) {
            return access.ServerPermissions(ID).ViewServer;
        };
        Catalogue.LoadIcons = false;
    }

    // The session list and the catalogue, in one command; false after saying why.
    bool Load(QString& Error) {
        std::optional<QString> sessionsError;
        Catalogue.LoadServerList(
            [&sessionsError](const Exception& Failed) { sessionsError = Failed.Message(); });
        Error = sessionsError ? *sessionsError : Catalogue.LastError;
        return Error.isEmpty();
    }

    // Selects the server a user may see with this ID; false when there is none.
    bool Select(const QString& ID) {
        for (int i = 0; i < State.Servers.size(); ++i) {
            const TServer& s = State.Servers[i];
            if (s.Avalabile && s.StoredLine.isEmpty() && s.UXID == ID) {
                State.SelectedServer = i;
                return true;
            }
        }
        return false;
    }

    // The exit status of an action: done, or failed with the core's reason
    // unless a message already gave one.
    int Outcome(bool Done, int ShownBefore, const QString& Fallback) {
        if (Done && Lifecycle.LastError.isEmpty()) return ExitOk;
        if (Prompts.Shown > ShownBefore) return ExitFailed;
        return Failure(Lifecycle.LastError.isEmpty() ? Fallback : Lifecycle.LastError);
    }

private:
    // The administrator confirmation: refused without the administrator
    // permission; the host account's own sign-in has just proved the host
    // password. An account signed in with its own rules cannot be confirmed
    // without the windows' Security Login.
    bool Authenticate() {
        if (!FHost.UserAccess.AllowAdmin())
            AccessError(Prompts,
                        QStringLiteral("You are not authorized to access administrator tasks."));
        if (!FHost.UserAccess.Enabled) return true;
        Prompts.ShowMessage(QStringLiteral("Administrator confirmation"),
                            QStringLiteral("This action needs the host account: sign in with "
                                           "--host and --password-file."),
                            TMsgKind::Error);
        return false;
    }

    TSignedIn& FHost;

public:
    TLifecyclePrompts Prompts;
    THexTransfer Transfer;
    TServerState State;
    TCatalogue Catalogue;
    TActionGuard Guard;
    TServerSoftware Software;
    TServerLifecycle Lifecycle;
};

class TLifecycleCommand final : public THostCommand {
public:
    explicit TLifecycleCommand(const TActionInfo& Info) : FInfo(Info) {}

protected:
    QString ArgumentsError(const QStringList& Args) const override {
        return WithoutYes(Args).size() == FInfo.Arguments ? QString()
                                                          : QString::fromUtf8(FInfo.Usage);
    }

    int RunSignedIn(TSignedIn& Host, const QStringList& Args) override {
        const QStringList args = WithoutYes(Args);
        TLifecycleSession session(Host, Args.contains(YesOption));
        if (FInfo.Action == TAction::Software) {
            session.Software.LoadSoftwareList();
            QString out;
            for (const QString& name : session.Software.SoftwareList)
                out += name + QLatin1Char('\n');
            PrintOut(out);
            return ExitOk;
        }
        QString error;
        if (!session.Load(error)) return Failure(error);
        if (FInfo.Action == TAction::Create) return Create(session, args);
        if (!session.Select(args[0]))
            return Failure(QStringLiteral("there is no server with the ID %1").arg(args[0]));
        TServerLifecycle& life = session.Lifecycle;
        const int shown = session.Prompts.Shown;
        switch (FInfo.Action) {
            case TAction::Start:
                return session.Outcome(life.Start(), shown, QString());
            case TAction::Stop:
                return session.Outcome(life.Stop(), shown, QString());
            case TAction::Terminate:
                return session.Outcome(life.Terminate(), shown,
                                       QStringLiteral("not terminated: the question was not "
                                                      "answered yes (give --yes to answer it)"));
            case TAction::Delete:
                return session.Outcome(life.Delete(), shown,
                                       QStringLiteral("not deleted: the question was not answered "
                                                      "yes (give --yes to answer it)"));
            default:
                return ExitFailed;
        }
    }

private:
    static int Create(TLifecycleSession& Session, const QStringList& Args) {
        const QString id = TServerLifecycle::CleanServerID(Args[1]);
        const QString folder = TServerLifecycle::CleanFolderName(Args[2]);
        Session.Guard.Require(TLifecycleRight::Create);
        const int shown = Session.Prompts.Shown;
        if (!Session.Guard.Authenticate())
            return Session.Outcome(false, shown, QStringLiteral("not confirmed"));
        Session.Software.LoadSoftwareList();
        if (!Session.Software.SoftwareList.contains(Args[3]))
            return Failure(QStringLiteral("there is no software %1 in the store (see "
                                          "korvath-cli software)")
                               .arg(Args[3]));
        return Session.Outcome(Session.Lifecycle.CreateServer(Args[0], id, folder, Args[3]), shown,
                               QString());
    }

    const TActionInfo& FInfo;
};

}  // namespace

std::unique_ptr<TCliCommand> LifecycleCommand(const QString& Command) {
    for (const TActionInfo& info : ActionInfos)
        if (Command == QString::fromUtf8(info.Word))
            return std::make_unique<TLifecycleCommand>(info);
    return nullptr;
}

}  // namespace korvath::cli
