/*
 * Host tests for TAddonList on a server whose folder is ~/Servers/lobby. Each test builds files
 * with HostShell, drives the list through OpenPage, tab changes, ItemClickMenu and the actions,
 * and checks the entries, headings and host folders. ScriptedPrompts answers every message and
 * question: a test queues the answers it expects to be asked for, then checks Prompts.Calls for
 * titles and texts. A test whose base set-up found no host returns early from SetUp.
 */
#include <gtest/gtest.h>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "SessionOnHost.h"
#include "TestHost.h"
#include "TestText.h"
#include "files/AddonList.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

// The add-on lists of a server "lobby" (folder ~/Servers/lobby) on the real
// test host, through the scripted prompts.

namespace {

class AddonListHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        // Host is null when the base set-up found no test host, and the lines below would use it.
        if (Host == nullptr) return;
        test::UseTestHostServer(Session, *Host, Q("Lobby"), Q("lobby"), Q("lobby"));
        HostShell(Q("mkdir -p ~/Servers/lobby"));
    }

    // The names of a folder of the server, one line each, sorted; "MISSING"
    // when there is no such folder.
    static QString Folder(const char* Path) {
        // LC_ALL=C gives byte order, so upper-case names sort before lower-case ones. An existing
        // empty folder gives an empty string, which differs from MISSING.
        return HostShell(
            Q("cd ~/Servers/lobby/%1 2>/dev/null && LC_ALL=C ls -A || echo MISSING").arg(Q(Path)));
    }

    TClientSession Session;
    test::ScriptedPrompts Prompts;
};

// Writes each entry as + when enabled or - when switched off, followed by its name, all joined by
// spaces, for example "-x.jar +x.jar".
QString Entries(const TAddonList& List) {
    QStringList out;
    for (const TAddonEntry& e : List.Entries()) out << (e.Enabled ? Q("+") : Q("-")) + e.Name;
    return out.join(Q(" "));
}

}  // namespace

// The plain files of both folders, no folders, no dot-files; switched-off
// first, each group the reverse of its folder's byte order; a name in both
// folders twice. A kind without its folder shows the note instead.
TEST_F(AddonListHost, ListsTheFilesOfBothFoldersInThePagesOrder) {
    // Lays out a dot-file, a subfolder, a link to a file and a link to a folder in plugins, plus
    // mods_disabled with no mods folder beside it.
    HostShell(
        Q("cd ~/Servers/lobby && mkdir -p plugins/Essentials plugins_disabled/Old mods_disabled && "
          "touch plugins/Beta.jar plugins/alpha.jar plugins/x.jar plugins/.hidden.jar "
          "plugins/Essentials/config.yml plugins_disabled/x.jar plugins_disabled/y.jar "
          "mods_disabled/lost.jar && ln -s alpha.jar plugins/link.jar && "
          "ln -s Essentials plugins/folderlink"));
    TAddonList list(Session, Prompts);
    list.OpenPage();
    EXPECT_FALSE(list.ServerRunning());
    EXPECT_EQ(list.SelectedTab(), 0);
    EXPECT_TRUE(list.FolderConfigured());
    EXPECT_EQ(list.LoadError(), QString());
    // Switched-off y.jar and x.jar come first, then enabled x.jar, link.jar, alpha.jar, Beta.jar.
    // In byte order Beta < alpha < link < x, and each group is reversed. .hidden.jar, Essentials
    // and folderlink are left out, while link.jar stays because it points to a file.
    EXPECT_EQ(Entries(list), Q("-y.jar -x.jar +x.jar +link.jar +alpha.jar +Beta.jar"));
    EXPECT_EQ(list.HeadingText(), Q("Installed plugins"));
    EXPECT_EQ(list.GetAddonFolder(), Q("~/Servers/lobby/plugins"));
    // Nothing is selected yet, so Delete stays off.
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_FALSE(list.DeleteEnabled());

    const struct {
        int Tab;
        const char* Heading;
        const char* Note;
    } kinds[] = {
        {1, "Installed mods",
         "It seems mods are not configured. This server may not support mods or the server has "
         "never been started."},
        {3, "Installed datapacks",
         "It seems datapacks are not configured. This server may not support datapacks or the "
         "server has never been started."},
    };
    // Mods has only mods_disabled and datapacks has no world/datapacks. Both load without error
    // but report their folder as not configured, each with its own note.
    for (const auto& k : kinds) {
        list.SetSelectedTab(k.Tab);
        EXPECT_TRUE(list.LoadAddonList()) << list.LoadError().toStdString();
        EXPECT_FALSE(list.FolderConfigured());
        EXPECT_EQ(list.HeadingText(), Q(k.Heading));
        EXPECT_EQ(list.NotConfiguredText(), Q(k.Note));
    }
    HostShell(Q(
        "mkdir -p ~/Servers/lobby/world/datapacks && touch ~/Servers/lobby/world/datapacks/p.zip"));
    // Once world/datapacks exists, the same tab 3 lists it and shows its path.
    ASSERT_TRUE(list.LoadAddonList());
    EXPECT_TRUE(list.FolderConfigured());
    EXPECT_EQ(Entries(list), Q("+p.zip"));
    EXPECT_EQ(list.GetAddonFolder(), Q("~/Servers/lobby/world/datapacks"));
    // AddonFilesTab has neither a kind name nor a folder.
    list.SetSelectedTab(AddonFilesTab);
    EXPECT_EQ(list.GetAddonKindName(), QString());
    EXPECT_EQ(list.GetAddonFolder(), QString());
    // Nothing here asks the user anything or shows a message.
    EXPECT_TRUE(Prompts.Calls.empty());
}

// Unticking moves the file into the "_disabled" folder, made when missing;
// ticking moves it back; hostile names go through unchanged.
TEST_F(AddonListHost, TogglesBothWaysCreatingTheDisabledFolder) {
    // Names with a quote, a command substitution, backticks, a leading dash and a newline.
    const QString names[] = {Q("a.jar"), Q("it's $(touch pwned) `id` \"q\".jar"), Q("-dash.jar"),
                             Q("new\nline.jar")};
    HostShell(Q("mkdir -p ~/Servers/lobby/plugins"));
    for (const QString& name : names)
        HostShell(Q("cd ~/Servers/lobby/plugins && printf x > %1")
                      .arg(Q("'") + QString(name).replace(Q("'"), Q("'\\''")) + Q("'")));
    TAddonList list(Session, Prompts);
    list.OpenPage();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        int i = list.IndexOf(name, true);
        ASSERT_GE(i, 0) << Entries(list).toStdString();
        list.ItemClickMenu(i);
        EXPECT_TRUE(list.ToggleAddon(i, false));
        EXPECT_FALSE(list.Entries()[i].Enabled);
        // For the newline name only the part before the newline is looked for, because Folder
        // returns one line per name.
        EXPECT_TRUE(
            Folder("plugins_disabled").split(Q("\n")).contains(name.split(Q("\n")).first()));
        // After reading again, the entry is found among the switched-off ones, so the index is
        // looked up afresh.
        list.LoadAddonList();
        i = list.IndexOf(name, false);
        ASSERT_GE(i, 0) << Entries(list).toStdString();
        EXPECT_EQ(list.IndexOf(name, true), -1);
        EXPECT_TRUE(list.ToggleAddon(i, true));
        list.LoadAddonList();
        EXPECT_GE(list.IndexOf(name, true), 0);
        EXPECT_EQ(list.IndexOf(name, false), -1);
    }
    // plugins_disabled did not exist before the first untick. It is made by the move and left
    // empty after every file went back.
    EXPECT_EQ(Folder("plugins_disabled"), QString());  // made, and empty again
    // No file named pwned in the home folder, so no substitution in a name ran.
    EXPECT_EQ(HostShell(Q("ls -A ~ | grep -c pwned || true")), Q("0\n"));
    EXPECT_TRUE(Prompts.Calls.empty());
}

// A move that fails is reported with the host's reason and the list is read
// again: over a file of the same name, into a kind's folder that went away,
// and when the "_disabled" name is taken by a file.
TEST_F(AddonListHost, AFailedMoveIsReportedAndTheListReadAgain) {
    HostShell(
        Q("cd ~/Servers/lobby && mkdir plugins plugins_disabled mods && "
          "printf on > plugins/x.jar && printf off > plugins_disabled/x.jar && "
          "touch mods/m.jar && printf file > mods_disabled"));
    TAddonList list(Session, Prompts);
    list.OpenPage();
    // Index 0 is the switched-off x.jar and index 1 the enabled one.
    ASSERT_EQ(Entries(list), Q("-x.jar +x.jar"));

    struct Case {
        const char* Name;
        int Tab;
        int Index;
        bool Ticked;
        const char* Setup;
        const char* Reason;
        const char* After;
    };
    // Over a file: unticking index 1 meets plugins_disabled/x.jar. Back over a file: ticking index
    // 0 meets plugins/x.jar. Folder gone: plugins is moved away, leaving only -x.jar on the
    // reread. Tab 1: mods_disabled is a plain file, so it cannot become a folder.
    const Case cases[] = {
        {"over a file", 0, 1, false, "true", "already holds an entry of that name",
         "-x.jar +x.jar"},
        {"back over a file", 0, 0, true, "true", "already holds an entry of that name",
         "-x.jar +x.jar"},
        {"kind's folder gone", 0, 0, true, "mv ~/Servers/lobby/plugins ~/Servers/lobby/gone",
         "No such file or directory", "-x.jar"},
        {"_disabled is a file", 1, 0, false, "true", "File exists", "+m.jar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        list.SetSelectedTab(c.Tab);
        // Each case reads its tab again before changing the host, so the index refers to the
        // current list.
        list.LoadAddonList();
        HostShell(Q(c.Setup));
        Prompts.QueueOk();
        EXPECT_FALSE(list.ToggleAddon(c.Index, c.Ticked));
        ASSERT_EQ(Prompts.Calls.size(), 1u);
        EXPECT_EQ(Prompts.Calls[0].Title, Q("An error occured"));
        EXPECT_TRUE(Prompts.Calls[0].Text.startsWith(Q("The file could not be moved.\n")));
        EXPECT_TRUE(Prompts.Calls[0].Text.contains(Q(c.Reason)))
            << Prompts.Calls[0].Text.toStdString();
        EXPECT_EQ(Entries(list), Q(c.After));
        Prompts.Calls.clear();
    }
    // The contents "on", "off" and "file" all survive, so no failed move overwrote or lost a file.
    EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/gone/x.jar ~/Servers/lobby/plugins_disabled/x.jar "
                          "~/Servers/lobby/mods_disabled")),
              Q("onofffile"));
}

// Delete, Unzip and Cloud Download: each reads the list again; the zip test
// is case-sensitive; the failures have their messages.
TEST_F(AddonListHost, DeleteUnzipAndDownload) {
    // Pack.zip is a real zip holding inner/config.yml. Pack.ZIP is a byte copy whose extension
    // differs only in case.
    HostShell(
        Q("cd ~/Servers/lobby && mkdir -p plugins plugins_disabled src/inner && "
          "printf data > src/inner/config.yml && (cd src && zip -q -r ../plugins/Pack.zip .) && "
          "cp plugins/Pack.zip plugins/Pack.ZIP && printf gone > plugins_disabled/old.jar && "
          "printf source > ~/Servers/lobby/source.bin"));
    TAddonList list(Session, Prompts);
    list.OpenPage();
    ASSERT_EQ(Entries(list), Q("-old.jar +Pack.zip +Pack.ZIP"));

    // "Pack.ZIP" is no zip to the page: refused, and the list not read again.
    list.ItemClickMenu(2);
    Prompts.QueueOk();
    // late.jar is added before the refused unzip. Its absence from the entries shows the list was
    // not read again; it appears only after the next successful unzip.
    HostShell(Q("touch ~/Servers/lobby/plugins/late.jar"));
    EXPECT_FALSE(list.UnzipAddon());
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("An error occured"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("That file is not a arhived zip."));
    EXPECT_EQ(Entries(list), Q("-old.jar +Pack.zip +Pack.ZIP"));
    Prompts.Calls.clear();

    list.ItemClickMenu(1);
    EXPECT_TRUE(list.UnzipAddon());
    EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/plugins/inner/config.yml")), Q("data"));
    EXPECT_EQ(Entries(list), Q("-old.jar +late.jar +Pack.zip +Pack.ZIP"));
    // Unpacked again over its own files: unzip keeps them and fails.
    list.ItemClickMenu(2);
    Prompts.QueueOk();
    // Index 2 is now Pack.zip, since late.jar took index 1, and its files already lie in plugins.
    EXPECT_FALSE(list.UnzipAddon());
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Text, Q("The file could not be unzipped."));
    Prompts.Calls.clear();

    // Delete takes the file from the folder the entry lies in.
    list.ItemClickMenu(0);
    // Index 0 is old.jar, which lies in plugins_disabled, so that folder ends up empty.
    EXPECT_TRUE(list.DeleteAddon());
    EXPECT_EQ(Folder("plugins_disabled"), QString());
    EXPECT_EQ(Entries(list), Q("+late.jar +Pack.zip +Pack.ZIP"));
    // A read-only plugins makes deleting late.jar, now index 0, fail. Write permission is given
    // back right after, before any check can end the test.
    HostShell(Q("chmod a-w ~/Servers/lobby/plugins"));
    list.ItemClickMenu(0);
    Prompts.QueueOk();
    EXPECT_FALSE(list.DeleteAddon());
    HostShell(Q("chmod u+w ~/Servers/lobby/plugins"));
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("An error occured"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("The file could not be deleted."));
    EXPECT_EQ(Entries(list), Q("+late.jar +Pack.zip +Pack.ZIP"));
    Prompts.Calls.clear();

    // Cloud Download: the address, then the name proposed after its last "/".
    const QString url = Q("file://%1/Servers/lobby/source.bin").arg(Host->Home);
    // The proposed name is the address's text after its last "/", here source.bin.
    Prompts.QueueInput(url);
    Prompts.QueueInput(Q("got it.jar"));
    EXPECT_TRUE(list.DownloadAddon());
    ASSERT_EQ(Prompts.Calls.size(), 2u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Download plugin"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("Enter the URL for the plugin to be installed"));
    EXPECT_EQ(Prompts.Calls[1].Title, Q("File Name"));
    EXPECT_EQ(Prompts.Calls[1].Text, Q("Enter the file name for the plugin"));
    EXPECT_EQ(Prompts.Calls[1].Default, Q("source.bin"));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/lobby/plugins/got\\ it.jar")), Q("source"));
    // "got it.jar" falls between late.jar and Pack.zip: byte order is Pack.ZIP < Pack.zip < got
    // it.jar < late.jar, reversed.
    EXPECT_EQ(Entries(list), Q("+late.jar +got it.jar +Pack.zip +Pack.ZIP"));
    Prompts.Calls.clear();

    // A failed download says so and reads the list again; a cancelled
    // question or a name that leaves the folder does nothing.
    HostShell(Q("rm ~/Servers/lobby/plugins/late.jar"));
    // Nothing listens on port 1 of the loopback address, so the download fails. late.jar, removed
    // just before, is gone from the entries, which shows the list was read again after the
    // failure.
    Prompts.QueueInput(Q("http://127.0.0.1:1/plugin.jar"));
    Prompts.QueueInput(Q("plugin.jar"));
    Prompts.QueueOk();
    EXPECT_FALSE(list.DownloadAddon());
    ASSERT_EQ(Prompts.Calls.size(), 3u);
    EXPECT_EQ(Prompts.Calls[2].Title, Q("Download Failed"));
    EXPECT_EQ(Prompts.Calls[2].Text, Q("The file could not be downloaded."));
    EXPECT_EQ(list.IndexOf(Q("late.jar"), true), -1);
    Prompts.Calls.clear();
    // A cancelled address question ends the action at once, with nothing more asked.
    Prompts.QueueInput(std::nullopt);
    EXPECT_FALSE(list.DownloadAddon());
    Prompts.QueueInput(url);
    // "../escape.jar" would land outside plugins. One message is shown, using the queued OK, and
    // no file appears in the server folder.
    Prompts.QueueInput(Q("../escape.jar"));
    Prompts.QueueOk();
    EXPECT_FALSE(list.DownloadAddon());
    EXPECT_EQ(HostShell(Q("test -e ~/Servers/lobby/escape.jar && echo yes || echo no")), Q("no\n"));
    EXPECT_TRUE(Prompts.AllAnswered());
}

// Every action refused without its right, with its sentence, before any
// question or change; Browse hands the kind's folder on.
TEST_F(AddonListHost, EveryRightIsChecked) {
    HostShell(Q("cd ~/Servers/lobby && mkdir -p plugins world/datapacks && touch plugins/a.zip"));
    using SA = TServAccess;
    // Each case holds every right but the one its action needs. Browse needs both DeleteMods and
    // InstallMods, so it is checked once without each.
    const struct {
        const char* Name;
        TServAccessSet Held;
        const char* Message;
        std::function<void(TAddonList&)> Act;
    } cases[] = {
        {"tick",
         {SA::InstallMods, SA::DeleteMods},
         "You are not allowed to toggle mods/plugins/addons/datapacks.",
         [](TAddonList& L) { L.ToggleAddon(0, false); }},
        {"download",
         {SA::ToggleMods, SA::DeleteMods},
         "You are not allowed to install mods/plugins/addons/datapacks.",
         [](TAddonList& L) { L.DownloadAddon(); }},
        {"delete",
         {SA::ToggleMods, SA::InstallMods},
         "You are not allowed to remove plugins/mods/addons/datapacks.",
         [](TAddonList& L) { L.DeleteAddon(); }},
        {"unzip",
         {SA::ToggleMods, SA::DeleteMods},
         "You are not allowed to install plugins/mods/addons/datapacks.",
         [](TAddonList& L) { L.UnzipAddon(); }},
        {"browse without delete",
         {SA::ToggleMods, SA::InstallMods},
         "You are not allowed to manage plugins/mods/addons/datapacks.",
         [](TAddonList& L) { L.BrowseAddonFolder([](const QString&) { FAIL(); }); }},
        {"browse without install",
         {SA::ToggleMods, SA::DeleteMods},
         "You are not allowed to manage plugins/mods/addons/datapacks.",
         [](TAddonList& L) { L.BrowseAddonFolder([](const QString&) { FAIL(); }); }},
    };
    // A snapshot of the whole server tree, compared at the end to show that no refused action
    // changed anything.
    const QString before = HostShell(Q("cd ~/Servers/lobby && find . | sort"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rules are rebuilt from scratch each time: the Mods page only, with the case's
        // settings rights.
        TAccess& rules = Session.Access.UserAccess;
        rules = TAccess();
        rules.Enabled = true;
        TServerAccess lobby;
        lobby.ServerID = Q("lobby");
        lobby.ViewServer = true;
        lobby.PagesAccess = {TServPageAccess::Mods};
        lobby.SettingsAccess = c.Held;
        rules.AddServer(lobby);
        TAddonList list(Session, Prompts);
        list.OpenPage();
        list.ItemClickMenu(0);
        Prompts.Calls.clear();
        Prompts.QueueOk();
        // Each action is expected to end with RunGuarded returning false after exactly one Access
        // error message.
        EXPECT_FALSE(RunGuarded([&] { c.Act(list); }));
        ASSERT_EQ(Prompts.Calls.size(), 1u);
        EXPECT_EQ(Prompts.Calls[0].Title, Q("Access error"));
        EXPECT_EQ(Prompts.Calls[0].Text, Q(c.Message));
    }
    EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && find . | sort")), before);

    // With the rules reset to a default TAccess, Browse on tab 3 passes the datapacks folder with
    // a trailing slash, unlike GetAddonFolder.
    Session.Access.UserAccess = TAccess();
    TAddonList list(Session, Prompts);
    list.SetSelectedTab(3);
    QString opened;
    list.BrowseAddonFolder([&](const QString& Folder) { opened = Folder; });
    EXPECT_EQ(opened, Q("~/Servers/lobby/world/datapacks/"));
}
