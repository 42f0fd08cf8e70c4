#include <gtest/gtest.h>

#include <vector>

#include "ScriptedRunner.h"
#include "TestText.h"
#include "host/SilentAbort.h"
#include "servers/Console.h"
#include "servers/Tmux.h"

using namespace korvath;
using test::Q;
using test::ScriptedRunner;
using TKind = TConsoleChange::TKind;

namespace {

// One server "survival", running or not, selected.
TServerState OneServer(bool Running) {
    TServerState state;
    TServer s;
    s.UXID = Q("survival");
    s.Folder = Q("survival");
    state.Servers = {s};
    state.SelectedServer = 0;
    if (Running) {
        state.Sessions = {TSession{Q("lobby"), {}}, TSession{Q("survival"), {}}};
        state.UpdateSessionIndexes();
    }
    return state;
}

// A console whose rights are those in Held, recording every check and every
// change the view is told.
struct ConsoleRig {
    explicit ConsoleRig(bool Running, std::vector<TConsoleRight> Held = AllRights())
        : State(OneServer(Running)), FHeld(std::move(Held)) {
        Console.ShowChange = [this](const TConsoleChange& C) { Changes.push_back(C); };
        Console.ShowCaptureError = [this](const QString& Reason) { Errors.append(Reason); };
        Console.SendFailed = [this](const QString& Reason) { SendErrors.append(Reason); };
        Console.StartServer = [this] { Actions.append(Q("start")); };
        Console.TerminateServer = [this] { Actions.append(Q("terminate")); };
    }
    static std::vector<TConsoleRight> AllRights() {
        return {TConsoleRight::RunCommand, TConsoleRight::StopServer};
    }

    ScriptedRunner Runner;
    TServerState State;
    std::vector<TConsoleRight> Checked;
    std::vector<TConsoleChange> Changes;
    QStringList Errors;      // what ShowCaptureError was told
    QStringList SendErrors;  // what SendFailed was told
    QStringList Actions;
    TConsole Console{Runner, State, [this](TConsoleRight R) {
                         Checked.push_back(R);
                         if (std::find(FHeld.begin(), FHeld.end(), R) == FHeld.end()) SilentAbort();
                     }};

private:
    std::vector<TConsoleRight> FHeld;
};

const QString Capture = Tmux::CaptureCommand(Q("survival"));

}  // namespace

// Each case: what the console showed before, the server's state, keep-logs,
// the capture's answer; what it shows afterwards, whether the view was told,
// and the capture's error.
TEST(Console, CaptureFollowsTheServerAndKeepsLogsWhenAsked) {
    const QString limit =
        Q("The command's output is larger than the limit of 67108864 bytes; it was stopped");
    const struct {
        const char* Name;
        const char* Before;  // nullptr: nothing captured yet
        bool Running;
        bool KeepLogs;
        int ExitCode;        // 0: the capture succeeded; -1: the transport failed
        const char* Answer;  // stdout, or stderr on failure
        const char* After;
        bool Told;
        QString Error;
    } cases[] = {
        {"first capture", nullptr, true, false, 0, "a\nb\n\n\n", "a\nb\n\n", true, {}},
        {"unchanged", "a\nb\n\n", true, false, 0, "a\nb\n\n\n", "a\nb\n\n", false, {}},
        {"session gone",
         "a\nb",
         true,
         false,
         1,
         "can't find session: survival\n",
         "[Info] Server is offline, state update is required",
         true,
         {}},
        {"other failure keeps the view", "a", true, false, 2, "tmux: no server\n", "a", false,
         Q("tmux: no server")},
        {"output over the limit keeps the view", "a\nb", true, false, -1, "", "a\nb", false, limit},
        {"failure before any capture", nullptr, true, false, -1, "", "", false, limit},
        {"failure without a message", "a", true, false, 3, "", "a", false, Q("Error Code3:")},
        {"failure with keep-logs keeps the log",
         "a\nb",
         true,
         true,
         1,
         "can't find session: survival\n",
         "a\nb",
         false,
         {}},
        {"stopped", "a\nb", false, false, 0, "", "[Info] Server is offline", true, {}},
        {"stopped with keep-logs keeps the log", "a\nb", false, true, 0, "", "a\nb", false, {}},
        {"stopped with keep-logs and nothing captured",
         nullptr,
         false,
         true,
         0,
         "",
         "[Info] Server is offline",
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ConsoleRig rig(c.Running);
        rig.Console.KeepLogs = c.KeepLogs;
        if (c.Before != nullptr) {
            // What was captured before, from a running server.
            rig.State.Sessions = OneServer(true).Sessions;
            rig.State.UpdateSessionIndexes();
            rig.Runner.QueueOk(Q(c.Before) + QLatin1Char('\n'));
            rig.Console.CaptureConsole();
            ASSERT_EQ(rig.Console.ConsoleText(), Q(c.Before));
            rig.State = OneServer(c.Running);
            rig.Changes.clear();
        }
        if (c.ExitCode == 0)
            rig.Runner.QueueOk(Q(c.Answer));
        else if (c.ExitCode < 0)
            rig.Runner.QueueTransportFailure(limit);
        else
            rig.Runner.QueueFail(c.ExitCode, Q(c.Answer));
        const qsizetype commandsBefore = rig.Runner.Commands.size();
        rig.Console.CaptureConsole();
        EXPECT_EQ(rig.Console.ConsoleText(), Q(c.After));
        EXPECT_EQ(rig.Changes.size(), c.Told ? 1u : 0u);
        EXPECT_EQ(rig.Console.CaptureError(), c.Error);
        EXPECT_EQ(rig.Errors, c.Error.isEmpty() ? QStringList() : QStringList{c.Error});
        // A stopped server is not asked; a running one once, silently, with its error.
        if (c.Running) {
            ASSERT_EQ(rig.Runner.Commands.size(), commandsBefore + 1);
            EXPECT_EQ(rig.Runner.Commands.last(), Capture);
            EXPECT_TRUE(rig.Runner.Silents.last());
            EXPECT_TRUE(rig.Runner.ErrShows.last());
        } else {
            EXPECT_EQ(rig.Runner.Commands.size(), commandsBefore);
        }
    }
}

// A failed capture's error stays until a capture succeeds or the console is
// cleared; the view is told each change of it once.
TEST(Console, TheCaptureErrorLastsUntilACaptureSucceeds) {
    ConsoleRig rig(true);
    rig.Runner.QueueOk(Q("[1] start\n"));
    rig.Runner.QueueTransportFailure(Q("too large"));
    rig.Runner.QueueTransportFailure(Q("too large"));
    rig.Runner.QueueOk(Q("[1] start\n[2] more\n"));
    rig.Runner.QueueFail(2, Q("broken"));
    for (int i = 0; i < 5; ++i) rig.Console.CaptureConsole();
    EXPECT_EQ(rig.Errors, (QStringList{Q("too large"), QString(), Q("broken")}));
    const std::vector<TConsoleChange> expected{
        {TKind::Replace, 0, Q("[1] start")},
        {TKind::Append, 0, Q("\n[2] more")},
    };
    EXPECT_EQ(rig.Changes, expected);
    rig.Console.ClearConsole();
    EXPECT_EQ(rig.Console.CaptureError(), QString());
    EXPECT_EQ(rig.Errors.last(), QString());
}

TEST(Console, KeepLogsKeepsTheLogUntilTheConsoleIsCleared) {
    ConsoleRig rig(true);
    rig.Console.KeepLogs = true;
    rig.Runner.QueueOk(Q("Done\n"));
    rig.Console.CaptureConsole();
    rig.State = OneServer(false);
    rig.Console.CaptureConsole();
    EXPECT_EQ(rig.Console.ConsoleText(), Q("Done"));
    // Picking a server clears the console: a stopped one then shows the offline text.
    rig.Console.ClearConsole();
    EXPECT_EQ(rig.Console.ConsoleText(), QString());
    EXPECT_EQ(rig.Changes.back(), (TConsoleChange{TKind::Replace, 0, QString()}));
    rig.Console.CaptureConsole();
    EXPECT_EQ(rig.Console.ConsoleText(), TConsole::OfflineText);
    EXPECT_EQ(rig.Changes.size(), 3u);
}

TEST(Console, TheViewShowsTheTextWithoutEmptyEndLinesAndGrowsByAppending) {
    ConsoleRig rig(true);
    rig.Runner.QueueOk(Q("[1] start\n> \n\n\n"));
    rig.Runner.QueueOk(Q("[1] start\n> list\n[2] There are 0\n\n"));
    rig.Runner.QueueOk(Q("[9] other\n"));
    for (int i = 0; i < 3; ++i) rig.Console.CaptureConsole();
    const std::vector<TConsoleChange> expected{
        {TKind::Replace, 0, Q("[1] start\n> ")},
        {TKind::Append, 0, Q("list\n[2] There are 0")},
        {TKind::Replace, 0, Q("[9] other")},
    };
    EXPECT_EQ(rig.Changes, expected);
    EXPECT_EQ(rig.Console.ViewText(), Q("[9] other"));
}

TEST(Console, ChangeForAppendsAfterLinesLetGoAtTheStart) {
    const struct {
        const char* Name;
        const char* Old;
        const char* New;
        TConsoleChange Change;
    } cases[] = {
        {"new lines", "a\nb", "a\nb\nc", {TKind::Append, 0, Q("\nc")}},
        {"a line goes on", "a\n> li", "a\n> list", {TKind::Append, 0, Q("st")}},
        {"first lines let go", "a\nb\nc", "b\nc\nd", {TKind::Append, 2, Q("\nd")}},
        {"let go without new lines", "a\nb\nc", "c", {TKind::Append, 4, Q("")}},
        {"repeated lines: the first start that fits",
         "x\nx\ny\nx\nx",
         "x\nx\nz",
         {TKind::Append, 6, Q("\nz")}},
        {"only inside a line is no start", "ab\nc", "b\nc\nd", {TKind::Replace, 0, Q("b\nc\nd")}},
        {"anything else", "a\nb", "q\nr", {TKind::Replace, 0, Q("q\nr")}},
        {"from nothing", "", "a", {TKind::Replace, 0, Q("a")}},
        {"to nothing", "a", "", {TKind::Replace, 0, Q("")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TConsoleChange change = TConsole::ChangeFor(Q(c.Old), Q(c.New));
        EXPECT_EQ(change, c.Change);
        // Applying it gives the new text.
        QString view = Q(c.Old);
        if (change.Kind == TKind::Replace)
            view = change.Text;
        else
            view = view.mid(change.Drop) + change.Text;
        EXPECT_EQ(view, Q(c.New));
    }
}

TEST(Console, HistoryStepsAsTheCommandLineExpects) {
    ConsoleRig rig(true);
    QString line;
    for (const char* command : {"list", "say hi"}) {
        line = Q(command);
        ASSERT_TRUE(rig.Console.RunConsoleInput(line).Ok());
        EXPECT_EQ(line, QString());
    }
    line = Q("half typed");
    const struct {
        bool Up;
        const char* Shows;
    } steps[] = {
        {true, "say hi"},  {true, "list"},        {true, "list"},  // nothing before the first
        {false, "say hi"}, {false, "half typed"}, {false, "half typed"},  // nothing after
    };
    for (const auto& s : steps) {
        if (s.Up)
            rig.Console.HistoryUp(line);
        else
            rig.Console.HistoryDown(line);
        EXPECT_EQ(line, Q(s.Shows));
    }
    EXPECT_EQ(rig.Console.CommandHistory, (QStringList{Q("list"), Q("say hi"), Q("half typed")}));

    // Running "say hi" again right after one Up adds no slot.
    rig.Console.HistoryUp(line);
    ASSERT_TRUE(rig.Console.RunConsoleInput(line).Ok());
    EXPECT_EQ(line, QString());
    EXPECT_EQ(rig.Console.CommandHistory.size(), 3);
    EXPECT_EQ(rig.Console.CommandHistoryIndex, 2);
    // After two Ups it does.
    rig.Console.HistoryUp(line);
    rig.Console.HistoryUp(line);
    EXPECT_EQ(line, Q("list"));
    ASSERT_TRUE(rig.Console.RunConsoleInput(line).Ok());
    EXPECT_EQ(rig.Console.CommandHistory,
              (QStringList{Q("list"), Q("say hi"), Q("list"), QString()}));
    EXPECT_EQ(rig.Console.CommandHistoryIndex, 3);

    // Clearing keeps only the first slot, which the next command overwrites.
    rig.Console.ClearConsole();
    EXPECT_EQ(rig.Console.CommandHistory, QStringList{Q("list")});
    EXPECT_EQ(rig.Console.CommandHistoryIndex, 0);
    line = Q("op Alex");
    ASSERT_TRUE(rig.Console.RunConsoleInput(line).Ok());
    EXPECT_EQ(rig.Console.CommandHistory, (QStringList{Q("op Alex"), QString()}));
    rig.Console.HistoryUp(line);
    EXPECT_EQ(line, Q("op Alex"));
    rig.Console.HistoryUp(line);
    EXPECT_EQ(line, Q("op Alex"));
}

// What a typed line does, by the server's state: the words start and
// terminate act on the server, stop tests its right first, anything else
// (and those words in the other state or in other letter case) reaches the
// game's console while it runs, and is told NotRunningText while it is
// stopped; then the console is captured.
TEST(Console, RunConsoleInputActsOnTheTypedWords) {
    const struct {
        const char* Text;
        bool Running;
        std::vector<TConsoleRight> Held;
        bool Typed;          // the line went to the console
        const char* Action;  // "" none, "start", "terminate"
        std::vector<TConsoleRight> Checked;
        bool Refused;
    } cases[] = {
        {"start",
         false,
         ConsoleRig::AllRights(),
         false,
         "start",
         {TConsoleRight::RunCommand},
         false},
        {"start", true, ConsoleRig::AllRights(), true, "", {TConsoleRight::RunCommand}, false},
        {"terminate",
         true,
         ConsoleRig::AllRights(),
         false,
         "terminate",
         {TConsoleRight::RunCommand},
         false},
        {"terminate",
         false,
         ConsoleRig::AllRights(),
         false,
         "",
         {TConsoleRight::RunCommand},
         false},
        {"stop",
         true,
         ConsoleRig::AllRights(),
         true,
         "",
         {TConsoleRight::RunCommand, TConsoleRight::StopServer},
         false},
        {"stop",
         true,
         {TConsoleRight::RunCommand},
         false,
         "",
         {TConsoleRight::RunCommand, TConsoleRight::StopServer},
         true},
        {"Stop", true, {TConsoleRight::RunCommand}, true, "", {TConsoleRight::RunCommand}, false},
        {"Start", false, ConsoleRig::AllRights(), false, "", {TConsoleRight::RunCommand}, false},
        {"stop", false, {TConsoleRight::RunCommand}, false, "", {TConsoleRight::RunCommand}, false},
        {"say hi", true, {}, false, "", {TConsoleRight::RunCommand}, true},
        {"", true, {}, false, "", {TConsoleRight::RunCommand}, true},
        {"", true, ConsoleRig::AllRights(), false, "", {TConsoleRight::RunCommand}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + (c.Running ? " running" : " stopped"));
        ConsoleRig rig(c.Running, c.Held);
        QString line = Q(c.Text);
        // A line other than start for a stopped server is told it went
        // nowhere.
        const bool notRunning = !c.Running && *c.Text && !c.Refused && *c.Action == 0;
        TResult<> ran;
        const bool done = RunGuarded([&] { ran = rig.Console.RunConsoleInput(line); });
        EXPECT_EQ(done, !c.Refused);
        if (done) {
            EXPECT_EQ(ran.Ok(), !notRunning);
            if (notRunning) {
                EXPECT_EQ(ran.Error(), TConsole::NotRunningText);
            }
        }
        EXPECT_EQ(rig.Checked, c.Checked);
        EXPECT_EQ(rig.Actions, *c.Action ? QStringList{Q(c.Action)} : QStringList());
        QStringList expected;
        if (c.Typed) expected << Tmux::SendKeysCommand(Q("survival"), Q(c.Text)) << Capture;
        // The capture after the action (a stopped server needs no command).
        if (!c.Refused && *c.Text && c.Running) expected << Capture;
        EXPECT_EQ(rig.Runner.Commands, expected);
        // A line refused for want of a right stays out of the history.
        if (c.Refused && c.Checked.size() == 1) {
            EXPECT_EQ(line, Q(c.Text));
        }
    }
}

TEST(Console, SendServerCommandGoesToTheSessionOfItsIndex) {
    ConsoleRig rig(true);
    rig.Console.SendServerCommand(-1, Q("ban Steve"));
    rig.Console.SendServerCommand(7, Q("ban Steve"));
    EXPECT_TRUE(rig.Runner.Commands.isEmpty());
    rig.Console.SendServerCommand(0, Q("ban Steve"));
    EXPECT_EQ(rig.Runner.Commands,
              (QStringList{Tmux::SendKeysCommand(Q("lobby"), Q("ban Steve")), Capture}));

    // Nothing is typed while the selected server is stopped.
    ConsoleRig stopped(false);
    stopped.State.Sessions = {TSession{Q("lobby"), {}}};
    stopped.Console.SendServerCommand(0, Q("ban Steve"));
    EXPECT_TRUE(stopped.Runner.Commands.isEmpty());
}

// A line tmux refuses: the failure carries tmux's message, nothing is captured
// after it, and the line stays in the history. The player lists' sends tell
// SendFailed.
TEST(Console, ARefusedSendIsAFailureWithTmuxsMessage) {
    ConsoleRig rig(true);
    rig.Runner.QueueFail(1, Q("command too long\n"));
    QString line = Q("say long");
    const TResult<> ran = rig.Console.RunConsoleInput(line);
    EXPECT_FALSE(ran.Ok());
    EXPECT_EQ(ran.Error(), Q("command too long"));
    EXPECT_EQ(rig.Runner.Commands,
              QStringList{Tmux::SendKeysCommand(Q("survival"), Q("say long"))});
    EXPECT_EQ(rig.Console.CommandHistory, (QStringList{Q("say long"), QString()}));

    rig.Runner.QueueTransportFailure(Q("The connection was lost"));
    rig.Console.SendServerCommand(0, Q("kick Steve"));
    EXPECT_EQ(rig.SendErrors, QStringList{Q("The connection was lost")});
    rig.Console.SendServerCommand(0, Q("kick Alex"));
    EXPECT_EQ(rig.SendErrors.size(), 1);
}

// The level of a line comes from its head only, in both forms the game and
// its forks write.
TEST(Console, ConsoleLineLevelReadsTheHead) {
    const struct {
        const char* Line;
        TConsoleLevel Level;
    } cases[] = {
        {"[12:00:00] [Server thread/WARN]: Can't keep up!", TConsoleLevel::Warning},
        {"[12:00:00] [Server thread/ERROR]: Encountered an unexpected exception",
         TConsoleLevel::Error},
        {"[12:00:00] [main/FATAL]: Failed to start", TConsoleLevel::Error},
        {"[12:00:00 WARN]: Plugin is outdated", TConsoleLevel::Warning},
        {"[12:00:00 SEVERE]: Could not load", TConsoleLevel::Error},
        {"[12:00:00] [Server thread/INFO]: Done (2.1s)!", TConsoleLevel::Plain},
        {"[12:00:00] [Server thread/INFO]: <Steve> [x/ERROR]: not me", TConsoleLevel::Plain},
        {"[12:00:00] [Server thread/INFOWARN]: no", TConsoleLevel::Plain},
        {"WARN]: no head", TConsoleLevel::Plain},
        {"", TConsoleLevel::Plain},
        {"\tat net.minecraft.server.Main.main(Main.java:1)", TConsoleLevel::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ConsoleLineLevel(QString::fromUtf8(c.Line)), c.Level);
    }
}
