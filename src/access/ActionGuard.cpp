/*
 * Turns a lifecycle right into its guarded action and hands it to RequireAccess, together with the
 * user's rules, the server state and the prompts.
 */
#include "access/ActionGuard.h"

#include "access/AccessChecks.h"

namespace korvath {

namespace {

TGuardedAction GuardedAction(TLifecycleRight Right) {
    switch (Right) {
        case TLifecycleRight::Start:
            return TGuardedAction::StartServer;
        case TLifecycleRight::Stop:
            return TGuardedAction::StopServer;
        case TLifecycleRight::Terminate:
            return TGuardedAction::TerminateServer;
        case TLifecycleRight::Create:
            return TGuardedAction::CreateServer;
        case TLifecycleRight::Delete:
            return TGuardedAction::DeleteServer;
        case TLifecycleRight::EditInfo:
            return TGuardedAction::EditServerInfo;
        case TLifecycleRight::InstallSoftware:
            return TGuardedAction::InstallSoftware;
    }
    // Reached only when Right holds none of the seven listed enumerators, for example a value cast
    // from an integer; without it the function could end without a return.
    return TGuardedAction::StartServer;
}

}  // namespace

void TActionGuard::Require(TLifecycleRight Right) {
    RequireAccess(FUserAccess, FState, FPrompts, GuardedAction(Right));
}

}  // namespace korvath
