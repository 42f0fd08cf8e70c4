#pragma once

#include <QString>
#include <QVector>
#include <cstdint>

#include "access/Credentials.h"
#include "access/EnumSet.h"

namespace korvath {

class TServerState;

// Program-wide rights of a user.
enum class TMainPerms { Administrator, CreateServers, ViewUsers, ManageUsers };
using TMainPermsSet = TEnumSet<TMainPerms, 4>;

// Actions a user may take on one server.
enum class TServAccess {
    Start,
    Stop,
    ConsoleWrite,
    WhiteListChange,
    OPsChange,
    BansChange,
    DeleteMods,
    InstallMods,
    WorldDelete,
    ChangeSoftware,
    ServerDelete,
    ServerInfoChange,
    Terminate,
    KickPlayer,
    SaveConfiguration,
    DownloadWorld,
    UploadWorld,
    ToggleMods,
};
using TServAccessSet = TEnumSet<TServAccess, 18>;

// Pages of the server view a user may see.
enum class TServPageAccess {
    Information,
    Console,
    Configuration,
    Players,
    Mods,
    World,
    Software,
    Management,
};
using TServPageAccessSet = TEnumSet<TServPageAccess, 8>;

// Cipher key of the host password inside an access string in host mode; only
// its low 16 bits matter.
inline constexpr int64_t HostPasswordCipherKey = 0x4E92;

// The rule for one server.
struct TServerAccess {
    QString ServerID;
    bool ViewServer = false;
    TServAccessSet SettingsAccess;
    TServPageAccessSet PagesAccess;

    bool Has(TServAccess Access) const { return SettingsAccess.Has(Access); }

    // The rule line "S:ID:view:pages:actions", each list an ordinal followed by
    // "," per member in ascending order, e.g. "S:lobby:true:0,1,3,:0,1,".
    QString ToString() const;

    // Reads a rule line. A line whose first field is not "S" changes nothing
    // and succeeds. Missing trailing fields read as empty (the fields present
    // are read, nothing beyond them); fields after the fifth are ignored.
    // Ordinals out of range are ignored. An entry that is not a whole number
    // fails with a reason in Error; the fields read before it stay set.
    bool FromString(const QString& Str, QString* Error = nullptr);

    bool operator==(const TServerAccess&) const = default;
};

// One user's rules. With Enabled false the user has every right.
struct TAccess {
    bool Enabled = false;
    QString UserID;
    TMainPermsSet FPerms;
    QVector<TServerAccess> FServers;  // first match wins
    TServerAccess FDefaultAccess;     // for servers without a rule of their own

    // The rule for the selected server of State. With no server selected there
    // is nothing to grant: NoAccess(), or AllAccess() when disabled.
    TServerAccess ThisServer(const TServerState& State);
    // The rule for the catalogue entry Index of State (NoAccess() or, when
    // disabled, AllAccess() for an index outside the catalogue).
    TServerAccess ServerPermissions(const TServerState& State, int Index);
    // With Enabled false AllAccess(); otherwise the first rule whose ServerID
    // equals ID exactly (case-sensitive), or DefaultAccess().
    TServerAccess ServerPermissions(const QString& ID);
    // Every page and action, ViewServer true, empty ID; also grants this
    // record all four main permissions.
    TServerAccess AllAccess();
    TServerAccess DefaultAccess() const { return FDefaultAccess; }
    static TServerAccess NoAccess() { return TServerAccess(); }

    // A user whose rules are disabled holds every main permission from the
    // start, not only once a server has been resolved.
    bool HasPerm(TMainPerms Perm) const { return !Enabled || FPerms.Has(Perm); }
    bool AllowAdmin() const { return HasPerm(TMainPerms::Administrator); }
    bool AllowCreate() const { return HasPerm(TMainPerms::CreateServers); }

    int AddServer(const TServerAccess& Server);
    // Parses a rule line into an empty rule and appends it, also when the line
    // is no rule line (an empty rule is then appended). -1 and nothing
    // appended when the line holds an entry that is not a whole number.
    int AddServer(const QString& ServerUnparsed, QString* Error = nullptr);

    // Reads the local access file Filename (UTF-8; a byte-order mark is
    // skipped) with FromString. False with a reason when the file cannot be
    // read or does not parse.
    bool LoadFromFile(const QString& Filename, const QString& APassword, bool HostMode,
                      TCredentials& Credentials, QString* Error = nullptr);
    // Replaces the local file FileName with a UTF-8 byte-order mark followed by
    // ToString(APassword, HostMode).
    bool WriteToFile(const QString& FileName, const QString& APassword, bool HostMode,
                     const TCredentials& Credentials) const;

    // Reads an access string. Sets Enabled; in host mode replaces Credentials
    // (all four fields at once, and only when the port reads). Server rules
    // are appended to those already held. False with a reason in Error when a
    // required line is missing or an entry is not a whole number; whatever
    // was read before stays.
    bool FromString(const QString& AString, const QString& APassword, bool HostMode,
                    TCredentials& Credentials, QString* Error = nullptr);
    // The access string: the plain form (PlainText) enciphered with
    // BuildPassword(APassword).
    QString ToString(const QString& APassword, bool HostMode,
                     const TCredentials& Credentials) const;
    // Lines ended by CR LF: UserID; in host mode Host, Username, the host
    // password enciphered with HostPasswordCipherKey, Port; the main
    // permissions; the default rule; one line per server rule.
    QString PlainText(bool HostMode, const TCredentials& Credentials) const;
};

}  // namespace korvath
