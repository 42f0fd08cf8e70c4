// korvath: the desktop client.
#include <QApplication>
#include <cstdlib>

#include "ui/ClientState.h"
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
    ui::TClientState state;
    ui::MainWindow window(state);
    ui::SplashWindow splash(QApplication::applicationVersion());
    QObject::connect(&splash, &ui::SplashWindow::closedByUser, [] { std::exit(0); });
    splash.show();
    QApplication::processEvents();

    const auto step = [&splash](const QString& Text) { splash.SetSplashStep(Text); };
    window.SplashStep = step;
    state.Catalogue.SetSplashStep = step;

    step(QStringLiteral("Building Threads"));
    window.BuildThreads();
    step(QStringLiteral("Checking for updates"));
    step(QStringLiteral("Logging in"));
    if (!window.signIn().BeginLogin()) return 0;
    step(QStringLiteral("Loading user settings"));
    window.FormData(true);

    splash.Finish();
    state.Catalogue.SetSplashStep = nullptr;
    window.SplashStep = nullptr;
    window.show();
    return QApplication::exec();
}
