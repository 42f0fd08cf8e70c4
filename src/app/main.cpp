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
#include "update/AppVersion.h"

using namespace korvath;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvath"));
    QApplication::setOrganizationName(QStringLiteral("VelmoraSoftware"));
    QApplication::setApplicationVersion(VersionText(AppVersion));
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
    if (!client.StartUp(step)) return 0;

    splash.Finish();
    state.Catalogue.SetSplashStep = nullptr;
    client.window().show();
    return QApplication::exec();
}
