#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "access/AccessRules.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/Client.h"
#include "session/ClientSession.h"
#include "ui/MainWindow.h"
#include "ui/ServerView.h"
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

// The real main window, offscreen, signed in to the test host: the client's
// state, the scripted prompts it asks, and the client that wires them.
struct TSignedInWindow {
    TClientSession state;
    ScriptedPrompts prompts;
    std::unique_ptr<app::Client> client;

    ui::MainWindow& window() const { return client->window(); }
    // A page of the server view by its class.
    template <typename TPage>
    TPage* Page() const {
        return window().serverView()->FindPage<TPage>();
    }
    // A widget of the window by its object name.
    template <typename T>
    T* Find(const QString& Name) const {
        return window().findChild<T*>(Name);
    }
    // The catalogue row of a server ID, -1 when there is none.
    int Row(const char* ID) const { return state.Servers.SearchServerID(QString::fromUtf8(ID)); }
    // Selects a server as a click in the sidebar does.
    void Select(const char* ID) { client->SelectServer(Row(ID)); }
    // Makes Page the current tab of the server view.
    void Open(QWidget* Page) {
        Find<QTabWidget>(QStringLiteral("serverPages"))->setCurrentWidget(Page);
    }
    // Turns the access rules on: the user may see only the servers IDs, each
    // with the pages Pages; then the server list is loaded again.
    void AllowOnly(std::initializer_list<const char*> IDs, const TServPageAccessSet& Pages) {
        TAccess& rules = state.Access.UserAccess;
        rules.Enabled = true;
        for (const char* id : IDs) {
            TServerAccess rule;
            rule.ServerID = QString::fromUtf8(id);
            rule.ViewServer = true;
            rule.PagesAccess = Pages;
            rules.AddServer(rule);
        }
        client->ReloadServers();
    }
    // Shows the window, at Size when one is given, and waits until it shows.
    bool Show(QSize Size = {}) {
        if (Size.isValid()) window().resize(Size);
        window().show();
        return QTest::qWaitForWindowExposed(&window());
    }
};

// A settings folder of its own with the saved sign-in ("login.ini") and the
// known host key of the test host, from which each window signs in as the
// client does at start-up.
class TWindowHome {
public:
    // Writes the sign-in and the host key of Host; false when it cannot.
    bool Prepare(const TTestHost& Host) {
        if (!FDir.isValid()) return false;
        TCredentials c;
        c.Host = Host.Host;
        c.Port = Host.Port;
        c.Username = Host.User;
        c.Password = Host.Password;
        if (!WriteLogin(SettingsFolder(FDir.path()) + LoginIniName, c)) return false;
        QFile known(KnownHosts());
        if (!known.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        known.write(QStringLiteral("[%1]:%2 %3\n")
                        .arg(Host.Host)
                        .arg(Host.Port)
                        .arg(Host.HostKeyLine.section(QLatin1Char(' '), 0, 1))
                        .toUtf8());
        return true;
    }

    QString Path() const { return FDir.path(); }

    // A new window signed in from this folder (a TSignedInWindow or a test's
    // own extension of it), not yet shown; null when the sign-in fails.
    template <typename TWindow = TSignedInWindow>
    std::unique_ptr<TWindow> SignIn() const {
        auto w = Unsigned<TWindow>();
        if (!w->client->signIn().BeginLogin()) return nullptr;
        return w;
    }
    // A new window that signs in from this folder, not signed in yet.
    template <typename TWindow = TSignedInWindow>
    std::unique_ptr<TWindow> Unsigned() const {
        auto w = std::make_unique<TWindow>();
        w->client = std::make_unique<app::Client>(w->state, &w->prompts);
        w->client->signIn().DataRoot = FDir.path();
        w->client->signIn().KnownHostsFile = KnownHosts();
        return w;
    }

private:
    QString KnownHosts() const { return FDir.filePath(QStringLiteral("known_hosts")); }

    QTemporaryDir FDir;
};

}  // namespace korvath::test
