#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "access/AccessChecks.h"
#include "access/AccessTable.h"
#include "ui/BackgroundRefresher.h"
#include "ssh/Exception.h"
#include "access/IniFile.h"
#include "ui/LoginDialog.h"
#include "servers/Pictures.h"
#include "ui/ServerListModel.h"
#include "config/ServerProperties.h"
#include "host/SilentAbort.h"
#include "ui/TransferProgressDialog.h"

namespace korvath::ui {

namespace {

const QString ConfigFileName = QStringLiteral("config.ini");
const QString NotAvailableYet = QStringLiteral("Not available in this version yet");

// Captions of the information page's settings table, with the property shown.
struct TSettingRow {
    const char* Caption;
    const char* Key;
    bool NotSetWhenEmpty;
    bool Quoted;
};
const TSettingRow SettingRows[] = {
    {"Level Seed:", "level-seed", true, false},
    {"Server Port:", "server-port", false, false},
    {"Gamemode: ", "gamemode", false, false},
    {"Motd:", "motd", false, true},
    {"Difficulty:", "difficulty", false, false},
    {"PVP:", "pvp", false, false},
    {"Structure Gen:", "generate-structures", false, false},
    {"Max Players:", "max-players", false, false},
    {"Flight:", "allow-flight", false, false},
    {"Render-distance:", "view-distance", false, false},
    {"Sim-distance:", "simulation-distance", false, false},
    {"Whitelist:", "white-list", false, false},
    {"Resource Required:", "require-resource-pack", false, false},
    {"Resource pack:", "resource-pack", true, false},
};

const char* const ServerFieldCaptions[] = {"Name:", "Version:", "Folder:", "Path Complete",
                                           "Session Name:", "Software Version:"};

QLabel* CaptionLabel(const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    l->setStyleSheet(QStringLiteral("color: #9aa3ad;"));
    return l;
}

QToolButton* IconButton(TPicture Picture, const QString& Name, QWidget* Parent) {
    auto* b = new QToolButton(Parent);
    b->setIcon(BuiltInIcon(Picture));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setToolTip(Name);
    b->setAccessibleName(Name);
    return b;
}

}  // namespace

MainWindow::MainWindow(TClientState& State, IPrompts* Prompts, QWidget* Parent)
    : QMainWindow(Parent),
      FState(State),
      FQtPrompts(this),
      FPromptsInUse(Prompts != nullptr ? Prompts : &FQtPrompts),
      FWaitBox(std::make_unique<WaitBox>(this)),
      FTransferWindow(std::make_unique<TransferProgressDialog>(this)),
      FErrorChecker(new QTimer(this)),
      FHooks(new GuiRunnerHooks(State.Runner, this, FWaitBox.get(), FErrorChecker, this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Korvath"));
    setWindowIcon(BuiltInIcon(TPicture::Product));
    resize(DesignedWidth, DesignedHeight);

    FSignIn = std::make_unique<TSignIn>(State.Runner, State.Transfer, State.Access, *FPromptsInUse, *this);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("sidebarSplitter"));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(BuildSidebar());
    FSplitter->addWidget(BuildServerView());
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setHandleWidth(3);
    setCentralWidget(FSplitter);
    SetSidebarWidth(DefaultSidebarWidth);
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { SidebarResize(); });

    FErrorChecker->setObjectName(QStringLiteral("errorCheckerTimer"));
    FErrorChecker->setInterval(TCommandRunner::ErrorCheckerInterval);
    connect(FErrorChecker, &QTimer::timeout, this,
            [this] { RunGuarded([this] { FState.Runner.ErrorCheckerTimer(*FPromptsInUse); }); });

    FHooks->OnPauseBackgroundWork = [this] { PauseBackgroundWork(); };
    FHooks->OnResumeBackgroundWork = [this] { ResumeBackgroundWork(); };
    FHooks->OnBeginLogin = [this] {
        if (!FSignIn->BeginLogin()) EndProgram();
    };
    FHooks->OnOpenLoginUI = [this] { FSignIn->OpenLoginUI(); };
    FHooks->TransferWindowShowing = [this] { return FTransferWindow->IsShowing(); };
    FState.Runner.SetHooks(FHooks);
    FState.Transfer.Progress = FTransferWindow.get();

    FBackground = new BackgroundRefresher(
        [this] {
            return !FClosing && isVisible() && !isMinimized() && isActiveWindow() &&
                   !FState.Runner.CommandBusy;
        },
        [this] { BackgroundUpdate(); }, this);
}

MainWindow::~MainWindow() {
    if (FBackground != nullptr) FBackground->Stop(6000);
    FState.Runner.SetHooks(nullptr);
    FState.Transfer.Progress = nullptr;
}

QWidget* MainWindow::BuildSidebar() {
    FSidebar = new QWidget(this);
    FSidebar->setObjectName(QStringLiteral("sidebar"));
    FSidebar->setMinimumWidth(75);
    FSidebar->setMaximumWidth(600);
    FSidebar->installEventFilter(this);
    auto* layout = new QVBoxLayout(FSidebar);
    layout->setContentsMargins(10, 12, 6, 10);
    layout->setSpacing(8);

    FWelcome = new QLabel(QStringLiteral("Welcome, unknown"), FSidebar);
    FWelcome->setObjectName(QStringLiteral("welcomeLabel"));
    QFont wf = FWelcome->font();
    wf.setPointSizeF(wf.pointSizeF() * 1.15);
    wf.setBold(true);
    FWelcome->setFont(wf);
    FWelcome->setWordWrap(true);
    layout->addWidget(FWelcome);

    FTopStrip = new QWidget(FSidebar);
    auto* top = new QHBoxLayout(FTopStrip);
    top->setContentsMargins(0, 4, 0, 0);
    auto* control = new QLabel(QStringLiteral("Control"), FTopStrip);
    control->setStyleSheet(QStringLiteral("color: #9aa3ad; font-weight: bold;"));
    auto* reload = new QToolButton(FTopStrip);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setText(QStringLiteral("Reload"));
    reload->setIcon(BuiltInIcon(TPicture::Reload));
    reload->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reload->setAutoRaise(true);
    reload->setAccessibleName(QStringLiteral("Reload"));
    connect(reload, &QToolButton::clicked, this, [this] { RunGuarded([this] { ReloadServers(); }); });
    top->addWidget(control);
    top->addStretch();
    top->addWidget(reload);
    layout->addWidget(FTopStrip);

    FBusy = new QProgressBar(FSidebar);
    FBusy->setRange(0, 0);
    FBusy->setTextVisible(false);
    FBusy->setFixedHeight(4);
    FBusy->hide();
    layout->addWidget(FBusy);

    FListModel = new ServerListModel(FState.Servers, this);
    FServerList = new QListView(FSidebar);
    FServerList->setObjectName(QStringLiteral("serverList"));
    FServerList->setAccessibleName(QStringLiteral("Servers"));
    FServerList->setModel(FListModel);
    FServerList->setItemDelegate(new ServerItemDelegate(FServerList));
    FServerList->setMouseTracking(true);
    FServerList->setFrameShape(QFrame::NoFrame);
    FServerList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FServerList->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(FServerList, &QListView::clicked, this, &MainWindow::OnListClicked);
    layout->addWidget(FServerList, 1);

    FBottomStrip = new QWidget(FSidebar);
    auto* bottom = new QHBoxLayout(FBottomStrip);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* newButton = new QPushButton(BuiltInIcon(TPicture::New), QStringLiteral("New"), FBottomStrip);
    newButton->setObjectName(QStringLiteral("newButton"));
    newButton->setEnabled(false);
    newButton->setToolTip(NotAvailableYet);
    auto* users = IconButton(TPicture::Users, QStringLiteral("Users"), FBottomStrip);
    users->setObjectName(QStringLiteral("usersButton"));
    users->setEnabled(false);
    users->setToolTip(QStringLiteral("Users: ") + NotAvailableYet);
    auto* about = IconButton(TPicture::About, QStringLiteral("About Korvath"), FBottomStrip);
    about->setObjectName(QStringLiteral("aboutButton"));
    connect(about, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowAbout(); }); });
    auto* logOff = IconButton(TPicture::LogOff, QStringLiteral("Log off"), FBottomStrip);
    logOff->setObjectName(QStringLiteral("logOffButton"));
    connect(logOff, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { FSignIn->OpenLoginUI(); }); });
    bottom->addWidget(newButton);
    bottom->addStretch();
    bottom->addWidget(users);
    bottom->addWidget(about);
    bottom->addWidget(logOff);
    layout->addWidget(FBottomStrip);
    return FSidebar;
}

QWidget* MainWindow::BuildServerView() {
    FViewStack = new QStackedWidget(this);
    FViewStack->setObjectName(QStringLiteral("serverViewStack"));

    auto* none = new QLabel(QStringLiteral("No servers is selected"), FViewStack);
    none->setObjectName(QStringLiteral("noServerLabel"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: #7d858f; font-size: 15pt;"));
    FViewStack->addWidget(none);

    FServerView = new QWidget(FViewStack);
    FServerView->setObjectName(QStringLiteral("serverView"));
    auto* layout = new QVBoxLayout(FServerView);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(12);

    auto* header = new QWidget(FServerView);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    FHeaderIcon = new QLabel(header);
    FHeaderIcon->setFixedSize(64, 64);
    FHeaderIcon->setScaledContents(true);
    auto* titles = new QVBoxLayout;
    FHeaderName = new QLabel(header);
    FHeaderName->setObjectName(QStringLiteral("serverNameLabel"));
    QFont nf = FHeaderName->font();
    nf.setPointSizeF(nf.pointSizeF() * 1.6);
    nf.setBold(true);
    FHeaderName->setFont(nf);
    FHeaderDetail = new QLabel(header);
    FHeaderDetail->setObjectName(QStringLiteral("serverDetailLabel"));
    FHeaderDetail->setStyleSheet(QStringLiteral("color: #9aa3ad;"));
    FHeaderDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addStretch();
    titles->addWidget(FHeaderName);
    titles->addWidget(FHeaderDetail);
    titles->addStretch();
    FHeaderRunning = new QLabel(QStringLiteral("\u25CF Running"), header);
    FHeaderRunning->setObjectName(QStringLiteral("runningMarker"));
    FHeaderRunning->setStyleSheet(QStringLiteral(
        "color: #8ee6a5; background: #1f3a28; border-radius: 10px; padding: 3px 10px;"));
    h->addWidget(FHeaderIcon);
    h->addLayout(titles, 1);
    h->addWidget(FHeaderRunning, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    FPages = new QTabWidget(FServerView);
    FPages->setObjectName(QStringLiteral("serverPages"));
    FPages->setDocumentMode(true);
    FInformationPage = BuildInformationPage();
    FPages->addTab(FInformationPage, QString::fromUtf8(Info(TServPageAccess::Information).Caption));
    connect(FPages, &QTabWidget::currentChanged, this,
            [this] { RunGuarded([this] { PageControl1Change(); }); });
    layout->addWidget(FPages, 1);

    FViewStack->addWidget(FServerView);
    FViewStack->setCurrentIndex(0);
    return FViewStack;
}

QWidget* MainWindow::BuildInformationPage() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("informationPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->installEventFilter(this);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(4, 12, 4, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);

    auto addValue = [this](QFormLayout* form, const QString& caption, QWidget* parent) {
        auto* value = new QLabel(parent);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(caption);
        form->addRow(CaptionLabel(caption, parent), value);
        FInfoFields.insert(caption, value);
    };

    auto* server = new QGroupBox(QStringLiteral("Server"), content);
    auto* serverForm = new QFormLayout(server);
    serverForm->setHorizontalSpacing(18);
    for (const char* c : ServerFieldCaptions) addValue(serverForm, QString::fromUtf8(c), server);

    auto* status = new QGroupBox(QStringLiteral("Status"), content);
    auto* statusLayout = new QVBoxLayout(status);
    auto* statusForm = new QFormLayout;
    statusForm->setHorizontalSpacing(18);
    addValue(statusForm, QStringLiteral("Server Status"), status);
    addValue(statusForm, QStringLiteral("Start Date:"), status);
    statusLayout->addLayout(statusForm);
    auto* buttons = new QHBoxLayout;
    FStartButton = new QPushButton(QStringLiteral("Start"), status);
    FStartButton->setObjectName(QStringLiteral("startButton"));
    FStopButton = new QPushButton(QStringLiteral("Stop"), status);
    FStopButton->setObjectName(QStringLiteral("stopButton"));
    FTerminateButton = new QPushButton(QStringLiteral("Terminate"), status);
    FTerminateButton->setObjectName(QStringLiteral("terminateButton"));
    for (QPushButton* b : {FStartButton, FStopButton, FTerminateButton}) {
        b->setToolTip(NotAvailableYet);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    statusLayout->addLayout(buttons);
    statusLayout->addStretch();

    auto* settings = new QGroupBox(QStringLiteral("Settings"), content);
    auto* settingsGrid = new QGridLayout(settings);
    settingsGrid->setHorizontalSpacing(18);
    settingsGrid->setVerticalSpacing(8);
    const int half = static_cast<int>(std::size(SettingRows) + 1) / 2;
    int i = 0;
    for (const TSettingRow& row : SettingRows) {
        const QString caption = QString::fromUtf8(row.Caption);
        auto* value = new QLabel(settings);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(caption.trimmed());
        const int col = (i / half) * 2;
        settingsGrid->addWidget(CaptionLabel(caption, settings), i % half, col);
        settingsGrid->addWidget(value, i % half, col + 1);
        FInfoFields.insert(caption, value);
        ++i;
    }
    settingsGrid->setColumnStretch(1, 1);
    settingsGrid->setColumnStretch(3, 1);

    grid->addWidget(server, 0, 0);
    grid->addWidget(status, 0, 1);
    grid->addWidget(settings, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    scroll->setWidget(content);
    return scroll;
}

QString MainWindow::InformationText(const QString& Caption) const {
    QLabel* l = FInfoFields.value(Caption);
    return l != nullptr ? l->text() : QString();
}

QString MainWindow::HeaderDetailText() const { return FHeaderDetail->text(); }

bool MainWindow::ServerViewShown() const { return FViewStack->currentWidget() == FServerView; }

int MainWindow::SidebarWidth() const { return FSplitter->sizes().value(0); }

void MainWindow::SetSidebarWidth(int Width) {
    Width = std::clamp(Width, 75, 600);
    const int total = std::max(FSplitter->width(), width());
    FSplitter->setSizes({Width, std::max(1, total - Width)});
    SidebarResize();
}

void MainWindow::SidebarResize() {
    const int w = FSidebar->width();
    FTopStrip->setVisible(w >= 176);
    FBottomStrip->setVisible(w > 275);
}

// ---- sign-in hooks ----

void MainWindow::SetWelcomeText(const QString& Text) { FWelcome->setText(Text); }

bool MainWindow::ShowLoginDialog() {
    LoginDialog dialog(*FSignIn, *FPromptsInUse, isVisible() ? this : nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool MainWindow::ShowSecurityLogin() {
    SecurityLoginDialog dialog(*FSignIn, this);
    return dialog.exec() == SecurityLoginDialog::YesResult;
}

void MainWindow::ShowMainWindow() { show(); }
void MainWindow::HideMainWindow() { hide(); }

void MainWindow::EndProgram() {
    FClosing = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// ---- background work ----

void MainWindow::BuildThreads() { FBackground->Start(); }

void MainWindow::PauseBackgroundWork() {
    // The console and online-players timers join here with their pages.
    FBackground->Pause();
}

void MainWindow::ResumeBackgroundWork() { FBackground->Resume(); }

void MainWindow::BackgroundUpdate() {
    const qsizetype before = FState.Servers.Sessions.size();
    const bool ok = RunGuarded([this] {
        try {
            FState.Catalogue.LoadSessions();
        } catch (const Exception& e) {
            FBackground->Pause();
            FPromptsInUse->ShowMessage(
                QStringLiteral("Background Error"),
                QStringLiteral("There was a background updater error. We stopped the service. Error Detailes: ") +
                    e.Message(),
                TMsgKind::Error);
        }
    });
    if (!ok) {
        // The runner signed the user off; the error checker takes over.
        FBackground->Pause();
        return;
    }
    if (FState.Servers.Sessions.size() == before) return;
    FState.Servers.UpdateSessionIndexes();
    RunGuarded([this] { ShowServerInformation(); });
    FListModel->RefreshAll();
}

// ---- catalogue and server view ----

void MainWindow::ReloadServers() {
    PauseBackgroundWork();
    FState.Servers.Servers.clear();
    FListModel->Reset();
    FBusy->show();
    FViewStack->setCurrentIndex(0);
    try {
        FState.Catalogue.LoadSessions();
        FState.Catalogue.LoadServerCatalogue();
    } catch (const Exception& e) {
        FPromptsInUse->ShowMessage(QStringLiteral("Server list"), e.Message(), TMsgKind::Error);
    } catch (const ESilentAbort&) {
        FListModel->Reset();
        FBusy->hide();
        throw;
    }
    FListModel->Reset();
    FBusy->hide();
    ResumeBackgroundWork();
}

void MainWindow::OnListClicked(const QModelIndex& Index) {
    RunGuarded([this, Index] { SelectServer(Index.row()); });
}

void MainWindow::SelectServer(int Row) {
    if (Row < 0 || Row >= FState.Servers.Servers.size()) return;
    if (!FState.Servers.Servers[Row].Avalabile) {
        const int previous = FState.Servers.SelectedServer;
        FServerList->setCurrentIndex(previous >= 0 ? FListModel->index(previous) : QModelIndex());
        if (previous < 0) FServerList->clearSelection();
        AccessError(*FPromptsInUse, QStringLiteral("You have not been given permission to view this server."));
    }
    FState.Servers.SelectedServer = Row;
    FServerList->setCurrentIndex(FListModel->index(Row));
    ApplyPageAccess();
    FViewStack->setCurrentWidget(FServerView);
    ShowServerInformation();
    for (int i = 0; i < FPages->count(); ++i) {
        if (FPages->isTabVisible(i)) {
            FPages->setCurrentIndex(i);
            break;
        }
    }
}

void MainWindow::ApplyPageAccess() {
    const TServerAccess rules = FState.Access.UserAccess.ThisServer(FState.Servers);
    FPages->setTabVisible(FPages->indexOf(FInformationPage),
                          rules.PagesAccess.Has(TServPageAccess::Information));
}

void MainWindow::ShowServerInformation() {
    if (!FState.Servers.HasSelection()) return;
    const TServer s = FState.Servers.CurrentServer();
    FHeaderIcon->setPixmap(QPixmap::fromImage(s.Image));
    FHeaderName->setText(s.Name);
    FHeaderDetail->setText(QStringLiteral("ID: %1, Version: %2, Folder: %3").arg(s.UXID, s.Version, s.Folder));
    FHeaderRunning->setVisible(s.Running());

    FInfoFields[QStringLiteral("Name:")]->setText(s.Name);
    FInfoFields[QStringLiteral("Version:")]->setText(s.Version);
    FInfoFields[QStringLiteral("Folder:")]->setText(s.Folder);
    FInfoFields[QStringLiteral("Path Complete")]->setText(s.GetPath() + QLatin1Char('/'));
    FInfoFields[QStringLiteral("Session Name:")]->setText(s.UXID);
    FInfoFields[QStringLiteral("Software Version:")]->setText(s.Software);

    FStartButton->setEnabled(!s.Running());
    FStopButton->setEnabled(s.Running());
    FTerminateButton->setEnabled(s.Running());

    QLabel* status = FInfoFields[QStringLiteral("Server Status")];
    if (s.Running()) {
        status->setText(QStringLiteral("Running"));
        status->setStyleSheet(QStringLiteral("color: #8ee6a5; font-weight: bold;"));
        const QDateTime created = FState.Servers.Sessions[s.SessionIndex].Created;
        FInfoFields[QStringLiteral("Start Date:")]->setText(QLocale().toString(created, QLocale::ShortFormat));
    } else {
        status->setText(QStringLiteral("Stopped"));
        status->setStyleSheet(QStringLiteral("color: #e0b341; font-weight: bold;"));
        FInfoFields[QStringLiteral("Start Date:")]->setText(QStringLiteral("Not started"));
    }

    TServerProperties properties(FState.Transfer, FState.Servers);
    properties.LoadServerProperties();
    for (const TSettingRow& row : SettingRows) {
        QString value = properties.GetServerProperty(QString::fromUtf8(row.Key));
        if (row.NotSetWhenEmpty && value.isEmpty()) value = QStringLiteral("Not set");
        else if (row.Quoted) value = QLatin1Char('"') + value + QLatin1Char('"');
        FInfoFields[QString::fromUtf8(row.Caption)]->setText(value);
    }
}

void MainWindow::PageControl1Change() {
    // The "Server Information" page is filled by ShowServerInformation; the
    // other pages prepare themselves here as they join the server view.
}

// ---- settings file ----

void MainWindow::FormData(bool Load) {
    const QString file = FState.Access.SettingsFolder + ConfigFileName;
    const QString positions = QStringLiteral("Positions");
    const QString settings = QStringLiteral("Settings");
    if (Load) {
        if (!QFileInfo::exists(file)) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect g = screen->geometry();
                move((g.width() - width()) / 2, (g.height() - height()) / 2);
            }
        }
        TIniFile ini(file);
        setWindowState(Qt::WindowNoState);
        const QRect r = geometry();
        const int left = static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Left"), x()));
        const int top = static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Top"), y()));
        const int w = static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Width"), r.width()));
        const int h = static_cast<int>(ini.ReadInteger(positions, QStringLiteral("Height"), r.height()));
        move(left, top);
        resize(w, h);
        SetSidebarWidth(static_cast<int>(ini.ReadInteger(settings, QStringLiteral("SidebarWidth"), DefaultSidebarWidth)));
        FFriendlyConfig = ini.ReadInteger(settings, QStringLiteral("FriendlyConfig"), 1) != 0;
        FKeepLogs = ini.ReadInteger(settings, QStringLiteral("KeepLogs"), 0) != 0;
        const int64_t state = ini.ReadInteger(positions, QStringLiteral("State"),
                                              isMaximized() ? 2 : (isMinimized() ? 1 : 0));
        if (state == 2) setWindowState(Qt::WindowMaximized);
        else if (state == 1) setWindowState(Qt::WindowMinimized);
        return;
    }
    TIniFile ini(file);
    const int state = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    ini.WriteInteger(positions, QStringLiteral("State"), state);
    // The normal bounds, also while maximised or minimised.
    const QRect normal = state == 0 ? QRect(pos(), size()) : normalGeometry();
    ini.WriteInteger(positions, QStringLiteral("Left"), normal.x());
    ini.WriteInteger(positions, QStringLiteral("Top"), normal.y());
    ini.WriteInteger(positions, QStringLiteral("Width"), normal.width());
    ini.WriteInteger(positions, QStringLiteral("Height"), normal.height());
    ini.WriteInteger(settings, QStringLiteral("SidebarWidth"), SidebarWidth());
    ini.WriteInteger(settings, QStringLiteral("FriendlyConfig"), FFriendlyConfig ? 1 : 0);
    ini.WriteInteger(settings, QStringLiteral("KeepLogs"), FKeepLogs ? 1 : 0);
    ini.Save();
}

// ---- window events ----

void MainWindow::ShowAbout() {
    FPromptsInUse->ShowMessage(
        QStringLiteral("About Korvath"),
        QStringLiteral("Korvath %1\nEngine Version R23\n\nRuns your Minecraft servers over SSH.")
            .arg(QCoreApplication::applicationVersion()));
}

void MainWindow::FormCloseQuery() {
    PauseBackgroundWork();
    FClosing = true;
    FBackground->Resume();
    FBackground->Stop(6000);
    RunGuarded([this] {
        try {
            FormData(false);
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

void MainWindow::closeEvent(QCloseEvent* Event) {
    if (!FClosing || FBackground->Running()) FormCloseQuery();
    Event->accept();
    QCoreApplication::quit();
}

void MainWindow::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (FWaitBox->isVisible()) FWaitBox->activateWindow();
        else if (FTransferWindow->isVisible()) FTransferWindow->activateWindow();
    }
    QMainWindow::changeEvent(Event);
}

bool MainWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FSidebar && Event->type() == QEvent::Resize) SidebarResize();
    // One wheel step moves the page by a quarter of the wheel's delta.
    if (Event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(Event);
        auto* widget = qobject_cast<QWidget*>(Watched);
        auto* scroll = widget != nullptr ? qobject_cast<QScrollArea*>(widget->parentWidget()) : nullptr;
        if (scroll != nullptr) {
            const bool horizontal = wheel->modifiers() & Qt::ShiftModifier;
            QScrollBar* bar = horizontal ? scroll->horizontalScrollBar() : scroll->verticalScrollBar();
            const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            bar->setValue(bar->value() - delta / 4);
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace korvath::ui
