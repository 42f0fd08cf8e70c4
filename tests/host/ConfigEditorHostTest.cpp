/*
 * Tests TConfigEditor and korvath-cli config against server.properties files on the test host. The
 * fixture installs the demo servers, opens a THexTransfer over the runner and fills a TServerState
 * with three servers whose IDs map to folders, so Select picks a server by ID before the editor
 * loads. Tests set up and check the file through shell commands, so every expectation is about the
 * bytes on the host. The CLI tests run the binary with connection arguments, some with an
 * account's rules written on the host. TearDown stops all servers, since survival runs.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>
#include <utility>

#include "CliProcess.h"
#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "TestText.h"
#include "access/Accounts.h"
#include "access/Credentials.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "config/ConfigEditor.h"
#include "host/HostPaths.h"
#include "host/SilentAbort.h"
#include "servers/GameServerContract.h"

using korvath::test::Q;

using namespace korvath;

// The configuration editor's model and korvath-cli config on the real test
// host, over the demo servers: "survival" runs, "creative" was started once
// (the game's server.properties), "lobby" was never started (no file).

namespace {

// Holds a transfer and a server state shared by the editor under test. The helpers read and write
// server.properties by folder name, not by ID.
class ConfigEditorHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        // FreshHostTest::SetUp runs first so that Host and Runner exist; without a host nothing
        // else is prepared.
        if (Host == nullptr) return;
        test::InstallStandin();
        test::MakeDemoServers();
        Transfer = std::make_unique<THexTransfer>(*Runner);
        // Each pair is an ID and a folder. creative's folder differs from its ID, so file paths
        // must come from Folder.
        const QStringList servers[] = {{Q("survival"), Q("survival")},
                                       {Q("creative"), Q("creative-build")},
                                       {Q("lobby"), Q("lobby")}};
        for (const QStringList& s : servers) {
            TServer server;
            server.UXID = s[0];
            server.Folder = s[1];
            server.Avalabile = true;
            State.Servers.append(server);
        }
    }
    void TearDown() override {
        if (Host != nullptr) test::StopAllServers();
    }

    // The editor reads State, so this picks the server it loads and saves.
    void Select(const char* ID) { State.SelectedServer = State.SearchServerID(Q(ID)); }
    // Prints MISSING when cat fails, which tells a missing file apart from an empty one.
    static QString ReadFile(const QString& Folder) {
        return test::HostShell(Q("cat ~/Servers/") + Folder +
                               Q("/server.properties 2>/dev/null || echo MISSING"));
    }
    // Text is placed inside single quotes, so it must hold no single quote; the texts passed here
    // have none.
    static void WriteFile(const QString& Folder, const QString& Text) {
        test::HostShell(Q("printf '%s' '") + Text + Q("' > ~/Servers/") + Folder +
                        Q("/server.properties"));
    }

    std::unique_ptr<THexTransfer> Transfer;
    TServerState State;
};

}  // namespace

TEST_F(ConfigEditorHost, LoadsAndSavesTheFile) {
    // The comment lines and the empty level-seed value check that loading leaves comments out of
    // Rows, while a save still writes them back.
    const QString original =
        Q("#Minecraft server properties\n#Sun Dec 13 10:00:00 UTC 2026\npvp=true\n"
          "motd=Hello there\nlevel-seed=\n");
    WriteFile(Q("lobby"), original);
    Select("lobby");
    TConfigEditor editor(*Transfer, State);
    editor.LoadConfigEditor();
    // Only key=value lines become rows, in file order.
    EXPECT_EQ(editor.Rows(),
              (TPropertyPairs{
                  {Q("pvp"), Q("true")}, {Q("motd"), Q("Hello there")}, {Q("level-seed"), Q("")}}));
    // Nothing has changed since the load, so saving is off.
    EXPECT_FALSE(editor.SaveEnabled());

    // Unchanged, a save writes the same text.
    ASSERT_TRUE(editor.SaveServerProperties().Ok()) << editor.LastError.toStdString();
    EXPECT_EQ(ReadFile(Q("lobby")), original);

    // Shell-special characters, quotes, a backslash and %s must reach the file literally.
    editor.SetConfigValue(Q("motd"), Q("It's $(id) \"quoted\" `x` \\ %s"));
    editor.SetConfigBool(Q("pvp"), false);
    // max-players is not in the file, so the expected text appends it last.
    editor.SetConfigInt(Q("max-players"), 7);
    const QString changed =
        Q("#Minecraft server properties\n#Sun Dec 13 10:00:00 UTC 2026\npvp=false\n"
          "motd=It's $(id) \"quoted\" `x` \\ %s\nlevel-seed=\nmax-players=7\n");

    struct Case {
        const char* Name;
        bool Allowed;
        TMsgResult Answer;
        QString File;
    };
    // The cases share one editor and run in order. The refused right and the No answer leave
    // original; Yes writes changed.
    const Case cases[] = {
        {"refused right", false, TMsgResult::No, original},
        {"answered No", true, TMsgResult::No, original},
        {"answered Yes", true, TMsgResult::Yes, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TAccess rules;
        rules.Enabled = true;
        TServerAccess lobby;
        lobby.ServerID = Q("lobby");
        lobby.ViewServer = true;
        lobby.PagesAccess = {TServPageAccess::Configuration};
        if (c.Allowed) lobby.SettingsAccess = {TServAccess::SaveConfiguration};
        rules.AddServer(lobby);
        // The allowed cases answer the Yes/No question; the refused case only dismisses the access
        // error.
        test::ScriptedPrompts prompts;
        if (c.Allowed)
            prompts.Queue(c.Answer);
        else
            prompts.QueueOk();
        bool saved = false;
        // finished is expected to be false only for the refused right, meaning Save is expected
        // not to return normally there.
        const bool finished = RunGuarded([&] { saved = editor.Save(rules, prompts); });
        EXPECT_EQ(finished, c.Allowed);
        EXPECT_EQ(saved, c.Answer == TMsgResult::Yes);
        ASSERT_EQ(prompts.Calls.size(), 1u);
        if (c.Allowed) {
            EXPECT_EQ(prompts.Calls[0].Title, Q("Are you sure?"));
            EXPECT_EQ(prompts.Calls[0].Text,
                      Q("Editing this configuration is NOT recommended as some string data could "
                        "potentially be lost. Continue?"));
            EXPECT_EQ(prompts.Calls[0].Buttons, TMsgButtons::YesNo);
        } else {
            EXPECT_EQ(prompts.Calls[0].Title, Q("Access error"));
            EXPECT_EQ(prompts.Calls[0].Text, Q("You are not allowed to save the configuration."));
        }
        // Saving turns off only after a write, and stays on after a refusal.
        EXPECT_EQ(editor.SaveEnabled(), !saved);
        EXPECT_EQ(ReadFile(Q("lobby")), c.File);
        EXPECT_TRUE(prompts.Unexpected.isEmpty());
    }

    // A file changed on the host since it was loaded is not written over.
    WriteFile(Q("lobby"), Q("pvp=true\n#added by hand\n"));
    editor.SetConfigValue(Q("pvp"), Q("true"));
    // ChangedSinceRead is a successful result, not an error, and the file keeps the hand edit.
    const TResult<TWriteOutcome> late = editor.SaveServerProperties();
    ASSERT_TRUE(late.Ok()) << late.Error().toStdString();
    EXPECT_EQ(*late, TWriteOutcome::ChangedSinceRead);
    EXPECT_EQ(ReadFile(Q("lobby")), Q("pvp=true\n#added by hand\n"));
    // Exactly one name matching server.properties remains, so no side file is left behind.
    EXPECT_EQ(test::HostShell(Q("ls ~/Servers/lobby | grep -c server.properties")), Q("1\n"));
    // Reloads so that the next part starts from the file as it now is.
    ASSERT_TRUE(editor.LoadConfigEditor());

    // A write that fails says so, and "Save" stays enabled.
    const QString kept = ReadFile(Q("lobby"));
    editor.SetConfigValue(Q("pvp"), Q("false"));
    // Removes write permission from the folder; the save is then expected to fail with Permission
    // denied.
    test::HostShell(Q("chmod 555 ~/Servers/lobby"));
    // A default TAccess, without the Enabled flag set above; the save is expected to reach the
    // question.
    TAccess all;
    test::ScriptedPrompts prompts;
    // Yes answers the confirmation; Ok dismisses the error that follows.
    prompts.QueueYes();
    prompts.QueueOk();
    bool saved = true;
    EXPECT_TRUE(RunGuarded([&] { saved = editor.Save(all, prompts); }));
    // The folder mode is restored before the ASSERT below, which would otherwise end the test
    // early with the folder left unwritable.
    test::HostShell(Q("chmod 755 ~/Servers/lobby"));
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompts.Calls.size(), 2u);
    EXPECT_EQ(prompts.Calls[1].Title, Q("Could not save configuration"));
    EXPECT_EQ(prompts.Calls[1].Kind, TMsgKind::Error);
    EXPECT_TRUE(prompts.Calls[1].Text.contains(Q("Permission denied")))
        << prompts.Calls[1].Text.toStdString();
    EXPECT_TRUE(editor.SaveEnabled());
    EXPECT_EQ(ReadFile(Q("lobby")), kept);
}

TEST_F(ConfigEditorHost, MissingFileGivesAnEmptyGrid) {
    Select("lobby");
    TConfigEditor editor(*Transfer, State);
    // A value set before loading is expected to be dropped by the load: the grid is empty and
    // saving is off.
    editor.SetConfigValue(Q("pvp"), Q("true"));
    editor.LoadConfigEditor();
    EXPECT_TRUE(editor.Rows().isEmpty());
    EXPECT_FALSE(editor.SaveEnabled());
    for (const TConfigPanelState& s : editor.SyncFriendlyWidgets()) EXPECT_FALSE(s.Visible);

    // The game's own file shows every panel whose key it writes.
    Select("creative");
    editor.LoadConfigEditor();
    // states[i] is expected to describe panels[i], so the two are walked by one index; only
    // max-build-height stays hidden.
    const QVector<TConfigPanelState> states = editor.SyncFriendlyWidgets();
    const auto panels = ConfigPanels();
    for (size_t i = 0; i < panels.size(); ++i)
        EXPECT_EQ(states[static_cast<qsizetype>(i)].Visible,
                  panels[i].KeyText() != Q("max-build-height"))
            << panels[i].Key;
}

// korvath-cli config: prints the grid, sets settings as the page's save does,
// refuses while the server runs, for a file a save would change elsewhere,
// and without the rights.
TEST_F(ConfigEditorHost, CommandLine) {
    QTemporaryDir local;
    const QStringList conn = test::CliConnection(*Host, local.filePath(Q("known_hosts")));
    // Prepends the connection arguments and the config command to each call.
    auto cli = [&](const QStringList& Args) {
        return test::RunCli(conn + QStringList{Q("config")} + Args);
    };

    // The game's file, printed in file order.
    const QString game = ReadFile(Q("creative-build"));
    // The expected printout is the game's file without blank and comment lines, in file order.
    QString expected;
    for (const QString& line : game.split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) expected += line + Q("\n");
    test::TCliResult r = cli({Q("creative")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, expected);
    EXPECT_TRUE(r.Out.contains(Q("\ndifficulty=easy\n")));

    // Set: the values change in place, a new key comes last, nothing else moves.
    r = cli({Q("creative"), Q("difficulty=hard"), Q("view-distance=12"),
             Q("motd=Welcome to $(hostname) 'friends'"), Q("korvath-note=")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QString());
    // Three values are replaced in place and korvath-note is appended with an empty value; every
    // other byte is kept.
    QString want = game;
    want.replace(Q("\ndifficulty=easy\n"), Q("\ndifficulty=hard\n"));
    want.replace(Q("\nview-distance=10\n"), Q("\nview-distance=12\n"));
    want.replace(Q("\nmotd=A Minecraft Server\n"), Q("\nmotd=Welcome to $(hostname) 'friends'\n"));
    want += Q("korvath-note=\n");
    EXPECT_EQ(ReadFile(Q("creative-build")), want);

    // Code 1 is expected for refusals on the host side and code 2 for bad arguments. A null Error
    // skips the text check, but standard error must still not be empty.
    const struct {
        const char* Name;
        QStringList Args;
        int Code;
        const char* Error;
    } refusals[] = {
        {"running server",
         {Q("survival"), Q("motd=x")},
         1,
         "korvath-cli: [READ ONLY] Can't edit configuration while server is online.\n"},
        {"unknown server",
         {Q("nosuch")},
         1,
         "korvath-cli: there is no server with the ID nosuch\n"},
        {"no ID", {}, 2, nullptr},
        {"value with =", {Q("creative"), Q("motd=a=b")}, 2, nullptr},
        {"no =", {Q("creative"), Q("motd")}, 2, nullptr},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.Name);
        // survival's file is compared after each run to show that the running server's
        // configuration was not touched.
        const QString before = ReadFile(Q("survival"));
        r = cli(c.Args);
        EXPECT_EQ(r.Code, c.Code);
        if (c.Error != nullptr) {
            EXPECT_EQ(r.Err, Q(c.Error));
        }
        EXPECT_FALSE(r.Err.isEmpty());
        EXPECT_EQ(ReadFile(Q("survival")), before);
        EXPECT_EQ(ReadFile(Q("creative-build")), want);
    }

    // A file that a save would change elsewhere is left alone.
    WriteFile(Q("lobby"), Q("pvp=true\n\nmotd=a=b\n"));
    // The file has a blank line and a value containing "="; the test expects the CLI to refuse,
    // since a save would alter those lines.
    r = cli({Q("lobby"), Q("pvp=false")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(Q("nothing was changed"))) << r.Err.toStdString();
    EXPECT_EQ(ReadFile(Q("lobby")), Q("pvp=true\n\nmotd=a=b\n"));
    // A server never started: nothing to print; a setting makes the file.
    test::HostShell(Q("rm ~/Servers/lobby/server.properties"));
    // A server that was never started prints nothing and exits 0.
    r = cli({Q("lobby")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QString());
    r = cli({Q("lobby"), Q("motd=Soon")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(ReadFile(Q("lobby")), Q("motd=Soon\n"));

    // A file that cannot be read is an error, and nothing is written over it.
    const QString file = Q("~/Servers/lobby/server.properties");
    // Make uses %1 for the file's path, filled in with arg.
    const struct {
        const char* Name;
        const char* Make;  // shell commands that make the file
        const char* Reason;
    } unreadable[] = {
        {"no permission", "printf 'pvp=true\\n' > %1; chmod 200 %1", "Permission denied"},
        {"over the cap", "head -c 1048577 /dev/zero | tr '\\0' a > %1", "larger than"},
        {"a folder", "mkdir %1", "not a regular file"},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.Name);
        test::HostShell(Q("rm -rf ") + file);
        test::HostShell(QString::fromUtf8(c.Make).arg(file));
        // --time-style=+ leaves the times out of the listing; "2>&1 || true" keeps the errors of
        // unreadable cases in the snapshot.
        const QString before = test::HostShell(Q("ls -la --time-style=+ ") + file +
                                               Q("; sha256sum ") + file + Q(" 2>&1 || true"));
        // Both a plain read and a change are expected to fail the same way and print nothing.
        for (const QStringList& args : {QStringList{Q("lobby")}, {Q("lobby"), Q("pvp=false")}}) {
            r = cli(args);
            EXPECT_EQ(r.Code, 1);
            EXPECT_TRUE(r.Err.contains(Q("cannot read server.properties")) &&
                        r.Err.contains(Q(c.Reason)))
                << r.Err.toStdString();
            EXPECT_EQ(r.Out, QString());
        }
        EXPECT_EQ(test::HostShell(Q("ls -la --time-style=+ ") + file + Q("; sha256sum ") + file +
                                  Q(" 2>&1 || true")),
                  before);
    }
    test::HostShell(Q("rm -rf ") + file);

    // Lines not changed keep their bytes, also bytes that are not UTF-8; a
    // change to such a line is refused, naming it.
    test::HostShell(Q("printf '#Caf\\351\\nmotd=Caf\\351\\npvp=true\\n' > ") + file);
    // Byte \351 is not UTF-8. Changing pvp must keep that byte in the comment and in motd, as
    // compared through od -c.
    r = cli({Q("lobby"), Q("pvp=false")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(test::HostShell(Q("od -An -c ") + file + Q(" | tr -s ' '")),
              test::HostShell(Q("printf '#Caf\\351\\nmotd=Caf\\351\\npvp=false\\n' | od -An "
                                "-c | tr -s ' '")));
    r = cli({Q("lobby"), Q("motd=Tea")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(Q("line 2"))) << r.Err.toStdString();
    EXPECT_TRUE(test::HostShell(Q("grep -c pvp=false ") + file) == Q("1\n"));
}

// Two changes at once never lose one another: each run either writes its key
// on top of the other's, or is refused as changed since it was loaded.
TEST_F(ConfigEditorHost, TwoChangesAtOnceLoseNothing) {
    QTemporaryDir local;
    const QStringList conn = test::CliConnection(*Host, local.filePath(Q("known_hosts")));
    WriteFile(Q("lobby"), Q("pvp=true\n"));
    // Each round uses new keys such as a0 and b0, so keys from an earlier round cannot satisfy a
    // later check.
    for (int round = 0; round < 4; ++round) {
        const QString a = Q("a%1=x").arg(round);
        const QString b = Q("b%1=y").arg(round);
        test::TCliResult ra;
        // One CLI run on a thread and one on the main thread, so both are likely to load the same
        // file before either writes.
        std::thread other([&] {
            ra = test::RunCli(conn + QStringList{Q("config"), Q("lobby"), a});
        });
        const test::TCliResult rb = test::RunCli(conn + QStringList{Q("config"), Q("lobby"), b});
        other.join();
        const QString now = ReadFile(Q("lobby"));
        // For each run, either its key is in the file, or it exited 1 as changed since loading.
        for (const auto& [r, key] : {std::pair{ra, a}, std::pair{rb, b}}) {
            if (r.Code == 0) {
                EXPECT_TRUE(now.contains(key + Q("\n"))) << round << now.toStdString();
            } else {
                EXPECT_EQ(r.Code, 1);
                EXPECT_TRUE(r.Err.contains(Q("changed on the host since it was loaded")))
                    << r.Err.toStdString();
            }
        }
        // At least one of the two writes is expected to succeed every round.
        EXPECT_TRUE(ra.Code == 0 || rb.Code == 0) << round;
    }
}

// An account's rules decide: viewing the server, the Config Editor page, and
// the SaveConfiguration right for a change.
TEST_F(ConfigEditorHost, CommandLineFollowsTheAccountsRules) {
    QTemporaryDir local;
    // Logs in as erin; the size check shows the helper returned arguments beyond "config".
    const QStringList conn = test::CliAccessConnection(*Host, local.path(), Q("erin"), Q("e-pw")) +
                             QStringList{Q("config")};
    ASSERT_GT(conn.size(), 1);

    const QString game = ReadFile(Q("creative-build"));
    // A hidden server is expected to give the same message as an ID that does not exist.
    const struct {
        const char* Name;
        bool View;
        TServPageAccessSet Pages;
        TServAccessSet Actions;
        QStringList Args;
        int Code;
        const char* Error;
    } cases[] = {
        {"read with the page", true, {TServPageAccess::Configuration}, {}, {Q("creative")}, 0, ""},
        {"change without the right",
         true,
         {TServPageAccess::Configuration},
         {},
         {Q("creative"), Q("pvp=false")},
         1,
         "korvath-cli: Access error: You are not allowed to save the configuration.\n"},
        {"read without the page",
         true,
         {TServPageAccess::Information},
         {},
         {Q("creative")},
         1,
         "korvath-cli: Access error: You have not been given access to the Config Editor.\n"},
        {"hidden server",
         false,
         {TServPageAccess::Configuration},
         {TServAccess::SaveConfiguration},
         {Q("creative")},
         1,
         "korvath-cli: there is no server with the ID creative\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TServerAccess creative;
        creative.ServerID = Q("creative");
        creative.ViewServer = c.View;
        creative.PagesAccess = c.Pages;
        creative.SettingsAccess = c.Actions;
        test::WriteHostAccount(Q("erin"), Q("e-pw"), creative);
        const test::TCliResult r = test::RunCli(conn + c.Args);
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        EXPECT_EQ(r.Err, Q(c.Error));
        if (c.Code == 0) {
            // The game's file begins with allow-flight=false, so a permitted read is expected to
            // start with it.
            EXPECT_TRUE(r.Out.startsWith(Q("allow-flight=false\n")));
        }
        // No case, permitted or not, may change the game's file.
        EXPECT_EQ(ReadFile(Q("creative-build")), game);
    }
}
