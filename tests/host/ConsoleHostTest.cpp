#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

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
#include "host/FormatText.h"
#include "host/HexTransfer.h"
#include "host/HostPaths.h"
#include "host/SilentAbort.h"
#include "servers/Console.h"
#include "servers/PlayerLists.h"

// The console and the player lists against the stand-in game server of
// host/standin/ on the real test host: made and started as the client makes
// and starts a server, then captured, typed into and read.

using namespace korvath;
using test::HostShell;
using test::Q;

namespace {

using test::StandinBundle;
using test::StandinEntry;

QString Quote(QString Text) {
    return QLatin1Char('\'') + Text.replace(Q("'"), Q("'\\''")) + QLatin1Char('\'');
}

// One stand-in server in the catalogue, started; the console and the lists
// work on it as the selected server, with the rights in Held.
class ConsoleHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(StandinBundle());
        Transfer = std::make_unique<THexTransfer>(*Runner);
        static int counter = 0;
        ID = Q("kvconsole%1n%2").arg(getpid()).arg(++counter);
        Folder = ID + Q("-files");
        ASSERT_TRUE(test::MakeStandinServer(*Transfer, ID, Folder));
        HostShell(Q("echo ") +
                  Quote(Q("Console Test,") + ID + Q(",") + Folder + Q(",") + StandinEntry) +
                  Q(" >> ~/Servers/Data/info.conf"));
        TServer server;
        server.UXID = ID;
        server.Folder = Folder;
        State.Servers = {server};
        State.SelectedServer = 0;
        Console = std::make_unique<TConsole>(*Runner, State, [this](TConsoleRight R) {
            Checked.push_back(R);
            if (std::find(Held.begin(), Held.end(), R) == Held.end()) SilentAbort();
        });
        Console->StartServer = [this] { Actions.append(Q("start")); };
        Console->TerminateServer = [this] { Actions.append(Q("terminate")); };
    }

    void TearDown() override {
        if (!ID.isEmpty()) HostShell(Q("tmux kill-session -t '=") + ID + Q("' 2>/dev/null; true"));
    }

    bool Run(const QString& Command) {
        QString data;
        return Runner->RunCommand(Command, data, true, true);
    }
    // Starts the server and waits until the game is ready.
    void Start() {
        ASSERT_TRUE(Run(HostPaths::ServiceScript(ID).Text()));
        ASSERT_TRUE(WaitForConsole(Q("Done (")));
        SetRunning(true);
    }
    // What the session list would say.
    void SetRunning(bool Running) {
        State.Sessions.clear();
        if (Running) State.Sessions = {TSession{Q("other"), {}}, TSession{ID, {}}};
        State.UpdateSessionIndexes();
    }
    // Waits on the host, at most about 10 s, until Check succeeds.
    bool WaitFor(const QString& Check) {
        return Run(Q("for i in $(seq 100); do ") + Check +
                   Q(" && exit 0; sleep 0.1; done; exit 1"));
    }
    // Waits until the game has printed a message holding Text.
    bool WaitForConsole(const QString& Text) {
        return WaitFor(Q("tmux capture-pane -p -J -S - -t '=") + ID + Q(":' | grep -qF -- ") +
                       Quote(Q("]: ") + Text));
    }
    bool WaitForStop() { return WaitFor(Q("! tmux has-session -t '=") + ID + Q("' 2>/dev/null")); }
    // Types Line as the command line's Enter does; false when refused.
    bool Type(const QString& Line) {
        QString line = Line;
        return RunGuarded([&] { ASSERT_TRUE(Console->RunConsoleInput(line).Ok()); });
    }
    // Opens a window in the server's session, which the capture then reads,
    // holding more scroll-back than a command's output may be (64 MiB): 6800
    // lines of 10 000 characters. Waits until it is all there.
    void FillScrollBack() {
        const QString fill =
            Q("yes \"$(printf %09999d 0)\" | head -n 6800; echo FILLED; exec sleep 600");
        HostShell(Q("tmux set-option -t '=") + ID + Q(":' history-limit 1000000 && ") +
                  Q("tmux new-window -t '=") + ID + Q(":' ") + Quote(fill));
        ASSERT_TRUE(WaitFor(Q("tmux capture-pane -p -t '=") + ID + Q(":' | grep -qx FILLED")));
    }
    // Closes that window: the game's is the session's window again.
    void EmptyScrollBack() { HostShell(Q("tmux kill-window -t '=") + ID + Q(":'")); }
    QString ReadFile(const QString& Name) {
        return Transfer->LoadFileText(HostPaths::ServerFile(Folder, Name));
    }

    std::unique_ptr<THexTransfer> Transfer;
    QString ID, Folder;
    TServerState State;
    std::unique_ptr<TConsole> Console;
    std::vector<TConsoleRight> Held{TConsoleRight::RunCommand, TConsoleRight::StopServer};
    std::vector<TConsoleRight> Checked;
    QStringList Actions;
};

}  // namespace

TEST_F(ConsoleHost, CapturesTheRunningServerAndTypesWhatTheUserTyped) {
    Start();
    Console->CaptureConsole();
    EXPECT_TRUE(Console->ConsoleText().contains(Q("Starting minecraft server version 1.20.4")));
    EXPECT_TRUE(Console->ViewText().contains(Q("For help, type \"help\"")));
    EXPECT_FALSE(Console->ViewText().endsWith(QLatin1Char('\n')));

    // Lines the shell, tmux or the game might take for something else reach
    // the game as typed; the capture after the send shows the game's answer
    // as soon as the game has given it.
    const QString lines[] = {
        Q("say a\"b\\c$(touch${IFS}pwned)'x`id` %s ~ *"),
        Q("say ends with;"),
        Q("say -t =other: Enter C-m"),
    };
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        ASSERT_TRUE(Type(line));
        ASSERT_TRUE(WaitForConsole(Q("[Not Secure] [Server] ") + line.mid(4)));
        Console->CaptureConsole();
        // The pane wraps long lines.
        EXPECT_TRUE(QString(Console->ConsoleText())
                        .remove(QLatin1Char('\n'))
                        .contains(Q("]: [Not Secure] [Server] ") + line.mid(4)));
    }
    EXPECT_FALSE(Run(Q("ls ~/pwned ~/Servers/") + Folder + Q("/pwned")));
    // Words the console takes for the server only in the other state, or in
    // another letter case, are the game's; "terminate" while running is not.
    for (const QString& line : {Q("start"), Q("Stop"), Q("C-c")}) {
        ASSERT_TRUE(Type(line));
        ASSERT_TRUE(WaitForConsole(line + Q("<--[HERE]"))) << line.toStdString();
    }
    ASSERT_TRUE(Type(Q("terminate")));
    EXPECT_EQ(Actions, QStringList{Q("terminate")});
    EXPECT_TRUE(Run(Q("tmux has-session -t '=") + ID + Q("'")));

    // Without the right nothing is typed, not even an empty line is looked at.
    Held = {};
    Checked.clear();
    EXPECT_FALSE(Type(QString()));
    EXPECT_FALSE(Type(Q("say not allowed")));
    EXPECT_EQ(Checked, (std::vector{TConsoleRight::RunCommand, TConsoleRight::RunCommand}));
    // stop needs its own right.
    Held = {TConsoleRight::RunCommand};
    EXPECT_FALSE(Type(Q("stop")));
    ASSERT_TRUE(Type(Q("say still here")));
    ASSERT_TRUE(WaitForConsole(Q("[Not Secure] [Server] still here")));
    EXPECT_FALSE(Console->ConsoleText().contains(Q("say not allowed")));
    EXPECT_FALSE(Console->ConsoleText().contains(Q("Stopping the server")));
}

// A stopped server: the gone text until the session list is read again, then
// the offline text; with keep-logs the last log stays.
TEST_F(ConsoleHost, ShowsTheOfflineTextsAndKeepsLogsWhenAsked) {
    for (const bool keepLogs : {false, true}) {
        SCOPED_TRACE(keepLogs ? "keep logs" : "follow the server");
        Console->ClearConsole();
        Console->KeepLogs = keepLogs;
        Start();
        Console->CaptureConsole();
        const QString log = Console->ConsoleText();
        ASSERT_TRUE(log.contains(Q("Done (")));
        ASSERT_TRUE(Type(Q("stop")));
        ASSERT_TRUE(WaitForStop());
        // The session list still says it runs. The capture right after the
        // send may have found the session gone already.
        const QString shown = Console->ConsoleText();
        if (keepLogs) {
            ASSERT_TRUE(shown.contains(Q("Done (")));
        }
        Console->CaptureConsole();
        EXPECT_EQ(Console->ConsoleText(), keepLogs ? shown : TConsole::GoneText);
        SetRunning(false);
        Console->CaptureConsole();
        EXPECT_EQ(Console->ConsoleText(), keepLogs ? shown : TConsole::OfflineText);
        // "start" typed while it is stopped is the Start action.
        Actions.clear();
        ASSERT_TRUE(Type(Q("start")));
        EXPECT_EQ(Actions, QStringList{Q("start")});
    }
    // Picking another (stopped) server with keep-logs on shows it offline.
    Console->ClearConsole();
    Console->CaptureConsole();
    EXPECT_EQ(Console->ConsoleText(), TConsole::OfflineText);

    // A stopped server's last log stays in view until the server runs again;
    // typing into it is refused.
    Console->KeepLogs = false;
    HostShell(Q("mkdir -p ~/Servers/") + Folder + Q("/logs && printf 'one\\ntwo\\n' > ~/Servers/") +
              Folder + Q("/logs/latest.log"));
    ASSERT_TRUE(Console->ShowLastLog().Ok());
    EXPECT_EQ(Console->ConsoleText(), Q("one\ntwo"));
    Console->CaptureConsole();
    EXPECT_EQ(Console->ConsoleText(), Q("one\ntwo"));
    QString line = Q("say hi");
    const TResult<> typed = Console->RunConsoleInput(line);
    EXPECT_FALSE(typed.Ok());
    EXPECT_EQ(typed.Error(), TConsole::NotRunningText);
    Start();
    EXPECT_FALSE(Console->ShowLastLog().Ok());
    Console->CaptureConsole();
    EXPECT_FALSE(Console->ShowingLastLog());
    EXPECT_NE(Console->ConsoleText(), Q("one\ntwo"));
}

// What tmux refuses to type, and a scroll-back too large to read: failures
// with their reasons, through the core and korvath-cli; the console keeps the
// last text it read until a capture succeeds again.
TEST_F(ConsoleHost, RefusedSendsAndFailedCapturesAreErrors) {
    static QTemporaryDir knownHosts;
    const QStringList conn =
        test::CliConnection(*Host, knownHosts.filePath(Q("known_hosts")), Host->PasswordFile);
    const auto cli = [&conn](const QStringList& Args) { return test::RunCli(conn + Args); };
    Start();

    // A line longer than a tmux command may be reaches nothing.
    const QString tooLong = Q("say ") + QString(20000, QLatin1Char('y'));
    QString line = tooLong;
    TResult<> ran = Console->RunConsoleInput(line);
    EXPECT_FALSE(ran.Ok());
    EXPECT_EQ(ran.Error(), Q("command too long"));
    test::TCliResult r = cli({Q("send"), ID, tooLong});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, Q("korvath-cli: the line did not reach the console: command too long\n"));
    ASSERT_TRUE(Type(Q("say short")));
    ASSERT_TRUE(WaitForConsole(Q("[Not Secure] [Server] short")));
    Console->CaptureConsole();
    const QString good = Console->ConsoleText();
    EXPECT_FALSE(good.contains(Q("yyyyyyyyyy")));
    EXPECT_EQ(Console->CaptureError(), QString());

    // A scroll-back over the output limit: the text stays, the reason is told.
    QStringList told;
    Console->ShowCaptureError = [&told](const QString& Reason) { told.append(Reason); };
    FillScrollBack();
    const QString limit =
        Q("The command's output is larger than the limit of 67108864 bytes; it was stopped");
    Console->CaptureConsole();
    EXPECT_EQ(Console->ConsoleText(), good);
    EXPECT_EQ(Console->CaptureError(), limit);
    r = cli({Q("console"), ID});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, Q("korvath-cli: could not read the console: ") + limit + Q("\n"));

    // Readable again: the next capture shows the console, the reason goes.
    EmptyScrollBack();
    Console->CaptureConsole();
    EXPECT_EQ(Console->ConsoleText(), good);
    EXPECT_EQ(Console->CaptureError(), QString());
    EXPECT_EQ(told, (QStringList{limit, QString()}));
    r = cli({Q("console"), ID});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(Q("[Server] short\n")));

    // The session ended after the session list was read: the typed line
    // reaches nothing, and says so. (Another session keeps tmux's server, and
    // so its message, alive.)
    HostShell(Q("tmux new-session -d -s ") + ID +
              Q("-keep 'sleep 600' && tmux kill-session -t '=") + ID + Q("'"));
    line = Q("say too late");
    ran = Console->RunConsoleInput(line);
    HostShell(Q("tmux kill-session -t '=") + ID + Q("-keep'"));
    EXPECT_FALSE(ran.Ok());
    EXPECT_EQ(ran.Error(), Q("can't find session: ") + ID);
}

// korvath-cli console, send and players on the same core.
TEST_F(ConsoleHost, CommandLineClientReadsAndTypesIntoTheConsole) {
    static QTemporaryDir knownHosts;
    const QStringList conn =
        test::CliConnection(*Host, knownHosts.filePath(Q("known_hosts")), Host->PasswordFile);
    const auto cli = [&conn](const QStringList& Args) { return test::RunCli(conn + Args); };

    // A stopped server: no console, but the log of its last run; nothing can
    // be typed into it.
    test::TCliResult r = cli({Q("console"), ID});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, QString());
    EXPECT_TRUE(r.Err.startsWith(Q("korvath-cli: ") + TConsole::NotRunningText))
        << r.Err.toStdString();
    r = cli({Q("console"), ID, Q("--last-log")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(Q("There is no log of an earlier run (logs/latest.log)")))
        << r.Err.toStdString();
    HostShell(Q("mkdir -p ~/Servers/") + Folder +
              Q("/logs && seq -f '[00:00:00] [Server thread/INFO]: line %g' 1 6000 > ~/Servers/") +
              Folder + Q("/logs/latest.log"));
    r = cli({Q("console"), Q("--last-log"), ID});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.startsWith(Q("[00:00:00] [Server thread/INFO]: line 1001\n")));
    EXPECT_TRUE(r.Out.endsWith(Q("line 6000\n")));
    EXPECT_EQ(r.Out.count(QLatin1Char('\n')), TConsole::LastLogLines);
    EXPECT_EQ(cli({Q("console"), ID, Q("--last-log"), Q("--follow")}).Code, 2);
    r = cli({Q("send"), ID, Q("say hi")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, Q("korvath-cli: ") + ID + Q(" is not running\n"));
    r = cli({Q("send"), ID, Q("start")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, Q("korvath-cli: to start a server use: korvath-cli start ") + ID + Q("\n"));

    Start();
    const QString hostile = Q("say a\"b\\c$(touch${IFS}pwned)'x`id` ;");
    r = cli({Q("send"), ID, hostile});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    ASSERT_TRUE(WaitForConsole(Q("[Not Secure] [Server] ") + hostile.mid(4)));
    r = cli({Q("send"), ID, Q("")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();

    r = cli({Q("console"), ID});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.startsWith(Q("[")));
    EXPECT_TRUE(r.Out.contains(Q("Starting minecraft server version 1.20.4\n")));
    EXPECT_TRUE(QString(r.Out).remove(QLatin1Char('\n')).contains(hostile.mid(4)));
    EXPECT_TRUE(r.Out.endsWith(Q("\n")));
    EXPECT_FALSE(r.Out.endsWith(Q("\n\n")));

    // --follow prints the scroll-back, then only what is new.
    QProcess follow;
    follow.start(Q(KORVATH_CLI_PATH), conn + QStringList{Q("console"), Q("--follow"), ID});
    const auto waitFor = [&follow](const QString& Text, QString& Seen) {
        for (int i = 0; i < 100 && !Seen.contains(Text); ++i) {
            follow.waitForReadyRead(100);
            Seen += QString::fromUtf8(follow.readAllStandardOutput());
        }
        return Seen.contains(Text);
    };
    QString seen;
    EXPECT_TRUE(waitFor(Q("For help, type"), seen));
    seen.clear();
    ASSERT_EQ(cli({Q("send"), ID, Q("say followed")}).Code, 0);
    EXPECT_TRUE(waitFor(Q("[Server] followed\n"), seen)) << seen.toStdString();
    EXPECT_FALSE(seen.contains(Q("Starting minecraft server"))) << seen.toStdString();
    follow.kill();
    follow.waitForFinished();

    // Unknown servers and usage.
    r = cli({Q("console"), ID + Q("x")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, Q("korvath-cli: there is no server with the ID ") + ID + Q("x\n"));
    EXPECT_EQ(cli({Q("send"), ID}).Code, 2);
    EXPECT_EQ(cli({Q("console")}).Code, 2);
}

// The player lists: file edits while stopped (or with Shift), the game's
// commands while running, the online players from the console.
TEST_F(ConsoleHost, PlayerListsEditFilesOrTypeTheGamesCommands) {
    Held = {TConsoleRight::RunCommand,      TConsoleRight::ChangeWhitelist,
            TConsoleRight::ChangeOps,       TConsoleRight::BanPlayer,
            TConsoleRight::UnbanPlayer,     TConsoleRight::BanOnlinePlayer,
            TConsoleRight::KickOnlinePlayer};
    test::ScriptedPrompts prompts;
    TPlayerLists lists(
        *Transfer, State, *Console,
        [this](TConsoleRight R) {
            if (std::find(Held.begin(), Held.end(), R) == Held.end()) SilentAbort();
        },
        prompts);
    using TKind = TPlayerLists::TKind;
    const auto exists = [this](const char* Name) {
        return Run(Q("test -e ~/Servers/") + Folder + Q("/") + Q(Name));
    };

    // Stopped and never started: no files, empty lists.
    lists.LoadPlayerLists();
    for (int k = 0; k < TPlayerLists::KindCount; ++k) {
        EXPECT_EQ(lists.RowCount(static_cast<TKind>(k)), 0);
        EXPECT_EQ(lists.ReadError(static_cast<TKind>(k)), QString());
    }
    prompts.QueueInput(Q("Steve"));
    lists.AddPlayerListEntry(TKind::BannedPlayers, false);
    EXPECT_EQ(prompts.Calls.back().Title, Q("Ban a player"));
    EXPECT_EQ(prompts.Calls.back().Text, Q("Enter the username to ban them."));
    EXPECT_EQ(ReadFile(Q("banned-players.json")),
              Q("[\n    {\n        \"name\": \"Steve\",\n        \"expires\": \"forever\"\n    "
                "}\n]"));
    for (const char* other : {"whitelist.json", "ops.json", "banned-ips.json"})
        EXPECT_FALSE(exists(other)) << other;
    // A cancelled input box changes nothing.
    prompts.QueueInput(std::nullopt);
    lists.AddPlayerListEntry(TKind::Whitelist, false);
    EXPECT_FALSE(exists("whitelist.json"));

    // The game's own keys stay, in their order; the added entry has only ours.
    ASSERT_TRUE(Transfer->WriteFileText(
        HostPaths::ServerFile(Folder, Q("ops.json")),
        Q("[\n  {\n    \"uuid\": \"u-1\",\n    \"name\": \"Notch\",\n    \"level\": 4,\n    "
          "\"bypassesPlayerLimit\": false\n  }\n]")));
    lists.LoadPlayerLists();
    prompts.QueueInput(Q("Alex"));
    lists.AddPlayerListEntry(TKind::Ops, false);
    EXPECT_EQ(ReadFile(Q("ops.json")),
              Q("[\n    {\n        \"uuid\": \"u-1\",\n        \"name\": \"Notch\",\n        "
                "\"level\": 4,\n        \"bypassesPlayerLimit\": false\n    },\n    {\n        "
                "\"name\": \"Alex\"\n    }\n]"));
    // A click left of the delete label deletes nothing; deleting the last entry
    // leaves an empty array.
    lists.RemovePlayerListEntry(TKind::BannedPlayers, 0, false, false);
    EXPECT_EQ(lists.RowCount(TKind::BannedPlayers), 1);
    lists.RemovePlayerListEntry(TKind::BannedPlayers, 0, true, false);
    EXPECT_EQ(ReadFile(Q("banned-players.json")), Q("[]"));
    EXPECT_EQ(prompts.Unexpected, QStringList());

    // Running: the game's commands, and the game rewrites its files.
    Start();
    prompts.QueueInput(Q("Steve"));
    lists.AddPlayerListEntry(TKind::Whitelist, false);
    ASSERT_TRUE(WaitForConsole(Q("Added Steve to the whitelist")));
    lists.LoadPlayerLists();
    ASSERT_EQ(lists.RowCount(TKind::Whitelist), 1);
    EXPECT_EQ(lists.EntryName(TKind::Whitelist, 0), Q("Steve"));
    // The game's file has its own keys (uuid first).
    EXPECT_TRUE(ReadFile(Q("whitelist.json")).contains(Q("\"uuid\"")));
    lists.RemovePlayerListEntry(TKind::Ops, 0, true, false);
    ASSERT_TRUE(WaitForConsole(Q("Made Notch no longer a server operator")));
    prompts.QueueInput(Q("10.0.0.7"));
    lists.AddPlayerListEntry(TKind::BannedIps, false);
    ASSERT_TRUE(WaitForConsole(Q("Banned IP 10.0.0.7")));
    lists.LoadPlayerLists();
    EXPECT_EQ(lists.EntryName(TKind::BannedIps, 0), Q("10.0.0.7"));
    EXPECT_EQ(lists.EntryExpires(TKind::BannedIps, 0), Q("forever"));
    // Shift makes it a file edit while the game runs: no command is typed.
    prompts.QueueInput(Q("Shifty"));
    lists.AddPlayerListEntry(TKind::Ops, true);
    EXPECT_TRUE(ReadFile(Q("ops.json")).contains(Q("\"name\": \"Shifty\"")));
    Console->CaptureConsole();
    EXPECT_FALSE(Console->ConsoleText().contains(Q("Shifty")));

    // Online players from the console's join and leave messages.
    for (const char* line :
         {"korvath-test join Steve", "korvath-test join Alex", "korvath-test leave Steve"}) {
        ASSERT_TRUE(Type(Q(line)));
    }
    ASSERT_TRUE(WaitForConsole(Q("Steve left the game")));
    lists.UpdateOnlinePlayers();
    EXPECT_EQ(lists.OnlinePlayers, QStringList{Q("Alex")});
    EXPECT_EQ(lists.Status, Q("Status: 2 joins, 1 disconnects"));
    lists.KickOnlinePlayer(0);
    ASSERT_TRUE(WaitForConsole(Q("Kicked Alex: Kicked by an operator.")));
    ASSERT_TRUE(Type(Q("korvath-test join Griefer")));
    ASSERT_TRUE(WaitForConsole(Q("Griefer joined the game")));
    lists.UpdateOnlinePlayers();
    ASSERT_EQ(lists.OnlinePlayers, QStringList{Q("Griefer")});
    lists.BanOnlinePlayer(0);
    ASSERT_TRUE(WaitForConsole(Q("Banned Griefer: Banned by an operator.")));

    // korvath-cli players: online first, then the four lists.
    static QTemporaryDir knownHosts;
    const test::TCliResult r = test::RunCli(
        test::CliConnection(*Host, knownHosts.filePath(Q("known_hosts")), Host->PasswordFile) +
        QStringList{Q("players"), ID});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out.toStdString(),
              "whitelist\tSteve\nops\tAlex\nops\tShifty\nbanned-players\tGriefer\n"
              "banned-ips\t10.0.0.7\n");
    ASSERT_TRUE(Type(Q("korvath-test join Alex")));
    ASSERT_TRUE(WaitForConsole(Q("Alex joined the game")));
    EXPECT_TRUE(test::RunCli(test::CliConnection(*Host, knownHosts.filePath(Q("known_hosts")),
                                                 Host->PasswordFile) +
                             QStringList{Q("players"), ID})
                    .Out.startsWith(Q("online\tAlex\nwhitelist\tSteve\n")));

    // Stopped: nobody online, no status.
    SetRunning(false);
    lists.UpdateOnlinePlayers();
    EXPECT_TRUE(lists.OnlinePlayers.isEmpty());
    EXPECT_EQ(lists.Status, QString());
    EXPECT_EQ(prompts.Unexpected, QStringList());
}

// A list file that cannot be read or is not a JSON array: the reason and no
// rows; no add, no delete and no write (page, core and korvath-cli alike),
// and korvath-cli players fails with the reason after the lists it could read.
TEST_F(ConsoleHost, UnreadableListsShowWhyAndAreNeverWritten) {
    test::ScriptedPrompts prompts;
    TPlayerLists lists(
        *Transfer, State, *Console, [](TConsoleRight) {}, prompts);
    using TKind = TPlayerLists::TKind;
    static QTemporaryDir knownHosts;
    const QStringList conn =
        test::CliConnection(*Host, knownHosts.filePath(Q("known_hosts")), Host->PasswordFile);
    const QString file = Q("~/Servers/") + Folder + Q("/whitelist.json");
    // What would tell a write: the inode (a rename), size, time, mode and bytes.
    const auto fingerprint = [&file] {
        return HostShell(Q("stat -c '%i %s %y %a' ") + file + Q("; cat ") + file +
                         Q(" 2>/dev/null | sha256sum"));
    };
    ASSERT_TRUE(Transfer->WriteFileText(HostPaths::ServerFile(Folder, Q("ops.json")),
                                        Q("[{\"name\":\"Notch\"}]")));
    const struct {
        const char* Name;
        const char* Make;   // a shell command; F is the file
        const char* Error;  // how the reason begins
        const char* Why;    // and what it holds
    } cases[] = {
        {"trailing comma", "printf '%s' '[{\"name\":\"alice\"},{\"name\":\"bob\"},]' > F",
         "whitelist.json is not valid JSON: ", "unexpected ']'"},
        {"truncated", "printf '%s' '[{\"name\":\"alice\"},{\"na' > F",
         "whitelist.json is not valid JSON: ", "missing closing quote"},
        {"empty", ": > F", "whitelist.json is not valid JSON: ", "unexpected end of input"},
        {"not a list", "printf '%s' '{\"name\":\"alice\"}' > F",
         "whitelist.json does not hold a JSON array", ""},
        {"unreadable", "printf '%s' '[{\"name\":\"alice\"}]' > F && chmod 200 F",
         "whitelist.json could not be read: ", "Permission denied"},
        {"too large", "{ printf '['; head -c 17000000 /dev/zero | tr '\\0' ' '; printf ']'; } > F",
         "whitelist.json could not be read: ", "is larger than 16777216 bytes"},
        {"a folder", "mkdir F", "whitelist.json could not be read: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HostShell(Q(c.Make).replace(Q("F"), file));
        const QString before = fingerprint();

        lists.LoadPlayerLists();
        const QString error = lists.ReadError(TKind::Whitelist);
        EXPECT_TRUE(error.startsWith(Q(c.Error))) << error.toStdString();
        EXPECT_TRUE(error.contains(Q(c.Why))) << error.toStdString();
        EXPECT_EQ(lists.RowCount(TKind::Whitelist), 0);
        EXPECT_EQ(lists.RowCount(TKind::Ops), 1);
        EXPECT_EQ(lists.ReadError(TKind::Ops), QString());
        const QString refusal = error + Q(". It cannot be changed until it reads.");
        // The core's edits and save refuse; the page's add says why and asks
        // nothing.
        EXPECT_FALSE(lists.AddName(TKind::Whitelist, Q("carol"), false));
        EXPECT_EQ(lists.LastError, refusal);
        EXPECT_FALSE(lists.RemoveName(TKind::Whitelist, Q("alice"), true));
        EXPECT_FALSE(lists.SavePlayerList(TKind::Whitelist));
        prompts.QueueOk();
        lists.AddPlayerListEntry(TKind::Whitelist, false);
        ASSERT_FALSE(prompts.Calls.empty());
        EXPECT_EQ(prompts.Calls.back().What, Q("message"));
        EXPECT_EQ(prompts.Calls.back().Text, refusal);

        test::TCliResult r = test::RunCli(conn + QStringList{Q("players"), ID});
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Out, Q("ops\tNotch\n"));
        EXPECT_EQ(r.Err.toStdString(),
                  (Q("korvath-cli: ") + error + QLatin1Char('\n')).toStdString());
        r = test::RunCli(conn + QStringList{Q("player"), ID, Q("add"), Q("whitelist"), Q("carol")});
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Err, Q("korvath-cli: ") + refusal + QLatin1Char('\n'));

        EXPECT_EQ(fingerprint(), before);
        HostShell(Q("chmod -R u+rwx ") + file + Q("; rm -rf ") + file);
    }
    EXPECT_EQ(prompts.Unexpected, QStringList());
}

// korvath-cli player: the file edit while the server is stopped, the game's
// command while it runs (the stand-in rewrites its files on them).
TEST_F(ConsoleHost, CommandLineAddsAndRemovesPlayers) {
    static QTemporaryDir knownHosts;
    const QStringList conn =
        test::CliConnection(*Host, knownHosts.filePath(Q("known_hosts")), Host->PasswordFile);
    const auto player = [&conn, this](const char* Edit, const char* List, const char* Name) {
        return test::RunCli(conn + QStringList{Q("player"), ID, Q(Edit), Q(List), Q(Name)});
    };

    test::TCliResult r = player("add", "whitelist", "Steve");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(ReadFile(Q("whitelist.json")), Q("[\n    {\n        \"name\": \"Steve\"\n    }\n]"));
    ASSERT_EQ(player("add", "banned-ips", "10.0.0.7").Code, 0);
    EXPECT_EQ(ReadFile(Q("banned-ips.json")),
              Q("[\n    {\n        \"ip\": \"10.0.0.7\",\n        \"expires\": \"forever\"\n    "
                "}\n]"));
    r = player("remove", "whitelist", "steve");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(ReadFile(Q("whitelist.json")), Q("[]"));
    r = player("remove", "whitelist", "steve");
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, Q("korvath-cli: steve is not on whitelist\n"));
    EXPECT_EQ(player("add", "friends", "x").Code, 2);
    EXPECT_EQ(player("grant", "ops", "x").Code, 2);
    EXPECT_EQ(player("add", "ops", "").Code, 2);
    EXPECT_EQ(player("add", "ops", "a\nstop").Code, 2);

    Start();
    r = player("add", "ops", "Alex");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    ASSERT_TRUE(WaitForConsole(Q("Made Alex a server operator")));
    ASSERT_TRUE(WaitFor(Q("grep -q '\"uuid\"' ~/Servers/") + Folder + Q("/ops.json")));
    r = player("remove", "banned-ips", "10.0.0.7");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    ASSERT_TRUE(WaitForConsole(Q("Unbanned IP 10.0.0.7")));
    r = player("remove", "ops", "alex");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    ASSERT_TRUE(WaitForConsole(Q("Made Alex no longer a server operator")));
    ASSERT_TRUE(WaitFor(Q("! grep -q Alex ~/Servers/") + Folder + Q("/ops.json")));
    EXPECT_EQ(test::RunCli(conn + QStringList{Q("players"), ID}).Out, QString());
}

// korvath-cli player tests the user's right to the edit before anything else.
TEST_F(ConsoleHost, CommandLinePlayerEditsFollowTheAccountsRules) {
    QTemporaryDir local;
    const QStringList conn = test::CliAccessConnection(*Host, local.path(), Q("erin"), Q("e-pw"));
    ASSERT_FALSE(conn.isEmpty());
    const struct {
        const char* Name;
        TServAccessSet Actions;
        const char* Edit;
        const char* List;
        int Code;
        const char* Error;
    } cases[] = {
        {"whitelist without the right",
         {TServAccess::OPsChange, TServAccess::BansChange},
         "add",
         "whitelist",
         1,
         "korvath-cli: Access error: You are not allowed to change the whitelist.\n"},
        {"op without the right",
         {TServAccess::WhiteListChange},
         "add",
         "ops",
         1,
         "korvath-cli: Access error: You are not allowed to change OPs.\n"},
        {"ban without the right",
         {TServAccess::WhiteListChange},
         "add",
         "banned-ips",
         1,
         "korvath-cli: Access error: You are not allowed to ban players.\n"},
        {"whitelist with the right", {TServAccess::WhiteListChange}, "add", "whitelist", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TServerAccess server;
        server.ServerID = ID;
        server.ViewServer = true;
        server.PagesAccess = {TServPageAccess::Players};
        server.SettingsAccess = c.Actions;
        test::WriteHostAccount(Q("erin"), Q("e-pw"), server);
        const test::TCliResult r =
            test::RunCli(conn + QStringList{Q("player"), ID, Q(c.Edit), Q(c.List), Q("Steve")});
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        EXPECT_EQ(r.Err, Q(c.Error));
    }
    EXPECT_EQ(ReadFile(Q("whitelist.json")), Q("[\n    {\n        \"name\": \"Steve\"\n    }\n]"));
    EXPECT_FALSE(Run(Q("test -e ~/Servers/") + Folder + Q("/ops.json")));
    EXPECT_FALSE(Run(Q("test -e ~/Servers/") + Folder + Q("/banned-ips.json")));
}
