/*
 * Builds the desktop client from one shared session and wires its parts together through
 * callbacks, so the runner, sign-in, lifecycle and software code can reach the windows without
 * knowing them. The sidebar's signals become guarded calls into this class. The background
 * refresher runs BackgroundUpdate when the window is usable. The sign-in and runner hooks pause
 * and resume it around their own work. Closing goes through FormCloseQuery, which stops the
 * refresher, saves the window settings, logs off and disconnects. The destructor then unhooks
 * everything that points back into the client.
 */
#include "app/Client.h"

#include <QTimer>

#include "access/AccessChecks.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/BackgroundRefresher.h"
#include "app/WindowSettings.h"
#include "config/ServerProperties.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ssh/Exception.h"
#include "ui/AboutBox.h"
#include "ui/CreateServerDialog.h"
#include "ui/GuiRunnerHooks.h"
#include "ui/GuiSignInHooks.h"
#include "ui/MainWindow.h"
#include "ui/ServerListModel.h"
#include "ui/ServerView.h"
#include "ui/Sidebar.h"
#include "ui/TransferProgressDialog.h"
#include "ui/UsersManagerWindow.h"
#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

namespace korvath::app {

// Members are built in declaration order: the runner hooks need the window and the error-checker
// timer, and the sign-in needs its hooks. The refresher is made later, once the hooks it is used
// from are wired.
Client::Client(TClientSession& State, IPrompts* Prompts)
    : FState(State),
      FWindow(std::make_unique<ui::MainWindow>(State, Prompts)),
      FErrorChecker(new QTimer(FWindow.get())),
      FRunnerHooks(std::make_unique<ui::GuiRunnerHooks>(State.Runner, FWindow.get(),
                                                        FWindow->waitBox(), FErrorChecker)),
      FSignInHooks(std::make_unique<ui::GuiSignInHooks>(*FWindow)),
      FSignIn(std::make_unique<TSignIn>(State.Runner, State.Transfer, State.Access,
                                        FWindow->prompts(), *FSignInHooks)),
      FSettings(std::make_unique<WindowSettings>(*FWindow, State.Access.SettingsFolder)),
      FUpdateService(std::make_unique<TUpdateService>()),
      FUpdateCheck(std::make_unique<TUpdateCheck>(*FUpdateService, FWindow->prompts())) {
    // The check's messages wait for the end of start-up and of any command,
    // whose wait swallows the clicks a message box needs.
    FUpdateCheck->MayPrompt = [this] { return !FStartingUp && !FState.Runner.CommandBusy; };
    // The sign-in hooks reach the sign-in only through this setter, because the sign-in itself was
    // built with a reference to the hooks.
    FSignInHooks->SetSignIn(*FSignIn);
    FSignInHooks->OnReloadServers = [this] {
        ReloadServers();
        FState.Software->LoadSoftwareList();
    };
    FSignInHooks->OnPauseBackgroundWork = [this] { PauseBackgroundWork(); };
    FSignInHooks->OnResumeBackgroundWork = [this] { ResumeBackgroundWork(); };
    FSignInHooks->OnEndProgram = [this] { FClosing = true; };

    FErrorChecker->setObjectName(QStringLiteral("errorCheckerTimer"));
    FErrorChecker->setInterval(TCommandRunner::ErrorCheckerInterval);
    // The timer's context is the main window, so no timeout arrives after the window, and with it
    // the timer, is gone.
    QObject::connect(FErrorChecker, &QTimer::timeout, FWindow.get(), [this] {
        RunGuarded([this] { FState.Runner.ErrorCheckerTimer(prompts()); });
    });

    FRunnerHooks->OnPauseBackgroundWork = [this] { PauseBackgroundWork(); };
    FRunnerHooks->OnResumeBackgroundWork = [this] { ResumeBackgroundWork(); };
    FRunnerHooks->OnSignedOff = [this] { FSignIn->SignedOff(); };
    FRunnerHooks->OnSignInAgain = [this] {
        // When the user gives up the new sign-in, nothing is left to show, so the program ends.
        if (!FSignIn->BeginLogin()) FSignInHooks->EndProgram();
    };
    FRunnerHooks->OnRequireSignIn = [this] { FSignIn->OpenLoginUI(); };
    // A transfer counts as running exactly while the transfer window is showing.
    FRunnerHooks->TransferInProgress = [this] { return FWindow->transferWindow()->IsShowing(); };
    FState.Runner.SetHooks(FRunnerHooks.get());
    FState.Transfer.Progress = FWindow->transferWindow();

    WireLifecycle();

    // Made only now: the hooks above call Pause and Resume on it, but only when a command or
    // sign-in runs, after construction.
    FBackground = std::make_unique<BackgroundRefresher>([this] { return BackgroundMayRun(); },
                                                        [this] { BackgroundUpdate(); });

    ui::MainWindow* window = FWindow.get();
    ui::Sidebar* sidebar = window->sidebar();
    QObject::connect(sidebar, &ui::Sidebar::reloadClicked, window,
                     [this] { RunGuarded([this] { ReloadServers(); }); });
    QObject::connect(sidebar, &ui::Sidebar::serverClicked, window,
                     [this](int Row) { RunGuarded([this, Row] { SelectServer(Row); }); });
    QObject::connect(sidebar, &ui::Sidebar::newClicked, window,
                     [this] { RunGuarded([this] { FState.Lifecycle->New(); }); });
    QObject::connect(sidebar, &ui::Sidebar::usersClicked, window, [this] {
        RunGuarded([this] {
            ui::UsersManagerWindow::Open(
                FState, prompts(), FWindow.get(), [this] { PauseBackgroundWork(); },
                [this] { ResumeBackgroundWork(); });
        });
    });
    QObject::connect(sidebar, &ui::Sidebar::aboutClicked, window,
                     [this] { RunGuarded([this] { ShowAbout(); }); });
    QObject::connect(sidebar, &ui::Sidebar::logOffClicked, window,
                     [this] { RunGuarded([this] { FSignIn->OpenLoginUI(); }); });
    // A close runs FormCloseQuery unless it already ran. That run sets FClosing and stops the
    // refresher. After OnEndProgram only FClosing is set, so the settings are still saved and the
    // user logged off.
    window->OnCloseQuery = [this] {
        if (!FClosing || FBackground->Running()) FormCloseQuery();
    };
}

void Client::WireLifecycle() {
    FState.WireActions(prompts(), [this] { return FSignIn->AdminRecheck.Authenticate(); });
    // One lambda serves both the software actions and the lifecycle, so both redraw the
    // information page and every sidebar row alike.
    const auto showServer = [this] {
        FWindow->serverView()->ShowServerInformation();
        FWindow->sidebar()->serverListModel()->RefreshAll();
    };
    FState.Software->ShowServerInformation = showServer;
    TLifecycleHooks& hooks = FState.Lifecycle->Hooks;
    hooks.ReloadServers = [this] { ReloadServers(); };
    hooks.BackgroundUpdate = [this] { BackgroundUpdate(); };
    hooks.PauseBackgroundWork = [this] { PauseBackgroundWork(); };
    hooks.ResumeBackgroundWork = [this] { ResumeBackgroundWork(); };
    hooks.ShowServerInformation = showServer;
    hooks.AskNewServer = [this](const QStringList& Software) {
        return ui::CreateServerDialog::Ask(Software, FWindow.get());
    };
}

// The body runs before any member is destroyed. Stopping the refresher and clearing the callbacks
// keeps the window, runner and transfer from calling into hooks and windows that are destroyed
// next.
Client::~Client() {
    FBackground->Stop();
    FWindow->OnCloseQuery = nullptr;
    FState.Runner.SetHooks(nullptr);
    FState.Transfer.Progress = nullptr;
    FState.ReleaseActions();
}

IPrompts& Client::prompts() {
    return FWindow->prompts();
}

// ---- start-up and the About box ----

QString Client::SettingsFolderNow() const {
    // Before the sign-in fills Access.SettingsFolder, the folder is derived from the sign-in's
    // data root.
    return FState.Access.SettingsFolder.isEmpty() ? SettingsFolder(FSignIn->DataRoot)
                                                  : FState.Access.SettingsFolder;
}

bool Client::StartUp(const std::function<void(const QString&)>& Step) {
    // While set, MayPrompt holds back the update check's messages. It is cleared only when every
    // step succeeded.
    FStartingUp = true;
    Step(QStringLiteral("Building Threads"));
    BuildThreads();
    if (WindowSettings::CheckForUpdatesAtStartUp(SettingsFolderNow())) {
        Step(QStringLiteral("Checking for updates"));
        FStartUpCheckBegun = true;
        // The callback may run after StartUp returned. It only records the outcome for
        // StartUpCheckResult, and a failure is only logged.
        FUpdateCheck->CheckForUpdates(StartUpCheckTimeout, [this](const TResult<bool>& Checked) {
            FStartUpCheck = Checked;
            if (!Checked) qWarning("Update check: %s", qUtf8Printable(Checked.Error()));
        });
    }
    Step(QStringLiteral("Logging in"));
    if (!FSignIn->BeginLogin()) return false;
    Step(QStringLiteral("Loading user settings"));
    FSettings->FormData(true);
    FStartingUp = false;
    return true;
}

void Client::ShowAbout() {
    // The folder is read once and captured, so the checkbox writes to the folder the box was
    // opened for.
    const QString folder = SettingsFolderNow();
    auto* box = new ui::AboutBox(WindowSettings::CheckForUpdatesAtStartUp(folder),
                                 WindowSettings::UpdateCheckTurnedOff(), FWindow.get());
    // With the box as the connections' context and deleted on close, the lambdas die with it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &ui::AboutBox::checkAtStartUpChanged, box, [this, folder](bool On) {
        if (!WindowSettings::SetCheckForUpdatesAtStartUp(folder, On))
            prompts().ShowMessage(QStringLiteral("About Korvath"),
                                  QStringLiteral("The setting could not be saved in \"%1\".")
                                      .arg(folder + QStringLiteral("config.ini")),
                                  TMsgKind::Error);
    });
    QObject::connect(box, &ui::AboutBox::checkForUpdatesClicked, box,
                     [this] { FUpdateCheck->CheckFromAboutBox([] {}); });
    box->open();
}

// ---- background work ----

bool Client::BackgroundMayRun() const {
    // Any one of these stops a pass: a close under way, a hidden, minimised or inactive window, or
    // a command already running.
    const ui::MainWindow& w = *FWindow;
    return !FClosing && w.isVisible() && !w.isMinimized() && w.isActiveWindow() &&
           !FState.Runner.CommandBusy;
}

void Client::BuildThreads() {
    FBackground->Start();
}

void Client::PauseBackgroundWork() {
    FBackground->Pause();
    FWindow->serverView()->PauseTimers();
}

void Client::ResumeBackgroundWork() {
    FBackground->Resume();
    FWindow->serverView()->ResumeTimers();
}

void Client::BackgroundUpdate() {
    const qsizetype before = FState.Servers.Sessions.size();
    // The pass is one command: the session list, and along with it the
    // selected server's properties, which the information page shows again
    // when the number of sessions changed.
    const QString propertiesRead = TServerProperties(FState.Transfer, FState.Servers).ReadCommand();
    QVector<TCommandResult> along;
    // An Exception thrown while loading pauses the refresher and is shown here. It does not
    // escape, so ok still reports the guard's own outcome.
    const bool ok = RunGuarded([this, &propertiesRead, &along] {
        try {
            if (propertiesRead.isEmpty())
                FState.Catalogue.LoadSessions();
            else
                FState.Catalogue.LoadSessions({propertiesRead}, along);
        } catch (const Exception& e) {
            FBackground->Pause();
            prompts().ShowMessage(QStringLiteral("Background Error"),
                                  QStringLiteral("There was a background updater error. We stopped "
                                                 "the service. Error Detailes: ") +
                                      e.Message(),
                                  TMsgKind::Error);
        }
    });
    if (!ok) {
        // The runner signed the user off; the error checker takes over.
        FBackground->Pause();
        return;
    }
    // Example: 3 sessions before and 3 after ends the pass here; 3 before and 4 after redraws the
    // page and the list.
    if (FState.Servers.Sessions.size() == before) return;
    FState.Servers.UpdateSessionIndexes();
    // The properties read along with the sessions are offered only during this one
    // ShowServerInformation call and are dropped right after it.
    if (along.size() == 1) FState.PropertiesAhead = TPropertiesRead{propertiesRead, along[0]};
    RunGuarded([this] { FWindow->serverView()->ShowServerInformation(); });
    FState.PropertiesAhead.reset();
    FWindow->sidebar()->serverListModel()->RefreshAll();
}

// ---- catalogue and selection ----

void Client::ReloadServers() {
    ui::Sidebar& sidebar = *FWindow->sidebar();
    // Paused first, so no background pass reads sessions into a list being rebuilt.
    PauseBackgroundWork();
    FState.Servers.Servers.clear();
    sidebar.serverListModel()->Reset();
    sidebar.SetBusy(true);
    FWindow->serverView()->ShowNoServer();
    try {
        // All of it comes from one command. Without the session list the
        // catalogue still loads, with the last known running states.
        FState.LoadServers([this](const Exception& Error) {
            prompts().ShowMessage(QStringLiteral("Server list"), Error.Message(), TMsgKind::Error);
        });
    } catch (const Exception& e) {
        prompts().ShowMessage(QStringLiteral("Server list"), e.Message(), TMsgKind::Error);
    } catch (const ESilentAbort&) {
        // A silent abort leaves the sidebar usable again but skips the resume, and is passed on to
        // the caller.
        sidebar.serverListModel()->Reset();
        sidebar.SetBusy(false);
        throw;
    }
    sidebar.serverListModel()->Reset();
    sidebar.SetBusy(false);
    ResumeBackgroundWork();
}

void Client::SelectServer(int Row) {
    // Rows outside the catalogue, such as -1 for no selection, are ignored.
    if (Row < 0 || Row >= FState.Servers.Servers.size()) return;
    ui::Sidebar& sidebar = *FWindow->sidebar();
    if (const TResult<> selected = FState.SelectServer(Row); !selected) {
        // On a refused selection the sidebar first goes back to the server still selected in the
        // state.
        sidebar.SetCurrentRow(FState.Servers.SelectedServer);
        AccessError(prompts(), selected.Error());
    }
    sidebar.SetCurrentRow(Row);
    FWindow->serverView()->ShowSelectedServer();
}

// ---- closing ----

void Client::FormCloseQuery() {
    // The refresher ends stopped but not paused, so Running turns false and a later close query
    // skips this method.
    PauseBackgroundWork();
    FClosing = true;
    FBackground->Resume();
    FBackground->Stop();
    // Errors while saving settings or logging off are swallowed, so closing always goes on to the
    // disconnect.
    RunGuarded([this] {
        try {
            FSettings->FormData(false);
            FSignIn->LogOff();
        } catch (const std::exception&) {
        }
    });
    if (FState.Runner.SshSession) {
        try {
            FState.Runner.SshSession->Disconnect();
        } catch (...) {
        }
    }
}

}  // namespace korvath::app
