/*
 * Checks that TServerState matches servers to running sessions by exact, case-sensitive ID, that
 * it finds servers by ID and by folder, and that CurrentServer returns a copy of the selected
 * entry.
 */
#include <gtest/gtest.h>

#include "servers/ServerRecords.h"

using namespace korvath;

namespace {
TServer Server(const char* name, const char* id, const char* folder) {
    TServer s;
    s.Name = QString::fromUtf8(name);
    s.UXID = QString::fromUtf8(id);
    s.Folder = QString::fromUtf8(folder);
    return s;
}

TServerState Catalogue() {
    TServerState s;
    s.Servers = {Server("A", "survival", "surv"), Server("B", "lobby", "lobby"),
                 Server("C", "lobby", "lobby-copy")};
    return s;
}
}  // namespace

// Two servers share the ID lobby, so both point at the same session index; clearing Sessions and
// updating again leaves every server not running.
TEST(ServerRecords, SessionsMatchIdsExactly) {
    TServerState s = Catalogue();
    s.Sessions = {TSession{"Survival", {}}, TSession{"lobby2", {}}, TSession{"lobby", {}}};
    s.UpdateSessionIndexes();
    EXPECT_FALSE(s.Servers[0].Running());     // "Survival" is not "survival"
    EXPECT_EQ(s.Servers[1].SessionIndex, 2);  // not the prefix match "lobby2"
    EXPECT_EQ(s.Servers[2].SessionIndex, 2);  // duplicates take the same first match
    EXPECT_EQ(s.SearchServerID("lobby"), 1);
    EXPECT_EQ(s.SearchServerID("Lobby"), -1);
    EXPECT_EQ(s.SearchServerFolder("lobby-copy"), 2);

    s.Sessions.clear();
    s.UpdateSessionIndexes();
    for (const TServer& server : s.Servers) EXPECT_FALSE(server.Running());
}

// Changing the returned copy leaves Servers untouched, and its path is the folder under ~/Servers.
TEST(ServerRecords, CurrentServerIsACopy) {
    TServerState s = Catalogue();
    s.SelectedServer = 1;
    TServer copy = s.CurrentServer();
    copy.Name = "changed";
    EXPECT_EQ(s.Servers[1].Name, "B");
    EXPECT_EQ(copy.GetPath(), "~/Servers/lobby");
}
