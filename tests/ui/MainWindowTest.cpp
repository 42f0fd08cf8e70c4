/*
 * Tests the real main window against the test host: the server list and information page, keyboard
 * picking, refused servers, background refresh, the number of commands each screen sends, failure
 * handling, page rights, when the background pass runs, and the window settings file. Each test
 * signs in afresh through the shared home, which initTestCase prepares once. Prompts come from a
 * script whose Unexpected list must stay empty. Tests that stop a server or change a file on the
 * host put it back at their end.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "UiTestSupport.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/BackgroundRefresher.h"
#include "app/Client.h"
#include "app/WindowSettings.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/ConnectDialog.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"
#include "ui/SecurityLoginDialog.h"
#include "ui/ServerListModel.h"
#include "ui/ServerView.h"
#include "ui/Sidebar.h"
#include "ui/SplashWindow.h"
#include "ui/Theme.h"
#include "ui/pages/InformationPage.h"

using namespace korvath;

// The real main window, offscreen, signed in to the test host through a saved
// "login.ini", with the demo servers (one running stand-in).
class MainWindowTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // Prepared once against the test host; each test takes a new signed-in window from it.
    test::TWindowHome home;

    // The text of an information field by its caption ("Name:", "PVP:", ...).
    static QString InformationText(app::Client& Client, const QString& Caption) {
        // Looks the page up on each call, so it always reads the current view's fields.
        return Client.window().serverView()->FindPage<ui::InformationPage>()->FieldText(Caption);
    }

private Q_SLOTS:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
    }

    void cleanupTestCase() {
        if (host != nullptr) test::StopAllServers();
    }

    // The saved login must sign in with host credentials, without raising any prompt.
    void serverListAndInformationPage() {
        auto w = home.SignIn();
        QVERIFY(w);
        QVERIFY(w->prompts.Unexpected.isEmpty());
        QVERIFY(w->client->signIn().LoginMode == TLoginMode::HostCredentials);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The sidebar lists the catalogue with the running marker.
        ui::ServerListModel* model = window.sidebar()->serverListModel();
        // The three demo servers in catalogue order: Survival World, Creative Build, Lobby.
        QCOMPARE(model->rowCount(), 3);
        const QStringList names{model->index(0).data().toString(),
                                model->index(1).data().toString(),
                                model->index(2).data().toString()};
        QCOMPARE(names, (QStringList{"Survival World", "Creative Build", "Lobby"}));
        // Rows are looked up by server ID, not assumed from that order.
        const int survival = w->Row("survival");
        const int lobby = w->Row("lobby");
        QVERIFY(model->index(survival).data(ui::ServerListModel::RunningRole).toBool());
        QVERIFY(!model->index(lobby).data(ui::ServerListModel::RunningRole).toBool());
        QCOMPARE(model->index(lobby).data(ui::ServerListModel::DetailRole).toString(),
                 QStringLiteral("ID: lobby, Version: Korvath-standin-1.20.4"));
        // Lobby has its own icon; the others show the default picture.
        QCOMPARE(model->index(lobby).data(ui::ServerListModel::ImageRole).value<QImage>().size(),
                 QSize(64, 64));
        // Nothing is picked right after sign-in, so the server view stays hidden.
        QVERIFY(!window.serverView()->ServerShown());

        // A running server: its status, start date and the settings it wrote on first start.
        client.SelectServer(survival);
        // Selecting fills the header with the ID, version and folder.
        QVERIFY(window.serverView()->ServerShown());
        QCOMPARE(window.serverView()->HeaderDetailText(),
                 QStringLiteral("ID: survival, Version: Korvath-standin-1.20.4, Folder: survival"));
        QCOMPARE(InformationText(client, QStringLiteral("Server Status")),
                 QStringLiteral("Running"));
        // Any start date will do, as long as it is not the placeholder used for a server never
        // started.
        QVERIFY(InformationText(client, QStringLiteral("Start Date:")) !=
                QStringLiteral("Not started"));
        QCOMPARE(InformationText(client, QStringLiteral("Path Complete")),
                 QStringLiteral("~/Servers/survival/"));
        // The running server has no seed set, so the page shows "Not set".
        QCOMPARE(InformationText(client, QStringLiteral("Level Seed:")), QStringLiteral("Not set"));
        QCOMPARE(InformationText(client, QStringLiteral("Motd:")),
                 QStringLiteral("\"A Minecraft Server\""));
        QCOMPARE(InformationText(client, QStringLiteral("PVP:")), QStringLiteral("true"));
        // A screen reader hears the field's name and its value.
        QLabel* motd = nullptr;
        // Searches all labels by accessible name; if more than one matched, the last would win.
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->accessibleName() == QStringLiteral("Motd")) motd = l;
        QVERIFY(motd != nullptr);
        // A screen reader hears the field's value through the accessible description, with quotes
        // kept.
        QCOMPARE(motd->accessibleDescription(), QStringLiteral("\"A Minecraft Server\""));
        // While the server runs, Start is disabled and Stop enabled.
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("startButton"))->isEnabled());
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("stopButton"))->isEnabled());
        test::SaveShot(window, "main-running");

        // A server never started: no settings file.
        client.SelectServer(lobby);
        // The lobby was never started, so it has no server.properties file and property fields
        // read "Not Found".
        QCOMPARE(InformationText(client, QStringLiteral("Server Status")),
                 QStringLiteral("Stopped"));
        QCOMPARE(InformationText(client, QStringLiteral("Start Date:")),
                 QStringLiteral("Not started"));
        QCOMPARE(InformationText(client, QStringLiteral("PVP:")), QStringLiteral("Not Found"));
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("startButton"))->isEnabled());
        test::SaveShot(window, "main-stopped");
        // These dialogs are only opened for screenshots, when the screenshot folder is set;
        // nothing about them is checked.
        if (!qEnvironmentVariableIsEmpty("KORVATH_SCREENSHOT_DIR")) {
            ui::LoginDialog login(client.signIn(), w->prompts);
            login.show();
            test::SaveShot(login, "login");
            ui::ConnectDialog connect(client.signIn(), client.signIn().Credentials());
            connect.show();
            test::SaveShot(connect, "login-connect");
            ui::SecurityLoginDialog security(client.signIn());
            security.show();
            test::SaveShot(security, "login-security");
            ui::SplashWindow splash(QStringLiteral("1.10.1.0"));
            splash.show();
            splash.SetSplashStep(QStringLiteral("Logging in"));
            test::SaveShot(splash, "splash");
        }

        // A reload hides the server view until a server is picked again.
        client.ReloadServers();
        QVERIFY(!window.serverView()->ServerShown());
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // The arrow keys in the server list pick the server, and the view
    // follows, as a click does.
    void arrowKeysPickTheServer() {
        // Show prepares the window for keyboard input before the keys below.
        auto w = home.SignIn();
        QVERIFY(w);
        QVERIFY(w->Show());
        QListView* list = w->Find<QListView>(QStringLiteral("serverList"));
        list->setFocus();
        // Focus marks the first row; a move picks.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(w->state.Servers.SelectedServer, 1);
        QVERIFY(w->window().serverView()->ServerShown());
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(w->state.Servers.SelectedServer, 2);
        QCOMPARE(list->currentIndex().row(), 2);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(w->state.Servers.SelectedServer, 0);
        // Enter picks the marked row again.
        w->client->SelectServer(2);
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w->state.Servers.SelectedServer, 0);
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    void hiddenServersAreRefused() {
        auto w = home.SignIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        // A user who may see the lobby only.
        w->AllowOnly({"lobby"}, {TServPageAccess::Information});
        window.show();
        const int lobby = w->Row("lobby");
        QVERIFY(lobby >= 0);
        ui::ServerListModel* model = window.sidebar()->serverListModel();
        QCOMPARE(model->rowCount(), 3);
        // Ends up as the last row that is not the lobby.
        int hidden = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (r != lobby) hidden = r;
        // A hidden server is still listed, but with placeholder text instead of its name, ID and
        // version.
        QCOMPARE(model->index(hidden).data().toString(), QStringLiteral("Server access denied"));
        QCOMPARE(model->index(hidden).data(ui::ServerListModel::DetailRole).toString(),
                 QStringLiteral("ID: unknown, Version: unknown"));

        client.SelectServer(lobby);
        QCOMPARE(w->state.Servers.SelectedServer, lobby);
        // Answers the access error message shown when the hidden row is picked.
        w->prompts.QueueOk();
        // RunGuarded reports whether the call ran to its end. Here it must not: the selection is
        // abandoned after the message.
        const bool finished = RunGuarded([&] { client.SelectServer(hidden); });
        QVERIFY(!finished);  // abandoned after the message
        // Both the client state and the list's marked row stay on the lobby.
        QCOMPARE(w->state.Servers.SelectedServer, lobby);
        QCOMPARE(window.findChild<QListView*>(QStringLiteral("serverList"))->currentIndex().row(),
                 lobby);
        QVERIFY(!w->prompts.Calls.empty());
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Access error"));
        QCOMPARE(w->prompts.Calls.back().Text,
                 QStringLiteral("You have not been given permission to view this server."));
    }

    void backgroundRefreshSeesAServerStop() {
        auto w = home.SignIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int survival = w->Row("survival");
        QVERIFY(w->state.Servers.Servers[survival].Running());
        client.SelectServer(survival);
        // Stops survival behind the client's back; only a background pass can notice it.
        test::HostShell(QStringLiteral("tmux kill-session -t '=survival'"));
        client.BackgroundUpdate();
        QVERIFY(!w->state.Servers.Servers[survival].Running());
        QCOMPARE(InformationText(client, QStringLiteral("Server Status")),
                 QStringLiteral("Stopped"));
        // Restarts survival through its service script, so later tests find it running again.
        test::HostShell(QStringLiteral("~/Servers/Services/survival.sh"));
    }

    // What a screen shows comes from one command: the server list, a
    // server's selection, a background pass that refreshes the information page.
    void oneCommandPerScreen() {
        auto w = home.SignIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Counts what reaches the host.
        struct Counting final : ISshExec {
            ISshExecPtr Inner;
            QStringList Commands;
            void SetBufferSize(int64_t Size) override { Inner->SetBufferSize(Size); }
            void SetOutputLimit(int64_t Bytes) override { Inner->SetOutputLimit(Bytes); }
            void Cancel() override { Inner->Cancel(); }
            void Exec(const QString& Command, QString& Output, QString& ErrOutput,
                      int& ExitCode) override {
                Commands.append(Command);
                Inner->Exec(Command, Output, ErrOutput, ExitCode);
            }
            void ExecBytes(const QString& Command, QByteArray& Output, QByteArray& ErrOutput,
                           int& ExitCode) override {
                Commands.append(Command);
                Inner->ExecBytes(Command, Output, ErrOutput, ExitCode);
            }
            TExecTransport Transport() const override { return Inner->Transport(); }
        };
        auto counting = std::make_shared<Counting>();
        // The real executor is taken before it is replaced, so commands still reach the host.
        counting->Inner = w->state.Runner.SshExec;
        w->state.Runner.SshExec = counting;

        // Loading the server list must cost exactly one command.
        client.ReloadServers();
        QCOMPARE(counting->Commands.size(), 1);
        QCOMPARE(window.sidebar()->serverListModel()->rowCount(), 3);
        const int survival = w->Row("survival");
        QVERIFY(w->state.Servers.Servers[survival].Running());

        // Selecting reads the properties alone, in one command.
        counting->Commands.clear();
        client.SelectServer(survival);
        QCOMPARE(counting->Commands.size(), 1);
        QCOMPARE(InformationText(client, QStringLiteral("Server Status")),
                 QStringLiteral("Running"));
        QCOMPARE(InformationText(client, QStringLiteral("PVP:")), QStringLiteral("true"));

        // The server stops: the pass sees it and shows the page again, its
        // settings read along with the session list.
        test::HostShell(QStringLiteral("tmux kill-session -t '=survival'"));
        // Changes a setting while survival is stopped, to see that the pass rereads the properties
        // too.
        test::HostShell(QStringLiteral(
            "sed -i 's/^pvp=true$/pvp=false/' ~/Servers/survival/server.properties"));
        counting->Commands.clear();
        client.BackgroundUpdate();
        // One command reads both the session list and the selected server's properties.
        QCOMPARE(counting->Commands.size(), 1);
        QVERIFY(!w->state.Servers.Servers[survival].Running());
        QCOMPARE(InformationText(client, QStringLiteral("Server Status")),
                 QStringLiteral("Stopped"));
        QCOMPARE(InformationText(client, QStringLiteral("PVP:")), QStringLiteral("false"));
        QVERIFY(!w->state.PropertiesAhead);
        // Nothing changed: still one command.
        counting->Commands.clear();
        client.BackgroundUpdate();
        QCOMPARE(counting->Commands.size(), 1);
        // Puts pvp back and restarts survival for the following tests.
        test::HostShell(QStringLiteral(
            "sed -i 's/^pvp=false$/pvp=true/' ~/Servers/survival/server.properties"));
        test::HostShell(QStringLiteral("~/Servers/Services/survival.sh"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // A session list that cannot be read says so and keeps the last known
    // states, in the background pass and in a reload.
    void sessionListFailureKeepsStates() {
        auto w = home.SignIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int survival = w->Row("survival");
        QVERIFY(w->state.Servers.Servers[survival].Running());
        // tmux refuses to run while its socket folder is open to everyone.
        const QString folder = QStringLiteral("/tmp/tmux-$(id -u)");
        test::HostShell(QStringLiteral("chmod 777 ") + folder);
        // Its destructor restores the folder mode however the test ends, including when a failed
        // check returns early.
        struct Restore {
            QString Folder;
            ~Restore() { test::HostShell(QStringLiteral("chmod 700 ") + Folder); }
        } restore{folder};

        // Prompt calls are counted from here, so each step below must add exactly one.
        const size_t before = w->prompts.Calls.size();
        w->prompts.QueueOk();
        client.BackgroundUpdate();
        QCOMPARE(w->prompts.Calls.size(), before + 1);
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Background Error"));
        QVERIFY2(w->prompts.Calls.back().Text.contains(QStringLiteral("unsafe permissions")),
                 qPrintable(w->prompts.Calls.back().Text));
        // The pass keeps the last known state rather than marking survival stopped.
        QVERIFY(w->state.Servers.Servers[survival].Running());

        // A reload fails on the same session list and reports it under "Server list".
        w->prompts.QueueOk();
        client.ReloadServers();
        QCOMPARE(w->prompts.Calls.size(), before + 2);
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Server list"));
        // The failed reload keeps the same list and the same running state for survival.
        QCOMPARE(w->Row("survival"), survival);
        QVERIFY(w->state.Servers.Servers[survival].Running());
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    void pagesFollowTheUsersPageRights() {
        struct Case {
            const char* Name;
            TServPageAccessSet Pages;
            bool InformationShown;
        };
        // Only the Information right decides whether that tab shows; other page rights, or none,
        // hide it.
        const Case cases[] = {
            {"with the Information page", {TServPageAccess::Information}, true},
            {"with other pages only", {TServPageAccess::Console, TServPageAccess::Players}, false},
            {"with no page", {}, false},
        };
        for (const Case& c : cases) {
            // Each case signs in afresh, so the rights of one case never carry into the next.
            auto w = home.SignIn();
            QVERIFY(w);
            app::Client& client = *w->client;
            ui::MainWindow& window = client.window();
            w->AllowOnly({"lobby"}, c.Pages);
            window.show();

            client.SelectServer(w->Row("lobby"));
            QVERIFY2(window.serverView()->ServerShown(), c.Name);
            auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("serverPages"));
            auto* information = window.serverView()->FindPage<ui::InformationPage>();
            QVERIFY(tabs != nullptr && information != nullptr);
            // The tab exists in every case; rights only change whether it is visible.
            const int tab = tabs->indexOf(information);
            QVERIFY2(tab >= 0, c.Name);
            QCOMPARE(tabs->tabText(tab), QStringLiteral("Server Information"));
            QVERIFY2(tabs->isTabVisible(tab) == c.InformationShown, c.Name);
            QVERIFY2(w->prompts.Unexpected.isEmpty(), c.Name);
        }
    }

    // The background pass runs only while the main window is the active window
    // and no command is busy, and runs again once both hold.
    void backgroundPassWaitsForAnIdleActiveWindow() {
        auto w = home.SignIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        app::BackgroundRefresher& background = client.backgroundRefresher();
        // One background wake-up interval; the waits below are measured in these.
        const int wake = app::BackgroundRefresher::DefaultIntervalMs;
        // Starts the background refresher; a first pass is expected within three intervals.
        client.BuildThreads();
        QTRY_VERIFY_WITH_TIMEOUT(background.PassCount() > 0, 3 * wake);

        // A command is busy: two wake-ups go by without a pass.
        w->state.Runner.CommandBusy = true;
        int passes = background.PassCount();
        QTest::qWait(2 * wake + wake / 2);
        QCOMPARE(background.PassCount(), passes);
        w->state.Runner.CommandBusy = false;
        // Once the command is no longer busy, a pass must follow within three intervals.
        QTRY_VERIFY_WITH_TIMEOUT(background.PassCount() > passes, 3 * wake);

        // Another window is active.
        QWidget other;
        // A second window takes activation away from the main window.
        other.setWindowTitle(QStringLiteral("Other"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!window.isActiveWindow());
        passes = background.PassCount();
        QTest::qWait(2 * wake + wake / 2);
        QCOMPARE(background.PassCount(), passes);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Activating the main window again lets passes resume.
        QTRY_VERIFY_WITH_TIMEOUT(background.PassCount() > passes, 3 * wake);
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    void settingsFileRoundTrip() {
        // A bare session with no sign-in; only the settings folder matters here.
        TClientSession state;
        test::ScriptedPrompts prompts;
        QTemporaryDir dir;
        // The settings live in a temporary folder that is removed when the test ends.
        state.Access.SettingsFolder = SettingsFolder(dir.path());
        const QString file = state.Access.SettingsFolder + QStringLiteral("config.ini");
        {
            ui::MainWindow window(state, &prompts);
            app::WindowSettings settings(window, state.Access.SettingsFolder);
            // true loads the settings, false saves them. With no file yet, the window takes its
            // designed size.
            settings.FormData(true);  // first run: centred, designed size, defaults
            QCOMPARE(window.size(),
                     QSize(ui::MainWindow::DesignedWidth, ui::MainWindow::DesignedHeight));
            QVERIFY(settings.FriendlyConfig());
            QVERIFY(!settings.KeepLogs());
            window.show();
            window.move(40, 30);
            window.resize(900, 640);
            window.SetSidebarWidth(250);
            settings.FormData(false);
        }
        // Every position and setting key must be written, whatever its value.
        TIniFile ini(file);
        for (const char* key : {"State", "Left", "Top", "Width", "Height"})
            QVERIFY2(ini.Value(QStringLiteral("Positions"), QString::fromUtf8(key)).has_value(),
                     key);
        for (const char* key : {"SidebarWidth", "FriendlyConfig", "KeepLogs"})
            QVERIFY2(ini.Value(QStringLiteral("Settings"), QString::fromUtf8(key)).has_value(),
                     key);
        // State 0 is the normal window state; width and sidebar width hold the values set above.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Positions"), QStringLiteral("State"), -1), 0);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Positions"), QStringLiteral("Width"), -1), 900);
        QCOMPARE(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("SidebarWidth"), -1),
                 250);
        QCOMPARE(
            ini.ReadString(QStringLiteral("Settings"), QStringLiteral("FriendlyConfig"), QString()),
            QStringLiteral("1"));

        // Saved maximised: reopens maximised, with the normal bounds kept.
        {
            ui::MainWindow window(state, &prompts);
            app::WindowSettings settings(window, state.Access.SettingsFolder);
            settings.FormData(true);
            // The second window reopens with the saved 900×640 bounds.
            QCOMPARE(window.size(), QSize(900, 640));
            window.show();
            window.setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(window.isMaximized());
            settings.FormData(false);
        }
        TIniFile saved(file);
        // State 2 marks a maximised window, while Width still holds the normal bounds of 900.
        QCOMPARE(saved.ReadInteger(QStringLiteral("Positions"), QStringLiteral("State"), -1), 2);
        QCOMPARE(saved.ReadInteger(QStringLiteral("Positions"), QStringLiteral("Width"), -1), 900);
        {
            ui::MainWindow window(state, &prompts);
            app::WindowSettings settings(window, state.Access.SettingsFolder);
            settings.FormData(true);
            // The third window reopens maximised from the saved state.
            QVERIFY(window.windowState() & Qt::WindowMaximized);
        }
        QVERIFY(prompts.Unexpected.isEmpty());
    }
};

// Builds main with a QApplication. The moc include below is needed for the Q_OBJECT class declared
// in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
