/*
 * Drives korvath-cli's addons and addon commands against the demo servers and checks exit codes,
 * standard output, standard error and the files left on the host. The first test runs a table of
 * steps in order, so each step sees the plugin folders as the earlier steps left them; it then
 * inspects the host tree and the help text. The second test signs the command line in as a
 * restricted account and rewrites that account's rights for each case. Each of its cases expects
 * an access error, and the lobby tree must end unchanged.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliProcess.h"
#include "DemoHost.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"
#include "access/Accounts.h"
#include "access/Credentials.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

// korvath-cli addons and addon on the demo servers of the test host: "lobby"
// is stopped, "survival" runs.

namespace {

// Adds nothing of its own; the demo servers and Host come from DemoServersTest.
class CliAddons : public test::DemoServersTest {};

}  // namespace

TEST_F(CliAddons, ListsAndChangesAddons) {
    QTemporaryDir local;
    const QStringList conn = test::CliConnection(*Host, local.filePath(Q("known_hosts")));
    // Lobby gets enabled a.jar and a name holding a tab, disabled b.jar, a source file for the
    // download steps, and a datapack holding the text "zip", which is no zip archive. Survival
    // gets s.jar.
    HostShell(
        Q("cd ~/Servers/lobby && mkdir -p plugins/Settings plugins_disabled world/datapacks && "
          "touch plugins/a.jar 'plugins/tab\there.jar' plugins_disabled/b.jar && "
          "printf src > source.bin && printf zip > world/datapacks/Pack.ZIP && "
          "mkdir -p ~/Servers/survival/plugins && touch ~/Servers/survival/plugins/s.jar"));
    const QString url = Q("file://%1/Servers/lobby/source.bin").arg(Host->Home);
    // Code 2 rows hold only a part of the usage message, since the full usage text follows it; the
    // other rows hold all of standard error.
    const struct {
        QStringList Args;
        int Code;
        const char* Out;
        const char* Err;
    } steps[] = {
        {{Q("addons"), Q("lobby")},
         0,
         "disabled\tb.jar\nenabled\ttab\\there.jar\nenabled\ta.jar\n",
         ""},
        {{Q("addons"), Q("lobby"), Q("plugins")},
         0,
         "disabled\tb.jar\nenabled\ttab\\there.jar\nenabled\ta.jar\n",
         ""},
        {{Q("addon"), Q("lobby"), Q("disable"), Q("a.jar")}, 0, "", ""},
        {{Q("addon"), Q("lobby"), Q("enable"), Q("b.jar")}, 0, "", ""},
        {{Q("addon"), Q("lobby"), Q("enable"), Q("b.jar")}, 0, "", ""},  // already on
        {{Q("addons"), Q("lobby")},
         0,
         "disabled\ta.jar\nenabled\ttab\\there.jar\nenabled\tb.jar\n",
         ""},
        {{Q("addon"), Q("lobby"), Q("enable"), Q("none.jar")},
         1,
         "",
         "korvath-cli: there is no plugin none.jar\n"},
        {{Q("addons"), Q("lobby"), Q("mods")},
         1,
         "",
         "korvath-cli: It seems mods are not configured. This server may not support mods or the "
         "server has never been started.\n"},
        {{Q("addon"), Q("lobby"), Q("--kind"), Q("datapacks"), Q("unzip"), Q("Pack.ZIP")},
         1,
         "",
         "korvath-cli: An error occured: That file is not a arhived zip.\n"},
        {{Q("addon"), Q("lobby"), Q("download"), url}, 0, "", ""},
        {{Q("addon"), Q("lobby"), Q("download"), url, Q("named.jar")}, 0, "", ""},
        {{Q("addons"), Q("lobby")},
         0,
         "disabled\ta.jar\nenabled\ttab\\there.jar\nenabled\tsource.bin\nenabled\tnamed.jar\n"
         "enabled\tb.jar\n",
         ""},
        {{Q("addon"), Q("lobby"), Q("delete"), Q("source.bin")}, 0, "", ""},
        {{Q("addon"), Q("lobby"), Q("delete"), Q("a.jar")}, 0, "", ""},
        {{Q("addons"), Q("lobby")},
         0,
         "enabled\ttab\\there.jar\nenabled\tnamed.jar\nenabled\tb.jar\n",
         ""},
        // A running server: ticking works, the buttons do not.
        {{Q("addon"), Q("survival"), Q("disable"), Q("s.jar")}, 0, "", ""},
        {{Q("addon"), Q("survival"), Q("delete"), Q("s.jar")},
         1,
         "",
         "korvath-cli: delete is disabled while the server runs\n"},
        // Usage errors.
        {{Q("addons"), Q("lobby"), Q("jars")}, 2, "", "the kind is one of"},
        {{Q("addon"), Q("lobby"), Q("--kind"), Q("jars"), Q("enable"), Q("a")},
         2,
         "",
         "--kind takes one of"},
        {{Q("addon"), Q("lobby"), Q("remove"), Q("a")}, 2, "", "addon takes a server ID"},
        {{Q("addon"), Q("lobby"), Q("download")}, 2, "", "download takes an address"},
        {{Q("addon"), Q("nosuch"), Q("enable"), Q("a")},
         1,
         "",
         "korvath-cli: there is no server with the ID nosuch\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Args.join(Q(" ")).toStdString());
        const test::TCliResult r = test::RunCli(conn + s.Args);
        EXPECT_EQ(r.Code, s.Code) << r.Err.toStdString();
        EXPECT_EQ(r.Out, Q(s.Out));
        // Usage errors are matched by substring, all others exactly.
        if (s.Code == 2)
            EXPECT_TRUE(r.Err.contains(Q(s.Err))) << r.Err.toStdString();
        else
            EXPECT_EQ(r.Err, Q(s.Err));
    }
    // cat prints "src" with no newline, so it runs into ls's "s.jar" and gives "srcs.jar". This
    // shows that disabling on the running survival moved s.jar, and lobby's plugins_disabled is
    // empty because a.jar was deleted from there.
    EXPECT_EQ(
        HostShell(Q("cd ~/Servers && cat lobby/plugins/named.jar && ls survival/plugins_disabled "
                    "&& ls lobby/plugins_disabled | wc -l")),
        Q("srcs.jar\n0\n"));

    // Needs no connection; only the usage lines are checked.
    const test::TCliResult help = test::RunCli({Q("--help")});
    for (const char* line : {"addons ID [KIND]", "addon ID enable|disable|delete|unzip NAME",
                             "addon ID download URL [NAME]", "--kind KIND"})
        EXPECT_TRUE(help.Out.contains(Q(line))) << line;
}

// The page right and each action's right of the signed-in account.
TEST_F(CliAddons, CommandLineFollowsTheAccountsRules) {
    // The CLI is pointed at this folder with --settings-dir, so the login saved below is the one
    // it signs in with.
    QTemporaryDir local;
    const QString folder = SettingsFolder(local.path());
    const TCredentials creds{Host->Host, Host->Port, Host->User, Host->Password};
    TIniFile ini(folder + AccessLoginName);
    // The login is stored under a key made from the host credentials and names the account erin,
    // whose rights each case rewrites.
    ini.WriteString(LoginSection, Q("Hash"), MakeLoginKey(creds));
    ini.WriteString(LoginSection, Q("Username"), Q("erin"));
    ini.WriteString(LoginSection, Q("Password"), Q("e-pw"));
    ASSERT_TRUE(ini.Save());
    // Built by hand instead of with CliConnection, so no host password is passed and the saved
    // login decides the account.
    const QStringList conn{Q("--known-hosts"), local.filePath(Q("known_hosts")),
                           Q("--accept-new-host-key"), Q("--settings-dir"), folder};
    HostShell(Q("mkdir -p ~/Servers/lobby/plugins && touch ~/Servers/lobby/plugins/a.zip"));
    // A snapshot of the lobby tree, compared at the end: no refused command may create, move or
    // remove anything.
    const QString before = HostShell(Q("cd ~/Servers/lobby && find . | sort"));

    using SA = TServAccess;
    // Every case but the first holds the Mods page and withholds exactly one right. The unzip case
    // lacks InstallMods, so it fails with the install message.
    const TServAccessSet all{SA::ToggleMods, SA::InstallMods, SA::DeleteMods};
    const struct {
        const char* Name;
        TServPageAccessSet Pages;
        TServAccessSet Held;
        QStringList Args;
        const char* Err;
    } cases[] = {
        {"list without the page",
         {TServPageAccess::Information},
         all,
         {Q("addons"), Q("lobby")},
         "You have not been given permission to open this page."},
        {"toggle",
         {TServPageAccess::Mods},
         {SA::InstallMods, SA::DeleteMods},
         {Q("addon"), Q("lobby"), Q("disable"), Q("a.zip")},
         "You are not allowed to toggle mods/plugins/addons/datapacks."},
        {"download",
         {TServPageAccess::Mods},
         {SA::ToggleMods, SA::DeleteMods},
         {Q("addon"), Q("lobby"), Q("download"), Q("file:///etc/hostname")},
         "You are not allowed to install mods/plugins/addons/datapacks."},
        {"delete",
         {TServPageAccess::Mods},
         {SA::ToggleMods, SA::InstallMods},
         {Q("addon"), Q("lobby"), Q("delete"), Q("a.zip")},
         "You are not allowed to remove plugins/mods/addons/datapacks."},
        {"unzip",
         {TServPageAccess::Mods},
         {SA::ToggleMods, SA::DeleteMods},
         {Q("addon"), Q("lobby"), Q("unzip"), Q("a.zip")},
         "You are not allowed to install plugins/mods/addons/datapacks."},
    };
    // The account is rewritten before each run, so the rights of one case never carry over to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TServerAccess lobby;
        lobby.ServerID = Q("lobby");
        lobby.ViewServer = true;
        lobby.PagesAccess = c.Pages;
        lobby.SettingsAccess = c.Held;
        test::WriteHostAccount(Q("erin"), Q("e-pw"), lobby);
        const test::TCliResult r = test::RunCli(conn + c.Args);
        // Each refusal ends with code 1 and the "Access error: " prefix before the rule's own
        // text.
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Err, Q("korvath-cli: Access error: ") + Q(c.Err) + Q("\n"));
    }
    EXPECT_EQ(HostShell(Q("cd ~/Servers/lobby && find . | sort")), before);
}
