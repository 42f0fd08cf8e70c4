/*
 * Holds the wiring of a signed-in client's parts. The constructor points the transfer's user ID
 * and the catalogue's view check at the access state, through lambdas that capture this.
 * WireActions builds the guard, the software store and the lifecycle in the order they depend on
 * each other, and ReleaseActions tears them down in reverse. Loading goes to the catalogue, and
 * selection by ID finds an index and then passes through SelectServer's checks.
 */
#include "session/ClientSession.h"

#include "access/AccessTable.h"

namespace korvath {

TClientSession::TClientSession() {
    // Both lambdas read Access when they are called, so a later sign-in changes their answers
    // without rewiring.
    Transfer.UserID = [this] { return Access.UserAccess.UserID; };
    Catalogue.ViewAllowed = [this](const QString& ID) {
        return Access.UserAccess.ServerPermissions(ID).ViewServer;
    };
}

TClientSession::~TClientSession() {
    ReleaseActions();
}

void TClientSession::WireActions(IPrompts& Prompts, std::function<bool()> AdminConfirm) {
    // The old set goes first, since Lifecycle and Software hold references into the Guard being
    // replaced.
    ReleaseActions();
    Guard = std::make_unique<TActionGuard>(Access.UserAccess, Servers, Prompts,
                                           std::move(AdminConfirm));
    Software = std::make_unique<TServerSoftware>(Runner, Servers, Catalogue, Prompts, *Guard);
    Lifecycle = std::make_unique<TServerLifecycle>(Runner, Transfer, Servers, Catalogue, *Software,
                                                   Prompts, *Guard);
}

void TClientSession::ReleaseActions() {
    Lifecycle.reset();
    Software.reset();
    Guard.reset();
}

void TClientSession::LoadServers(
    const std::function<void(const Exception& Error)>& SessionsFailed) {
    Catalogue.LoadServerList(SessionsFailed);
}

TResult<> TClientSession::LoadServers() {
    std::optional<QString> sessionsError;
    Catalogue.LoadServerList(
        [&sessionsError](const Exception& Error) { sessionsError = Error.Message(); });
    // When both reads failed, the session list's reason is the one reported.
    if (sessionsError) return Fail(*sessionsError);
    if (!Catalogue.LastError.isEmpty()) return Fail(Catalogue.LastError);
    return {};
}

TResult<> TClientSession::SelectServer(int Index) {
    if (Index < 0 || Index >= Servers.Servers.size())
        return Fail(QStringLiteral("no server selected"));
    if (!Servers.Servers[Index].Avalabile)
        return Fail(RefusalMessage(TGuardedAction::SelectServer));
    Servers.SelectedServer = Index;
    return {};
}

QString TClientSession::NoServerText(const QString& ID) {
    return QStringLiteral("there is no server with the ID %1").arg(ID);
}

TResult<> TClientSession::SelectServerID(const QString& ID) {
    // A placeholder (a hidden server, or a line whose ID no command may take)
    // has no ID of its own to find it by.
    for (int i = 0; i < Servers.Servers.size(); ++i) {
        const TServer& s = Servers.Servers[i];
        // When IDs repeat, the first matching entry wins.
        if (s.StoredLine.isEmpty() && s.UXID == ID) return SelectServer(i);
    }
    return Fail(NoServerText(ID));
}

}  // namespace korvath
