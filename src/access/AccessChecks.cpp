/*
 * Answers and enforces a user's rights for the selected server. Each check either resolves the
 * user's rule for State's selected server through TAccess::ThisServer or reads a main permission.
 * The Require forms turn a refusal into AccessError, which shows the action's sentence from the
 * rights table and never returns.
 */
#include "access/AccessChecks.h"

#include "host/SilentAbort.h"
#include "servers/ServerRecords.h"

namespace korvath {

bool HasServerAccess(TAccess& UserAccess, const TServerState& State, TServAccess A) {
    return UserAccess.ThisServer(State).Has(A);
}

bool HasPageAccess(TAccess& UserAccess, const TServerState& State, TServPageAccess P) {
    return UserAccess.ThisServer(State).PagesAccess.Has(P);
}

void AccessError(IPrompts& Prompts, const QString& Message) {
    Prompts.MessageBox(QStringLiteral("Access error"), Message, TMsgKind::Error, TMsgButtons::Ok);
    SilentAbort();
}

// Picks the test by the action's rule kind. With ServerAction every listed member must be allowed,
// so BrowseAddons, which lists InstallMods and DeleteMods, is refused when either one is missing.
// A value outside the four kinds falls through to false.
bool CheckAccess(TAccess& UserAccess, const TServerState& State, TGuardedAction Action) {
    const TActionRule& rule = ActionRule(Action);
    switch (rule.Kind) {
        case TRightKind::None:
            return true;
        case TRightKind::ViewServer:
            return UserAccess.ThisServer(State).ViewServer;
        case TRightKind::MainPerm:
            return UserAccess.HasPerm(rule.Perm);
        case TRightKind::ServerAction:
            return UserAccess.ThisServer(State).SettingsAccess.Contains(rule.Actions);
    }
    return false;
}

void RequireAccess(TAccess& UserAccess, const TServerState& State, IPrompts& Prompts,
                   TGuardedAction Action) {
    if (!CheckAccess(UserAccess, State, Action)) AccessError(Prompts, RefusalMessage(Action));
}

void RequireMainAccess(const TAccess& UserAccess, IPrompts& Prompts, TGuardedAction Action) {
    const TActionRule& rule = ActionRule(Action);
    // No server state reaches here, so only None and MainPerm rules can pass; a ViewServer or
    // ServerAction rule is always refused.
    const bool granted = rule.Kind == TRightKind::None ||
                         (rule.Kind == TRightKind::MainPerm && UserAccess.HasPerm(rule.Perm));
    if (!granted) AccessError(Prompts, RefusalMessage(Action));
}

TGuardedAction GuardedAction(TConsoleRight Right) {
    switch (Right) {
        case TConsoleRight::RunCommand:
            return TGuardedAction::RunConsoleCommand;
        case TConsoleRight::StopServer:
            return TGuardedAction::StopServer;
        case TConsoleRight::ChangeWhitelist:
            return TGuardedAction::ChangeWhitelist;
        case TConsoleRight::ChangeOps:
            return TGuardedAction::ChangeOps;
        case TConsoleRight::BanPlayer:
            return TGuardedAction::BanPlayer;
        case TConsoleRight::UnbanPlayer:
            return TGuardedAction::UnbanPlayer;
        case TConsoleRight::BanOnlinePlayer:
            return TGuardedAction::BanOnlinePlayer;
        case TConsoleRight::KickOnlinePlayer:
            return TGuardedAction::KickOnlinePlayer;
    }
    return TGuardedAction::RunConsoleCommand;
}

TRequireRight ConsoleGuard(TAccess& UserAccess, const TServerState& State, IPrompts& Prompts) {
    // The captured references are read at each call, so the check follows whichever server State
    // has selected when the right is exercised.
    return [&UserAccess, &State, &Prompts](TConsoleRight Right) {
        RequireAccess(UserAccess, State, Prompts, GuardedAction(Right));
    };
}

}  // namespace korvath
