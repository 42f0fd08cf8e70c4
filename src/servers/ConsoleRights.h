#pragma once

#include <functional>

namespace korvath {

// The rights the console and the player lists test on the selected server
// before they send or write anything.
enum class TConsoleRight {
    RunCommand,        // console "Run"
    StopServer,        // the console word "stop" while the server runs
    ChangeWhitelist,   // whitelist: add or remove
    ChangeOps,         // operators: add or remove
    BanPlayer,         // banned players "Add player", banned IPs "Add IP"
    UnbanPlayer,       // removing a banned player or address
    BanOnlinePlayer,   // Ban on an online player
    KickOnlinePlayer,  // Kick on an online player
};

// Refuses an action whose right the signed-in user lacks: shows the action's
// refusal in the "Access error" box, then abandons the action with the silent
// abort. Returns when the right is held. The access layer makes one from the
// user's rules (ConsoleGuard in access/AccessChecks.h); tests script it.
using TRequireRight = std::function<void(TConsoleRight Right)>;

}  // namespace korvath
