#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "servers/Console.h"
#include "servers/ConsoleRights.h"
#include "servers/GameServerContract.h"
#include "servers/ServerRecords.h"
#include "ssh/Result.h"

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

    // The largest list file read; a larger one is a list that failed to read.
    static constexpr qint64 MaxListBytes = qint64{16} * 1024 * 1024;

    // Reads the four files of the selected server. A missing file is an
    // empty list. A file that cannot be read (unreadable, larger than
    // MaxListBytes) or is not a JSON array shows no rows and has its reason
    // in ReadErrors; such a list cannot be edited until it reads.
    void LoadPlayerLists();
    // Why each list failed to read; empty for a list that read.
    std::array<QString, KindCount> ReadErrors;
    const QString& ReadError(TKind Kind) const { return ReadErrors[static_cast<size_t>(Kind)]; }
    // The list of a file's bytes; a failure says why it is not a list.
    static TResult<TPlayerJson> ParseListBytes(const QByteArray& Bytes, const QString& File);
    // The text of a file in the selected server's folder; empty when it
    // cannot be read.
    QString ReadServerFile(const QString& Name);
    // Writes the kind's list to its file with 4-space indentation.
    bool SavePlayerList(TKind Kind);
    // A list as its file holds it after a file edit.
    static QString ListText(const TPlayerJson& List);
    // A file's text as a list; anything that is not a JSON array gives an
    // empty list.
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
    // The same edits by name, for a caller without input box or rows (the
    // command line): test the right, then edit the file (server stopped, or
    // Shift) or send the game's command. Removing needs Name on the list read
    // (the first entry whose name matches, letters A to Z in either case).
    // False, with the reason in LastError, when the list could not be read,
    // the name is not on it, or the file could not be written.
    bool AddName(TKind Kind, const QString& Name, bool Shift);
    bool RemoveName(TKind Kind, const QString& Name, bool Shift);
    // The kind whose file is List + ".json" (as korvath-cli players prints
    // it); nothing for any other text.
    static std::optional<TKind> KindOfListName(const QString& List);
    static QString ListName(TKind Kind);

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
    // Why the last edit or write of a list failed.
    QString LastError;

private:
    TPlayerJson& List(TKind Kind) { return PlayerLists[static_cast<size_t>(Kind)]; }
    const TPlayerJson& List(TKind Kind) const { return PlayerLists[static_cast<size_t>(Kind)]; }
    void SendGameCommand(const QString& Text);
    void LoadPlayerList(TKind Kind);
    // False, with LastError, when the kind's list failed to read.
    bool CheckReadable(TKind Kind);
    bool AddChecked(TKind Kind, const QString& Name, bool Shift);
    bool RemoveRowChecked(TKind Kind, int Row, bool Shift);
    // Shows LastError.
    void Complain();
    // The bytes each list was read from; nothing for a missing file.
    std::array<std::optional<QByteArray>, KindCount> FReadBytes;

    THexTransfer& FTransfer;
    const TServerState& FServers;
    TConsole& FConsole;
    TRequireRight FRequireRight;
    IPrompts& FPrompts;
};

}  // namespace korvath
