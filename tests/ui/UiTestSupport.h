#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "DemoHost.h"
#include "HostTree.h"
#include "ui/Theme.h"

namespace korvath::test {

// Saves a picture of W as NAME.png in KORVATH_SCREENSHOT_DIR, when it is set,
// for a look at the windows: KORVATH_SCREENSHOT_DIR=/tmp/shots ui_MainWindowTest
inline void SaveShot(QWidget& W, const char* Name) {
    const QString dir = qEnvironmentVariable("KORVATH_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    W.grab().save(dir + QLatin1Char('/') + QString::fromUtf8(Name) + QStringLiteral(".png"));
}

// The host as a window test starts from: no server running, a fresh tree with
// the stand-in game server in the store and the demo servers; the program's
// own theme when pictures are taken.
inline void PrepareDemoHostForWindows() {
    if (!qEnvironmentVariableIsEmpty("KORVATH_SCREENSHOT_DIR"))
        ui::ApplyDarkTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    StopAllServers();
    ResetHostTree();
    InstallStandin();
    MakeDemoServers();
}

}  // namespace korvath::test
