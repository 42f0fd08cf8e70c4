/*
 * Drives server creation, start, stop, terminate, clone, rename, delete, icon upload and software
 * install through TServerLifecycle and TServerSoftware against a real test host. The fixture
 * builds one object chain over a shared TServerState: transfer, catalogue, action guard, software,
 * then lifecycle, each holding references to the ones before it. ScriptedPrompts answers each
 * dialog from a queue filled before the call and records every prompt shown, which Shown reads and
 * clears. Each action works on State.SelectedServer, so tests call Select right before it, and
 * every tmux session named in Started is killed at tear-down.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "TestText.h"
#include "access/ActionGuard.h"
#include "host/HexTransfer.h"
#include "host/HostPaths.h"
#include "servers/Catalogue.h"
#include "servers/ServerLifecycle.h"
#include "servers/ServerSoftware.h"

// Creating, starting, stopping, terminating, cloning, renaming and deleting
// servers and installing their software on the real test host, with the
// stand-in game server from the host's software store.

// Readable failures: a QString prints as its text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& Text, std::ostream* Os) {
    *Os << '"' << Text.toStdString() << '"';
}
// PrintTo sits inside Qt's namespace so that gtest's argument-dependent lookup finds it when it
// prints a QString.
QT_END_NAMESPACE

using namespace korvath;
using test::HostShell;
using test::Q;

namespace {

// The software entry every server in these tests is created with, and the only name New is
// expected to offer.
const QString Standin = test::StandinEntry;
using test::StandinBundle;

// Members are declared in construction order, so they are destroyed in reverse and Life goes
// before the objects it refers to.
class LifecycleHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        // With no Host nothing below is built and Tag stays empty, which also makes TearDown do
        // nothing.
        if (Host == nullptr) return;
        // Runs StandinBundle's shell text on the host before any object below reads the host.
        HostShell(StandinBundle());
        // The counter is static, so it keeps counting across tests in one process: process 4242
        // gives "lc4242x1", then "lc4242x2" for the next test.
        static int counter = 0;
        // Names of this run alone, so that no other test's session is touched.
        Tag = Q("lc%1x%2").arg(getpid()).arg(++counter);
        // Each object takes references to the ones built before it, so this order cannot change.
        Transfer = std::make_unique<THexTransfer>(*Runner);
        Catalogue = std::make_unique<TCatalogue>(*Runner, *Transfer, State);
        // Keeps icon loading out of every catalogue load in these tests.
        Catalogue->LoadIcons = false;
        // Only the Hidden ID is refused; HiddenServersCountAsTaken relies on that entry loading as
        // unknown.
        Catalogue->ViewAllowed = [this](const QString& ID) { return ID != Hidden; };
        // The guard's last callback always answers true.
        Guard = std::make_unique<TActionGuard>(Access, State, Prompts, [this] { return true; });
        Software = std::make_unique<TServerSoftware>(*Runner, State, *Catalogue, Prompts, *Guard);
        Life = std::make_unique<TServerLifecycle>(*Runner, *Transfer, State, *Catalogue, *Software,
                                                  Prompts, *Guard);
        // Counts reloads so ServerIcon can check that an accepted picture triggers exactly one.
        Life->Hooks.ReloadServers = [this] {
            ++Reloads;
            Catalogue->LoadSessions();
            Catalogue->LoadServerCatalogue();
        };
        // Refreshes only the sessions and their indexes, so after Terminate the current record
        // shows the server stopped without a full reload.
        Life->Hooks.BackgroundUpdate = [this] {
            Catalogue->LoadSessions();
            State.UpdateSessionIndexes();
        };
        // State holds the host's servers before the test body runs.
        Reload();
    }

    // The "=" before the name makes tmux match the session name exactly, and "; true" keeps a
    // missing session from failing the shell.
    void TearDown() override {
        if (!Tag.isEmpty())
            for (const QString& id : Started)
                HostShell(Q("tmux kill-session -t '=") + id + Q("' 2>/dev/null; true"));
    }

    // An ID (and folder) of this test: Tag followed by Suffix.
    QString Id(const char* Suffix) const { return Tag + Q(Suffix); }

    // Reads both sessions and catalogue, so a server's Running state matches what the host shows
    // at this moment.
    void Reload() {
        Catalogue->LoadSessions();
        Catalogue->LoadServerCatalogue();
    }
    // Lifecycle actions act on the selected index, which a reload can shift, so the index is
    // looked up afresh each time.
    void Select(const QString& ID) {
        Reload();
        State.SelectedServer = State.SearchServerID(ID);
        // An ASSERT inside a helper returns only from Select, so the test body goes on after a
        // failed lookup.
        ASSERT_GE(State.SelectedServer, 0) << ID.toStdString();
    }
    // The ID goes into Started before creation, so a server later started under it is killed at
    // tear-down; killing a session that never existed is harmless.
    bool Make(const QString& ID, const QString& Folder, const QString& Name = Q("Server")) {
        Started.append(ID);
        return Life->CreateServer(Name, ID, Folder, Standin);
    }
    // Builds a shell test such as "[ -x ~/Servers/x ]"; Path is left unquoted so that "~" expands
    // on the host.
    bool Exists(const QString& Check, const QString& Path) {
        QString out;
        return Runner->RunCommand(Q("[ ") + Check + Q(" ") + Path + Q(" ]"), out, true, true);
    }
    // True only while a session with exactly this name exists on the host.
    bool Runs(const QString& ID) {
        QString out;
        return Runner->RunCommand(Q("tmux has-session -t '=") + ID + Q("'"), out, true, true);
    }
    // Waits on the host, at most about 10 s, until the session runs or not.
    bool WaitRunning(const QString& ID, bool Running) {
        // One host-side command polls, avoiding a round trip per check.
        QString out;
        const QString test = Q("tmux has-session -t '=") + ID + Q("' 2>/dev/null");
        // Tries up to 100 times at 0.1 s, exits 0 on the first match and 1 after the last; "! "
        // waits for the session to be gone. A session appearing at 0.35 s ends the loop on the
        // fourth check.
        return Runner->RunCommand(Q("for i in $(seq 100); do ") +
                                      (Running ? test : Q("! ") + test) +
                                      Q(" && exit 0; sleep 0.1; done; exit 1"),
                                  out, true, true);
    }
    // The catalogue's entry lines (the set-up script's comment left out).
    QString CatalogueText() {
        // Every kept line gets its "\n" back, so "# note\nA,a,a,x\n\n" reads as "A,a,a,x\n".
        QString text;
        for (const QString& line : Transfer->LoadFileText(HostPaths::CatalogueFile).split(Q("\n")))
            if (!line.startsWith(QLatin1Char('#')) && !line.isEmpty()) text += line + Q("\n");
        return text;
    }
    QString Script(const QString& ID) {
        return Transfer->LoadFileText(HostPaths::ServiceScript(ID));
    }
    // The titles and texts of the prompts shown so far, then forgets them.
    QStringList Shown() {
        QStringList out;
        for (const auto& c : Prompts.Calls) out.append(c.Title + Q(": ") + c.Text);
        Prompts.Calls.clear();
        return out;
    }

    // Empty until SetUp reaches the point where the host exists.
    QString Tag;
    QString Hidden = Q("hidden-id");
    // Session names for TearDown to kill, whether or not they ever ran.
    QStringList Started;
    test::ScriptedPrompts Prompts;
    TAccess Access;
    TServerState State;
    std::unique_ptr<THexTransfer> Transfer;
    std::unique_ptr<TCatalogue> Catalogue;
    std::unique_ptr<TActionGuard> Guard;
    std::unique_ptr<TServerSoftware> Software;
    std::unique_ptr<TServerLifecycle> Life;
    // Bumped by the ReloadServers hook.
    int Reloads = 0;
};

// Covers New through the AskNewServer hook, then start, a failed second start, stop through the
// console, and terminate with both answers.
TEST_F(LifecycleHost, NewStartStopTerminate) {
    const QString id = Id("a");
    const QString folder = id + Q("-files");
    // A folder that already holds its own eula.txt keeps it.
    HostShell(Q("mkdir ~/Servers/") + folder + Q(" && printf '#mine\\neula=true\\n' > ~/Servers/") +
              folder + Q("/eula.txt"));
    QStringList offered;
    // Records the names New offers and answers with a server named Alpha in the prepared folder.
    Life->Hooks.AskNewServer = [&](const QStringList& Names) {
        offered = Names;
        return std::optional<TNewServer>(TNewServer{Q("Alpha"), id, folder, Standin});
    };
    // Added by hand because New bypasses Make.
    Started.append(id);
    ASSERT_TRUE(Life->New()) << Life->LastError.toStdString();
    EXPECT_EQ(offered, QStringList{Standin});
    EXPECT_EQ(Shown(), QStringList());
    // A catalogue line is Name,ID,Folder,Software.
    EXPECT_EQ(CatalogueText(), Q("Alpha,") + id + Q(",") + folder + Q(",") + Standin + Q("\n"));
    const QString path = Q("~/Servers/") + folder + Q("/");
    EXPECT_EQ(HostShell(Q("cat ") + path + Q("eula.txt")), Q("#mine\neula=true\n"));
    // cmp prints "same" only if both start.sh and server.jar match the software store's copies
    // byte for byte.
    EXPECT_EQ(HostShell(Q("cmp ") + path + Q("start.sh ~/Servers/Data/Software/") + Standin +
                        Q("/start.sh && cmp ") + path + Q("server.jar ~/Servers/Data/Software/") +
                        Standin + Q("/server.jar && echo same")),
              Q("same\n"));
    const QString script = Script(id);
    // The service script holds the ID and folder as quoted shell assignments.
    EXPECT_TRUE(script.contains(Q("id='") + id + Q("'\nfolder='") + folder + Q("'\n")))
        << script.toStdString();
    EXPECT_TRUE(Exists(Q("-x"), HostPaths::ServiceScript(id).Text()));

    // Start, and see it run.
    Select(id);
    ASSERT_TRUE(Life->Start()) << Life->LastError.toStdString();
    ASSERT_TRUE(WaitRunning(id, true));
    // A second start fails (the session exists): the message of the Part.
    Prompts.QueueOk();
    EXPECT_FALSE(Life->Start());
    EXPECT_EQ(Shown(),
              QStringList{Q("Could not start server: There was an error starting the server")});

    // Stop through the console; the game ends and its session with it.
    Select(id);
    // The fresh Select sees the session started above.
    ASSERT_TRUE(State.CurrentServer().Running());
    // The game reads its console once it has started ("Done (...)!").
    HostShell(Q("for i in $(seq 100); do tmux capture-pane -p -t '=") + id +
              Q(":' | grep -qF ']: Done (' && break; sleep 0.1; done"));
    EXPECT_TRUE(Life->Stop());
    EXPECT_TRUE(WaitRunning(id, false));
    // The session list still says it runs: tmux finds no session to type
    // "stop" into, and Stop says so instead of succeeding. (Another session
    // keeps tmux's server, and so its message, alive.)
    ASSERT_TRUE(State.CurrentServer().Running());
    Started.append(id + Q("-keep"));
    // A second session keeps tmux's server alive, so the error is "can't find session" for this
    // ID.
    test::NewTmuxSession(id + Q("-keep"), Q("sleep 600"));
    Prompts.QueueOk();
    EXPECT_FALSE(Life->Stop());
    EXPECT_EQ(Life->LastError, Q("can't find session: ") + id);
    EXPECT_EQ(Shown(), QStringList{Q("Could not stop server: can't find session: ") + id});

    // Terminate: the question first; No leaves it running, Yes ends it at once.
    Select(id);
    // After Select the record shows stopped, so Stop returns false without any prompt.
    EXPECT_FALSE(Life->Stop());  // not running: nothing is typed
    ASSERT_TRUE(Life->Start());
    ASSERT_TRUE(WaitRunning(id, true));
    Select(id);
    Prompts.QueueNo();
    // No leaves the server running and makes Terminate return false.
    EXPECT_FALSE(Life->Terminate());
    EXPECT_TRUE(Runs(id));
    Prompts.QueueYes();
    EXPECT_TRUE(Life->Terminate());
    // The same question was shown once for each Terminate call.
    EXPECT_EQ(Shown(),
              (QStringList{2, Q("Are you sure?: Are you sure you wish to terminate this server? "
                                "Data could be corrupted")}));
    EXPECT_FALSE(Runs(id));
    // The background pass ran at once: the record shows it stopped.
    EXPECT_FALSE(State.CurrentServer().Running());
}

// lobby is a prefix of lobby2, so a prefix match on session names would end the wrong server.
TEST_F(LifecycleHost, TerminateNamesTheSessionExactly) {
    const QString lobby = Id("lobby");
    const QString lobby2 = lobby + Q("2");
    ASSERT_TRUE(Make(lobby, lobby));
    ASSERT_TRUE(Make(lobby2, lobby2));
    Select(lobby2);
    ASSERT_TRUE(Life->Start());
    ASSERT_TRUE(WaitRunning(lobby2, true));
    Select(lobby);
    Prompts.QueueYes();
    // Yes is queued, yet Terminate fails because no session is named exactly lobby.
    EXPECT_FALSE(Life->Terminate());  // no session of that exact name
    EXPECT_TRUE(Runs(lobby2));
}

// ID lobby1 is taken while folder lobby1 is free, so Clone picks the first free numbered suffix
// for the ID and the folder each on its own: ID lobby2, folder lobby1.
TEST_F(LifecycleHost, CloneWithTakenIDAndCloneConfig) {
    const QString lobby = Id("lobby");
    ASSERT_TRUE(Make(lobby, lobby, Q("Lobby")));
    ASSERT_TRUE(Make(lobby + Q("1"), Id("other")));
    HostShell(Q("mkdir ~/Servers/") + lobby + Q("/world && echo level > ~/Servers/") + lobby +
              Q("/world/level.dat"));
    Select(lobby);
    EXPECT_TRUE(Life->Clone());
    const int clone = State.SearchServerID(lobby + Q("2"));
    ASSERT_GE(clone, 0);
    // The clone's name is the source's name with " - Clone" appended.
    EXPECT_EQ(State.Servers[clone].Name, Q("Lobby - Clone"));
    EXPECT_EQ(State.Servers[clone].Folder, lobby + Q("1"));
    EXPECT_EQ(State.Servers[clone].Software, Standin);
    // The full clone copies the world folder as well.
    EXPECT_EQ(HostShell(Q("cat ~/Servers/") + lobby + Q("1/world/level.dat")), Q("level\n"));
    EXPECT_TRUE(Script(lobby + Q("2")).contains(Q("folder='") + lobby + Q("1'")));

    // The configuration clone copies no files.
    Select(lobby);
    EXPECT_TRUE(Life->CloneConfig());
    // Folder lobby1 is now taken, so the configuration clone gets ID lobby3 and folder lobby2.
    const int config = State.SearchServerID(lobby + Q("3"));
    ASSERT_GE(config, 0);
    EXPECT_EQ(State.Servers[config].Folder, lobby + Q("2"));
    // The software is in place but the world folder is not: only the configuration came over.
    EXPECT_TRUE(Exists(Q("-f"), Q("~/Servers/") + lobby + Q("2/server.jar")));
    EXPECT_FALSE(Exists(Q("-e"), Q("~/Servers/") + lobby + Q("2/world")));
    EXPECT_EQ(Shown(), QStringList());
}

TEST_F(LifecycleHost, HiddenServersCountAsTaken) {
    // Replaces the whole catalogue with one entry that ViewAllowed refuses.
    HostShell(Q("echo 'Secret,") + Hidden + Q(",secret-files,x' > ~/Servers/Data/info.conf"));
    Reload();
    ASSERT_EQ(State.Servers.size(), 1);
    // The refused entry is still loaded, but under the UXID "unknown".
    ASSERT_EQ(State.Servers[0].UXID, Q("unknown"));
    // The hidden entry's ID and its folder both count as taken, so neither creation happens and no
    // folder appears.
    EXPECT_FALSE(Make(Hidden, Id("x")));
    EXPECT_FALSE(Make(Id("x"), Q("secret-files")));
    EXPECT_FALSE(Exists(Q("-e"), Q("~/Servers/") + Id("x")));
    EXPECT_EQ(CatalogueText(), Q("Secret,") + Hidden + Q(",secret-files,x\n"));
    // The stored line of the hidden server survives a creation.
    ASSERT_TRUE(Make(Id("y"), Id("y")));
    // Rewriting the catalogue for a new server keeps the hidden line first.
    EXPECT_TRUE(CatalogueText().startsWith(Q("Secret,") + Hidden + Q(",secret-files,x\n")));
}

// Delete must refuse a running server even when State says it is stopped, and must remove folder,
// script and catalogue line once it really is stopped.
TEST_F(LifecycleHost, DeleteRefusedWhileRunningDoneWhileStopped) {
    const QString id = Id("d");
    ASSERT_TRUE(Make(id, id));
    const QString other = Id("keep");
    ASSERT_TRUE(Make(other, other));
    Select(id);
    ASSERT_TRUE(Life->Start());
    ASSERT_TRUE(WaitRunning(id, true));
    // Selected while it seemed stopped: the state is read afresh before deleting.
    State.Sessions.clear();
    State.UpdateSessionIndexes();
    Prompts.QueueYes();
    EXPECT_FALSE(Life->Delete());
    // Delete reads the host again and refuses; folder, script and catalogue line all remain.
    EXPECT_TRUE(Life->LastError.contains(Q("running"))) << Life->LastError.toStdString();
    EXPECT_TRUE(Exists(Q("-d"), Q("~/Servers/") + id));
    EXPECT_TRUE(Exists(Q("-f"), HostPaths::ServiceScript(id).Text()));
    EXPECT_TRUE(CatalogueText().contains(Q(",") + id + Q(",")));

    HostShell(Q("tmux kill-session -t '=") + id + Q("'"));
    Select(id);
    // No leaves everything in place.
    Prompts.QueueNo();
    EXPECT_FALSE(Life->Delete());
    EXPECT_TRUE(Exists(Q("-d"), Q("~/Servers/") + id));
    Prompts.QueueYes();
    EXPECT_TRUE(Life->Delete());
    EXPECT_FALSE(Exists(Q("-e"), Q("~/Servers/") + id));
    EXPECT_FALSE(Exists(Q("-e"), HostPaths::ServiceScript(id).Text()));
    // Only the other server's line is left in the catalogue.
    EXPECT_EQ(CatalogueText(), Q("Server,") + other + Q(",") + other + Q(",") + Standin + Q("\n"));
    EXPECT_TRUE(Exists(Q("-d"), Q("~/Servers/") + other));
}

// Each folder value resolves to ~/Servers itself or above it; "a/.." and "../Servers" both lead
// back to ~/Servers.
TEST_F(LifecycleHost, DeleteNeverRemovesTheWholeTree) {
    const QString keep = Id("keep");
    ASSERT_TRUE(Make(keep, keep));
    for (const QString& folder : {QString(), Q("."), Q(".."), Q("a/.."), Q("../Servers")}) {
        // Writes a catalogue with the bad entry first and a real server second.
        HostShell(Q("printf '%s\\n' 'Bad,bad,") + folder + Q(",x' 'Server,") + keep + Q(",") +
                  keep + Q(",") + Standin + Q("' > ~/Servers/Data/info.conf"));
        Select(Q("bad"));
        // The confirmation takes Yes and the refusal message takes Ok, so two prompts are shown.
        Prompts.QueueYes();
        Prompts.QueueOk();
        EXPECT_FALSE(Life->Delete()) << folder.toStdString();
        const QStringList shown = Shown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[1].startsWith(Q("Delete Server: The server's folder name \"") + folder +
                                        Q("\" does not name one folder inside ~/Servers/")))
            << shown[1].toStdString();
        EXPECT_TRUE(Exists(Q("-d"), Q("~/Servers/") + keep));
        EXPECT_TRUE(Exists(Q("-f"), HostPaths::CatalogueFile.Text()));
        // The refusal leaves the catalogue untouched, bad line included.
        EXPECT_TRUE(CatalogueText().startsWith(Q("Bad,bad,")));
    }
}

// Checks name, ID and folder renames together with each refusal message, then that a renamed
// server starts and that a running one cannot be renamed.
TEST_F(LifecycleHost, RenamesAndTheirRefusals) {
    const QString a = Id("a");
    const QString b = Id("b");
    ASSERT_TRUE(Make(a, a, Q("Alpha")));
    ASSERT_TRUE(Make(b, b, Q("Beta")));
    Select(a);

    // Name: commas and line breaks are refused, anything else is stored.
    Prompts.QueueInput(Q("One, Two"));
    Prompts.QueueOk();
    EXPECT_FALSE(Life->ChangeServerName());
    Prompts.QueueInput(Q("My \"Fine\" Server"));
    // Quotes are accepted; only commas, line breaks and a leading "#" are refused.
    EXPECT_TRUE(Life->ChangeServerName());
    EXPECT_EQ(Shown(), (QStringList{Q("Change Server Name: Please enter a server name"),
                                    Q("Could not change name: A server name may not hold a comma "
                                      "or a line break, nor start with \"#\"."),
                                    Q("Change Server Name: Please enter a server name")}));
    EXPECT_TRUE(CatalogueText().startsWith(Q("My \"Fine\" Server,") + a + Q(",") + a + Q(",")));

    // ID: taken (also its own), outside the safe set, then a new one.
    struct Refusal {
        QString Typed;
        QString Message;
    };
    // The upper-cased b is refused as taken, so a typed ID is lowercased before the comparison;
    // a's own ID counts as taken too.
    const Refusal idRefusals[] = {
        {b.toUpper(), Q("Could not change ID: That ID is already used by another server")},
        {a, Q("Could not change ID: That ID is already used by another server")},
        {Q("a'$(touch x)'"), Q("Could not change ID: A server ID may hold only the letters a to "
                               "z, the digits 0 to 9, \"-\" and \"_\".")},
        {Q("a,b"), Q("Could not change ID: A server ID may hold only the letters a to z, the "
                     "digits 0 to 9, \"-\" and \"_\".")},
    };
    for (const Refusal& r : idRefusals) {
        Prompts.QueueInput(r.Typed);
        Prompts.QueueOk();
        EXPECT_FALSE(Life->ChangeServerID()) << r.Typed.toStdString();
        EXPECT_EQ(Shown(),
                  (QStringList{Q("Change Server ID: Please enter a new server ID"), r.Message}));
    }
    const QString newId = a + Q("-new-id");
    Started.append(newId);
    // The typed ID is lowercased and its spaces become "-": "LC4242X5A New ID" is stored as
    // "lc4242x5a-new-id".
    Prompts.QueueInput(a.toUpper() + Q(" New ID"));
    EXPECT_TRUE(Life->ChangeServerID());
    EXPECT_EQ(Shown(), QStringList{Q("Change Server ID: Please enter a new server ID")});
    EXPECT_EQ(State.CurrentServer().UXID, newId);
    // The old service script is removed and a new one written under the new ID.
    EXPECT_FALSE(Exists(Q("-e"), HostPaths::ServiceScript(a).Text()));
    EXPECT_TRUE(Script(newId).contains(Q("id='") + newId + Q("'")));
    EXPECT_TRUE(CatalogueText().contains(Q(",") + newId + Q(",") + a + Q(",")));

    // Folder: taken, an existing host folder, outside the safe set, then a new one.
    HostShell(Q("mkdir ~/Servers/") + Id("stray"));
    const Refusal folderRefusals[] = {
        {b, Q("Could not change Folder Name: That Name is already used by another server")},
        {Id("stray"), Q("Could not change Folder Name: A folder named ") + Id("stray") +
                          Q(" already exists in ~/Servers/.")},
        {Q(".hidden"), Q("Could not change Folder Name: A folder name may hold only the letters a "
                         "to z and A to Z, the digits 0 to 9, \"-\", \"_\" and \".\", and may not "
                         "start with \".\".")},
        {Q("x'y"), Q("Could not change Folder Name: A folder name may hold only the letters a "
                     "to z and A to Z, the digits 0 to 9, \"-\", \"_\" and \".\", and may not "
                     "start with \".\".")},
    };
    for (const Refusal& r : folderRefusals) {
        Prompts.QueueInput(r.Typed);
        Prompts.QueueOk();
        EXPECT_FALSE(Life->ChangeFolderName()) << r.Typed.toStdString();
        EXPECT_EQ(Shown(), (QStringList{Q("Change Server Folder Name: Please enter a new server "
                                          "folder name"),
                                        r.Message}));
    }
    // Folder names keep their case and turn spaces into "-": "a My Folder" becomes "a-My-Folder".
    const QString newFolder = a + Q("-My-Folder");
    Prompts.QueueInput(a + Q(" My Folder"));
    EXPECT_TRUE(Life->ChangeFolderName());
    EXPECT_EQ(Shown(), QStringList{Q("Change Server Folder Name: Please enter a new server folder "
                                     "name")});
    EXPECT_FALSE(Exists(Q("-e"), Q("~/Servers/") + a));
    // The folder's contents moved with it.
    EXPECT_TRUE(Exists(Q("-f"), Q("~/Servers/") + newFolder + Q("/server.jar")));
    EXPECT_TRUE(Script(newId).contains(Q("folder='") + newFolder + Q("'")));
    EXPECT_TRUE(CatalogueText().contains(Q(",") + newId + Q(",") + newFolder + Q(",")));

    // The renamed server starts from its new script and folder.
    Select(newId);
    EXPECT_TRUE(Life->Start()) << Life->LastError.toStdString();
    EXPECT_TRUE(WaitRunning(newId, true));
    // While it runs, neither the ID nor the folder changes.
    Select(newId);
    // While the server runs, both renames return false without showing any prompt.
    EXPECT_FALSE(Life->ChangeServerID());
    EXPECT_FALSE(Life->ChangeFolderName());
    EXPECT_EQ(Shown(), QStringList());
}

TEST_F(LifecycleHost, RenameOfACatalogueChangedElsewhereReloads) {
    const QString a = Id("a");
    ASSERT_TRUE(Make(a, a, Q("Alpha")));
    Select(a);
    // Appends a line behind the fixture's back, so the copy it loaded no longer matches the host.
    HostShell(Q("echo 'Theirs,theirs,theirs,x' >> ~/Servers/Data/info.conf"));
    Prompts.QueueInput(Q("Mine"));
    Prompts.QueueOk();
    // The rename is refused with a message once the change on the host is found.
    EXPECT_FALSE(Life->ChangeServerName());
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(
        shown[1].startsWith(Q("Server catalogue: The server catalogue "
                              "~/Servers/Data/info.conf was changed on the host")))
        << shown[1].toStdString();
    // The host's catalogue keeps the other writer's line and the old name.
    EXPECT_EQ(CatalogueText(),
              Q("Alpha,") + a + Q(",") + a + Q(",") + Standin + Q("\nTheirs,theirs,theirs,x\n"));
    // After the refusal State holds both entries, read from the host again.
    EXPECT_EQ(State.Servers.size(), 2);  // reloaded with their change
}

TEST_F(LifecycleHost, BrokenTemplateLeavesTheHostAsItWas) {
    // Each template is written literally through printf's "%s", and each must fail to fill in.
    for (const QString& tmpl : {Q("id='%s' rate=100%\n"), Q("%s %s %s\n"), Q("%9:s\n")}) {
        HostShell(Q("printf '%s' ") + Q("'") + tmpl +
                  Q("' > ~/Servers/Data/Templates/template.sh"));
        // A sorted list of every path under ~/Servers, compared after the failed creation.
        const QString before = HostShell(Q("cd ~/Servers && find . | sort"));
        const QString id = Id("t");
        Prompts.QueueOk();
        EXPECT_FALSE(Make(id, id)) << tmpl.toStdString();
        const QStringList shown = Shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(
            shown[0].startsWith(Q("Could not create server: The service script template "
                                  "~/Servers/Data/Templates/template.sh cannot be filled "
                                  "in")))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(Q("Nothing was created.")));
        EXPECT_EQ(HostShell(Q("cd ~/Servers && find . | sort")), before);
        // The failed server never reaches State.
        EXPECT_EQ(State.SearchServerID(id), -1);
    }
}

// Taken IDs or folders are refused without a prompt; unsafe IDs, unsafe folders and bad names are
// refused with one message. Each sets LastError, and the host tree stays the same.
TEST_F(LifecycleHost, CreateRefusesUnsafeNamesAndTakenIDs) {
    const QString a = Id("a");
    ASSERT_TRUE(Make(a, a));
    const QString before = HostShell(Q("cd ~/Servers && find . | sort"));
    struct Case {
        QString Name, ID, Folder;
        bool Message;  // refused with a message; otherwise silently (taken)
    };
    const Case cases[] = {
        {Q("X"), a, Id("new"), false},
        {Q("X"), Id("new"), a, false},
        {Q("X"), Q("a'$(touch x)'"), Id("new"), true},
        {Q("X"), Id("new"), Q("x'$(touch y)'"), true},
        {Q("X"), Id("new"), Q("../escape"), true},
        {Q("A, B"), Id("new"), Id("new"), true},
    };
    for (const Case& c : cases) {
        if (c.Message) Prompts.QueueOk();
        EXPECT_FALSE(Life->CreateServer(c.Name, c.ID, c.Folder, Standin)) << c.ID.toStdString();
        EXPECT_EQ(Shown().size(), c.Message ? 1 : 0);
        EXPECT_FALSE(Life->LastError.isEmpty());
    }
    EXPECT_EQ(HostShell(Q("cd ~/Servers && find . | sort")), before);
}

// Only a 64x64 PNG is accepted and uploaded unchanged; a cancelled file choice fails with no
// message.
TEST_F(LifecycleHost, ServerIcon) {
    const QString a = Id("a");
    ASSERT_TRUE(Make(a, a));
    Select(a);
    QTemporaryDir dir;
    const auto save = [&](int Size, const char* Format, const QString& Name) {
        QImage image(Size, Size, QImage::Format_ARGB32);
        image.fill(Qt::darkGreen);
        const QString path = dir.filePath(Name);
        EXPECT_TRUE(image.save(path, Format));
        return path;
    };
    // JPEG data under a ".png" name, so the check must go by the file's content, not its name.
    const QString jpeg = save(64, "JPEG", Q("photo.png"));
    const QString big = save(128, "PNG", Q("big.png"));
    const QString good = save(64, "PNG", Q("good.png"));
    Prompts.QueueFiles({jpeg});
    Prompts.QueueOk();
    EXPECT_FALSE(Life->LoadNewPicture());
    Prompts.QueueFiles({big});
    Prompts.QueueOk();
    EXPECT_FALSE(Life->LoadNewPicture());
    // An empty choice fails with no error message and uploads nothing.
    Prompts.QueueFiles({});
    EXPECT_FALSE(Life->LoadNewPicture());
    EXPECT_FALSE(Exists(Q("-e"), Q("~/Servers/") + a + Q("/server-icon.png")));
    Prompts.QueueFiles({good});
    // Exactly one reload follows the accepted picture.
    const int reloads = Reloads;
    EXPECT_TRUE(Life->LoadNewPicture());
    EXPECT_EQ(Reloads, reloads + 1);
    QStringList shown = Shown();
    // The file dialog's own prompt is dropped, leaving the two refusals.
    shown.removeAll(Q("Load new picture: PNG pictures (*.png)"));
    EXPECT_EQ(shown, (QStringList{Q("Image error: The server icon must be a valid PNG file."),
                                  Q("Image error: The server icon must be a 64x64 png file.")}));
    QFile local(good);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    QBuffer remote;
    remote.open(QIODevice::ReadWrite);
    // Reads the uploaded icon back from the host to compare it byte for byte with the local file.
    ASSERT_TRUE(Transfer->LoadFileStream(HostPaths::ServerFile(a, Q("server-icon.png")), remote));
    EXPECT_EQ(remote.data(), local.readAll());
}

TEST_F(LifecycleHost, SoftwareInstallAndDownload) {
    const QString a = Id("a");
    ASSERT_TRUE(Make(a, a));
    HostShell(
        Q("cd ~/Servers/Data/Software && echo paper > paper_1.20.1.jar && echo upper > "
          "Upper.JAR"));
    Software->LoadSoftwareList();
    // The list holds the store's entries; Upper.JAR comes first.
    EXPECT_EQ(Software->SoftwareList,
              (QStringList{Q("Upper.JAR"), Standin, Q("paper_1.20.1.jar")}));
    Select(a);

    // A jar becomes server.jar and the catalogue's software.
    EXPECT_TRUE(Software->Install(Q("paper_1.20.1.jar")));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/") + a + Q("/server.jar")), Q("paper\n"));
    EXPECT_TRUE(CatalogueText().endsWith(Q(",paper_1.20.1.jar\n")));
    // The version shown comes from the jar's file name: "paper_1.20.1.jar" gives "Paper 1.20.1".
    EXPECT_EQ(State.CurrentServer().Version, Q("Paper 1.20.1"));
    // A folder entry is copied over the folder.
    EXPECT_TRUE(Software->Install(Standin));
    EXPECT_EQ(HostShell(Q("cmp ~/Servers/") + a + Q("/server.jar ~/Servers/Data/Software/") +
                        Standin + Q("/server.jar && echo same")),
              Q("same\n"));
    // The upper-case extension counts as a folder: the copy fails.
    Prompts.QueueOk();
    // Upper.JAR is taken as a folder entry, the copy fails, and the catalogue keeps the old
    // software.
    EXPECT_FALSE(Software->Install(Q("Upper.JAR")));
    EXPECT_EQ(Shown(), QStringList{Q("Error: Could not install server software")});
    EXPECT_TRUE(CatalogueText().endsWith(Q(",") + Standin + Q("\n")));
    // The failed copy removed server.jar already: install the stand-in again.
    EXPECT_TRUE(Software->Install(Standin));

    // While the server runs: the warning, nothing changes.
    Started.append(a);
    Select(a);
    ASSERT_TRUE(Life->Start());
    ASSERT_TRUE(WaitRunning(a, true));
    Select(a);
    Prompts.QueueOk();
    // While running, Install only warns and leaves server.jar and the catalogue as they were.
    EXPECT_FALSE(Software->Install(Q("paper_1.20.1.jar")));
    EXPECT_EQ(Shown(), QStringList{Q("Change Server Software: Can't change server software while  "
                                     "server is running")});
    EXPECT_TRUE(Exists(Q("-f"), Q("~/Servers/") + a + Q("/server.jar")));
    EXPECT_TRUE(CatalogueText().endsWith(Q(",") + Standin + Q("\n")));

    // Download: the name proposal, the refusal of a non-jar, a download.
    const QString source = Host->Home + Q("/Servers/Data/Software/paper_1.20.1.jar");
    Prompts.QueueInput(Q("file://") + source);
    Prompts.QueueInput(Q("paper.zip"));
    Prompts.QueueOk();
    // The URL prompt, the name prompt and the refusal of "paper.zip" make three calls.
    EXPECT_FALSE(Software->DownloadServerSoftware());
    ASSERT_EQ(Prompts.Calls.size(), 3u);
    // The proposed name is the last part of the URL.
    EXPECT_EQ(Prompts.Calls[1].Default, Q("paper_1.20.1.jar"));
    EXPECT_EQ(Prompts.Calls[2].Text, Q("The downloaded server must be a valid JAR file."));
    Shown();
    Prompts.QueueInput(Q("file://") + source);
    Prompts.QueueInput(Q("fetched.jar"));
    EXPECT_TRUE(Software->DownloadServerSoftware());
    EXPECT_EQ(HostShell(Q("cat ~/Servers/Data/Software/fetched.jar")), Q("paper\n"));
    EXPECT_TRUE(Software->SoftwareList.contains(Q("fetched.jar")));
    Shown();
    Prompts.QueueInput(Q("file:///no/such/file.jar"));
    Prompts.QueueInput(Q("missing.jar"));
    Prompts.QueueOk();
    EXPECT_FALSE(Software->DownloadServerSoftware());
    // A missing source ends with the download failure message.
    EXPECT_EQ(Shown().last(), Q("Download Failed: The file could not be downloaded."));
}

}  // namespace
