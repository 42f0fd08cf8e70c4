// Start-up with a saved sign-in until the main window shows the populated
// server list: connect, authenticate, session list, catalogue and icons. Then,
// on the window just started, selecting a server (its information page) and a
// background pass that refreshes that page, each timed on its own.
// Needs the test host (KORVATH_TESTHOST_ENV); lays out the demo servers there
// and adds servers to the catalogue up to --servers N (every tenth with an
// icon), then resets the host's tree at the end:
//   build/.../bench/bench_startup [--delay MS] [--servers N] [--rounds R]
// The client signs in through the benchmark link with --delay MS each way.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchIcon.h"
#include "BenchLink.h"
#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/Client.h"
#include "app/WindowSettings.h"
#include "session/ClientSession.h"
#include "ui/MainWindow.h"
#include "ui/ServerListModel.h"
#include "ui/Sidebar.h"

using namespace korvath;

namespace {

// The number of servers the demo lays out.
constexpr int DemoServers = 3;

// Adds stopped servers after the demo ones until the catalogue holds Total:
// each with its folder, every tenth with an icon.
void AddServers(int Total) {
    if (Total <= DemoServers) return;
    QString lines;
    QStringList folders, iconFolders;
    for (int i = DemoServers; i < Total; ++i) {
        const QString folder = QStringLiteral("bench-%1").arg(i);
        lines += QStringLiteral("Bench Server %1,bench%1,%2,%3\n")
                     .arg(i)
                     .arg(folder, test::StandinEntry);
        folders.append(QStringLiteral("~/Servers/") + folder);
        if (i % 10 == 0) iconFolders.append(QStringLiteral("~/Servers/") + folder);
    }
    test::HostShell(QStringLiteral("mkdir -p ") + folders.join(QLatin1Char(' ')));
    if (!iconFolders.isEmpty())
        test::HostShell(QStringLiteral("for d in ") + iconFolders.join(QLatin1Char(' ')) +
                        QStringLiteral("; do echo ") +
                        QString::fromLatin1(bench::IconPng().toBase64()) +
                        QStringLiteral(" | base64 -d > $d/server-icon.png; done"));
    test::HostShell(QStringLiteral("echo ") + QString::fromLatin1(lines.toUtf8().toBase64()) +
                    QStringLiteral(" | base64 -d >> ~/Servers/Data/info.conf"));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    const int servers = bench::TakeNumberOption(args, QStringLiteral("servers"), DemoServers);
    const int rounds = bench::TakeNumberOption(args, QStringLiteral("rounds"), 5);
    if (!args.isEmpty() || rounds == 0) {
        std::fprintf(stderr, "usage: bench_startup [--delay MS] [--servers N] [--rounds R]\n");
        return 2;
    }
    const test::TTestHost* direct = bench::TestHostOrSay();
    if (direct == nullptr) return 2;
    test::StopAllServers();
    test::ResetHostTree();
    test::InstallStandin();
    test::MakeDemoServers();
    AddServers(servers);

    const bench::TBenchLink link(*direct, delay);
    const test::TTestHost& host = link.Host();
    QTemporaryDir home;
    const QString folder = SettingsFolder(home.path());
    TCredentials c{host.Host, host.Port, host.User, host.Password};
    WriteLogin(folder + LoginIniName, c);
    QFile known(home.filePath(QStringLiteral("known_hosts")));
    known.open(QIODevice::WriteOnly);
    known.write(QStringLiteral("[%1]:%2 %3\n")
                    .arg(host.Host)
                    .arg(host.Port)
                    .arg(host.HostKeyLine.section(QLatin1Char(' '), 0, 1))
                    .toUtf8());
    known.close();

    double total = 0;
    double selecting = 0;
    double passing = 0;
    constexpr int Repeats = 10;
    int listed = 0;
    for (int i = 0; i < rounds; ++i) {
        TClientSession state;
        test::ScriptedPrompts prompts;
        QElapsedTimer t;
        t.start();
        app::Client client(state, &prompts);
        client.signIn().DataRoot = home.path();
        client.signIn().KnownHostsFile = known.fileName();
        if (!client.signIn().BeginLogin()) {
            std::fprintf(stderr, "sign-in failed\n");
            return 1;
        }
        client.windowSettings().FormData(true);
        client.window().show();
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        total += ms;
        listed = client.window().sidebar()->serverListModel()->rowCount();
        std::printf("round %d: %.1f ms, %d servers listed\n", i + 1, ms, listed);

        // Selecting the running and a stopped server in turn; the background
        // pass with the running one selected, made to see a change of the
        // session list each time (an empty session comes and goes).
        const int rows[] = {state.Servers.SearchServerID(QStringLiteral("survival")),
                            state.Servers.SearchServerID(QStringLiteral("lobby"))};
        t.restart();
        for (int k = 0; k < Repeats; ++k) client.SelectServer(rows[k % 2]);
        selecting += static_cast<double>(t.nsecsElapsed()) / 1e6 / Repeats;
        client.SelectServer(rows[0]);
        double pass = 0;
        for (int k = 0; k < Repeats; ++k) {
            test::HostShell(k % 2 == 0 ? QStringLiteral("tmux new-session -d -s bench-pass")
                                       : QStringLiteral("tmux kill-session -t '=bench-pass'"));
            t.restart();
            client.BackgroundUpdate();
            pass += static_cast<double>(t.nsecsElapsed()) / 1e6;
        }
        passing += pass / Repeats;
        if (!prompts.Unexpected.isEmpty()) {
            std::fprintf(stderr, "unexpected message: %s\n",
                         qPrintable(prompts.Unexpected.join(QStringLiteral("; "))));
            return 1;
        }
    }
    std::printf("delay each way: %d ms, %d servers in the catalogue\n", delay, servers);
    std::printf("start-up to a populated main window: %.1f ms on average of %d\n", total / rounds,
                rounds);
    std::printf("selecting a server: %.1f ms on average of %d\n", selecting / rounds,
                rounds * Repeats);
    std::printf("a background pass that refreshes the information page: %.1f ms on average of %d\n",
                passing / rounds, rounds * Repeats);
    test::StopAllServers();
    test::ResetHostTree();
    return listed >= servers ? 0 : 1;
}
