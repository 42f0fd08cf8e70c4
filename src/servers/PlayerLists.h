#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <nlohmann/json.hpp>

#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "servers/Console.h"
#include "servers/ConsoleRights.h"
#include "servers/GameServerContract.h"
#include "servers/ServerRecords.h"

namespace korvath {

// One player list as the game's file holds it: keys keep their order, so that
// what the game writes (identifiers, dates, sources, reasons, levels) survives
// a file edit as it was.
using TPlayerJson = nlohmann::ordered_json;

// The texts of one list's tab and of its add button's input box.
struct TPlayerListTexts {
    QString Tab;
    QString Heading;
    QString AddButton;
    QString InputTitle;
    QString InputPrompt;
};

// The online players worked out from a console's text.
struct TOnlineScan {
    QStringList Players;  // in the order they joined; a name can be there twice
    int Joins = 0;
    int Leaves = 0;

    bool operator==(const TOnlineScan&) const = default;
};

// The "Players && Bans" page without widgets: the selected server's four
// player lists read from and written to its files, changes made through the
// game's console while it runs, and the online players read from its console.
class TPlayerLists final {
public:
    using TKind = GameServer::TPlayerListKind;
    static constexpr int KindCount = 4;
    // The OnlineUpdate timer's interval, in milliseconds.
    static constexpr int OnlineUpdateInterval = 3000;
    static const QString DeleteLabel;  // "  🗑️  Delete  "
    static const QString KickLabel;    // "  🪓  Kick  "
    static const QString BanLabel;     // "  ❎   Ban  "
    static const QString NotFound;     // an "expires" that is missing or empty
    static const QString OfflineText;  // "Server is currently offline."

    TPlayerLists(THexTransfer& Transfer, const TServerState& Servers, TConsole& Console,
                 TRequireRight RequireRight, IPrompts& Prompts);
    TPlayerLists(const TPlayerLists&) = delete;
    TPlayerLists& operator=(const TPlayerLists&) = delete;

    // The four lists by kind, each a JSON array.
    std::array<TPlayerJson, KindCount> PlayerLists;
    QStringList OnlinePlayers;
    // "Status: N joins, N disconnects"; empty while the server is stopped.
    QString Status;

    static const TPlayerListTexts& Texts(TKind Kind);
    static const GameServer::TPlayerListContract& Contract(TKind Kind);

    // Forgets what was read of a server: the four lists empty, no online
    // players, no status line.
    void Clear();

    // Reads the four files of the selected server. A file that is missing,
    // unreadable, not JSON or not a JSON array gives an empty list.
    void LoadPlayerLists();
    // The text of a file in the selected server's folder; empty when it
    // cannot be read.
    QString ReadServerFile(const QString& Name);
    bool WriteServerFile(const QString& Name, const QString& Text);
    // Writes the kind's list to its file with 4-space indentation.
    bool SavePlayerList(TKind Kind);
    // A list as its file holds it after a file edit.
    static QString ListText(const TPlayerJson& List);
    // A file's text as a list.
    static TPlayerJson ParseList(const QString& Text);

    int RowCount(TKind Kind) const;
    // The row's "name" ("ip" for addresses); empty when the entry has none.
    QString EntryName(TKind Kind, int Row) const;
    // The row's "expires", or NotFound when it is missing or empty.
    QString EntryExpires(TKind Kind, int Row) const;

    // The add button: tests the right, asks for the text, then edits the file
    // (server stopped, or Shift held) or sends the game's command.
    void AddPlayerListEntry(TKind Kind, bool Shift);
    // A click on a row: tests the right (for a click anywhere on the row),
    // then, for a click on the delete label, edits the file or sends the
    // game's command as AddPlayerListEntry does.
    void RemovePlayerListEntry(TKind Kind, int Row, bool OnDeleteLabel, bool Shift);

    // Captures the console and works out the online players and the status
    // line from it; empty while the server is stopped.
    void UpdateOnlinePlayers();
    // The join and leave messages of a console's text, scanned as the game's
    // lines run together.
    static TOnlineScan ScanOnlinePlayers(const QString& ConsoleText);
    static QString StatusText(int Joins, int Leaves);
    // The Ban and Kick labels of an online player's row; both go through the
    // game's console.
    void BanOnlinePlayer(int Row);
    void KickOnlinePlayer(int Row);

    bool ServerRuns() const;
    // Why the last write of a list failed.
    QString LastError;

private:
    TPlayerJson& List(TKind Kind) { return PlayerLists[static_cast<size_t>(Kind)]; }
    const TPlayerJson& List(TKind Kind) const { return PlayerLists[static_cast<size_t>(Kind)]; }
    void SendGameCommand(const QString& Text);
    void SaveOrComplain(TKind Kind);

    THexTransfer& FTransfer;
    const TServerState& FServers;
    TConsole& FConsole;
    TRequireRight FRequireRight;
    IPrompts& FPrompts;
};

}  // namespace korvath
