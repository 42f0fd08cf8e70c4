// korvath: the desktop client.
#include <QApplication>

#include "CommandRunner.h"
#include "MainWindow.h"
#include "Theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvath"));
    QApplication::setOrganizationName(QStringLiteral("VelmoraSoftware"));
    korvath::ui::ApplyDarkTheme(app);

    korvath::TCommandRunner runner;
    korvath::ui::MainWindow window(runner);
    window.show();
    return QApplication::exec();
}
