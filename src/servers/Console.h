#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <utility>

#include "host/CommandRunner.h"
#include "servers/ConsoleRights.h"
#include "servers/ServerRecords.h"
#include "ssh/Result.h"

namespace korvath {

// How the console's output view changes after a capture. A view applies it to
// the text it shows; Append leaves what the view already shows in place, so
// the user's selection and scroll position survive it.
// The level of a console line as the game writes it ("[12:00:00] [Server
// thread/WARN]: ...", or "[12:00:00 ERROR]: ..."), for its colour.
enum class TConsoleLevel { Plain, Warning, Error };
TConsoleLevel ConsoleLineLevel(QStringView Line);

struct TConsoleChange {
    enum class TKind {
        Replace,  // the view shows Text instead of what it showed
        Append,   // the view drops its first Drop characters, then adds Text at its end
    };
    TKind Kind = TKind::Replace;
    qsizetype Drop = 0;
    QString Text;

    bool operator==(const TConsoleChange&) const = default;
};

// The live console of the selected server, without widgets: the capture of
// its tmux session's scroll-back, the send of typed lines, the command line's
// history, and what the "Run" button and the command line's keys do. The
// "Console" page shows it and the "Players && Bans" page reads and sends
// through it.
class TConsole final {
public:
    // The ConsoleUpdate timer's interval, in milliseconds.
    static constexpr int UpdateInterval = 1000;
    static const QString OfflineText;  // "[Info] Server is offline"
    static const QString GoneText;     // "[Info] Server is offline, state update is required"
    // What a line typed for a stopped server gets instead of going nowhere.
    static const QString NotRunningText;  // "The server is not running"
    // How much of the last log ShowLastLog shows: its last lines.
    static constexpr int LastLogLines = 5000;

    TConsole(ICommandRunner& Runner, const TServerState& Servers, TRequireRight RequireRight)
        : FRunner(Runner), FServers(Servers), FRequireRight(std::move(RequireRight)) {}
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // The output view: told every change of what it shows. May be empty.
    std::function<void(const TConsoleChange& Change)> ShowChange;
    // Told the reason when a capture fails (the view keeps what it showed),
    // and an empty text when a capture succeeds again. May be empty.
    std::function<void(const QString& Reason)> ShowCaptureError;
    // Told tmux's message when SendServerCommand could not type its text.
    // May be empty.
    std::function<void(const QString& Reason)> SendFailed;
    // The lifecycle's "Start" and terminate actions on the selected server, each
    // with its own right test, confirmation and failure message. RunConsoleInput
    // calls them for the typed words "start" (server stopped) and "terminate"
    // (server running).
    std::function<void()> StartServer;
    std::function<void()> TerminateServer;

    // "Keep logs after shutdown": the last captured output stays in view when
    // the server stops or its capture fails.
    bool KeepLogs = false;
    // The commands run since the console was last cleared, oldest first, and
    // one last slot for the line being typed; CommandHistoryIndex is the slot
    // the command line shows.
    QStringList CommandHistory{QString()};
    int CommandHistoryIndex = 0;

    // The text last captured (the scroll-back, or one of the offline texts).
    const QString& ConsoleText() const { return FConsoleText; }
    // Why the last capture failed; empty when it succeeded.
    const QString& CaptureError() const { return FCaptureError; }
    // What the view shows: ConsoleText without the empty lines at its end.
    QStringView ViewText() const { return QStringView(FConsoleText).left(FViewLength); }

    // Refreshes the view from the selected server's session. Nothing changes,
    // and the view is not told anything, when the text is the same as before.
    // A session that ended since the session list was read shows GoneText;
    // any other failure (the scroll-back larger than the runner's output
    // limit, say) leaves the text and the view as they were and sets
    // CaptureError, which the next successful capture clears.
    void CaptureConsole();
    // Types Text and Enter into the session SessionName, when the selected
    // server runs, then captures. Fails with tmux's message when tmux refuses
    // the text; nothing is captured then.
    TResult<> SendConsoleCommand(const QString& SessionName, const QString& Text);
    // SendConsoleCommand to the session of index SessionIndex of the session
    // list; nothing for -1 (a stopped server). A failure goes to SendFailed.
    void SendServerCommand(int SessionIndex, const QString& Text);
    // "Run" and the command line's Enter, with the text of the command line,
    // which it empties. Refuses without the right to run commands (the silent
    // abort, after the "Access error" box), also for an empty line. Fails when
    // the line could not be typed into the console, with tmux's message, and
    // with NotRunningText when the server is stopped (except for the word
    // "start", which starts it).
    TResult<> RunConsoleInput(QString& CommandLine);
    // The command line's Up and Down keys: the line being shown is kept in its
    // slot, and the line shows the slot before or after it.
    void HistoryUp(QString& CommandLine);
    void HistoryDown(QString& CommandLine);
    // Empties the view, the captured text, the capture's error and the history.
    void ClearConsole();

    // Shows the last LastLogLines lines of the stopped server's
    // "logs/latest.log" (what its last run wrote) instead of the offline
    // text, until the server runs again. Fails, leaving the view as it was,
    // while the server runs or when there is no such log, with the reason.
    TResult<> ShowLastLog();
    // Whether the view shows the last log.
    bool ShowingLastLog() const { return FShowingLastLog; }

    // The change that turns a view showing Old into one showing New: an append
    // when New continues Old, also after lines at its start were let go (the
    // host keeps a bounded scroll-back); otherwise a replacement.
    static TConsoleChange ChangeFor(QStringView Old, QStringView New);
    // Text without the line feeds (empty lines) at its end.
    static QStringView WithoutEmptyEndLines(QStringView Text);

private:
    void Show(const QString& NewText);
    void SetCaptureError(const QString& Reason);

    ICommandRunner& FRunner;
    const TServerState& FServers;
    TRequireRight FRequireRight;
    QString FConsoleText;
    QString FCaptureError;
    qsizetype FViewLength = 0;
    bool FShowingLastLog = false;
};

}  // namespace korvath
