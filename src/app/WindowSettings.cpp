/*
 * Reads and writes the main window's bounds and state, the sidebar width, the friendly-config and
 * keep-logs flags, and the start-up update check, all through TIniFile on "config.ini" in the
 * settings folder. FormData(true) centres the window on a first run, applies the stored bounds to
 * the normal window and then restores the maximised or minimised state last. FormData(false) first
 * reads the current choices back from the config editor and console pages, then writes the normal
 * bounds even while the window is maximised or minimised. The update-check functions are static
 * and open their own file.
 */
#include "app/WindowSettings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "access/IniFile.h"
#include "ui/MainWindow.h"
#include "ui/ServerView.h"
#include "ui/pages/ConfigEditorPage.h"
#include "ui/pages/ConsolePage.h"

namespace korvath::app {

namespace {
const QString ConfigFileName = QStringLiteral("config.ini");
const QString SettingsSection = QStringLiteral("Settings");
const QString CheckForUpdatesKey = QStringLiteral("CheckForUpdates");
}  // namespace

// Only the exact text "1" turns the check off; "0", "true" or an unset variable leave it to the
// file.
bool WindowSettings::UpdateCheckTurnedOff() {
    return qEnvironmentVariable("KORVATH_NO_UPDATE_CHECK") == QStringLiteral("1");
}

bool WindowSettings::CheckForUpdatesAtStartUp(const QString& Folder) {
    if (UpdateCheckTurnedOff()) return false;
    // A missing key reads as 1, so the check is on by default; any non-zero value, such as 5, also
    // counts as on.
    return TIniFile(Folder + ConfigFileName).ReadInteger(SettingsSection, CheckForUpdatesKey, 1) !=
           0;
}

bool WindowSettings::SetCheckForUpdatesAtStartUp(const QString& Folder, bool On) {
    TIniFile ini(Folder + ConfigFileName);
    ini.WriteInteger(SettingsSection, CheckForUpdatesKey, On ? 1 : 0);
    // The result is the result of Save, so a file that cannot be written gives false.
    return ini.Save();
}

WindowSettings::WindowSettings(ui::MainWindow& Window, const QString& SettingsFolder)
    : FWindow(Window), FSettingsFolder(SettingsFolder) {}

void WindowSettings::FormData(bool Load) {
    ui::MainWindow& w = FWindow;
    const QString file = FSettingsFolder + ConfigFileName;
    const QString positions = QStringLiteral("Positions");
    const QString settings = QStringLiteral("Settings");
    if (Load) {
        // On a first run there is no file, so the window is centred from its current size: a 1920
        // wide screen and a 1000 wide window give x = 460. These centred values then become the
        // defaults for Left and Top below.
        if (!QFileInfo::exists(file)) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect g = screen->geometry();
                w.move((g.width() - w.width()) / 2, (g.height() - w.height()) / 2);
            }
        }
        TIniFile ini(file);
        // Returning to the normal state first makes the stored bounds apply to the normal window;
        // the stored state is applied last, after the bounds.
        w.setWindowState(Qt::WindowNoState);
        const QRect r = w.geometry();
        const int left =
            static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Left"), w.x()));
        const int top = static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Top"), w.y()));
        const int width =
            static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Width"), r.width()));
        const int height =
            static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Height"), r.height()));
        w.move(left, top);
        w.resize(width, height);
        w.SetSidebarWidth(static_cast<int>(ini.ReadInteger(settings, QStringLiteral("SidebarWidth"),
                                                           ui::MainWindow::DefaultSidebarWidth)));
        // The flags are kept in fields as well, so FriendlyConfig() and KeepLogs() report the
        // stored values even when the view has no such page.
        FFriendlyConfig = ini.ReadInteger(settings, QStringLiteral("FriendlyConfig"), 1) != 0;
        if (auto* page = w.serverView()->FindPage<ui::ConfigEditorPage>())
            page->SetFriendlyMode(FFriendlyConfig);
        FKeepLogs = ini.ReadInteger(settings, QStringLiteral("KeepLogs"), 0) != 0;
        if (ui::ConsolePage* console = w.serverView()->FindPage<ui::ConsolePage>())
            console->SetKeepLogs(FKeepLogs);
        // The default is the window's current state: 2 maximised, 1 minimised, 0 normal. Any other
        // stored value leaves the window normal.
        const int64_t state = ini.ReadInteger(positions, QStringLiteral("State"),
                                              w.isMaximized() ? 2 : (w.isMinimized() ? 1 : 0));
        if (state == 2)
            w.setWindowState(Qt::WindowMaximized);
        else if (state == 1)
            w.setWindowState(Qt::WindowMinimized);
        return;
    }
    // The pages are read before writing, so the choices made on them are saved; without a page,
    // the value loaded last is kept.
    if (const ui::ConsolePage* console = w.serverView()->FindPage<ui::ConsolePage>())
        FKeepLogs = console->KeepLogs();
    TIniFile ini(file);
    const int state = w.isMaximized() ? 2 : (w.isMinimized() ? 1 : 0);
    ini.WriteInteger(positions, QStringLiteral("State"), state);
    // The normal bounds, also while maximised or minimised.
    const QRect normal = state == 0 ? QRect(w.pos(), w.size()) : w.normalGeometry();
    ini.WriteInteger(positions, QStringLiteral("Left"), normal.x());
    ini.WriteInteger(positions, QStringLiteral("Top"), normal.y());
    ini.WriteInteger(positions, QStringLiteral("Width"), normal.width());
    ini.WriteInteger(positions, QStringLiteral("Height"), normal.height());
    ini.WriteInteger(settings, QStringLiteral("SidebarWidth"), w.SidebarWidth());
    if (auto* page = w.serverView()->FindPage<ui::ConfigEditorPage>())
        FFriendlyConfig = page->FriendlyMode();
    ini.WriteInteger(settings, QStringLiteral("FriendlyConfig"), FFriendlyConfig ? 1 : 0);
    ini.WriteInteger(settings, QStringLiteral("KeepLogs"), FKeepLogs ? 1 : 0);
    // The result of Save is not checked here, unlike in SetCheckForUpdatesAtStartUp.
    ini.Save();
}

}  // namespace korvath::app
