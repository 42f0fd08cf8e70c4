/*
 * Checks that ParsePlayerEvent turns a server log line ending in "joined the game" or "left the
 * game" into a join or leave event carrying the player's name, and returns nothing for chat, other
 * server messages and lines without a name.
 */
#include <gtest/gtest.h>

#include "servers/GameServerContract.h"

using namespace korvath;
using namespace korvath::GameServer;

TEST(GameServerContract, RecognisesJoinAndLeaveLines) {
    using K = TPlayerEventKind;
    // Each case pairs a raw line with the event expected, or nullopt where the line must not
    // count; the trailing words match in any case, a trailing CRLF is ignored, and a name holding
    // quotes, backslashes or shell characters comes back verbatim.
    const struct {
        const char* Line;
        std::optional<TPlayerEvent> Event;
    } cases[] = {
        {"[12:00:00] [Server thread/INFO]: Steve joined the game",
         TPlayerEvent{K::Joined, "Steve"}},
        {"[12:00:05] [Server thread/INFO]: Steve left the game", TPlayerEvent{K::Left, "Steve"}},
        {"[12:00:00 INFO]: Alex_2 joined the game", TPlayerEvent{K::Joined, "Alex_2"}},
        {"Alex joined the game", TPlayerEvent{K::Joined, "Alex"}},
        {"[12:00:00] [Server thread/INFO]: Steve joined the game\r\n",
         TPlayerEvent{K::Joined, "Steve"}},
        {"[12:00:00] [Server thread/INFO]: sTeVe LEFT THE GAME", TPlayerEvent{K::Left, "sTeVe"}},
        {"[12:00:00] [Server thread/INFO]: a\"b\\c$(x) joined the game",
         TPlayerEvent{K::Joined, "a\"b\\c$(x)"}},
        // Chat and other lines that merely hold or end with the words.
        {"[12:00:00] [Server thread/INFO]: <Alex> Steve joined the game", std::nullopt},
        {"[12:00:00] [Server thread/INFO]: [Not Secure] [Server] Steve left the game",
         std::nullopt},
        {"[12:00:00] [Server thread/INFO]: Steve joined the game twice", std::nullopt},
        {"[12:00:00] [Server thread/INFO]: Steve lost connection: Disconnected", std::nullopt},
        {"[12:00:00] [Server thread/INFO]:  joined the game", std::nullopt},
        {"joined the game", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The loop gives no per-case message, so the trace names the line whose expectation
        // failed.
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ParsePlayerEvent(QString::fromUtf8(c.Line)), c.Event);
    }
}
