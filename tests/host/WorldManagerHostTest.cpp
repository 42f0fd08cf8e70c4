/*
 * Exercises TWorldManager against a real test host: each test lays out files under ~/Servers/lobby
 * with HostShell, drives a manager built on the fixture's session and scripted prompts, then
 * compares the host's folders, file contents and recorded prompt calls with what it expects. The
 * fixture binds the session to the server "worldtest" in folder "lobby" and wires its actions to
 * the scripted prompts, with an administrator check that returns Confirmed. Answers are queued
 * before each action, in the order the manager asks for them, and Calls keeps every prompt shown
 * so that titles and texts can be asserted.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "SessionOnHost.h"
#include "TestHost.h"
#include "TestText.h"
#include "ZipMaker.h"
#include "files/WorldManager.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

// The world of a server "lobby" (ID "worldtest", folder ~/Servers/lobby) on
// the real test host, through the scripted prompts.

namespace {

using TEntries = std::vector<std::pair<QByteArray, QByteArray>>;

// Every folder a deletion entry may remove, each with a file, and the world's
// own files.
const char* const FullTree =
    "cd ~/Servers/lobby && for d in data entities poi region DIM-1 DIM1 playerdata stats "
    "advancements datapacks; do mkdir -p world/$d && printf x > world/$d/f; done && "
    "printf level > world/level.dat && mkdir -p world_nether/DIM-1 world_the_end/DIM1 other && "
    "printf n > world_nether/DIM-1/r && printf e > world_the_end/DIM1/r && printf o > other/keep";

class WorldHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        // With no Host the setup stops here, and TearDown skips its host work under the same
        // check, so a test without a host only runs the base fixture.
        if (Host == nullptr) return;
        test::UseTestHostServer(Session, *Host, Q("Lobby"), Q("worldtest"), Q("lobby"));
        // The lambda reads Confirmed at each check, so a test can flip it between calls to make
        // the administrator check fail or pass.
        Session.WireActions(Prompts, [this] { return Confirmed; });
        // The server's folder must exist even when a case has removed the world, since every shell
        // step starts with cd into it.
        HostShell(Q("mkdir -p ~/Servers/lobby"));
    }
    void TearDown() override {
        if (Host != nullptr) {
            // A test may leave a tmux session named worldtest running or the folder made
            // read-only; both are undone here with errors ignored, and the trailing true keeps the
            // shell's status zero. The '=' prefix makes tmux match the session name exactly.
            HostShell(
                Q("tmux kill-session -t '=worldtest' 2>/dev/null; chmod -R u+w ~/Servers/lobby "
                  "2>/dev/null; true"));
            // Pairs with WireActions in SetUp, so the session keeps no hold on this fixture's
            // prompts or lambda after the test.
            Session.ReleaseActions();
        }
        FreshHostTest::TearDown();
    }

    // Every path below the server's folder with the content of its files,
    // sorted; what a failed replace must leave as it was.
    static QString Tree() {
        // Files print as path=content and folders as the path alone, so other/keep shows as
        // "./other/keep=o"; LC_ALL=C sorts by bytes so the result does not vary with the host's
        // locale.
        return HostShell(
            Q("cd ~/Servers/lobby && find . -mindepth 1 \\( -type f -printf '%p=' -exec cat {} "
              "\\; -printf '\\n' \\) -o -printf '%p\\n' | LC_ALL=C sort"));
    }

    // A local archive of Entries in the temporary folder.
    QString Zip(const char* Name, const TEntries& Entries) {
        const QString path = Local.filePath(Q(Name));
        // EXPECT rather than ASSERT so the path is still returned; a bad archive then shows up as
        // this failure plus the later step that uses it.
        EXPECT_TRUE(test::MakeZip(path, Entries));
        return path;
    }

    void UseRules(const TServAccessSet& Held) {
        TAccess& rules = Session.Access.UserAccess;
        // Starts from empty rules so that a previous case's rights never carry over into the next
        // one.
        rules = TAccess();
        rules.Enabled = true;
        TServerAccess lobby;
        lobby.ServerID = Q("worldtest");
        lobby.ViewServer = true;
        // Only the World page is granted, so the rights in Held are the only thing that differs
        // between cases.
        lobby.PagesAccess = {TServPageAccess::World};
        lobby.SettingsAccess = Held;
        rules.AddServer(lobby);
    }

    // Answers are queued by each test; Calls records every prompt in the order it was shown.
    test::ScriptedPrompts Prompts;
    TClientSession Session;
    QTemporaryDir Local;
    // Read by the administrator check wired in SetUp; true lets actions past it.
    bool Confirmed = true;
};

// level.dat and region at the archive's root: the layout the upload accepts, unlike the same files
// nested under world/ or a lone root file.
const TEntries ValidWorld = {
    {"level.dat", "new level"}, {"region/", ""}, {"region/r.0.0.mca", "new region"}};

// One line per prompt as "Title | Text", joined by newlines, so a whole sequence of prompts
// compares as a single string.
QString Calls(const test::ScriptedPrompts& Prompts) {
    QStringList out;
    for (const auto& c : Prompts.Calls) out << c.Title + Q(" | ") + c.Text;
    return out.join(Q("\n"));
}

}  // namespace

// Both layouts: the sizes as du reports them (0 for a missing folder), the
// overworld of the inner layout being the world less its two dimensions; the
// datapack list holds the plain files only, by their bytes.
TEST_F(WorldHost, SizesOfBothLayoutsAndTheDatapacks) {
    // Writes 5000 bytes to the overworld region, 3000 to DIM-1 and 700 to DIM1; datapacks gets
    // three zips, a dot-file and a subfolder, of which only the zips may be listed.
    HostShell(
        Q("cd ~/Servers/lobby && mkdir -p world/region world/DIM-1/region world/DIM1/region "
          "world/datapacks/folder && head -c 5000 /dev/zero > world/region/r.0.0.mca && "
          "head -c 3000 /dev/zero > world/DIM-1/region/r && head -c 700 /dev/zero > "
          "world/DIM1/region/r && touch world/datapacks/b.zip world/datapacks/a.zip "
          "world/datapacks/B.zip world/datapacks/.hidden world/datapacks/folder/x"));
    // du -sb counts directory entries too, so the sizes are compared with du's figures rather than
    // with the bytes written.
    const auto du = [](const char* Path) {
        return HostShell(Q("du -sb ~/Servers/lobby/%1 | cut -f1").arg(Q(Path)))
            .trimmed()
            .toLongLong();
    };
    TWorldManager world(Session, Prompts);
    world.OpenPage();
    ASSERT_EQ(world.LoadError(), QString());
    EXPECT_TRUE(world.WorldExists());
    EXPECT_TRUE(world.DeleteEnabled());
    EXPECT_EQ(world.WorldPath(), Q("~/Servers/lobby/world/"));
    // Byte order puts "B.zip" before "a.zip", since uppercase letters sort before lowercase.
    EXPECT_EQ(world.Datapacks(), QStringList({Q("B.zip"), Q("a.zip"), Q("b.zip")}));
    const int64_t whole = du("world"), nether = du("world/DIM-1"), end = du("world/DIM1");
    // Inner layout: the overworld is the whole world folder less DIM-1 and DIM1, and the last
    // field is false; it turns true below once world_nether exists.
    EXPECT_EQ(world.Sizes(), (TWorldSizes{whole, whole - nether - end, nether, end, false}));
    // Guards that du really measured the folder holding the 3000 bytes written above.
    EXPECT_GE(nether, 3000);

    HostShell(
        Q("cd ~/Servers/lobby && mkdir -p world_nether/DIM-1 && head -c 9000 /dev/zero > "
          "world_nether/DIM-1/r && rm -r world/datapacks"));
    // LoadWorldInfo rereads the host without reopening the page.
    ASSERT_TRUE(world.LoadWorldInfo());
    const int64_t separate = du("world_nether");
    // Separate layout: world_nether adds its 9000 bytes to the total, the overworld is all of
    // world/ (its DIM-1 included), and End is 0 since world_the_end is absent.
    EXPECT_EQ(world.Sizes(), (TWorldSizes{du("world") + separate, du("world"), separate, 0, true}));
    EXPECT_TRUE(world.Datapacks().isEmpty());

    HostShell(Q("rm -r ~/Servers/lobby/world ~/Servers/lobby/world_nether"));
    ASSERT_TRUE(world.LoadWorldInfo());
    EXPECT_FALSE(world.WorldExists());
    // With no world folder every size is 0 and the layout flag false.
    EXPECT_EQ(world.Sizes(), (TWorldSizes{0, 0, 0, 0, false}));
    // Loading sizes and datapacks never shows a prompt.
    EXPECT_TRUE(Prompts.Calls.empty());
}

// Each entry removes exactly its folders; "Everything" removes "world/" and
// both sibling folders, in either layout. "Delete World" asks after the
// administrator check; No or a failed check removes nothing.
TEST_F(WorldHost, EachDeletionEntryRemovesExactlyItsFolders) {
    // Part is the entry index, Setup runs after FullTree, and Gone lists, space-separated, the
    // folders that must disappear; part 0 appears twice, with and without the sibling folders.
    const struct {
        int Part;
        const char* Setup;
        const char* Gone;
    } cases[] = {
        {0, FullTree, "./world ./world_nether ./world_the_end"},
        {0, "rm -r ~/Servers/lobby/world_nether ~/Servers/lobby/world_the_end", "./world"},
        {1, FullTree, "./world/data ./world/entities ./world/poi ./world/region"},
        {2, FullTree, "./world/DIM-1 ./world_nether"},
        {3, FullTree, "./world/DIM1 ./world_the_end"},
        {4, FullTree, "./world/playerdata"},
        {5, FullTree, "./world/stats"},
        {6, FullTree, "./world/advancements"},
        {7, FullTree, "./world/datapacks"},
    };
    // Depth 2 reaches folders such as ./world/region, enough to see what each entry removes.
    const auto folders = [] {
        return HostShell(Q("cd ~/Servers/lobby && find . -mindepth 1 -maxdepth 2 -type d | "
                           "LC_ALL=C sort"))
            .split(Q("\n"), Qt::SkipEmptyParts);
    };
    TWorldManager world(Session, Prompts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Part);
        // Each case starts again from the full tree, so one case's deletion cannot hide another's.
        HostShell(Q("rm -rf ~/Servers/lobby/* && ") + Q(FullTree));
        HostShell(Q(c.Setup));
        const QStringList before = folders();
        ASSERT_TRUE(world.DeleteWorldPart(c.Part));
        QStringList expected;
        const QStringList gone = Q(c.Gone).split(Q(" "));
        // Expected is the listing before, less each gone folder and everything below it; matching
        // on g + "/" keeps "./world" from removing "./world_nether".
        for (const QString& f : before) {
            bool removed = false;
            for (const QString& g : gone) removed |= f == g || f.startsWith(g + Q("/"));
            if (!removed) expected << f;
        }
        EXPECT_EQ(folders(), expected);
        // The unrelated folder must survive every entry, Everything included.
        EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/other/keep")), Q("o"));
    }

    // Through the button: the question names the entry; No, or a failed
    // administrator check, removes nothing.
    HostShell(Q(FullTree));
    const QString before = Tree();
    world.OpenPage();
    EXPECT_EQ(world.SelectedPart(), WorldPartOverworld);
    // Part 2 is the Nether, as the prompt text below confirms.
    world.SetSelectedPart(2);
    Prompts.QueueNo();
    // The first call asks and gets No; the second fails the administrator check before asking,
    // which is why only two questions appear in Calls.
    EXPECT_FALSE(world.DeleteWorld());
    Confirmed = false;
    EXPECT_FALSE(world.DeleteWorld());
    EXPECT_EQ(Tree(), before);
    Confirmed = true;
    Prompts.QueueYes();
    EXPECT_TRUE(world.DeleteWorld());
    EXPECT_EQ(Calls(Prompts),
              Q("Are you sure? | Delete the Nether?\nAre you sure? | Delete the Nether?"));
    // Deleting the Nether removed world/DIM-1 and world_nether and left the End, so ls prints only
    // world/DIM1.
    EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && ls -d world/DIM-1 world_nether world/DIM1 "
                          "2>/dev/null; true")),
              Q("world/DIM1\n"));
    // The sizes are refreshed after the deletion.
    EXPECT_EQ(world.Sizes().Nether, 0);
    EXPECT_TRUE(Prompts.AllAnswered());

    // The host refuses while the server's session runs, whatever the client
    // last saw.
    test::NewTmuxSession(Q("worldtest"), Q("sleep 600"));
    const QString running = Tree();
    Prompts.Calls.clear();
    Prompts.QueueOk();
    EXPECT_FALSE(world.DeleteWorldPart(WorldPartEverything));
    // The refusal shows as an OK message titled Delete World, and the tree stays as it was.
    EXPECT_EQ(Calls(Prompts), Q("Delete World | ") + TWorldManager::RunningRefusedText);
    EXPECT_EQ(Tree(), running);
}

// The download holds the files of "world/" at its root, dot-files included,
// and nothing of the sibling folders; a name without ".zip" gets it; a
// failure says why.
TEST_F(WorldHost, DownloadHoldsTheWorldsFiles) {
    // The dot-file checks that hidden files are packed too.
    HostShell(Q(FullTree) + Q(" && printf d > ~/Servers/lobby/world/.dot"));
    TWorldManager world(Session, Prompts);
    world.OpenPage();
    // The name given has no .zip, so the file is expected as world.zip.
    Prompts.QueueInput(Local.filePath(Q("world")));
    ASSERT_TRUE(world.DownloadWorldZip());
    // Only the save dialog is shown when the download succeeds.
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].What, Q("save"));
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Download World"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("Zip Files|*.zip"));
    EXPECT_EQ(Prompts.Calls[0].Default, Q("world.zip"));
    const TResult<QStringList> names = ReadZipNames(Local.filePath(Q("world.zip")));
    ASSERT_TRUE(names.Ok()) << names.Error().toStdString();
    // Folder entries end with "/" and are dropped, so only file names are compared.
    QStringList files;
    for (const QString& n : *names)
        if (!n.endsWith(Q("/"))) files << n;
    std::sort(files.begin(), files.end());
    // cut -c3- strips the leading "./" from find's paths; both lists are sorted with std::sort so
    // their orders match.
    QStringList host = HostShell(Q("cd ~/Servers/lobby/world && find . -type f | cut -c3- | "
                                   "LC_ALL=C sort"))
                           .split(Q("\n"), Qt::SkipEmptyParts);
    std::sort(host.begin(), host.end());
    EXPECT_EQ(files, host);
    EXPECT_TRUE(files.contains(Q(".dot")));
    // No file starting with "world." is left in the host's temp folder; grep -c prints 0 but exits
    // non-zero, hence || true.
    EXPECT_EQ(HostShell(Q("ls ~/Servers/Data/Temp | grep -c '^world\\.' || true")), Q("0\n"));

    Prompts.Calls.clear();
    // With the world gone the download fails: the second call is the error message, and no local
    // file is created.
    HostShell(Q("rm -r ~/Servers/lobby/world"));
    Prompts.QueueInput(Local.filePath(Q("again.zip")));
    Prompts.QueueOk();
    EXPECT_FALSE(world.DownloadWorldZip());
    ASSERT_EQ(Prompts.Calls.size(), 2u);
    EXPECT_EQ(Prompts.Calls[1].Title, Q("Download World"));
    // The message is DownloadFailedText, a newline, then the host's own error text.
    EXPECT_TRUE(Prompts.Calls[1].Text.startsWith(TWorldManager::DownloadFailedText + Q("\n")));
    EXPECT_TRUE(Prompts.Calls[1].Text.contains(Q("No such file or directory")))
        << Prompts.Calls[1].Text.toStdString();
    EXPECT_FALSE(QFile::exists(Local.filePath(Q("again.zip"))));
}

// A valid archive replaces the world after every question; nothing of the
// upload is left beside it.
TEST_F(WorldHost, UploadReplacesTheWorld) {
    // Prompts come in this order: delete now (Yes), the file dialog, then the validation question
    // (Yes).
    HostShell(Q(FullTree));
    TWorldManager world(Session, Prompts);
    world.OpenPage();
    const QString archive = Zip("new.zip", ValidWorld);
    Prompts.QueueYes();
    Prompts.QueueFiles({archive});
    Prompts.QueueYes();
    ASSERT_TRUE(world.UploadWorldZip()) << Calls(Prompts).toStdString();
    EXPECT_EQ(Calls(Prompts),
              Q("The current world needs to be deleted | You will need to delete the current "
                "world to upload a new one. Delete now?\nUpload minecraft world | Zip Files|*.zip\n"
                "Validate world file? | Would you like to validate the world zipped file?"));
    EXPECT_EQ(Prompts.Calls[1].What, Q("open"));
    // cat prints "new level" with no newline, so ls -A's first name "other" follows on the same
    // line; the sibling folders stay, since only world/ is replaced.
    EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && find world | LC_ALL=C sort && cat "
                          "world/level.dat && ls -A")),
              Q("world\nworld/level.dat\nworld/region\nworld/region/r.0.0.mca\nnew level"
                "other\nworld\nworld_nether\nworld_the_end\n"));
    EXPECT_TRUE(world.WorldExists());

    // Without a world there is nothing to ask about deleting.
    HostShell(Q("rm -r ~/Servers/lobby/world"));
    Prompts.Calls.clear();
    Prompts.QueueFiles({archive});
    Prompts.QueueNo();
    ASSERT_TRUE(world.UploadWorldZip());
    EXPECT_EQ(Prompts.Calls.size(), 2u);
    EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/world/region/r.0.0.mca")), Q("new region"));
}

// Whatever stops an upload leaves the world as it was: No, a cancelled file
// dialog, an archive that fails the check or cannot be read, one whose names
// leave the folder, an upload or unpack that fails, a running server.
TEST_F(WorldHost, AStoppedUploadKeepsTheWorld) {
    HostShell(Q(FullTree));
    const QString notZip = Local.filePath(Q("text.zip"));
    {
        QFile f(notZip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an archive");
    }
    const QString valid = Zip("valid.zip", ValidWorld);
    // A world/ folder and desktop.ini alone count as an empty world.
    const QString empty = Zip("empty.zip", {{"world/", ""}, {"desktop.ini", "x"}});
    // Files under world/ instead of at the root are reported as nested, as is a lone root file
    // below.
    const QString nested = Zip("nested.zip", {{"world/level.dat", "l"}, {"world/region/r", "r"}});
    const QString single = Zip("single.zip", {{"level.dat", "l"}});
    // The escaping entry is refused even when validation is declined.
    const QString escaping = Zip("escape.zip", {{"level.dat", "l"}, {"../outside", "o"}});
    const QString deleteNow = Q("The current world needs to be deleted");
    const QString validate = Q("Validate world file?");
    const QString failed = Q("Validation Failed!");

    // Answers are queued in the order asked; LastTitle and LastText describe the final prompt,
    // with an empty LastText meaning the text is not compared exactly.
    const struct {
        const char* Name;
        std::vector<test::ScriptedPrompts::Answer> Answers;
        const char* Setup;
        QString LastTitle;
        QString LastText;
    } cases[] = {
        {"no to delete now", {TMsgResult::No}, "true", deleteNow, QString()},
        {"cancelled file dialog",
         {TMsgResult::Yes, QStringList()},
         "true",
         Q("Upload minecraft world"),
         QString()},
        {"empty",
         {TMsgResult::Yes, QStringList{empty}, TMsgResult::Yes, TMsgResult::Ok},
         "true",
         failed,
         TWorldManager::EmptyText},
        {"nested",
         {TMsgResult::Yes, QStringList{nested}, TMsgResult::Yes, TMsgResult::Ok},
         "true",
         failed,
         TWorldManager::NestedText},
        {"single root file",
         {TMsgResult::Yes, QStringList{single}, TMsgResult::Yes, TMsgResult::Ok},
         "true",
         failed,
         TWorldManager::NestedText},
        {"escaping names unvalidated",
         {TMsgResult::Yes, QStringList{escaping}, TMsgResult::No, TMsgResult::Ok},
         "true",
         Q("World upload failed."),
         Q("The archive holds entries that would land outside the world folder:\n../outside")},
        {"no archive",
         {TMsgResult::Yes, QStringList{notZip}, TMsgResult::No, TMsgResult::Ok},
         "true",
         Q("World upload failed."),
         notZip + Q(": Not a zip archive")},
        {"upload fails",
         {TMsgResult::Yes, QStringList{valid}, TMsgResult::Yes, TMsgResult::Ok},
         "chmod a-w ~/Servers/lobby",
         Q("World upload failed."),
         QString()},
    };
    // Taken once: every case must leave this same tree.
    const QString before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HostShell(Q(c.Setup));
        // A new manager per case, so no state from a previous case carries over.
        TWorldManager world(Session, Prompts);
        world.OpenPage();
        Prompts.Calls.clear();
        for (const auto& a : c.Answers) Prompts.Queue(a);
        EXPECT_FALSE(world.UploadWorldZip());
        EXPECT_TRUE(Prompts.AllAnswered());
        ASSERT_FALSE(Prompts.Calls.empty());
        EXPECT_EQ(Prompts.Calls.back().Title, c.LastTitle);
        const QString text = Prompts.Calls.back().Text;
        // Exact text where it is known; for a failed upload without one, only the prefix is
        // checked, since the rest is the host's message.
        if (!c.LastText.isEmpty()) {
            EXPECT_EQ(text, c.LastText);
        } else if (c.LastTitle == Q("World upload failed.")) {
            EXPECT_TRUE(text.startsWith(TWorldManager::UploadFailedText + Q("\n")))
                << text.toStdString();
        }
        // Undoes the last case's chmod so the folder is writable again for the steps that follow.
        HostShell(Q("chmod u+w ~/Servers/lobby"));
        EXPECT_EQ(Tree(), before);
    }

    // The host refuses the swap while the server's session runs, and an
    // archive the host cannot unpack goes no further; nothing is left behind.
    test::NewTmuxSession(Q("worldtest"), Q("sleep 600"));
    TWorldManager world(Session, Prompts);
    // ReplaceWorld skips the questions and asks the host directly; the host refuses while the
    // worldtest session runs.
    TResult<> replaced = world.ReplaceWorld(valid);
    ASSERT_FALSE(replaced.Ok());
    EXPECT_EQ(replaced.Error(), TWorldManager::RunningRefusedText);
    EXPECT_EQ(Tree(), before);
    HostShell(Q("tmux kill-session -t '=worldtest'"));
    // Once the session is gone, an archive the host cannot unpack still fails without touching the
    // tree.
    replaced = world.ReplaceWorld(notZip);
    ASSERT_FALSE(replaced.Ok());
    EXPECT_EQ(Tree(), before);

    // A server the client knows to run is refused before any question.
    Session.Servers.Servers[0].SessionIndex = 0;
    Prompts.Calls.clear();
    Prompts.QueueOk();
    EXPECT_FALSE(world.UploadWorldZip());
    EXPECT_EQ(Calls(Prompts), Q("Upload World | ") + TWorldManager::RunningRefusedText);
    world.OpenPage();
    EXPECT_FALSE(world.DeleteEnabled());
    EXPECT_EQ(Tree(), before);
}

// Every action refused without its right, with its sentence, before any
// change; the right to delete is asked for once the user agreed to replace.
TEST_F(WorldHost, EveryRightIsChecked) {
    // Each case holds two of the three rights and lacks the one its action needs; the last case
    // holds upload but not delete.
    HostShell(Q(FullTree));
    using SA = TServAccess;
    const struct {
        const char* Name;
        TServAccessSet Held;
        std::vector<test::ScriptedPrompts::Answer> Answers;
        const char* Message;
        std::function<void(TWorldManager&)> Act;
    } cases[] = {
        {"delete",
         {SA::DownloadWorld, SA::UploadWorld},
         {},
         "You are not allowed to delete world data.",
         [](TWorldManager& W) { W.DeleteWorld(); }},
        {"download",
         {SA::WorldDelete, SA::UploadWorld},
         {},
         "You are not allowed to download the world files.",
         [](TWorldManager& W) { W.DownloadWorldZip(); }},
        {"upload",
         {SA::WorldDelete, SA::DownloadWorld},
         {},
         "You are not allowed to upload a new world.",
         [](TWorldManager& W) { W.UploadWorldZip(); }},
        {"upload without delete",
         {SA::UploadWorld, SA::DownloadWorld},
         {TMsgResult::Yes},
         "You are not allowed to delete world data.",
         [](TWorldManager& W) { W.UploadWorldZip(); }},
    };
    const QString before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UseRules(c.Held);
        TWorldManager world(Session, Prompts);
        world.OpenPage();
        Prompts.Calls.clear();
        for (const auto& a : c.Answers) Prompts.Queue(a);
        Prompts.QueueOk();
        // The action runs under RunGuarded, whose result must be false in every case.
        EXPECT_FALSE(RunGuarded([&] { c.Act(world); }));
        // One prompt per queued answer, plus the access error; in the last case the error follows
        // the Yes to the delete-now question.
        ASSERT_EQ(Prompts.Calls.size(), c.Answers.size() + 1);
        EXPECT_EQ(Prompts.Calls.back().Title, Q("Access error"));
        EXPECT_EQ(Prompts.Calls.back().Text, Q(c.Message));
    }
    // No case changed the host.
    EXPECT_EQ(Tree(), before);
}
