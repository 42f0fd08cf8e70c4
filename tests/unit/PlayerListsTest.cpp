/*
 * Tests TPlayerLists: scanning console text for join and leave messages, reading and writing the
 * JSON list files, the row accessors behind the list views, Clear, and the rights checks that must
 * refuse before anything is asked or sent. The scan and the JSON helpers are static and are tested
 * with tables. The other tests build a full object from a scripted runner, a server state, a
 * console and scripted prompts, then inspect the commands the runner recorded and the prompts that
 * were asked. Rights are checked through a TRequireRight callback; the refusal test's callback
 * records the right and aborts through SilentAbort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "TestText.h"
#include "host/SilentAbort.h"
#include "servers/PlayerLists.h"

using namespace korvath;
using test::Q;
using TKind = TPlayerLists::TKind;

namespace {

// A server-log prefix placed before every message, so the scan sees text shaped like real console
// output.
const char* const Log = "[12:00:00] [Server thread/INFO]: ";

// Joins messages as prefixed lines, each ending in a line feed; {"a","b"} gives
// Log+"a\n"+Log+"b\n".
QString Lines(std::initializer_list<const char*> Messages) {
    QString text;
    for (const char* m : Messages) text += Q(Log) + Q(m) + QLatin1Char('\n');
    return text;
}

}  // namespace

// The online players worked out from a console's text, as the game's join and
// leave messages tell them.
TEST(PlayerLists, ScanOfTheConsoleText) {
    const struct {
        const char* Name;
        QString Text;
        QStringList Players;
        // Joins and Leaves count every matched message, even a repeated join or a leave that
        // removes nothing.
        int Joins, Leaves;
    } cases[] = {
        {"joins and a leave",
         Lines({"Steve joined the game", "Alex joined the game", "Steve left the game"}),
         {Q("Alex")},
         2,
         1},
        {"the same join twice, then one leave",
         Lines({"Steve joined the game", "Steve joined the game", "Steve left the game"}),
         {Q("Steve")},
         2,
         1},
        {"twice without a leave",
         Lines({"Steve joined the game", "Steve joined the game"}),
         {Q("Steve"), Q("Steve")},
         2,
         0},
        {"a leave of a name not listed",
         Lines({"Alex joined the game", "Notch left the game"}),
         {Q("Alex")},
         1,
         1},
        {"leaves compare names exactly",
         Lines({"Alex joined the game", "alex left the game"}),
         {Q("Alex")},
         1,
         1},
        {"no space within 20 characters",
         Q("AVeryLongNameOfTwentyChars joined the game\n") + Lines({"Alex joined the game"}),
         {Q("Alex")},
         2,
         0},
        {"a name of 19 characters",
         Lines({"NineteenCharsName19 joined the game"}),
         {Q("NineteenCharsName19")},
         1,
         0},
        {"capitals in the message, names keep their case",
         Lines({"StEvE JOINED THE GAME", "Alex Joined The Game", "StEvE LEFT the game"}),
         {Q("Alex")},
         2,
         1},
        {"lines run together: a name broken by a line feed",
         Q(Log) + Q("Ste\nve joined the game\n"),
         {Q("Steve")},
         1,
         0},
        {"carriage returns go too", Q(Log) + Q("Al\rex joined the game\r\n"), {Q("Alex")}, 1, 0},
        {"at the very start", Q("Steve joined the game"), {}, 1, 0},
        {"a space right before is an empty name", Q("x  joined the game"), {QString()}, 1, 0},
        {"nothing", Q("[12:00:00] Done"), {}, 0, 0},
    };
    // The cases show the rules. A name is the text between the message and the nearest space
    // before it within 20 characters, with LF and CR removed. The message words match in any case.
    // Each join adds one entry, and a leave removes one entry whose name matches exactly. A join
    // with no such space is counted but not listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TOnlineScan scan = TPlayerLists::ScanOnlinePlayers(c.Text);
        EXPECT_EQ(scan.Players, c.Players);
        EXPECT_EQ(scan.Joins, c.Joins);
        EXPECT_EQ(scan.Leaves, c.Leaves);
    }
    // The joins count comes first, then the leaves count.
    EXPECT_EQ(TPlayerLists::StatusText(3, 1), Q("Status: 3 joins, 1 disconnects"));
}

TEST(PlayerLists, FilesReadAsListsAndWrittenWithTheirKeysInOrder) {
    // Text that is not a JSON array, including empty text, a JSON object and a bare string, reads
    // as an empty list. Written text is indented by four spaces and keeps each object's keys in
    // input order, so "zeta" stays before "alpha". Non-ASCII text is kept as it was.
    const struct {
        const char* Text;
        const char* Read;  // as written back
    } cases[] = {
        {"", "[]"},
        {"not json", "[]"},
        {"{\"name\": \"Steve\"}", "[]"},
        {"\"text\"", "[]"},
        {"[]", "[]"},
        {"[{\"uuid\":\"u-1\",\"name\":\"Steve\",\"level\":4,\"bypassesPlayerLimit\":false}]",
         "[\n    {\n        \"uuid\": \"u-1\",\n        \"name\": \"Steve\",\n        \"level\": "
         "4,\n        \"bypassesPlayerLimit\": false\n    }\n]"},
        {"[{\"zeta\":1,\"alpha\":\"\xc3\xa9\"}]",
         "[\n    {\n        \"zeta\": 1,\n        \"alpha\": \"\xc3\xa9\"\n    }\n]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // A round trip through ParseList and ListText, so each expected string is the normalised
        // written form.
        EXPECT_EQ(TPlayerLists::ListText(TPlayerLists::ParseList(Q(c.Text))), Q(c.Read));
    }
}

// The bytes of a list file: a JSON array is the list, anything else a failure
// that names the file and says why.
TEST(PlayerLists, ListBytesParseOrSayWhyNot) {
    // An empty Error means success. A syntax failure carries the parser's message with line and
    // column, prefixed by the file name. Valid JSON that is not an array gets its own message. A
    // line feed after the array is accepted, and a byte that is not valid UTF-8 is rejected.
    const struct {
        const char* Bytes;
        const char* Error;  // empty: it parses
    } cases[] = {
        {"[]", ""},
        {"[{\"name\":\"Steve\"}]\n", ""},
        {"[{\"name\":\"Steve\"},]",
         "ops.json is not valid JSON: parse error at line 1, column 19: syntax error while parsing "
         "value - unexpected ']'; expected '[', '{', or a literal"},
        {"[{\"name\":\"Ste",
         "ops.json is not valid JSON: parse error at line 1, column 14: syntax "
         "error while parsing value - invalid string: missing closing quote; "
         "last read: '\"Ste'"},
        {"",
         "ops.json is not valid JSON: parse error at line 1, column 1: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"{\"name\":\"Steve\"}", "ops.json does not hold a JSON array"},
        {"[\"Caf\xe9\"]",
         "ops.json is not valid JSON: parse error at line 1, column 7: syntax error while parsing "
         "value - invalid string: ill-formed UTF-8 byte; last read: '\"Caf\xef\xbf\xbd\"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const TResult<TPlayerJson> parsed =
            TPlayerLists::ParseListBytes(QByteArray(c.Bytes), Q("ops.json"));
        EXPECT_EQ(parsed.Error().toStdString(), c.Error);
        // Ok must agree with an empty expected error, so a result never reports success together
        // with an error text.
        EXPECT_EQ(parsed.Ok(), *c.Error == 0);
    }
}

// What a row shows: its name (address) and expiry; entries without them.
TEST(PlayerLists, RowsShowTheirNameAndExpiry) {
    // The rights callbacks here do nothing, so every right is granted and only the row accessors
    // are exercised.
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerState state;
    TConsole console(runner, state, [](TConsoleRight) {});
    test::ScriptedPrompts prompts;
    TPlayerLists lists(
        transfer, state, console, [](TConsoleRight) {}, prompts);
    // Indexes follow the TKind values, as the cast in the Clear test shows: the test relies on
    // BannedPlayers being 2 and BannedIps being 3.
    lists.PlayerLists[2] = TPlayerLists::ParseList(Q(
        R"([{"name":"Steve","expires":"forever"},{"expires":""},{"name":7},"text",{"name":"Alex","expires":"2030-01-01 00:00:00 +0000"}])"));
    lists.PlayerLists[3] = TPlayerLists::ParseList(Q(R"([{"ip":"10.0.0.7"},{"name":"x"}])"));
    // Every array element is a row, including an entry with no name and a bare string, which makes
    // five rows.
    EXPECT_EQ(lists.RowCount(TKind::BannedPlayers), 5);
    // A numeric name shows as its digits, and a missing name or a non-object shows empty; a
    // missing or empty "expires" shows "Not Found".
    const std::pair<const char*, const char*> rows[] = {{"Steve", "forever"},
                                                        {"", "Not Found"},
                                                        {"7", "Not Found"},
                                                        {"", "Not Found"},
                                                        {"Alex", "2030-01-01 00:00:00 +0000"}};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(lists.EntryName(TKind::BannedPlayers, row), Q(rows[row].first)) << row;
        EXPECT_EQ(lists.EntryExpires(TKind::BannedPlayers, row), Q(rows[row].second)) << row;
    }
    // For the IP list the row name comes from the "ip" field, so an entry with only "name" gives
    // an empty string.
    EXPECT_EQ(lists.EntryName(TKind::BannedIps, 0), Q("10.0.0.7"));
    EXPECT_EQ(lists.EntryName(TKind::BannedIps, 1), QString());
    // The whitelist slot was never filled, so it has no rows.
    EXPECT_EQ(lists.RowCount(TKind::Whitelist), 0);
}

// Another server's selection forgets what was read: every list empty (and
// written as an empty array), no online players, no status line.
TEST(PlayerLists, ClearForgetsTheServerRead) {
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerState state;
    TConsole console(runner, state, [](TConsoleRight) {});
    test::ScriptedPrompts prompts;
    TPlayerLists lists(
        transfer, state, console, [](TConsoleRight) {}, prompts);
    // Each list is filled, and then the online players and status, so Clear has something to
    // forget everywhere.
    for (TPlayerJson& list : lists.PlayerLists)
        list = TPlayerLists::ParseList(Q(R"([{"name":"Steve","ip":"1.2.3.4"}])"));
    lists.OnlinePlayers = {Q("Steve")};
    lists.Status = TPlayerLists::StatusText(1, 0);
    lists.Clear();
    // GameServer::PlayerLists names each list kind; after Clear each kind has no rows and writes
    // as "[]".
    for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists) {
        EXPECT_EQ(lists.RowCount(contract.Kind), 0);
        EXPECT_EQ(TPlayerLists::ListText(lists.PlayerLists[static_cast<size_t>(contract.Kind)]),
                  Q("[]"));
    }
    EXPECT_TRUE(lists.OnlinePlayers.isEmpty());
    EXPECT_TRUE(lists.Status.isEmpty());
    // Clear only resets local state and sends no command to the host.
    EXPECT_TRUE(runner.Commands.isEmpty());
}

// Every refusal comes before any question or command; removing tests the
// right for a click anywhere on the row.
TEST(PlayerLists, RefusedRightsAskAndSendNothing) {
    const struct {
        const char* Name;
        std::function<void(TPlayerLists&)> Action;
        TConsoleRight Right;
    } cases[] = {
        {"whitelist add", [](TPlayerLists& l) { l.AddPlayerListEntry(TKind::Whitelist, false); },
         TConsoleRight::ChangeWhitelist},
        {"whitelist remove",
         [](TPlayerLists& l) { l.RemovePlayerListEntry(TKind::Whitelist, 0, false, false); },
         TConsoleRight::ChangeWhitelist},
        {"op", [](TPlayerLists& l) { l.AddPlayerListEntry(TKind::Ops, true); },
         TConsoleRight::ChangeOps},
        {"deop", [](TPlayerLists& l) { l.RemovePlayerListEntry(TKind::Ops, 0, true, false); },
         TConsoleRight::ChangeOps},
        {"ban", [](TPlayerLists& l) { l.AddPlayerListEntry(TKind::BannedPlayers, false); },
         TConsoleRight::BanPlayer},
        {"ban-ip", [](TPlayerLists& l) { l.AddPlayerListEntry(TKind::BannedIps, false); },
         TConsoleRight::BanPlayer},
        {"pardon",
         [](TPlayerLists& l) { l.RemovePlayerListEntry(TKind::BannedPlayers, 0, true, false); },
         TConsoleRight::UnbanPlayer},
        {"pardon-ip",
         [](TPlayerLists& l) { l.RemovePlayerListEntry(TKind::BannedIps, 0, false, true); },
         TConsoleRight::UnbanPlayer},
        {"ban online", [](TPlayerLists& l) { l.BanOnlinePlayer(0); },
         TConsoleRight::BanOnlinePlayer},
        {"kick online", [](TPlayerLists& l) { l.KickOnlinePlayer(0); },
         TConsoleRight::KickOnlinePlayer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScriptedRunner runner;
        THexTransfer transfer(runner);
        TServerState state;
        // One selected server with a session, and Steve in every list and online, so each action
        // has a row 0 to act on.
        state.Servers = {TServer{}};
        state.Servers[0].UXID = Q("survival");
        state.Servers[0].Folder = Q("survival");
        state.Sessions = {TSession{Q("survival"), {}}};
        state.SelectedServer = 0;
        state.UpdateSessionIndexes();
        std::vector<TConsoleRight> checked;
        // Records the right it was asked for, then SilentAbort ends the action; the same callback
        // goes to both the console and the lists.
        const TRequireRight refuse = [&checked](TConsoleRight R) {
            checked.push_back(R);
            SilentAbort();
        };
        TConsole console(runner, state, refuse);
        test::ScriptedPrompts prompts;
        TPlayerLists lists(transfer, state, console, refuse, prompts);
        for (TPlayerJson& list : lists.PlayerLists)
            list = TPlayerLists::ParseList(Q(R"([{"name":"Steve","ip":"1.2.3.4"}])"));
        lists.OnlinePlayers = {Q("Steve")};
        // RunGuarded returns false because the action was aborted.
        EXPECT_FALSE(RunGuarded([&] { c.Action(lists); }));
        // Exactly one right was checked per action, and it is the one expected, so checking stops
        // at the first refusal.
        EXPECT_EQ(checked, std::vector{c.Right});
        EXPECT_TRUE(runner.Commands.isEmpty());
        // No command was sent and no prompt was asked, which shows the rights check comes before
        // both.
        EXPECT_TRUE(prompts.Calls.empty());
    }
}
