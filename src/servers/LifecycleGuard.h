#pragma once

namespace korvath {

// The rights the lifecycle and software actions test, each on the selected
// server (creating and cloning test the main permission to create servers).
enum class TLifecycleRight {
    Start,
    Stop,
    Terminate,
    Create,  // "New", "Clone Server", "Clone Server Config"
    Delete,
    EditInfo,  // picture, server name, server ID, folder name
    InstallSoftware,
};

// The checks an action runs before it touches the host, as the signed-in
// user's rules grant them. The access layer implements it for the windows and
// the command-line client; tests script it.
class ILifecycleGuard {
public:
    virtual ~ILifecycleGuard() = default;
    // Refuses an action whose right the user lacks: shows the action's
    // refusal in the "Access error" box, then abandons the action with the
    // silent abort.
    virtual void Require(TLifecycleRight Right) = 0;
    // The administrator confirmation; false ends the action silently. A user
    // without the administrator permission is refused with an access error.
    virtual bool Authenticate() = 0;
    // Whether the user's rules are in force (false: the host account's own
    // credentials, every right).
    virtual bool RulesInForce() const = 0;
};

}  // namespace korvath
