// The server file browser on a folder of 10 000 entries (100 folders and
// 9 900 files): the one listing command alone, then the whole opening of the
// folder in the real browser widget until it has painted its tiles, and the
// client's share (the whole less the command). Then scrolling the tiles from
// one end to the other, a page at a time, painting each page.
// Needs the test host (KORVATH_TESTHOST_ENV); works in ~/korvath-bench-browser:
//   build/.../bench/bench_browser [--delay MS] [--rounds R]
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchLink.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "files/FileBrowser.h"
#include "session/ClientSession.h"
#include "ssh/SshExec.h"
#include "ui/pages/FileBrowserView.h"

using namespace korvath;

namespace {

const QString Folder = QStringLiteral("~/korvath-bench-browser/");

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

double Ms(const QElapsedTimer& T) {
    return static_cast<double>(T.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    const int rounds = bench::TakeNumberOption(args, QStringLiteral("rounds"), 7);
    QString why;
    const test::TTestHost* direct = test::TTestHost::Get(&why);
    if (direct == nullptr || rounds <= 0) {
        std::fprintf(stderr, "%s\n",
                     direct ? "usage: bench_browser [--delay MS] [--rounds R]" : qPrintable(why));
        return 2;
    }
    test::HostShell(QStringLiteral("rm -rf ") + Folder + QStringLiteral(" && mkdir ") + Folder +
                    QStringLiteral(" && cd ") + Folder +
                    QStringLiteral(" && mkdir d-{0001..0100} && seq -f 'entry-%05g.dat' 9900 | "
                                   "xargs touch"));
    const bench::TBenchLink link(*direct, delay);
    TClientSession state;
    state.Runner.SshSession = test::ConnectTestSession(link.Host());
    state.Runner.SshExec = CreateSshExec(state.Runner.SshSession);
    test::ScriptedPrompts prompts;
    ui::FileBrowserView view(state, prompts);
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    auto* list = view.findChild<QListView*>(QStringLiteral("browserList"));

    std::vector<double> command, whole, scroll;
    for (int round = 0; round < rounds + 1; ++round) {
        QElapsedTimer t;
        t.start();
        const TFramedCommand::TResults r =
            TFileBrowser::ListingCommand(Folder).Run(state.Runner, true);
        const double c = Ms(t);
        if (!r.Parts[1].Succeeded()) {
            std::fprintf(stderr, "listing failed: %s\n", qPrintable(r.Parts[1].ErrorText()));
            return 1;
        }
        t.restart();
        view.OpenBounded(Folder);
        list->repaint();
        const double w = Ms(t);
        if (list->model()->rowCount() != 10000) {
            std::fprintf(stderr, "listed %d entries\n", list->model()->rowCount());
            return 1;
        }
        // Scrolling through every column of tiles, a page a step.
        QScrollBar* bar = list->horizontalScrollBar();
        int steps = 0;
        t.restart();
        for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->pageStep()), ++steps) {
            bar->setValue(v);
            list->viewport()->repaint();
        }
        const double s = Ms(t) / std::max(1, steps);
        if (round == 0) continue;  // warm-up
        command.push_back(c);
        whole.push_back(w);
        scroll.push_back(s);
    }
    test::HostShell(QStringLiteral("rm -rf ") + Folder);
    const double c = Median(command);
    const double w = Median(whole);
    std::printf("delay each way:                      %d ms\n", delay);
    std::printf("listing command alone (10 000):      %.1f ms (median of %d)\n", c, rounds);
    std::printf("open the folder until painted:       %.1f ms\n", Median(whole));
    std::printf("client time after the command:       %.1f ms\n", w - c);
    std::printf("scroll one page and paint it:        %.2f ms\n", Median(scroll));
    return 0;
}
