/*
 * Tests TServerLifecycle and TServerSoftware over a ScriptedRunner and ScriptedPrompts, so
 * commands meant for the host are recorded in Runner.Commands, and most cases check that none are
 * sent. The static checks cover cleaning and validating names, IDs and folders, IDs and folders
 * taken by hidden records, and store entry names. Rig wires the runner, transfer, catalogue,
 * guard, software and lifecycle in the order each needs the earlier ones. The guarded actions are
 * tested for refused rights, which must show one "Access error" and throw ESilentAbort, and for a
 * declined administrator confirmation, which must end with no prompt.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ScriptedPrompts.h"
#include "ScriptedRunner.h"
#include "TestText.h"
#include "access/ActionGuard.h"
#include "host/HexTransfer.h"
#include "host/SilentAbort.h"
#include "servers/Catalogue.h"
#include "servers/ServerLifecycle.h"
#include "servers/ServerSoftware.h"

using namespace korvath;
using test::Q;

namespace {

using L = TServerLifecycle;

TServer Server(const QString& Name, const QString& ID, const QString& Folder) {
    TServer s;
    s.Name = Name;
    s.UXID = ID;
    s.Folder = Folder;
    s.Avalabile = true;
    return s;
}

// A hidden record keeps its raw StoredLine; the test below shows that the ID and folder in that
// line still count as taken.
TServer HiddenServer(const QString& Line) {
    TServer s;
    s.Name = Q("Server access denied");
    s.UXID = Q("unknown");
    s.StoredLine = Line;
    return s;
}

// The lifecycle over a scripted runner: no host.
struct Rig {
    // Members are built in declaration order, and each later one takes earlier ones, such as
    // Catalogue taking Runner, Transfer and State.
    test::ScriptedRunner Runner;
    test::ScriptedPrompts Prompts;
    THexTransfer Transfer{Runner};
    TServerState State;
    TCatalogue Catalogue{Runner, Transfer, State};
    TAccess Access;
    // False by default, so the guard's administrator confirmation answers no unless a test sets
    // it.
    bool AdminAnswer = false;
    TActionGuard Guard{Access, State, Prompts, [this] { return AdminAnswer; }};
    TServerSoftware Software{Runner, State, Catalogue, Prompts, Guard};
    TServerLifecycle Life{Runner, Transfer, State, Catalogue, Software, Prompts, Guard};

    // One server, selected, so the actions below have a target.
    Rig() {
        State.Servers = {Server(Q("Lobby"), Q("lobby"), Q("lobby"))};
        State.SelectedServer = 0;
    }
};

}  // namespace

// The ID is lowered and spaces become "-", while the folder keeps its case. Only A to Z are
// lowered for the ID, so "Ärger Z" gives "Ärger-z", while CleanRenamedID lowers the Ä as well.
TEST(ServerLifecycle, CreateDialogCleansIDAndFolder) {
    const struct {
        const char* Typed;
        const char* ID;
        const char* Folder;
        const char* RenamedID;
    } cases[] = {
        {"My Server", "my-server", "My-Server", "my-server"},
        {"ABC xyz 09", "abc-xyz-09", "ABC-xyz-09", "abc-xyz-09"},
        {"Ärger Z", "Ärger-z", "Ärger-Z", "ärger-z"},  // only A to Z in the dialog
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L::CleanServerID(Q(c.Typed)), Q(c.ID)) << c.Typed;
        EXPECT_EQ(L::CleanFolderName(Q(c.Typed)), Q(c.Folder)) << c.Typed;
        EXPECT_EQ(L::CleanRenamedID(Q(c.Typed)), Q(c.RenamedID)) << c.Typed;
    }
}

// For example, "paper.1.20" is a valid name and folder but not an ID, and ".hidden" is only a
// valid name; an empty text, a comma, a newline or a leading "#" fails all three.
TEST(ServerLifecycle, WhatNamesIDsAndFoldersMayHold) {
    const struct {
        const char* Text;
        bool Name, ID, Folder;
    } cases[] = {
        {"lobby", true, true, true},        {"Lobby_2-b", true, true, true},
        {"paper.1.20", true, false, true},  {".hidden", true, false, false},
        {"", false, false, false},          {"a,b", false, false, false},
        {"a\nb", false, false, false},      {"#first", false, false, false},
        {"with space", true, false, false}, {"a'$(touch x)'", true, false, false},
        {"a/b", true, false, false},        {"..", true, false, false},
        {"Épée", true, false, false},       {"$1", true, false, false},
        {"%s", true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L::NameProblem(Q(c.Text)).isEmpty(), c.Name) << c.Text;
        EXPECT_EQ(L::IDProblem(Q(c.Text)).isEmpty(), c.ID) << c.Text;
        EXPECT_EQ(L::FolderProblem(Q(c.Text)).isEmpty(), c.Folder) << c.Text;
        // IsValid holds only when the name, the ID and the folder all pass.
        EXPECT_EQ(L::IsValid(Q(c.Text), Q(c.Text), Q(c.Text)), c.Name && c.ID && c.Folder)
            << c.Text;
    }
    // A comma in any one of the three fields keeps "Create" disabled.
    EXPECT_TRUE(L::IsValid(Q("Epic Server"), Q("epic"), Q("Epic-Server")));
    EXPECT_FALSE(L::IsValid(Q("Epic, Server"), Q("epic"), Q("Epic-Server")));
    EXPECT_FALSE(L::IsValid(Q("Epic Server"), Q("ep,ic"), Q("Epic-Server")));
    EXPECT_FALSE(L::IsValid(Q("Epic Server"), Q("epic"), Q("Epic,Server")));
    // The refusals say what is allowed.
    EXPECT_EQ(
        L::IDProblem(Q("a b")),
        Q("A server ID may hold only the letters a to z, the digits 0 to 9, \"-\" and \"_\"."));
}

TEST(ServerLifecycle, DeletionNeedsAPlainFolder) {
    const struct {
        const char* Folder;
        bool Plain;
    } cases[] = {{"lobby", true}, {"My Server", true}, {"", false},     {".", false}, {"..", false},
                 {"a/b", false},  {"/", false},        {"a\nb", false}, {"..a", true}};
    // Empty, ".", "..", a slash or a newline fail, but "..a" passes as a single name.
    for (const auto& c : cases) EXPECT_EQ(L::IsPlainFolder(Q(c.Folder)), c.Plain) << c.Folder;
}

TEST(ServerLifecycle, HiddenServersCountForTakenIDsAndFolders) {
    TServerState state;
    state.Servers = {Server(Q("Lobby"), Q("lobby"), Q("lobby")),
                     Server(Q("Other"), Q("lobby1"), Q("other")),
                     HiddenServer(Q("Secret,lobby2,lobby1,paper.jar"))};
    // "lobby2" is taken only through the hidden record's stored line, and so is the folder
    // "lobby1".
    EXPECT_TRUE(L::IDTaken(state, Q("lobby2")));
    EXPECT_TRUE(L::FolderTaken(state, Q("lobby1")));
    // The placeholder ID that hidden records carry is not counted as taken.
    EXPECT_FALSE(L::IDTaken(state, Q("unknown")));  // the placeholder's own ID is no ID
    EXPECT_FALSE(L::FolderTaken(state, QString()));

    test::ScriptedRunner runner;
    test::ScriptedPrompts prompts;
    THexTransfer transfer(runner);
    TCatalogue catalogue(runner, transfer, state);
    TAccess access;
    TActionGuard guard(access, state, prompts, [] { return true; });
    TServerSoftware software(runner, state, catalogue, prompts, guard);
    TServerLifecycle life(runner, transfer, state, catalogue, software, prompts, guard);
    // The clone takes the first free numeric suffix: ID "lobby1" (Other) and "lobby2" (hidden) are
    // taken, so it gets "lobby3"; folder "lobby1" is taken by the hidden record, so it gets
    // "lobby2".
    const TServer clone = life.MakeCloneRecord(0);
    EXPECT_EQ(clone.Name, Q("Lobby - Clone"));
    EXPECT_EQ(clone.UXID, Q("lobby3"));
    EXPECT_EQ(clone.Folder, Q("lobby2"));
    // -1 marks the clone as not running.
    EXPECT_EQ(clone.SessionIndex, -1);

    // Taken: nothing runs on the host and nothing is shown.
    EXPECT_FALSE(life.CreateServer(Q("X"), Q("lobby2"), Q("fresh"), Q("paper.jar")));
    EXPECT_FALSE(life.CreateServer(Q("X"), Q("fresh"), Q("lobby1"), Q("paper.jar")));
    EXPECT_TRUE(runner.Commands.isEmpty());
    EXPECT_TRUE(prompts.Calls.empty());
}

TEST(ServerLifecycle, EveryRefusedRightWithItsMessage) {
    const QString create = Q("You are not allowed to create servers.");
    const QString edit = Q("You are not allowed to edit server information.");
    const struct {
        const char* What;
        std::function<bool(Rig&)> Action;
        QString Message;
    } cases[] = {
        {"start", [](Rig& r) { return r.Life.Start(); },
         Q("You are not allowed to start this server.")},
        {"stop", [](Rig& r) { return r.Life.Stop(); },
         Q("You are not allowed to stop this server.")},
        {"terminate", [](Rig& r) { return r.Life.Terminate(); },
         Q("You are not allowed to terminate this server.")},
        {"new", [](Rig& r) { return r.Life.New(); }, create},
        {"clone", [](Rig& r) { return r.Life.Clone(); }, create},
        {"clone config", [](Rig& r) { return r.Life.CloneConfig(); }, create},
        {"delete", [](Rig& r) { return r.Life.Delete(); },
         Q("You are not allowed to delete the entire goddang server.")},
        {"name", [](Rig& r) { return r.Life.ChangeServerName(); }, edit},
        {"id", [](Rig& r) { return r.Life.ChangeServerID(); }, edit},
        {"folder", [](Rig& r) { return r.Life.ChangeFolderName(); }, edit},
        {"picture", [](Rig& r) { return r.Life.LoadNewPicture(); }, edit},
        {"install", [](Rig& r) { return r.Software.Install(Q("paper.jar")); },
         Q("You are not allowed to change the server software.")},
    };
    for (const auto& c : cases) {
        Rig rig;
        // Rules in force whose default rule grants only view, so every action right is missing.
        rig.Access.Enabled = true;
        rig.Access.FDefaultAccess.ViewServer = true;
        // One Ok answer for the single access error each refusal shows.
        rig.Prompts.QueueOk();
        EXPECT_THROW(c.Action(rig), ESilentAbort) << c.What;
        ASSERT_EQ(rig.Prompts.Calls.size(), 1u) << c.What;
        EXPECT_EQ(rig.Prompts.Calls[0].Title, Q("Access error")) << c.What;
        EXPECT_EQ(rig.Prompts.Calls[0].Text, c.Message) << c.What;
        EXPECT_TRUE(rig.Runner.Commands.isEmpty()) << c.What;
    }
}

TEST(ServerLifecycle, AdministratorConfirmationRefusedEndsSilently) {
    const struct {
        const char* What;
        std::function<bool(Rig&)> Action;
    } cases[] = {
        {"new", [](Rig& r) { return r.Life.New(); }},
        {"clone", [](Rig& r) { return r.Life.Clone(); }},
        {"clone config", [](Rig& r) { return r.Life.CloneConfig(); }},
        {"delete", [](Rig& r) { return r.Life.Delete(); }},
        {"download", [](Rig& r) { return r.Software.DownloadServerSoftware(); }},
    };
    for (const auto& c : cases) {
        // Rig's Access is left as constructed, and AdminAnswer false makes the confirmation
        // decline.
        Rig rig;  // every right, but the confirmation says no
        EXPECT_FALSE(c.Action(rig)) << c.What;
        EXPECT_TRUE(rig.Prompts.Calls.empty()) << c.What;
        EXPECT_TRUE(rig.Runner.Commands.isEmpty()) << c.What;
    }
}

// Installing an entry of either kind is tested on the host.
TEST(ServerSoftware, StoreRowsAndEntryKinds) {
    // The part before "_" gets a capital letter, "_" becomes a space and a ".jar" suffix is
    // dropped.
    EXPECT_EQ(TServerSoftware::RowTitle(Q("paper_1.20.1.jar")), Q("Paper 1.20.1"));
    EXPECT_EQ(TServerSoftware::RowTitle(Q("forge_1.19")), Q("Forge 1.19"));
    const struct {
        const char* Name;
        bool Jar;
    } cases[] = {
        {"paper_1.20.1.jar", true},
        {"forge_1.19", false},
        {"Fabric.JAR", false},
        {"my server.jar", true},
    };
    // Only a lower case ".jar" suffix counts, so "Fabric.JAR" is not a jar entry; a space in the
    // name does not matter.
    for (const auto& c : cases) EXPECT_EQ(TServerSoftware::IsJarEntry(Q(c.Name)), c.Jar) << c.Name;

    const struct {
        const char* URL;
        const char* Name;
    } urls[] = {{"https://example.org/files/paper.jar", "paper.jar"},
                {"https://example.org/a\\b.jar", "b.jar"},
                {"C:paper.jar", "paper.jar"},
                {"https://example.org/", ""},
                {"paper.jar", "paper.jar"}};
    // The name is what follows the last "/", "\\" or ":", so a URL ending in "/" proposes an empty
    // name.
    for (const auto& u : urls) EXPECT_EQ(TServerSoftware::ProposedFileName(Q(u.URL)), Q(u.Name));
}

TEST(ServerSoftware, ListingOfTheStore) {
    Rig rig;
    // Each output line becomes one entry of the list.
    rig.Runner.QueueOk(Q("paper_1.20.1.jar\nforge_1.19\n"));
    rig.Software.LoadSoftwareList();
    EXPECT_EQ(rig.Software.SoftwareList, (QStringList{Q("paper_1.20.1.jar"), Q("forge_1.19")}));
    // An empty store (grep finds nothing) offers nothing, not the error text.
    rig.Runner.QueueFail(1);
    rig.Software.LoadSoftwareList();
    // The list is cleared rather than left with its earlier entries.
    EXPECT_TRUE(rig.Software.SoftwareList.isEmpty());
}
