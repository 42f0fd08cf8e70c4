#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace korvath::GameServer {

// What the client relies on from a game server program (a Minecraft Java
// Edition server) in its folder on the host. The client never talks to the
// game over the network: it starts it through start.sh inside a tmux session
// named by the server ID, types console lines into that session, reads what
// the game prints there, and reads and writes the game's files below.
//
// Names are relative to the server folder; folder names end with "/".

// The game server program; store entries ending in ".jar" are installed as it.
inline const QString JarFile = QStringLiteral("server.jar");
// Run in the foreground of the tmux session: the session lives exactly as long
// as the game. Copied from the templates when a server is made, as is eula.txt.
inline const QString StartScript = QStringLiteral("start.sh");
inline const QString EulaFile = QStringLiteral("eula.txt");
// Written by the game on its first start: "key=value" lines and "#" comments,
// LF line ends. Changes made while the game is stopped apply at its next start.
inline const QString PropertiesFile = QStringLiteral("server.properties");
// The server's picture: a PNG of IconSize by IconSize pixels.
inline const QString IconFile = QStringLiteral("server-icon.png");
inline constexpr int IconSize = 64;

// Worlds: the game keeps the Nether and the End either inside the world
// folder or in the two sibling folders.
inline const QString WorldFolder = QStringLiteral("world/");
inline const QString NetherInWorldFolder = QStringLiteral("world/DIM-1/");
inline const QString EndInWorldFolder = QStringLiteral("world/DIM1/");
inline const QString NetherFolder = QStringLiteral("world_nether/");
inline const QString EndFolder = QStringLiteral("world_the_end/");

// Add-ons: every file in one of these folders is one add-on the game loads.
// The same name followed by DisabledSuffix holds switched-off add-ons, which
// the game does not load.
inline const QString PluginsFolder = QStringLiteral("plugins/");
inline const QString ModsFolder = QStringLiteral("mods/");
inline const QString AddonsFolder = QStringLiteral("addons/");
inline const QString DatapacksFolder = QStringLiteral("world/datapacks/");
inline const QString DisabledSuffix = QStringLiteral("_disabled");

// The player lists: each file a JSON array of objects. Players carry "name",
// addresses "ip"; bans also carry "expires". Files edited while the game is
// stopped apply at its next start; while it runs, the game rewrites them
// itself after the console commands below.
inline const QString WhitelistFile = QStringLiteral("whitelist.json");
inline const QString OpsFile = QStringLiteral("ops.json");
inline const QString BannedPlayersFile = QStringLiteral("banned-players.json");
inline const QString BannedIpsFile = QStringLiteral("banned-ips.json");
inline const QString NameKey = QStringLiteral("name");
inline const QString IpKey = QStringLiteral("ip");
inline const QString ExpiresKey = QStringLiteral("expires");

// Console lines: each prefix is followed by a player name or an address.
inline const QString WhitelistAddCommand = QStringLiteral("whitelist add ");
inline const QString WhitelistRemoveCommand = QStringLiteral("whitelist remove ");
inline const QString OpCommand = QStringLiteral("op ");
inline const QString DeopCommand = QStringLiteral("deop ");
inline const QString BanCommand = QStringLiteral("ban ");
inline const QString PardonCommand = QStringLiteral("pardon ");
inline const QString BanIpCommand = QStringLiteral("ban-ip ");
inline const QString PardonIpCommand = QStringLiteral("pardon-ip ");
inline const QString KickCommand = QStringLiteral("kick ");
// Stops the game; its program, and with it the tmux session, then ends.
inline const QString StopCommand = QStringLiteral("stop");

// The four player lists in the order of their kind numbers (0 to 3), with the
// key that names an entry and the console lines that add and remove one.
enum class TPlayerListKind { Whitelist = 0, Ops = 1, BannedPlayers = 2, BannedIps = 3 };

struct TPlayerListContract {
    TPlayerListKind Kind;
    const QString& File;
    const QString& Key;
    bool HasExpires;
    const QString& AddCommand;
    const QString& RemoveCommand;
};

inline const std::array<TPlayerListContract, 4> PlayerLists = {{
    {TPlayerListKind::Whitelist, WhitelistFile, NameKey, false, WhitelistAddCommand,
     WhitelistRemoveCommand},
    {TPlayerListKind::Ops, OpsFile, NameKey, false, OpCommand, DeopCommand},
    {TPlayerListKind::BannedPlayers, BannedPlayersFile, NameKey, true, BanCommand, PardonCommand},
    {TPlayerListKind::BannedIps, BannedIpsFile, IpKey, true, BanIpCommand, PardonIpCommand},
}};

// The game prints a player's name followed by one of these when the player
// comes or goes.
inline const QString JoinedSuffix = QStringLiteral(" joined the game");
inline const QString LeftSuffix = QStringLiteral(" left the game");

enum class TPlayerEventKind { Joined, Left };

struct TPlayerEvent {
    TPlayerEventKind Kind;
    QString Name;

    bool operator==(const TPlayerEvent&) const = default;
};

// Recognises one console line that tells of a player joining or leaving: the
// message, after the log prefix up to the first "]: " when there is one, is a
// name without blanks followed by JoinedSuffix or LeftSuffix. The suffix is
// matched in any letter case; the name keeps its own. A line feed or carriage
// return at the end is ignored. Anything else, such as a chat line that
// merely ends with the words, gives nothing.
std::optional<TPlayerEvent> ParsePlayerEvent(QStringView Line);

}  // namespace korvath::GameServer
