/*
 * Keeps the selected server's four player lists in memory, read from the host through the transfer
 * with a size cap, and writes them back only when the host file still holds the bytes last read.
 * Each edit either changes the file, when the server is stopped or Shift is held, or types the
 * game's console command and then reads every list again. Every public action tests its right
 * through the right callback first, which returns only when the right is held. A list that failed
 * to read blocks every edit of it until a later load succeeds. Online players and the status line
 * come from scanning the captured console text for join and leave messages.
 */
#include "servers/PlayerLists.h"

#include <string>

namespace korvath {

const QString TPlayerLists::DeleteLabel = QString::fromUtf8("  \U0001F5D1\uFE0F  Delete  ");
const QString TPlayerLists::KickLabel = QString::fromUtf8("  \U0001FA93  Kick  ");
const QString TPlayerLists::BanLabel = QString::fromUtf8("  \u274E   Ban  ");
const QString TPlayerLists::NotFound = QStringLiteral("Not Found");
const QString TPlayerLists::OfflineText = QStringLiteral("Server is currently offline.");

namespace {

using TKind = TPlayerLists::TKind;

// Indexed by kind number, so the rows follow TPlayerListKind's order: whitelist, ops, banned
// players, banned IPs. The function-local static is built on first use.
const std::array<TPlayerListTexts, TPlayerLists::KindCount>& AllTexts() {
    static const std::array<TPlayerListTexts, TPlayerLists::KindCount> texts = {{
        {QStringLiteral("Whitelisted"), QStringLiteral("Whitelisted players"),
         QStringLiteral("Add player"), QStringLiteral("Add to whitelist"),
         QStringLiteral("Enter the username to add to the whitelist.")},
        {QStringLiteral("Server Operators"), QStringLiteral("Server operators"),
         QStringLiteral("Add player"), QStringLiteral("Add server operator"),
         QStringLiteral("Enter the username to make an op.")},
        {QStringLiteral("Banned Players"), QStringLiteral("Banned players"),
         QStringLiteral("Add player"), QStringLiteral("Ban a player"),
         QStringLiteral("Enter the username to ban them.")},
        {QStringLiteral("Banned IPs"), QStringLiteral("Banned IPs"), QStringLiteral("Add IP"),
         QStringLiteral("Ban a IP"), QStringLiteral("Enter the IP to blacklist it.")},
    }};
    return texts;
}

// The right an add needs; both ban lists share BanPlayer. The return after the switch is reached
// only for a value outside the enum.
TConsoleRight AddRight(TKind Kind) {
    switch (Kind) {
        case TKind::Whitelist:
            return TConsoleRight::ChangeWhitelist;
        case TKind::Ops:
            return TConsoleRight::ChangeOps;
        case TKind::BannedPlayers:
        case TKind::BannedIps:
            return TConsoleRight::BanPlayer;
    }
    return TConsoleRight::BanPlayer;
}

// Mirrors AddRight, with UnbanPlayer for both ban lists.
TConsoleRight RemoveRight(TKind Kind) {
    switch (Kind) {
        case TKind::Whitelist:
            return TConsoleRight::ChangeWhitelist;
        case TKind::Ops:
            return TConsoleRight::ChangeOps;
        case TKind::BannedPlayers:
        case TKind::BannedIps:
            return TConsoleRight::UnbanPlayer;
    }
    return TConsoleRight::UnbanPlayer;
}

// nlohmann keys are std::string; toStdString gives the UTF-8 bytes.
std::string Key(const QString& Text) {
    return Text.toStdString();
}

// A member's value as text: a string as it is, anything else as JSON.
QString ValueText(const TPlayerJson& Entry, const QString& Name) {
    if (!Entry.is_object()) return {};
    const auto it = Entry.find(Key(Name));
    // A missing member and a JSON null both give empty text, which EntryExpires turns into
    // NotFound.
    if (it == Entry.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // A compact dump, so a number member 5 gives "5"; invalid UTF-8 is replaced instead of making
    // dump throw.
    return QString::fromStdString(it->dump(-1, ' ', false, TPlayerJson::error_handler_t::replace));
}

// Text with only the letters A to Z made small, so that positions agree.
QString AsciiLower(const QString& Text) {
    QString out = Text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

qsizetype Occurrences(const QString& Text, const QString& What) {
    qsizetype count = 0;
    // Each search resumes after the previous match, so matches never overlap: "aa" in "aaaa"
    // counts 2.
    for (qsizetype at = Text.indexOf(What); at >= 0; at = Text.indexOf(What, at + What.size()))
        ++count;
    return count;
}

}  // namespace

TPlayerLists::TPlayerLists(THexTransfer& Transfer, const TServerState& Servers, TConsole& Console,
                           TRequireRight RequireRight, IPrompts& Prompts)
    : FTransfer(Transfer),
      FServers(Servers),
      FConsole(Console),
      FRequireRight(std::move(RequireRight)),
      FPrompts(Prompts) {
    // Every list starts as an empty array and every read error as empty, so rows can be asked for
    // before any load.
    Clear();
}

void TPlayerLists::Clear() {
    for (TPlayerJson& list : PlayerLists) list = TPlayerJson::array();
    // With no read errors left, CheckReadable passes for every list until the next load.
    for (QString& error : ReadErrors) error.clear();
    for (std::optional<QByteArray>& bytes : FReadBytes) bytes.reset();
    OnlinePlayers.clear();
    Status.clear();
}

const TPlayerListTexts& TPlayerLists::Texts(TKind Kind) {
    // The kind's number is the index, so it must be 0 to 3.
    return AllTexts()[static_cast<size_t>(Kind)];
}

const GameServer::TPlayerListContract& TPlayerLists::Contract(TKind Kind) {
    // GameServer::PlayerLists has its rows in kind order, so the same index works.
    return GameServer::PlayerLists[static_cast<size_t>(Kind)];
}

bool TPlayerLists::ServerRuns() const {
    // Counts as stopped when nothing is selected, so edits then take the file path, which
    // SavePlayerList refuses without a selection.
    return FServers.HasSelection() && FServers.CurrentServer().Running();
}

TPlayerJson TPlayerLists::ParseList(const QString& Text) {
    // The null callback and false make bad text a discarded value instead of an exception; that
    // and any non-array both give an empty array.
    TPlayerJson parsed = TPlayerJson::parse(Text.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return TPlayerJson::array();
    return parsed;
}

TResult<TPlayerJson> TPlayerLists::ParseListBytes(const QByteArray& Bytes, const QString& File) {
    try {
        // This overload throws, so the exception's message can say what is wrong with the file.
        TPlayerJson parsed = TPlayerJson::parse(Bytes.cbegin(), Bytes.cend());
        if (!parsed.is_array()) return Fail(File + QStringLiteral(" does not hold a JSON array"));
        return parsed;
    } catch (const TPlayerJson::exception& e) {
        // nlohmann's text without its "[json.exception.…] " prefix.
        QString why = QString::fromUtf8(e.what());
        if (why.startsWith(QLatin1Char('[')))
            why = why.mid(why.indexOf(QLatin1Char(']')) + 1).trimmed();
        return Fail(File + QStringLiteral(" is not valid JSON: ") + why);
    }
}

QString TPlayerLists::ListText(const TPlayerJson& List) {
    // Four-space indentation; ordered_json writes each entry's keys in the order they were read.
    return QString::fromStdString(List.dump(4, ' ', false, TPlayerJson::error_handler_t::replace));
}

std::optional<TKind> TPlayerLists::KindOfListName(const QString& List) {
    // An exact, case-sensitive match on the file name less ".json": "banned-ips" gives BannedIps.
    for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists)
        if (ListName(contract.Kind) == List) return contract.Kind;
    return std::nullopt;
}

QString TPlayerLists::ListName(TKind Kind) {
    return Contract(Kind).File.chopped(5);  // without ".json"
}

QString TPlayerLists::ReadServerFile(const QString& Name) {
    // With nothing selected, the host is never touched.
    if (!FServers.HasSelection()) return {};
    return FTransfer.LoadFileText(HostPaths::ServerFile(FServers.CurrentServer().Folder, Name));
}

void TPlayerLists::LoadPlayerList(TKind Kind) {
    const size_t at = static_cast<size_t>(Kind);
    // The slot is reset first, so every early return leaves an empty list with no read bytes.
    PlayerLists[at] = TPlayerJson::array();
    ReadErrors[at].clear();
    FReadBytes[at].reset();
    if (!FServers.HasSelection()) return;
    const QString& file = Contract(Kind).File;
    const TResult<std::optional<QByteArray>> read = FTransfer.LoadOptionalSmallFile(
        HostPaths::ServerFile(FServers.CurrentServer().Folder, file), MaxListBytes);
    if (!read) {
        ReadErrors[at] = file + QStringLiteral(" could not be read: ") + read.Error().trimmed();
        return;
    }
    if (!read->has_value()) return;  // no file yet: an empty list
    TResult<TPlayerJson> parsed = ParseListBytes(**read, file);
    if (!parsed) {
        ReadErrors[at] = parsed.Error();
        return;
    }
    PlayerLists[at] = std::move(parsed).Value();
    // Kept only after a good parse; SavePlayerList hands these bytes to WriteFileIfUnchanged for
    // the comparison.
    FReadBytes[at] = **read;
}

void TPlayerLists::LoadPlayerLists() {
    for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists)
        LoadPlayerList(contract.Kind);
}

bool TPlayerLists::CheckReadable(TKind Kind) {
    if (ReadError(Kind).isEmpty()) return true;
    // For example, "ops.json is not valid JSON: …. It cannot be changed until it reads."
    LastError = ReadError(Kind) + QStringLiteral(". It cannot be changed until it reads.");
    return false;
}

bool TPlayerLists::SavePlayerList(TKind Kind) {
    // A list that failed to read holds no rows: writing it would replace
    // every entry of the file with nothing.
    if (!CheckReadable(Kind)) return false;
    if (!FServers.HasSelection()) return false;
    const size_t at = static_cast<size_t>(Kind);
    const QString& file = Contract(Kind).File;
    // Written only if the file is still what was read: another
    // administrator's change since is never written over.
    const QByteArray bytes = ListText(List(Kind)).toUtf8();
    const TResult<TWriteOutcome> written = FTransfer.WriteFileIfUnchanged(
        HostPaths::ServerFile(FServers.CurrentServer().Folder, file), FReadBytes[at], bytes);
    if (!written) {
        LastError = written.Error();
        return false;
    }
    if (*written == TWriteOutcome::ChangedSinceRead) {
        // Reading again replaces the unsaved in-memory edit with the host's current list, so the
        // view shows what the file holds.
        LoadPlayerList(Kind);
        LastError = file + QStringLiteral(
                               " changed on the host since it was read (another change came "
                               "first); nothing was saved. It was read again: make the change once "
                               "more.");
        return false;
    }
    // The written bytes become the new baseline, so the next save is compared against what this
    // one wrote.
    FReadBytes[at] = bytes;
    LastError.clear();
    return true;
}

void TPlayerLists::Complain() {
    FPrompts.ShowMessage(QStringLiteral("Players && Bans"), LastError, TMsgKind::Error);
}

int TPlayerLists::RowCount(TKind Kind) const {
    return static_cast<int>(List(Kind).size());
}

QString TPlayerLists::EntryName(TKind Kind, int Row) const {
    // A row out of range gives empty text without indexing the array.
    if (Row < 0 || Row >= RowCount(Kind)) return {};
    return ValueText(List(Kind)[static_cast<size_t>(Row)], Contract(Kind).Key);
}

QString TPlayerLists::EntryExpires(TKind Kind, int Row) const {
    if (Row < 0 || Row >= RowCount(Kind)) return NotFound;
    const QString expires = ValueText(List(Kind)[static_cast<size_t>(Row)], GameServer::ExpiresKey);
    return expires.isEmpty() ? NotFound : expires;
}

void TPlayerLists::SendGameCommand(const QString& Text) {
    // CurrentServer is used without a check; the add and remove paths reach this only when
    // ServerRuns held, which needs a selection.
    FConsole.SendServerCommand(FServers.CurrentServer().SessionIndex, Text);
}

bool TPlayerLists::AddChecked(TKind Kind, const QString& Name, bool Shift) {
    if (!CheckReadable(Kind)) return false;
    const GameServer::TPlayerListContract& contract = Contract(Kind);
    // A file edit when the server is stopped or Shift is held; otherwise the game's command, such
    // as "whitelist add Steve".
    if (!ServerRuns() || Shift) {
        TPlayerJson entry = TPlayerJson::object();
        entry[Key(contract.Key)] = Name.toStdString();
        // Only the two ban lists have HasExpires, so only they get "forever".
        if (contract.HasExpires) entry[Key(GameServer::ExpiresKey)] = "forever";
        List(Kind).push_back(std::move(entry));
        if (SavePlayerList(Kind)) return true;
        // Wraps the save's reason, for example "Could not write ops.json: …".
        LastError =
            QStringLiteral("Could not write ") + contract.File + QStringLiteral(": ") + LastError;
        // The list in view would otherwise show an edit the file never got.
        LoadPlayerLists();
        return false;
    }
    SendGameCommand(contract.AddCommand + Name);
    // True here means only that the command was handed to the console.
    LoadPlayerLists();
    return true;
}

bool TPlayerLists::RemoveRowChecked(TKind Kind, int Row, bool Shift) {
    if (!CheckReadable(Kind)) return false;
    if (!ServerRuns() || Shift) {
        // Row is not range-checked here: RemovePlayerListEntry checks the bounds and RemoveName
        // passes only rows it looped over.
        List(Kind).erase(static_cast<size_t>(Row));
        if (SavePlayerList(Kind)) return true;
        LastError = QStringLiteral("Could not write ") + Contract(Kind).File +
                    QStringLiteral(": ") + LastError;
        LoadPlayerLists();
        return false;
    }
    // The command takes the row's name or address, for example "deop Alex" for an Ops row.
    SendGameCommand(Contract(Kind).RemoveCommand + EntryName(Kind, Row));
    LoadPlayerLists();
    return true;
}

void TPlayerLists::AddPlayerListEntry(TKind Kind, bool Shift) {
    // Tested before anything else; when the right is missing, control does not come back here.
    FRequireRight(AddRight(Kind));
    // A list that failed to read is not offered for an edit at all.
    if (!CheckReadable(Kind)) return Complain();
    const TPlayerListTexts& texts = Texts(Kind);
    const std::optional<QString> answer =
        FPrompts.InputBox(texts.InputTitle, texts.InputPrompt, QString());
    // A cancelled input box ends the action, but an empty answer still goes on to the edit.
    if (!answer) return;
    if (!AddChecked(Kind, *answer, Shift)) Complain();
}

void TPlayerLists::RemovePlayerListEntry(TKind Kind, int Row, bool OnDeleteLabel, bool Shift) {
    // Tested for any click on the row, before the label and the row are looked at, so a refused
    // user gets the access error even off the Delete label.
    FRequireRight(RemoveRight(Kind));
    if (!OnDeleteLabel || Row < 0 || Row >= RowCount(Kind)) return;
    if (!RemoveRowChecked(Kind, Row, Shift)) Complain();
}

bool TPlayerLists::AddName(TKind Kind, const QString& Name, bool Shift) {
    FRequireRight(AddRight(Kind));
    // There is no input box and no Complain: the caller reads LastError after a false result.
    return AddChecked(Kind, Name, Shift);
}

bool TPlayerLists::RemoveName(TKind Kind, const QString& Name, bool Shift) {
    FRequireRight(RemoveRight(Kind));
    if (!CheckReadable(Kind)) return false;
    // Both sides are lowered for letters A to Z only, so "steve" finds "Steve". The first match is
    // removed through the same file-or-command choice.
    for (int row = 0; row < RowCount(Kind); ++row)
        if (AsciiLower(EntryName(Kind, row)) == AsciiLower(Name))
            return RemoveRowChecked(Kind, row, Shift);
    // For example, "Alex is not on whitelist".
    LastError = Name + QStringLiteral(" is not on ") + ListName(Kind);
    return false;
}

QString TPlayerLists::StatusText(int Joins, int Leaves) {
    return QStringLiteral("Status: %1 joins, %2 disconnects").arg(Joins).arg(Leaves);
}

TOnlineScan TPlayerLists::ScanOnlinePlayers(const QString& ConsoleText) {
    QString flat = ConsoleText;
    // Line ends are removed, not replaced, so the lines run together and a name starts right after
    // the nearest blank before its message.
    flat.remove(QLatin1Char('\n'));
    flat.remove(QLatin1Char('\r'));
    // The suffixes are found in the lowered copy, and names are cut from flat at the same
    // positions, so each name keeps its own case.
    const QString lower = AsciiLower(flat);
    const QString joined = GameServer::JoinedSuffix;
    const QString left = GameServer::LeftSuffix;

    TOnlineScan scan;
    // These counts include every message, whether or not a name is found in front of it.
    scan.Joins = static_cast<int>(Occurrences(lower, joined));
    scan.Leaves = static_cast<int>(Occurrences(lower, left));
    // The name before a message: after the nearest space 1 to 20 characters
    // in front of it, so at most 19 characters long.
    constexpr qsizetype NameReach = 20;
    qsizetype at = 0;
    while (true) {
        const qsizetype join = lower.indexOf(joined, at);
        const qsizetype leave = lower.indexOf(left, at);
        if (join < 0 && leave < 0) break;
        // Whichever message comes first in the text is handled next.
        const bool isJoin = leave < 0 || (join >= 0 && join < leave);
        const qsizetype match = isJoin ? join : leave;
        // For "]: Steve joined the game", match is the blank before "joined". back 6 finds the
        // blank before "Steve", and mid takes the 5 letters "Steve". With no blank within 20
        // characters, the message adds or removes nobody.
        for (qsizetype back = 1; back <= NameReach && match - back >= 0; ++back) {
            if (lower[match - back] != QLatin1Char(' ')) continue;
            const QString name = flat.mid(match - back + 1, back - 1);
            if (isJoin)
                scan.Players.append(name);
            else
                scan.Players.removeOne(name);
            break;
        }
        // Resuming one past the match keeps the same message from being found again.
        at = match + 1;
    }
    return scan;
}

void TPlayerLists::UpdateOnlinePlayers() {
    OnlinePlayers.clear();
    Status.clear();
    if (!ServerRuns()) return;
    // The console is captured afresh, so the scan reads its current text.
    FConsole.CaptureConsole();
    const TOnlineScan scan = ScanOnlinePlayers(FConsole.ConsoleText());
    OnlinePlayers = scan.Players;
    Status = StatusText(scan.Joins, scan.Leaves);
}

void TPlayerLists::BanOnlinePlayer(int Row) {
    FRequireRight(TConsoleRight::BanOnlinePlayer);
    // Row indexes OnlinePlayers as UpdateOnlinePlayers last left it. The ban always goes through
    // the console, for example "ban Steve", and then the lists are read again.
    if (Row < 0 || Row >= OnlinePlayers.size()) return;
    SendGameCommand(GameServer::BanCommand + OnlinePlayers[Row]);
    LoadPlayerLists();
}

void TPlayerLists::KickOnlinePlayer(int Row) {
    FRequireRight(TConsoleRight::KickOnlinePlayer);
    if (Row < 0 || Row >= OnlinePlayers.size()) return;
    // A kick changes no list file, yet the lists are read again after it, as for Ban.
    SendGameCommand(GameServer::KickCommand + OnlinePlayers[Row]);
    LoadPlayerLists();
}

}  // namespace korvath
