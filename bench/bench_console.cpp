// Measures the console's tick against the test host: the capture of a pane
// whose scroll-back holds N lines (default 10 000), shown in the real
// "Console" page. An unchanged scroll-back must cost no redraw and no
// re-parse; a tick that adds a line appends it. Figures are client CPU time
// (this process, all threads) and wall time per tick. Needs the test host:
//   KORVATH_TESTHOST_ENV=/tmp/korvath-th/env QT_QPA_PLATFORM=offscreen
//   build/bench/bench/bench_console [N]
// It runs a tmux session of its own on the test account and ends it.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "servers/ConsoleSend.h"
#include "session/ClientSession.h"
#include "ui/pages/ConsolePage.h"

using namespace korvath;

namespace {

const QString Session = QStringLiteral("kvbench-console");
constexpr int Rounds = 30;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct TFigures {
    std::vector<double> Cpu, Wall;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    QString why;
    const test::TTestHost* host = test::TTestHost::Get(&why);
    if (host == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    // A pane whose scroll-back holds the lines: its history limit is set
    // before the window is made, and put back afterwards.
    const QString target = QStringLiteral("'=") + Session + QStringLiteral(":'");
    const QString limit = test::HostShell(
        QStringLiteral("tmux kill-session -t '=%1' 2>/dev/null; tmux new-session -d -s %1 -x 160 "
                       "-y 50 cat && tmux show-options -gv history-limit")
            .arg(Session));
    test::HostShell(QStringLiteral("tmux set-option -g history-limit %1 && tmux new-window -t "
                                   "'=%2' \"seq -f '[12:00:00] [Server thread/INFO]: line %g of "
                                   "the scroll-back' %3; stty -echo; cat\" && tmux kill-window -t "
                                   "'=%2:0' && tmux set-option -g history-limit %4")
                        .arg(lines + 1000)
                        .arg(Session)
                        .arg(lines)
                        .arg(limit.trimmed()));

    TClientSession state;
    {
        std::unique_ptr<TCommandRunner> runner = test::ConnectTestRunner(*host);
        state.Runner.SshSession = runner->SshSession;
        state.Runner.SshExec = runner->SshExec;
    }
    TServer server;
    server.UXID = Session;
    server.Folder = Session;
    state.Servers.Servers = {server};
    state.Servers.Sessions = {TSession{Session, {}}};
    state.Servers.SelectedServer = 0;
    state.Servers.UpdateSessionIndexes();
    test::ScriptedPrompts prompts;
    ui::ConsolePage page(ui::PageContext{state, prompts}, nullptr);
    page.resize(1000, 700);
    page.show();
    QCoreApplication::processEvents();

    QElapsedTimer first;
    first.start();
    page.BecameCurrent();
    page.PauseTimers();  // the ticks below are timed one by one
    QCoreApplication::processEvents();
    const double firstMs = static_cast<double>(first.nsecsElapsed()) / 1e6;
    QPlainTextEdit* view = page.outputView();
    const int blocks = view->document()->blockCount();

    // The user reads further up and selects a line: neither may move.
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QTextCursor selection(view->document());
    selection.setPosition(100);
    selection.setPosition(140, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    const int scrolled = bar->value();
    const QString selected = view->textCursor().selectedText();

    const auto tick = [&](TFigures& Figures) {
        const double cpu = CpuMs();
        QElapsedTimer wall;
        wall.start();
        page.Console().CaptureConsole();
        QCoreApplication::processEvents();  // any repaint the tick caused
        Figures.Wall.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6);
        Figures.Cpu.push_back(CpuMs() - cpu);
    };
    TFigures unchanged, appended;
    for (int i = 0; i < Rounds; ++i) tick(unchanged);
    TCommandRunner typer;
    typer.SshSession = state.Runner.SshSession;
    typer.SshExec = state.Runner.SshExec;
    for (int i = 0; i < Rounds; ++i) {
        const TResult<> sent =
            SendConsoleCommand(typer, true, Session, QStringLiteral("appended line %1").arg(i));
        if (!sent) {
            std::fprintf(stderr, "the line did not reach the console: %s\n",
                         qPrintable(sent.Error()));
            return 1;
        }
        test::HostShell(QStringLiteral("for i in $(seq 50); do tmux capture-pane -p -t %1 | grep "
                                       "-q 'appended line %2$' && exit 0; sleep 0.02; done")
                            .arg(target)
                            .arg(i));
        tick(appended);
    }
    const bool kept = bar->value() == scrolled && view->textCursor().selectedText() == selected;
    const bool grew = view->document()->blockCount() == blocks + Rounds;
    test::HostShell(QStringLiteral("tmux kill-session -t '=%1'").arg(Session));

    std::printf("console tick, %d-line scroll-back (%lld characters), %d rounds each\n", lines,
                static_cast<long long>(page.Console().ConsoleText().size()), Rounds);
    std::printf("  first capture and full view:   %8.1f ms wall\n", firstMs);
    std::printf("  unchanged tick:  cpu median %6.2f ms, max %6.2f ms; wall median %6.2f ms\n",
                Median(unchanged.Cpu),
                *std::max_element(unchanged.Cpu.begin(), unchanged.Cpu.end()),
                Median(unchanged.Wall));
    std::printf("  appending tick:  cpu median %6.2f ms, max %6.2f ms; wall median %6.2f ms\n",
                Median(appended.Cpu), *std::max_element(appended.Cpu.begin(), appended.Cpu.end()),
                Median(appended.Wall));
    std::printf("  view grew by one line per append: %s; selection and scroll position kept: %s\n",
                grew ? "yes" : "NO", kept ? "yes" : "NO");
    return grew && kept ? 0 : 1;
}
