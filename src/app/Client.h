#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "host/Prompts.h"
#include "ssh/Result.h"

class QTimer;

namespace korvath {
class TSignIn;
class TUpdateCheck;
class TUpdateService;
}  // namespace korvath

namespace korvath {
class TClientSession;
}

namespace korvath::ui {
class GuiRunnerHooks;
class GuiSignInHooks;
class MainWindow;
}  // namespace korvath::ui

namespace korvath::app {

class BackgroundRefresher;
class WindowSettings;

// The desktop client's parts wired together: the main window and its windows,
// the runner's GUI hooks and error checker, the sign-in with its windows, the
// settings file, and the background refresh. It also carries out what the
// sidebar asks for: reload the catalogue, select a server, log off.
class Client final {
public:
    // Prompts: where message boxes go; null means Qt dialogs over the main window.
    explicit Client(TClientSession& State, IPrompts* Prompts = nullptr);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    ui::MainWindow& window() { return *FWindow; }
    TSignIn& signIn() { return *FSignIn; }
    IPrompts& prompts();
    ui::GuiRunnerHooks& runnerHooks() { return *FRunnerHooks; }
    QTimer& errorChecker() { return *FErrorChecker; }
    BackgroundRefresher& backgroundRefresher() { return *FBackground; }
    WindowSettings& windowSettings() { return *FSettings; }
    TUpdateService& updateService() { return *FUpdateService; }
    TUpdateCheck& updateCheck() { return *FUpdateCheck; }

    // The start-up steps, each named to Step as it begins: "Building Threads",
    // "Checking for updates" (when the setting is on; the check goes on in
    // the background and the sign-in never waits for it), "Logging in" and
    // "Loading user settings". False when the user gave up signing in.
    bool StartUp(const std::function<void(const QString&)>& Step);
    // Whether start-up began an update check, and its outcome once it ended
    // (true: a newer version was reported).
    bool StartUpCheckBegun() const { return FStartUpCheckBegun; }
    const std::optional<TResult<bool>>& StartUpCheckResult() const { return FStartUpCheck; }
    // Opens the About box over the main window.
    void ShowAbout();

    void BuildThreads();
    void PauseBackgroundWork();
    void ResumeBackgroundWork();
    // One background pass: the session list again, and the view when it changed.
    void BackgroundUpdate();
    void ReloadServers();
    void SelectServer(int Row);

private:
    bool BackgroundMayRun() const;
    // Makes the lifecycle and software actions of the state, over this
    // client's prompts, Security Login and views.
    void WireLifecycle();
    void FormCloseQuery();
    // The folder of "config.ini", also before the sign-in fixed it.
    QString SettingsFolderNow() const;

    TClientSession& FState;
    std::unique_ptr<ui::MainWindow> FWindow;
    QTimer* FErrorChecker;  // a child of the main window
    std::unique_ptr<ui::GuiRunnerHooks> FRunnerHooks;
    std::unique_ptr<ui::GuiSignInHooks> FSignInHooks;
    std::unique_ptr<TSignIn> FSignIn;
    std::unique_ptr<WindowSettings> FSettings;
    std::unique_ptr<BackgroundRefresher> FBackground;
    std::unique_ptr<TUpdateService> FUpdateService;
    std::unique_ptr<TUpdateCheck> FUpdateCheck;
    bool FClosing = false;
    bool FStartingUp = false;
    bool FStartUpCheckBegun = false;
    std::optional<TResult<bool>> FStartUpCheck;
};

}  // namespace korvath::app
