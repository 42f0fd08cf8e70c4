#pragma once

#include <QString>

namespace korvath::ui {
class MainWindow;
}

namespace korvath::app {

// The main window's place and size and the user's settings, kept in
// "config.ini" in the settings folder: [Positions] State, Left, Top, Width,
// Height; [Settings] SidebarWidth, FriendlyConfig, KeepLogs, CheckForUpdates.
class WindowSettings final {
public:
    // "Check for updates at start-up", kept as CheckForUpdates in [Settings] of
    // "config.ini" in Folder: on unless it is 0, or the environment turns it
    // off (UpdateCheckTurnedOff).
    static bool CheckForUpdatesAtStartUp(const QString& Folder);
    // Writes the setting at once; false when the file cannot be written.
    static bool SetCheckForUpdatesAtStartUp(const QString& Folder, bool On);
    // KORVATH_NO_UPDATE_CHECK=1: packagers turn the start-up check off.
    static bool UpdateCheckTurnedOff();

    // SettingsFolder: the signed-in settings folder, read at each load and save.
    WindowSettings(ui::MainWindow& Window, const QString& SettingsFolder);

    // Loads (true) or saves (false) "config.ini".
    void FormData(bool Load);
    bool FriendlyConfig() const { return FFriendlyConfig; }
    bool KeepLogs() const { return FKeepLogs; }

private:
    ui::MainWindow& FWindow;
    const QString& FSettingsFolder;
    bool FFriendlyConfig = true;
    bool FKeepLogs = false;
};

}  // namespace korvath::app
