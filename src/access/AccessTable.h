#pragma once

#include <QString>
#include <span>

#include "access/AccessRules.h"

namespace korvath {

// The one table of rights: the names and labels of every permission, and for
// every guarded action the right it needs, the sentence that refuses it and
// whether it also asks for the administrator re-check. Pages and dialogs take
// their texts from here.

struct TMainPermInfo {
    TMainPerms Perm;
    const char* Name;   // the member's name, as the command-line client prints it
    const char* Label;  // check box of the rule editor
};

struct TServAccessInfo {
    TServAccess Access;
    const char* Name;
    const char* Label;
};

struct TPageInfo {
    TServPageAccess Page;
    const char* Name;
    // Tab caption of the server view. Written as Qt takes it: "&&" shows as
    // one ampersand.
    const char* Caption;
    const char* Label;
};

std::span<const TMainPermInfo> MainPermTable();
std::span<const TServAccessInfo> ServAccessTable();
std::span<const TPageInfo> PageTable();

const TMainPermInfo& Info(TMainPerms Perm);
const TServAccessInfo& Info(TServAccess Access);
const TPageInfo& Info(TServPageAccess Page);

// Every action that is refused without the right it needs.
enum class TGuardedAction {
    SelectServer,              // server list: selecting a server
    CreateServer,              // sidebar "New"
    OpenUsers,                 // sidebar users button
    StartServer,               // "Start"; the console word "start"
    StopServer,                // "Stop"; the console word "stop"
    TerminateServer,           // terminate button; the console word "terminate"
    RunConsoleCommand,         // console "Run"
    SaveConfiguration,         // config editor "Save"
    ChangeWhitelist,           // whitelist: add or remove
    ChangeOps,                 // operators: add or remove
    BanPlayer,                 // banned players "Add player", banned IPs "Add IP"
    UnbanPlayer,               // removing a banned player or IP
    BanOnlinePlayer,           // Ban on an online player
    KickOnlinePlayer,          // Kick on an online player
    CloudDownloadAddon,        // add-ons "Cloud Download"
    UnzipAddon,                // add-ons "Unzip"
    DeleteAddon,               // add-ons "Delete"
    BrowseAddons,              // add-ons "Browse"
    ToggleAddon,               // ticking or unticking an add-on
    OpenServerBrowser,         // the server browser's cover panel
    DeleteWorld,               // "Delete World"
    DownloadWorld,             // "Download World"
    UploadWorld,               // "Upload World"
    UploadWorldDeleteCurrent,  // "Upload World" when the current world goes first
    InstallSoftware,           // "Install Software"
    DownloadSoftwareVersion,   // download-new-version button
    EditServerInfo,            // picture, server name, server ID, folder name
    DeleteServer,              // "Delete Server"
    CloneServer,               // "Clone Server", "Clone Server Config"
    AddUser,                   // users manager "Add new user"
    ManageUser,                // "Edit Access", "Delete", "To file...", enabling or disabling
    ShowLoginKey,              // users manager login-key button
};

enum class TRightKind {
    None,          // nothing to test
    ViewServer,    // the server may be viewed
    MainPerm,      // Perm must be held
    ServerAction,  // every member of Actions must be allowed on the selected server
};

struct TActionRule {
    TGuardedAction Action;
    TRightKind Kind;
    TMainPerms Perm;         // with MainPerm
    TServAccessSet Actions;  // with ServerAction
    const char* Message;     // refusal sentence; empty with None
    bool Authenticate;       // the administrator re-check follows a granted right
};

std::span<const TActionRule> ActionRuleTable();
const TActionRule& ActionRule(TGuardedAction Action);
QString RefusalMessage(TGuardedAction Action);

}  // namespace korvath
