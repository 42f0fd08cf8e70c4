// korvath: the desktop client.
#include <QApplication>
#include <cstdlib>

#include "access/SignIn.h"
#include "app/Client.h"
#include "app/WindowSettings.h"
#include "session/ClientSession.h"
#include "ui/MainWindow.h"
#include "ui/SplashWindow.h"
#include "ui/Theme.h"

using namespace korvath;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvath"));
    QApplication::setOrganizationName(QStringLiteral("VelmoraSoftware"));
    QApplication::setApplicationVersion(QStringLiteral(KORVATH_VERSION));
    ui::ApplyDarkTheme(app);

    // The windows in their order: the main window (with the wait box and the
    // transfer progress window), then the splash.
    TClientSession state;
    app::Client client(state);
    ui::SplashWindow splash(QApplication::applicationVersion());
    QObject::connect(&splash, &ui::SplashWindow::closedByUser, [] { std::exit(0); });
    splash.show();
    QApplication::processEvents();

    const auto step = [&splash](const QString& Text) { splash.SetSplashStep(Text); };
    state.Catalogue.SetSplashStep = step;

    step(QStringLiteral("Building Threads"));
    client.BuildThreads();
    step(QStringLiteral("Checking for updates"));
    step(QStringLiteral("Logging in"));
    if (!client.signIn().BeginLogin()) return 0;
    step(QStringLiteral("Loading user settings"));
    client.windowSettings().FormData(true);

    splash.Finish();
    state.Catalogue.SetSplashStep = nullptr;
    client.window().show();
    return QApplication::exec();
}
