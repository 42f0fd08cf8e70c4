#pragma once

#include <QMainWindow>
#include <QMap>
#include <memory>

#include "ui/ClientState.h"
#include "ui/GuiRunnerHooks.h"
#include "ui/QtPrompts.h"
#include "access/SignIn.h"
#include "ui/WaitBox.h"

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace korvath::ui {

class BackgroundRefresher;
class ServerListModel;
class TransferProgressDialog;

// The client's main window: the sidebar with the server list and the server
// view with its pages. It owns the wait box, the transfer progress window and
// the main window's timers, and provides the sign-in its windows.
class MainWindow final : public QMainWindow, public ISignInHooks {
    Q_OBJECT
public:
    static constexpr int DesignedWidth = 1180;
    static constexpr int DesignedHeight = 760;
    static constexpr int DefaultSidebarWidth = 305;

    // Prompts: where message boxes go; null means Qt dialogs over this window.
    explicit MainWindow(TClientState& State, IPrompts* Prompts = nullptr, QWidget* Parent = nullptr);
    ~MainWindow() override;

    WaitBox* waitBox() const { return FWaitBox.get(); }
    QTimer* errorChecker() const { return FErrorChecker; }
    GuiRunnerHooks* runnerHooks() const { return FHooks; }
    TSignIn& signIn() { return *FSignIn; }
    IPrompts& prompts() { return *FPromptsInUse; }
    ServerListModel* serverListModel() const { return FListModel; }
    BackgroundRefresher* backgroundRefresher() const { return FBackground; }
    // The text of an information field by its caption ("Name:", "PVP:", ...).
    QString InformationText(const QString& Caption) const;
    QString HeaderDetailText() const;
    bool ServerViewShown() const;

    // Start-up: a progress line while the splash shows.
    std::function<void(const QString&)> SplashStep;

    void BuildThreads();
    void PauseBackgroundWork();
    void ResumeBackgroundWork();
    void BackgroundUpdate();
    // Loads (true) or saves (false) "config.ini" in the settings folder.
    void FormData(bool Load);
    int SidebarWidth() const;
    void SetSidebarWidth(int Width);
    bool FriendlyConfig() const { return FFriendlyConfig; }
    bool KeepLogs() const { return FKeepLogs; }

    void ReloadServers() override;
    void SelectServer(int Row);
    void ApplyPageAccess();
    void ShowServerInformation();
    void PageControl1Change();

    // Sign-in hooks.
    void SetWelcomeText(const QString& Text) override;
    bool ShowLoginDialog() override;
    bool ShowSecurityLogin() override;
    void ShowMainWindow() override;
    void HideMainWindow() override;
    void EndProgram() override;
    void ResumeBackgroundWorkHook() { ResumeBackgroundWork(); }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // ISignInHooks' pause/resume map to the background work.
    void PauseBackgroundWorkHook() { PauseBackgroundWork(); }
    QWidget* BuildSidebar();
    QWidget* BuildServerView();
    QWidget* BuildInformationPage();
    void SidebarResize();
    void ShowAbout();
    void FormCloseQuery();
    void OnListClicked(const QModelIndex& Index);

    TClientState& FState;
    QtPrompts FQtPrompts;
    IPrompts* FPromptsInUse;
    std::unique_ptr<WaitBox> FWaitBox;
    std::unique_ptr<TransferProgressDialog> FTransferWindow;
    QTimer* FErrorChecker;
    GuiRunnerHooks* FHooks;
    std::unique_ptr<TSignIn> FSignIn;
    BackgroundRefresher* FBackground = nullptr;
    bool FClosing = false;
    bool FFriendlyConfig = true;
    bool FKeepLogs = false;

    QSplitter* FSplitter = nullptr;
    QWidget* FSidebar = nullptr;
    QLabel* FWelcome = nullptr;
    QWidget* FTopStrip = nullptr;
    QWidget* FBottomStrip = nullptr;
    QProgressBar* FBusy = nullptr;
    QListView* FServerList = nullptr;
    ServerListModel* FListModel = nullptr;
    QStackedWidget* FViewStack = nullptr;
    QWidget* FServerView = nullptr;
    QLabel* FHeaderIcon = nullptr;
    QLabel* FHeaderName = nullptr;
    QLabel* FHeaderDetail = nullptr;
    QLabel* FHeaderRunning = nullptr;
    QTabWidget* FPages = nullptr;
    QWidget* FInformationPage = nullptr;
    QPushButton* FStartButton = nullptr;
    QPushButton* FStopButton = nullptr;
    QPushButton* FTerminateButton = nullptr;
    QMap<QString, QLabel*> FInfoFields;
};

}  // namespace korvath::ui
