/*
 * Drives a TFileBrowser against a host through a THexTransfer on the fixture's command runner, and
 * checks each outcome with separate shell commands run by HostShell. Every test starts from the
 * tree under ~/Servers that SetUp builds. ScriptedPrompts plays the user: a test queues the
 * answers an action should ask for, calls the action, then inspects the recorded Calls, the
 * Clipboard and the listing. OpenEditor is replaced so that opening a file only records a line in
 * Editors, and TearDown requires every queued answer to have been used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "TestText.h"
#include "files/FileBrowser.h"
#include "host/HexTransfer.h"

using korvath::test::HostShell;
using korvath::test::Q;
using namespace korvath;

namespace {

// A name the shell would take apart in every way it can.
const QString Hostile = Q("-it's \"$(touch pwned)\" a\nb");

// The names of a host folder, as the host sees them, sorted.
QStringList HostNames(const QString& Dir) {
    // find ends each name with a NUL, so names holding line feeds, such as the two-line folder or
    // Hostile, come back whole; -mindepth 1 drops the folder itself and -maxdepth 1 keeps to its
    // direct entries.
    const QString out =
        HostShell(Q("cd ") + Dir + Q(" && find . -mindepth 1 -maxdepth 1 -printf '%f\\0'"));
    // SkipEmptyParts drops the empty piece after the final NUL, so an empty folder gives an empty
    // list.
    QStringList names = out.split(QChar(0), Qt::SkipEmptyParts);
    // Sorting makes the comparison independent of the order in which find reads the folder.
    names.sort();
    return names;
}

// When no host is available Host stays null and SetUp returns before building the tree, the
// transfer or the browser.
class FileBrowserHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        // lobby gets every folder the home view has a shortcut for, half only a world folder and
        // bare none; lobby2 and other sit beside lobby, outside its bound.
        HostShell(
            Q("cd ~/Servers && mkdir -p lobby/world/datapacks lobby/mods lobby/plugins lobby2 "
              "other bare half/world && printf hello > lobby/notes.txt"));
        Transfer = std::make_unique<THexTransfer>(*Runner);
        Transfer->UserID = [] { return Q("tester"); };
        Browser = std::make_unique<TFileBrowser>(*Transfer, Prompts);
        // Each editor the browser would open is recorded as path|name|load or path|name|new, and
        // OpensTextFilesInTheEditor compares against exactly these strings.
        Browser->OpenEditor = [this](const THostPath& Path, const QString& Name, bool Load) {
            Editors.append(Path.Text() + Q("|") + Name + (Load ? Q("|load") : Q("|new")));
        };
    }
    void TearDown() override {
        // The checks run only when a host was found, since without one no answers were ever
        // queued.
        if (Host != nullptr) {
            // A folder made read-only must not keep the next test from its fresh tree.
            HostShell(Q("chmod -R u+rwx ~/Servers"));
            EXPECT_TRUE(Prompts.AllAnswered());
            // Any question the scripted prompts recorded as unexpected fails the test here, after
            // its own checks.
            EXPECT_EQ(Prompts.Unexpected, QStringList());
        }
    }

    // The names come in the browser's own listing order, which the listing tests compare against.
    QStringList Names() const {
        QStringList names;
        for (const TListItem& item : Browser->BrowserItems) names.append(item.Name);
        return names;
    }
    // Selects the entry Name of the listing; false when there is none.
    bool Pick(const QString& Name) {
        // Selection is by index into the current BrowserItems, so Pick must follow the navigation
        // the action should see; the first entry with that name wins.
        for (int i = 0; i < Browser->BrowserItems.size(); ++i)
            if (Browser->BrowserItems[i].Name == Name) {
                Browser->Select(i);
                return true;
            }
        return false;
    }
    // The last message box: its title and text.
    QString LastMessage() const {
        // Searching from the newest call back, only Ok message boxes count, so a Yes/No question
        // such as a delete confirmation is never taken for the result; with none, the empty string
        // comes back and tests read it as success.
        for (auto c = Prompts.Calls.rbegin(); c != Prompts.Calls.rend(); ++c)
            if (c->What == Q("message") && c->Buttons == TMsgButtons::Ok)
                return c->Title + Q(": ") + c->Text;
        return {};
    }
    // Every navigation starts from lobby's home view, so the bound is ~/Servers/lobby before
    // NavigatePath lists Location.
    void Open(const QString& Location) {
        Browser->OpenFileBrowserHome(Q("~/Servers/lobby"));
        Browser->NavigatePath(Location);
    }

    // Members are destroyed in reverse order, so the browser goes before the transfer and prompts
    // it was built from.
    test::ScriptedPrompts Prompts;
    std::unique_ptr<THexTransfer> Transfer;
    std::unique_ptr<TFileBrowser> Browser;
    QStringList Editors;
};

}  // namespace

// Only shortcuts whose folders exist are listed, in the order Server Root, World Files, Mods,
// Plugins, Datapacks; a root that does not exist lists nothing but still sets the bound.
TEST_F(FileBrowserHost, HomeViewShowsTheShortcutsWhoseFoldersExist) {
    const struct {
        const char* Root;
        QStringList Names;
    } cases[] = {
        {"~/Servers/lobby",
         {Q("Server Root"), Q("World Files"), Q("Mods"), Q("Plugins"), Q("Datapacks")}},
        {"~/Servers/half", {Q("Server Root"), Q("World Files")}},
        {"~/Servers/bare", {Q("Server Root")}},
        {"~/Servers/never-made", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Root);
        Browser->OpenFileBrowserHome(Q(c.Root));
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(Browser->LocationText(), Q("Location: home"));
        // The bound keeps the root as given, without a trailing slash.
        EXPECT_EQ(Browser->BrowserUpperBound, Q(c.Root));
    }
    Browser->OpenFileBrowserHome(Q("~/Servers/lobby"));
    // Comparing the whole item checks its name, number, folder path with trailing slash and flag
    // at once.
    EXPECT_EQ(Browser->BrowserItems[4],
              (TListItem{Q("Datapacks"), 7, Q("~/Servers/lobby/world/datapacks/"), true}));
    // In the home view only copy, move, Home and Directory up are enabled, and
    // the Delete key does nothing (no question comes).
    ASSERT_TRUE(Pick(Q("Mods")));
    // A default-constructed TBrowserButtons is compared, so every flag is checked in one step.
    EXPECT_EQ(Browser->UpdateBrowserButtons(), TBrowserButtons());
    Browser->DeleteKey();
    Browser->DirectoryUp();
    // Neither the Delete key nor DirectoryUp leaves the home view.
    EXPECT_EQ(Browser->BrowserLocation, Q("home"));
    // A shortcut opens its folder.
    Browser->OpenItem();
    // A shortcut navigates to its stored path, trailing slash included.
    EXPECT_EQ(Browser->BrowserLocation, Q("~/Servers/lobby/mods/"));
    Browser->CopyLocation();
    EXPECT_EQ(Prompts.Clipboard, Q("~/Servers/lobby/mods/"));
}

// Folders come before files, and each group sorts by code unit, so .cache precedes config and
// Zeta.txt precedes alpha.txt; .hidden is left out while .cache is listed, and the symlink to /tmp
// shows among the files.
TEST_F(FileBrowserHost, ListsFoldersFirstInOrdinalOrderWithDotFoldersOnly) {
    HostShell(
        Q("cd ~/Servers/lobby/plugins && mkdir config .cache && printf z > Zeta.txt && "
          "printf a > alpha.txt && printf h > .hidden && ln -s /tmp tmp-link && "
          "mkdir \"$(printf 'two\\nlines')\""));
    Open(Q("~/Servers/lobby/plugins/"));
    EXPECT_EQ(Names(), (QStringList{Q(".cache"), Q("config"), Q("two\nlines"), Q("Zeta.txt"),
                                    Q("alpha.txt"), Q("tmp-link")}));
    // A folder item's path ends in a slash and a file item's does not.
    EXPECT_EQ(Browser->BrowserItems[1],
              (TListItem{Q("config"), 0, Q("~/Servers/lobby/plugins/config/"), true}));
    EXPECT_EQ(Browser->BrowserItems[3],
              (TListItem{Q("Zeta.txt"), 1, Q("~/Servers/lobby/plugins/Zeta.txt"), false}));
    // Entering a folder leaves nothing selected.
    EXPECT_EQ(Browser->Selected, -1);
    // A folder that cannot be listed shows the reason as one entry.
    Open(Q("~/Servers/lobby/gone/"));
    // The single entry holds the host's error text, leading space included.
    EXPECT_EQ(Names(), QStringList{Q(" No such file or directory")});
}

// DirectoryUp never goes above the bound: for the plain browser that is lobby's root, and
// OpenBounded narrows it to plugins, hiding Home as well.
TEST_F(FileBrowserHost, DirectoryUpStopsAtTheBoundOfEitherBrowser) {
    HostShell(Q("mkdir -p ~/Servers/lobby/plugins/sub/deeper"));
    const struct {
        bool Bounded;
        const char* From;
        const char* To;
    } cases[] = {
        {false, "~/Servers/lobby/", "~/Servers/lobby/"},
        {false, "~/Servers/lobby/world/", "~/Servers/lobby/"},
        {true, "~/Servers/lobby/plugins/", "~/Servers/lobby/plugins/"},
        {true, "~/Servers/lobby/plugins/sub/deeper/", "~/Servers/lobby/plugins/sub/"},
        {true, "~/Servers/lobby/plugins/sub/", "~/Servers/lobby/plugins/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From);
        if (c.Bounded) {
            Browser->OpenFileBrowserHome(Q("~/Servers/lobby"));
            Browser->OpenBounded(Q("~/Servers/lobby/plugins"));
            EXPECT_FALSE(Browser->UpdateBrowserButtons().Home);
        } else {
            Browser->OpenFileBrowserHome(Q("~/Servers/lobby"));
        }
        // NavigatePath moves to From and keeps the bound set just above.
        Browser->NavigatePath(Q(c.From));
        Browser->DirectoryUp();
        EXPECT_EQ(Browser->BrowserLocation, Q(c.To));
    }
}

TEST_F(FileBrowserHost, CopyAndMoveStayInsideTheBound) {
    // /tmp/x~/Servers/lobby ends with the same text as the bound without being under it, and out
    // is a symlink from inside lobby to a folder outside.
    HostShell(
        Q("rm -rf '/tmp/x~' && mkdir -p '/tmp/x~/Servers/lobby' && ln -s ~/Servers/other "
          "~/Servers/lobby/out"));
    const struct {
        const char* Destination;
        const char* Message;  // empty: accepted
    } cases[] = {
        {"/tmp/x~/Servers/lobby", "Access error: That command violates security rules."},
        {"~/Servers/lobby/../other", "Access error: That command violates security rules."},
        {"~/Servers/lobby/out", "Access error: That command violates security rules."},
        {"~/Servers/lobby2", "Access error: That command violates security rules."},
        {"~/Servers/lobby/missing", " error: The destination folder does not exist!"},
        {"~/Servers/lobby/./mods", ""},
        {"~/Servers/lobby/world/../plugins/", ""},
    };
    // Every case runs as a copy and then as a move; n.txt is written again first because a move
    // takes it away.
    for (const bool move : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(move ? "move " : "copy ") + c.Destination);
            HostShell(Q("printf n > ~/Servers/lobby/world/n.txt"));
            Open(Q("~/Servers/lobby/world/"));
            ASSERT_TRUE(Pick(Q("n.txt")));
            Prompts.Calls.clear();
            Prompts.QueueInput(Q(c.Destination));
            // Ok is queued only when a message box is expected, so a message in an accepted case,
            // or none in a refused one, shows up in the answer checks.
            if (*c.Message != '\0') Prompts.QueueOk();
            move ? Browser->MoveItem() : Browser->CopyItem();
            const QString verb = move ? Q("Move") : Q("Copy");
            EXPECT_EQ(Prompts.Calls[0].Title, verb + Q(" Item"));
            EXPECT_EQ(Prompts.Calls[0].Text, verb + Q(" \"n.txt\" to the following folder:"));
            // The destination question proposes the current folder.
            EXPECT_EQ(Prompts.Calls[0].Default, Q("~/Servers/lobby/world/"));
            const QString message = Q(c.Message);
            // A message that starts with a space gets the verb in front, giving Copy error or Move
            // error; the refusals read the same for both.
            EXPECT_EQ(LastMessage(), message.startsWith(Q(" ")) ? verb + message : message);
            // Nothing reached a folder outside; an accepted one got the file.
            EXPECT_EQ(
                HostShell(Q("ls -A ~/Servers/other ~/Servers/lobby2 '/tmp/x~/Servers/lobby'")),
                Host->Home + Q("/Servers/lobby2:\n\n") + Host->Home +
                    Q("/Servers/other:\n\n/tmp/x~/Servers/lobby:\n"));
            if (message.isEmpty()) {
                // mid(16) drops the 16 characters of ~/Servers/lobby/, leaving ./mods or
                // world/../plugins/; rm succeeding proves n.txt arrived and clears it for the next
                // case.
                EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && rm ") + Q(c.Destination).mid(16) +
                                    Q("/n.txt && echo gone")),
                          Q("gone\n"));
            }
            // n.txt stays listed in world unless an accepted move took it out.
            EXPECT_EQ(Names().contains(Q("n.txt")), message.isEmpty() ? !move : true);
        }
    }
    HostShell(Q("rm -rf '/tmp/x~'"));
    // A home view's shortcut copies its whole folder.
    Browser->OpenFileBrowserHome(Q("~/Servers/lobby"));
    ASSERT_TRUE(Pick(Q("World Files")));
    Prompts.QueueInput(Q("~/Servers/lobby/mods"));
    Browser->CopyItem();
    // The World Files shortcut copies the world folder itself, datapacks included, into mods.
    EXPECT_EQ(HostNames(Q("~/Servers/lobby/mods/world")), QStringList{Q("datapacks")});
}

// Each row picks an entry, queues its answers, runs its action through a member pointer and checks
// the last Ok message and the sorted listing.
TEST_F(FileBrowserHost, EachActionSucceedsOrSaysWhyNot) {
    QTemporaryDir local;
    QFile up(local.filePath(Q("up.txt")));
    ASSERT_TRUE(up.open(QIODevice::WriteOnly));
    up.write("uploaded");
    up.close();
    HostShell(
        Q("cd ~/Servers/lobby/world && printf p > plain.txt && mkdir locked full && "
          "printf q > locked/in.txt && printf x > full/x && zip -q -r a.zip full && "
          "printf notzip > b.zap && chmod 555 locked"));
    Open(Q("~/Servers/lobby/world/"));
    using TAction = void (TFileBrowser::*)();
    const struct {
        const char* Pick;  // the entry selected first, or none
        TAction Action;
        std::vector<test::ScriptedPrompts::Answer> Answers;
        const char* Message;  // the last message box, or empty
        const char* After;    // the names of the folder afterwards
    } cases[] = {
        {"",
         &TFileBrowser::CreateFolder,
         {std::optional<QString>(Q("made"))},
         "",
         "a.zip b.zap datapacks full locked made plain.txt"},
        {"",
         &TFileBrowser::CreateFolder,
         {std::optional<QString>(Q("made")), TMsgResult::Ok},
         "Directory Error: The folder could not be created.",
         "a.zip b.zap datapacks full locked made plain.txt"},
        {"",
         &TFileBrowser::CreateFile,
         {std::optional<QString>(Q("new.txt")), TMsgResult::No},
         "",
         "a.zip b.zap datapacks full locked made new.txt plain.txt"},
        {"",
         &TFileBrowser::CreateFile,
         {std::optional<QString>(Q("plain.txt")), TMsgResult::Ok},
         "File Error: The file could not be created: an entry of that name exists already.",
         "a.zip b.zap datapacks full locked made new.txt plain.txt"},
        {"new.txt",
         &TFileBrowser::RenameItem,
         {std::optional<QString>(Q("renamed.txt"))},
         "",
         "a.zip b.zap datapacks full locked made plain.txt renamed.txt"},
        {"in.txt",
         &TFileBrowser::RenameItem,
         {std::optional<QString>(Q("out.txt")), TMsgResult::Ok},
         "Rename error: The item could not be renamed: Error Code1: mv: cannot move",
         "in.txt"},
        {"full",
         &TFileBrowser::CopyItem,
         {std::optional<QString>(Q("~/Servers/lobby/world/full")), TMsgResult::Ok},
         "Copy error: The item could not be copied: Error Code1: cp: cannot copy a directory",
         "a.zip b.zap datapacks full locked made plain.txt renamed.txt"},
        {"full",
         &TFileBrowser::MoveItem,
         {std::optional<QString>(Q("~/Servers/lobby/world/full")), TMsgResult::Ok},
         "Move error: The item could not be moved: Error Code1: mv: cannot move",
         "a.zip b.zap datapacks full locked made plain.txt renamed.txt"},
        {"b.zap",
         &TFileBrowser::UnzipFile,
         {TMsgResult::Ok},
         "Unzip File: That file is not a Compressed (Zip) file!",
         "a.zip b.zap datapacks full locked made plain.txt renamed.txt"},
        {"a.zip",
         &TFileBrowser::UnzipFile,
         {TMsgResult::Ok},
         "Unzip Error: We could not unzip the file.\nError Code",
         "a.zip b.zap datapacks full locked made plain.txt renamed.txt"},
        {"made",
         &TFileBrowser::DeleteItem,
         {TMsgResult::Yes},
         "",
         "a.zip b.zap datapacks full locked plain.txt renamed.txt"},
        {"in.txt",
         &TFileBrowser::DeleteItem,
         {TMsgResult::Yes, TMsgResult::Ok},
         "Error: Could not delete file.",
         "in.txt"},
        {"",
         &TFileBrowser::DownloadFromCloud,
         {std::optional<QString>(Q("file:///nonexistent/k")), std::optional<QString>(Q("k")),
          TMsgResult::Ok},
         "Download Failed: The file could not be downloaded.",
         "a.zip b.zap datapacks full locked plain.txt renamed.txt"},
        {"",
         &TFileBrowser::Upload,
         {QStringList{local.filePath(Q("up.txt")), local.filePath(Q("missing.txt"))},
          TMsgResult::Ok},
         "File upload failed: That file is either too large or the server refused the file.",
         "a.zip b.zap datapacks full locked plain.txt renamed.txt up.txt"},
        {"renamed.txt",
         &TFileBrowser::Download,
         {std::optional<QString>(local.filePath(Q("renamed.txt")))},
         "",
         "a.zip b.zap datapacks full locked plain.txt renamed.txt up.txt"},
        {"full",
         &TFileBrowser::Download,
         {std::optional<QString>(local.filePath(Q("full")))},
         "",
         "a.zip b.zap datapacks full locked plain.txt renamed.txt up.txt"},
        {"renamed.txt",
         &TFileBrowser::Download,
         {std::optional<QString>(local.filePath(Q("no/such/folder/r.txt"))), TMsgResult::Ok},
         "Error: The file could not be downloaded",
         "a.zip b.zap datapacks full locked plain.txt renamed.txt up.txt"},
    };
    // The rows share one tree in order, so After includes the effects of earlier rows; the second
    // row fails because the first already made made.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pick) + " " + c.Message);
        const QString pick = Q(c.Pick);
        // in.txt lives in locked, so rows picking it open that folder and list only it afterwards.
        const bool inLocked = pick == Q("in.txt");
        Open(inLocked ? Q("~/Servers/lobby/world/locked/") : Q("~/Servers/lobby/world/"));
        if (!pick.isEmpty()) {
            ASSERT_TRUE(Pick(pick));
        }
        for (const auto& a : c.Answers) Prompts.Queue(a);
        Prompts.Calls.clear();
        (Browser.get()->*c.Action)();
        // Each row must use all its answers, so none is left over to answer a question in the next
        // row.
        EXPECT_TRUE(Prompts.AllAnswered());
        if (*c.Message == '\0') {
            EXPECT_EQ(LastMessage(), QString()) << LastMessage().toStdString();
        } else {
            // Only the start is compared, since host error text may follow it.
            EXPECT_TRUE(LastMessage().startsWith(Q(c.Message))) << LastMessage().toStdString();
        }
        // The listing was read again where the action changes the folder.
        QStringList names = Names();
        // Sorting lets After be written alphabetically whatever the folders-first order of the
        // listing.
        names.sort();
        EXPECT_EQ(names.join(Q(" ")), Q(c.After));
    }
    EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/world/up.txt")), Q("uploaded"));
    QFile back(local.filePath(Q("renamed.txt")));
    EXPECT_TRUE(back.exists());
    // Downloading the folder full produced full.zip beside the chosen path.
    EXPECT_TRUE(QFile::exists(local.filePath(Q("full.zip"))));
    // A download from an address proposes the address's last part as the name.
    HostShell(Q("printf fetched > ~/Servers/lobby/source.txt"));
    Open(Q("~/Servers/lobby/world/"));
    Prompts.QueueInput(Q("file://") + Host->Home + Q("/Servers/lobby/source.txt"));
    Prompts.QueueInput(Q("fetched.txt"));
    Prompts.Calls.clear();
    Browser->DownloadFromCloud();
    // Two questions come: the address, then the file name, whose default is the address's last
    // part.
    ASSERT_EQ(Prompts.Calls.size(), 2u);
    EXPECT_EQ(Prompts.Calls[1].Title, Q("File Name"));
    EXPECT_EQ(Prompts.Calls[1].Default, Q("source.txt"));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/world/fetched.txt")), Q("fetched"));
    EXPECT_TRUE(Names().contains(Q("fetched.txt")));
}

TEST_F(FileBrowserHost, OpensTextFilesInTheEditor) {
    HostShell(Q("cd ~/Servers/lobby && printf t > notes.TXT && printf j > server.jar"));
    Open(Q("~/Servers/lobby/"));
    // Of these four entries only the two .txt names, in either case, reach the editor; server.jar
    // does not, and world navigates instead.
    for (const char* name : {"notes.TXT", "server.jar", "notes.txt", "world"}) {
        ASSERT_TRUE(Pick(Q(name)));
        Browser->OpenItem();
        // An entry that navigated away, such as world, sends the test back so the next Pick finds
        // its name.
        if (Browser->BrowserLocation != Q("~/Servers/lobby/")) Open(Q("~/Servers/lobby/"));
    }
    Open(Q("~/Servers/lobby/"));
    Prompts.QueueInput(Q("fresh.yml"));
    // Yes opens the newly created file in the editor with the new flag.
    Prompts.QueueYes();
    Browser->CreateFile();
    EXPECT_EQ(Editors, (QStringList{Q("~/Servers/lobby/notes.TXT|notes.TXT|load"),
                                    Q("~/Servers/lobby/notes.txt|notes.txt|load"),
                                    Q("~/Servers/lobby/fresh.yml|fresh.yml|new")}));
}

// One name with a leading dash, quotes, a command substitution and a line feed goes through
// create, rename, folder creation, move, copy, unzip and delete; each step must act on exactly
// that name and the substitution must never run.
TEST_F(FileBrowserHost, HostileNamesReachTheHostLiterally) {
    HostShell(
        Q("cd ~/Servers/lobby/world && printf ok > keep.txt && zip -q src.zip keep.txt && "
          "rm keep.txt"));
    Open(Q("~/Servers/lobby/world/"));
    // Create, rename, copy, move, unzip and delete, each on the hostile name.
    const QString dir = Q("~/Servers/lobby/world/") + Hostile + Q(" dir");
    Prompts.QueueInput(Hostile);
    // No declines opening the created file in the editor, so Editors is left alone here.
    Prompts.QueueNo();
    Browser->CreateFile();
    ASSERT_TRUE(Pick(Hostile)) << Names().join(Q("|")).toStdString() << LastMessage().toStdString();
    Prompts.QueueInput(Hostile + Q(".zip"));
    Browser->RenameItem();
    Prompts.QueueInput(Hostile + Q(" dir"));
    Browser->CreateFolder();
    ASSERT_TRUE(Pick(Q("src.zip")));
    Prompts.QueueInput(dir);
    // src.zip is moved into the new folder while the renamed .zip is copied there, so the .zip
    // also stays in world.
    Browser->MoveItem();
    ASSERT_TRUE(Pick(Hostile + Q(".zip")));
    Prompts.QueueInput(dir);
    Browser->CopyItem();
    Browser->NavigatePath(dir + Q("/"));
    ASSERT_TRUE(Pick(Q("src.zip")));
    Prompts.QueueInput(Hostile + Q(" real.zip"));
    Browser->RenameItem();
    ASSERT_TRUE(Pick(Hostile + Q(" real.zip")));
    Browser->UnzipFile();
    // Unzipping in the folder added keep.txt and kept the archive.
    EXPECT_EQ(Names(), (QStringList{Hostile + Q(" real.zip"), Hostile + Q(".zip"), Q("keep.txt")}));
    EXPECT_EQ(HostNames(Q("~/Servers/lobby/world")),
              (QStringList{Hostile + Q(" dir"), Hostile + Q(".zip"), Q("datapacks")}));
    Browser->DirectoryUp();
    ASSERT_TRUE(Pick(Hostile + Q(" dir")));
    Prompts.QueueYes();
    Browser->DeleteItem();
    // Deleting the folder removes everything it holds.
    EXPECT_EQ(Names(), (QStringList{Q("datapacks"), Hostile + Q(".zip")}));
    EXPECT_EQ(Prompts.Unexpected, QStringList());
    // grep -c prints 0 and exits non-zero when nothing matches, which || true absorbs.
    EXPECT_EQ(HostShell(Q("ls ~ | grep -c pwned || true")), Q("0\n"));
}

TEST_F(FileBrowserHost, ArchiveThatLeadsOutIsRefusedWithNothingUnpacked) {
    // zipnote renames the a.txt entry to ../escape.txt, giving an archive with one entry inside
    // and one leading out.
    HostShell(
        Q("cd ~/Servers/lobby/world && printf ok > keep.txt && printf hi > a.txt && "
          "zip -q up.zip keep.txt a.txt && printf '@ a.txt\\n@=../escape.txt\\n' | "
          "zipnote -w up.zip && rm keep.txt a.txt"));
    Open(Q("~/Servers/lobby/world/"));
    ASSERT_TRUE(Pick(Q("up.zip")));
    Prompts.QueueOk();
    Browser->UnzipFile();
    EXPECT_EQ(LastMessage(),
              Q("Unzip Error: We could not unzip the file.\nError Code1: the archive holds "
                "entries outside the folder it unpacks into:\n../escape.txt\n"));
    // The refusal comes before any unpacking: keep.txt, which lies inside, is not unpacked either.
    EXPECT_EQ(HostNames(Q("~/Servers/lobby/world")), (QStringList{Q("datapacks"), Q("up.zip")}));
    EXPECT_EQ(HostNames(Q("~/Servers/lobby")).contains(Q("escape.txt")), false);
}
