/*
 * Holds the fixed tables of main permissions, server actions and pages with their names and
 * labels, plus the rule of every guarded action, and serves them as spans or by enum value. Every
 * lookup indexes a table by the enum's ordinal, so each array must keep one entry per member in
 * the enum's declaration order. CheckAccess and RefusalMessage read the same TActionRule, so one
 * entry decides both the test and the refusal sentence.
 */
#include "access/AccessTable.h"

#include <array>

namespace korvath {

namespace {

using MP = TMainPerms;
using SA = TServAccess;
using PA = TServPageAccess;
using GA = TGuardedAction;
using RK = TRightKind;

// One entry per TMainPerms member, in declaration order, so Info(TMainPerms::ViewUsers) returns
// MainPerms[2].
constexpr std::array<TMainPermInfo, 4> MainPerms{{
    {MP::Administrator, "Administrator", "Allow Administrator Login (requies account)"},
    {MP::CreateServers, "CreateServers", "Allow Create Servers (requies admin)"},
    {MP::ViewUsers, "ViewUsers", "Allow view users"},
    {MP::ManageUsers, "ManageUsers", "Allow manage users"},
}};

// Position is the ordinal: KickPlayer, declared fourteenth, must sit at index 13 for Info to find
// it.
constexpr std::array<TServAccessInfo, 18> ServActions{{
    {SA::Start, "Start", "Start server"},
    {SA::Stop, "Stop", "Stop server"},
    {SA::ConsoleWrite, "ConsoleWrite", "Write commands"},
    {SA::WhiteListChange, "WhiteListChange", "Change whitelist"},
    {SA::OPsChange, "OPsChange", "Change Ops"},
    {SA::BansChange, "BansChange", "BANS Perms"},
    {SA::DeleteMods, "DeleteMods", "Remove mods"},
    {SA::InstallMods, "InstallMods", "Install mods"},
    {SA::WorldDelete, "WorldDelete", "Delete world data"},
    {SA::ChangeSoftware, "ChangeSoftware", "Change software"},
    {SA::ServerDelete, "ServerDelete", "DELETE server"},
    {SA::ServerInfoChange, "ServerInfoChange", "Edit server info"},
    {SA::Terminate, "Terminate", "Terminate server"},
    {SA::KickPlayer, "KickPlayer", "Kick Perms"},
    {SA::SaveConfiguration, "SaveConfiguration", "Save Configuration"},
    {SA::DownloadWorld, "DownloadWorld", "Download World"},
    {SA::UploadWorld, "UploadWorld", "Upload World"},
    {SA::ToggleMods, "ToggleMods", "Toggle mods"},
}};

// Follows TServPageAccess order, so Info(TServPageAccess::Mods) is Pages[4].
constexpr std::array<TPageInfo, 8> Pages{{
    {PA::Information, "Information", "Server Information", "Information"},
    {PA::Console, "Console", "Console", "Console"},
    {PA::Configuration, "Configuration", "Config Editor", "Config Editor"},
    {PA::Players, "Players", "Players && Bans", "Players+bans"},
    {PA::Mods, "Mods", "Mods && Plugins", "Mods"},
    {PA::World, "World", "World", "World"},
    {PA::Software, "Software", "Server Software", "Software"},
    {PA::Management, "Management", "Server Management", "Management"},
}};

// Builds a main-permission rule with an empty action set. Auth marks actions that also ask for the
// administrator re-check once the right is granted.
constexpr TActionRule Perm(GA A, MP P, const char* Message, bool Auth = false) {
    return {A, RK::MainPerm, P, {}, Message, Auth};
}
// Administrator only fills the Perm field here; CheckAccess reads Perm only for MainPerm rules.
constexpr TActionRule Serv(GA A, TServAccessSet S, const char* Message, bool Auth = false) {
    return {A, RK::ServerAction, MP::Administrator, S, Message, Auth};
}
// A None rule always passes CheckAccess, so this entry only asks for the re-check, and
// RequireAccess never shows its empty sentence.
constexpr TActionRule AuthOnly(GA A) {
    return {A, RK::None, MP::Administrator, {}, "", true};
}

// Indexed by TGuardedAction ordinal, e.g. ActionRule(GA::StopServer) returns Actions[4], so a new
// action must go here at the same place as in the enum. SelectServer is written out in full
// because neither helper builds a ViewServer rule.
const std::array<TActionRule, 32> Actions{{
    {GA::SelectServer,
     RK::ViewServer,
     MP::Administrator,
     {},
     "You have not been given permission to view this server.",
     false},
    Perm(GA::CreateServer, MP::CreateServers, "You are not allowed to create servers.", true),
    Perm(GA::OpenUsers, MP::ViewUsers, "You are not allowed to view/manage users."),
    Serv(GA::StartServer, {SA::Start}, "You are not allowed to start this server."),
    Serv(GA::StopServer, {SA::Stop}, "You are not allowed to stop this server."),
    Serv(GA::TerminateServer, {SA::Terminate}, "You are not allowed to terminate this server."),
    Serv(GA::RunConsoleCommand, {SA::ConsoleWrite}, "You are not allowed to execute commands."),
    Serv(GA::SaveConfiguration, {SA::SaveConfiguration},
         "You are not allowed to save the configuration."),
    Serv(GA::ChangeWhitelist, {SA::WhiteListChange},
         "You are not allowed to change the whitelist."),
    Serv(GA::ChangeOps, {SA::OPsChange}, "You are not allowed to change OPs."),
    Serv(GA::BanPlayer, {SA::BansChange}, "You are not allowed to ban players."),
    Serv(GA::UnbanPlayer, {SA::BansChange}, "You are not allowed to unban players."),
    Serv(GA::BanOnlinePlayer, {SA::BansChange}, "You are not allowed to ban players."),
    Serv(GA::KickOnlinePlayer, {SA::KickPlayer}, "You are not allowed to kick players."),
    Serv(GA::CloudDownloadAddon, {SA::InstallMods},
         "You are not allowed to install mods/plugins/addons/datapacks."),
    Serv(GA::UnzipAddon, {SA::InstallMods},
         "You are not allowed to install plugins/mods/addons/datapacks."),
    Serv(GA::DeleteAddon, {SA::DeleteMods},
         "You are not allowed to remove plugins/mods/addons/datapacks."),
    Serv(GA::BrowseAddons, {SA::InstallMods, SA::DeleteMods},
         "You are not allowed to manage plugins/mods/addons/datapacks."),
    Serv(GA::ToggleAddon, {SA::ToggleMods},
         "You are not allowed to toggle mods/plugins/addons/datapacks."),
    AuthOnly(GA::OpenServerBrowser),
    Serv(GA::DeleteWorld, {SA::WorldDelete}, "You are not allowed to delete world data.", true),
    Serv(GA::DownloadWorld, {SA::DownloadWorld},
         "You are not allowed to download the world files."),
    Serv(GA::UploadWorld, {SA::UploadWorld}, "You are not allowed to upload a new world."),
    Serv(GA::UploadWorldDeleteCurrent, {SA::WorldDelete},
         "You are not allowed to delete world data."),
    Serv(GA::InstallSoftware, {SA::ChangeSoftware},
         "You are not allowed to change the server software."),
    AuthOnly(GA::DownloadSoftwareVersion),
    Serv(GA::EditServerInfo, {SA::ServerInfoChange},
         "You are not allowed to edit server information."),
    Serv(GA::DeleteServer, {SA::ServerDelete},
         "You are not allowed to delete the entire goddang server.", true),
    Perm(GA::CloneServer, MP::CreateServers, "You are not allowed to create servers.", true),
    Perm(GA::AddUser, MP::ManageUsers, "You are not allowed to create users."),
    Perm(GA::ManageUser, MP::ManageUsers, "You are not allowed to manage users."),
    Perm(GA::ShowLoginKey, MP::ManageUsers, "You are not allowed to view this."),
}};

// Casts the enum to its ordinal and indexes directly; the Action, Access, Perm or Page field that
// each entry stores is not compared.
template <typename Table, typename Key>
const auto& ByOrdinal(const Table& T, Key K) {
    // Every table lists its members in ordinal order.
    return T[static_cast<size_t>(K)];
}

}  // namespace

// Each span views a static array, so it stays valid for the whole run and lists members in ordinal
// order.
std::span<const TMainPermInfo> MainPermTable() {
    return MainPerms;
}
std::span<const TServAccessInfo> ServAccessTable() {
    return ServActions;
}
std::span<const TPageInfo> PageTable() {
    return Pages;
}
std::span<const TActionRule> ActionRuleTable() {
    return Actions;
}

const TMainPermInfo& Info(TMainPerms Perm) {
    return ByOrdinal(MainPerms, Perm);
}
const TServAccessInfo& Info(TServAccess Access) {
    return ByOrdinal(ServActions, Access);
}
const TPageInfo& Info(TServPageAccess Page) {
    return ByOrdinal(Pages, Page);
}
const TActionRule& ActionRule(TGuardedAction Action) {
    return ByOrdinal(Actions, Action);
}

QString RefusalMessage(TGuardedAction Action) {
    // Message is a UTF-8 literal from the table; for a None rule this gives an empty string.
    return QString::fromUtf8(ActionRule(Action).Message);
}

}  // namespace korvath
