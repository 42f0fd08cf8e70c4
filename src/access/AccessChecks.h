#pragma once

#include <QString>

#include "access/AccessRules.h"
#include "access/AccessTable.h"
#include "host/Prompts.h"
#include "servers/ConsoleRights.h"

namespace korvath {

class TServerState;

// The checks every action handler runs before anything else. UserAccess is
// the signed-in user's rules; State supplies the selected server.

bool HasServerAccess(TAccess& UserAccess, const TServerState& State, TServAccess A);
bool HasPageAccess(TAccess& UserAccess, const TServerState& State, TServPageAccess P);

// Shows the "Access error" box with Message, then abandons the current action
// with the silent abort.
[[noreturn]] void AccessError(IPrompts& Prompts, const QString& Message);

// Whether the user holds the right Action needs (always true for an action
// that needs none).
bool CheckAccess(TAccess& UserAccess, const TServerState& State, TGuardedAction Action);
// CheckAccess, refusing with the action's own sentence through AccessError.
void RequireAccess(TAccess& UserAccess, const TServerState& State, IPrompts& Prompts,
                   TGuardedAction Action);

// RequireAccess for an action whose right is a main permission, which no
// selected server enters (the users manager's and the sidebar's).
void RequireMainAccess(const TAccess& UserAccess, IPrompts& Prompts, TGuardedAction Action);

// The guarded action of a console or player-list right.
TGuardedAction GuardedAction(TConsoleRight Right);
// The right check of the console and the player lists: RequireAccess on the
// selected server of State with the user's rules. The three must outlive it.
TRequireRight ConsoleGuard(TAccess& UserAccess, const TServerState& State, IPrompts& Prompts);

}  // namespace korvath
