#include "servers/Console.h"

#include "servers/ConsoleSend.h"
#include "servers/GameServerContract.h"
#include "servers/Tmux.h"

namespace korvath {

const QString TConsole::OfflineText = QStringLiteral("[Info] Server is offline");
const QString TConsole::GoneText =
    QStringLiteral("[Info] Server is offline, state update is required");
const QString TConsole::NotRunningText = QStringLiteral("The server is not running");

namespace {

// The typed words that act on the server instead of reaching its console.
const QString StartWord = QStringLiteral("start");
const QString TerminateWord = QStringLiteral("terminate");

// tmux's exit status when it finds no such session.
constexpr int SessionGoneExitCode = 1;

// At most this many places in the old text are tried as the start of the new
// one; a scroll-back of many equal lines is replaced instead of searched.
constexpr int MaxDropCandidates = 64;

}  // namespace

TConsoleLevel ConsoleLineLevel(QStringView Line) {
    // The level closes the bracket that opens the line's head: "[time]
    // [thread/LEVEL]:" or "[time LEVEL]:". Only the head counts, so a player
    // who says "ERROR]" colours nothing.
    const qsizetype colon = Line.indexOf(QStringLiteral("]:"));
    if (colon < 0 || colon > 80) return TConsoleLevel::Plain;
    const QStringView head = Line.left(colon);
    qsizetype start = head.size();
    while (start > 0 && head[start - 1].isLetter()) --start;
    if (start == 0 || (head[start - 1] != QLatin1Char('/') && head[start - 1] != QLatin1Char(' ')))
        return TConsoleLevel::Plain;
    const QStringView level = head.mid(start);
    if (level == QLatin1String("WARN") || level == QLatin1String("WARNING"))
        return TConsoleLevel::Warning;
    if (level == QLatin1String("ERROR") || level == QLatin1String("FATAL") ||
        level == QLatin1String("SEVERE"))
        return TConsoleLevel::Error;
    return TConsoleLevel::Plain;
}

QStringView TConsole::WithoutEmptyEndLines(QStringView Text) {
    while (Text.endsWith(QLatin1Char('\n'))) Text.chop(1);
    return Text;
}

TConsoleChange TConsole::ChangeFor(QStringView Old, QStringView New) {
    if (Old.isEmpty() || New.isEmpty()) return {TConsoleChange::TKind::Replace, 0, New.toString()};
    if (New.startsWith(Old))
        return {TConsoleChange::TKind::Append, 0, New.mid(Old.size()).toString()};
    // The host keeps a bounded scroll-back: once it is full, lines at its start
    // go as new ones come. Look for the line of Old from which on Old is the
    // start of New; each candidate starts with New's first line.
    const qsizetype firstLineEnd = New.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = firstLineEnd < 0 ? New : New.left(firstLineEnd + 1);
    qsizetype from = 0;
    for (int tries = 0; tries < MaxDropCandidates; ++tries) {
        const qsizetype lineStart = Old.indexOf(QLatin1Char('\n'), from);
        if (lineStart < 0) break;
        const qsizetype candidate = Old.indexOf(firstLine, lineStart + 1);
        if (candidate < 0) break;
        // Only the start of a line counts.
        if (Old[candidate - 1] == QLatin1Char('\n') && New.startsWith(Old.mid(candidate)))
            return {TConsoleChange::TKind::Append, candidate,
                    New.mid(Old.size() - candidate).toString()};
        from = candidate;
    }
    return {TConsoleChange::TKind::Replace, 0, New.toString()};
}

void TConsole::Show(const QString& NewText) {
    const QStringView newView = WithoutEmptyEndLines(NewText);
    const TConsoleChange change = ChangeFor(ViewText(), newView);
    FConsoleText = NewText;
    FViewLength = newView.size();
    if (ShowChange) ShowChange(change);
}

void TConsole::SetCaptureError(const QString& Reason) {
    if (Reason == FCaptureError) return;
    FCaptureError = Reason;
    if (ShowCaptureError) ShowCaptureError(FCaptureError);
}

void TConsole::CaptureConsole() {
    if (!FServers.HasSelection()) return;
    const TServer server = FServers.CurrentServer();
    QString newText;
    if (server.Running()) {
        FShowingLastLog = false;
        TCommandResult captured =
            FRunner.Execute(Tmux::CaptureCommand(server.UXID), {.Silent = true});
        if (captured.Succeeded()) {
            newText = std::move(captured.Output);
            // The capture ends with a line feed.
            newText.chop(1);
            SetCaptureError(QString());
        } else if (!captured.TransportFailed && captured.ExitCode == SessionGoneExitCode) {
            // tmux no longer finds the session: the game ended since the
            // session list was last read.
            SetCaptureError(QString());
            if (KeepLogs) return;
            newText = GoneText;
        } else {
            // The view keeps the last text captured; the reason is told.
            const QString reason = captured.ErrOutput.trimmed();
            SetCaptureError(reason.isEmpty() ? captured.ErrorText().trimmed() : reason);
            return;
        }
    } else {
        SetCaptureError(QString());
        if (FShowingLastLog) return;
        newText = OfflineText;
        if (KeepLogs && !FConsoleText.isEmpty() && FConsoleText != newText) return;
    }
    if (newText == FConsoleText) return;
    Show(newText);
}

TResult<> TConsole::SendConsoleCommand(const QString& SessionName, const QString& Text) {
    const bool runs = FServers.HasSelection() && FServers.CurrentServer().Running();
    return korvath::SendConsoleCommand(FRunner, runs, SessionName, Text,
                                       [this] { CaptureConsole(); });
}

void TConsole::SendServerCommand(int SessionIndex, const QString& Text) {
    if (SessionIndex < 0 || SessionIndex >= FServers.Sessions.size()) return;
    const TResult<> sent = SendConsoleCommand(FServers.Sessions[SessionIndex].ID, Text);
    if (!sent && SendFailed) SendFailed(sent.Error());
}

TResult<> TConsole::RunConsoleInput(QString& CommandLine) {
    FRequireRight(TConsoleRight::RunCommand);
    const QString text = CommandLine;
    if (text.isEmpty()) return {};
    // Stepping back exactly once, to the latest command, and running it again
    // adds no slot.
    if (CommandHistoryIndex != CommandHistory.size() - 2) {
        CommandHistory.last() = text;
        CommandHistory.append(QString());
    }
    CommandHistoryIndex = static_cast<int>(CommandHistory.size() - 1);
    CommandLine.clear();

    if (!FServers.HasSelection()) return {};
    const TServer server = FServers.CurrentServer();
    if (text == StartWord && !server.Running()) {
        if (StartServer) StartServer();
    } else if (!server.Running()) {
        return Fail(NotRunningText);
    } else if (text == TerminateWord && server.Running()) {
        if (TerminateServer) TerminateServer();
    } else {
        if (text == GameServer::StopCommand && server.Running())
            FRequireRight(TConsoleRight::StopServer);
        if (TResult<> sent = SendConsoleCommand(server.UXID, text); !sent) return sent;
    }
    CaptureConsole();
    return {};
}

void TConsole::HistoryUp(QString& CommandLine) {
    if (CommandHistoryIndex <= 0) return;
    CommandHistory[CommandHistoryIndex] = CommandLine;
    --CommandHistoryIndex;
    CommandLine = CommandHistory[CommandHistoryIndex];
}

void TConsole::HistoryDown(QString& CommandLine) {
    if (CommandHistoryIndex >= CommandHistory.size() - 1) return;
    CommandHistory[CommandHistoryIndex] = CommandLine;
    ++CommandHistoryIndex;
    CommandLine = CommandHistory[CommandHistoryIndex];
}

TResult<> TConsole::ShowLastLog() {
    if (!FServers.HasSelection()) return Fail(QStringLiteral("No server is selected"));
    const TServer server = FServers.CurrentServer();
    if (server.Running())
        return Fail(QStringLiteral("The server is running: its console shows what it writes"));
    const THostPath log =
        server.FolderPath().Child(QStringLiteral("logs")).Child(QStringLiteral("latest.log"));
    const TCommandResult read = FRunner.Execute(
        QStringLiteral("tail -n %1 -- %2").arg(LastLogLines).arg(log.Text()), {.Silent = true});
    if (!read.Succeeded()) {
        const QString reason = read.ErrOutput.trimmed();
        return Fail(QStringLiteral("There is no log of an earlier run (logs/latest.log): ") +
                    (reason.isEmpty() ? read.ErrorText().trimmed() : reason));
    }
    FShowingLastLog = true;
    QString text = read.Output;
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text != FConsoleText) Show(text);
    return {};
}

void TConsole::ClearConsole() {
    const bool shown = !FConsoleText.isEmpty();
    FConsoleText.clear();
    FViewLength = 0;
    FShowingLastLog = false;
    CommandHistory = CommandHistory.mid(0, 1);
    CommandHistoryIndex = 0;
    SetCaptureError(QString());
    if (shown && ShowChange) ShowChange({TConsoleChange::TKind::Replace, 0, QString()});
}

}  // namespace korvath
