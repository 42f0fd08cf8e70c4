// Start-up with a saved sign-in until the main window shows the populated
// server list: connect, authenticate, session list, catalogue and icons.
// Needs the test host (KORVATH_TESTHOST_ENV); lays out the demo servers there.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/Client.h"
#include "ui/ClientState.h"
#include "ui/MainWindow.h"
#include "ui/ServerListModel.h"
#include "ui/Sidebar.h"
#include "app/WindowSettings.h"

using namespace korvath;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString why;
    const test::TTestHost* host = test::TTestHost::Get(&why);
    if (host == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    test::StopAllServers();
    test::ResetHostTree();
    test::InstallStandin();
    test::MakeDemoServers();

    QTemporaryDir home;
    const QString folder = SettingsFolder(home.path());
    TCredentials c{host->Host, host->Port, host->User, host->Password};
    WriteLogin(folder + LoginIniName, c);
    QFile known(home.filePath(QStringLiteral("known_hosts")));
    known.open(QIODevice::WriteOnly);
    known.write(QStringLiteral("[%1]:%2 %3\n").arg(host->Host).arg(host->Port)
                    .arg(host->HostKeyLine.section(QLatin1Char(' '), 0, 1)).toUtf8());
    known.close();

    const int rounds = 5;
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        ui::TClientState state;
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
        std::printf("round %d: %.1f ms, %d servers listed\n", i + 1, ms,
                    client.window().sidebar()->serverListModel()->rowCount());
    }
    std::printf("start-up to a populated main window: %.1f ms on average\n", total / rounds);
    test::StopAllServers();
    return 0;
}
