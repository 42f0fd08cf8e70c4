#pragma once

#include <QString>

namespace korvath::ui {
class MainWindow;
}

namespace korvath::app {

// The main window's place and size and the user's settings, kept in
// "config.ini" in the settings folder: [Positions] State, Left, Top, Width,
// Height; [Settings] SidebarWidth, FriendlyConfig, KeepLogs.
class WindowSettings final {
public:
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
