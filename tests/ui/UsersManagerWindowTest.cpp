/*
 * Tests the users manager over a real main window signed in to the test host, finding its controls
 * by their accessible names. It checks the account files the manager changes on the host through
 * shell commands. initTestCase resets the host's servers and writes one settings folder that every
 * test signs in from. OpenManager opens the manager with an EditRules callback that always grants
 * the console of "lobby"; tests queue prompt answers before each press. The last test makes an
 * account and then signs in with it through a fresh folder's login dialog, driven by a polling
 * timer.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "UiTestSupport.h"
#include "access/Credentials.h"
#include "access/LoginFiles.h"
#include "ui/LoginDialog.h"
#include "ui/ServerListModel.h"
#include "ui/Sidebar.h"
#include "ui/UsersManagerWindow.h"

using namespace korvath;

// The users manager in the real main window, offscreen, signed in to the test
// host, every control found by its accessible name; and an account made
// there signing in through the login dialog.
class UsersManagerWindowTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // Prepared once in initTestCase; each SignIn builds a new window from it.
    test::TWindowHome home;

    // The manager over a signed-in main window; its rule editor grants the
    // console of "lobby" and nothing else.
    struct Manager {
        // Declared before window, so window is destroyed first, while the main window it is
        // parented to still exists.
        std::unique_ptr<test::TSignedInWindow> signedIn;
        std::unique_ptr<ui::UsersManagerWindow> window;
        // Counts EditRules calls; for example, one user added gives 1.
        int edits = 0;

        // Returns the first child of type T whose accessible name equals Name, or null; when names
        // repeat, the order of findChildren decides.
        template <typename T>
        T* Named(const QString& Name) const {
            for (T* w : window->findChildren<T*>())
                if (w->accessibleName() == Name) return w;
            return nullptr;
        }
        QListWidget* List() const { return Named<QListWidget>(QStringLiteral("Access users")); }
        // Each row's accessible text in list order, for example "carol, enabled, offline".
        QStringList Rows() const {
            QStringList rows;
            for (int i = 0; i < List()->count(); ++i)
                rows.append(List()->item(i)->data(Qt::AccessibleTextRole).toString());
            return rows;
        }
        // Presses the push button whose accessible name equals Caption.
        void Click(const char* Caption) {
            QTest::mouseClick(Named<QPushButton>(QString::fromUtf8(Caption)), Qt::LeftButton);
        }
    };

    // Returns null when sign-in fails or the manager never becomes exposed.
    std::unique_ptr<Manager> OpenManager() {
        auto m = std::make_unique<Manager>();
        m->signedIn = home.SignIn();
        if (!m->signedIn) return nullptr;
        m->window = std::make_unique<ui::UsersManagerWindow>(
            m->signedIn->state, m->signedIn->prompts, &m->signedIn->window());
        // The lambda keeps a raw pointer because m is moved out on return; the Manager object
        // itself stays at the same address.
        Manager* raw = m.get();
        // Instead of asking, sets the rules to the single server "lobby" with only its console,
        // and returns true to accept them.
        m->window->EditRules = [raw](TAccess& Rules, TCredentials&) {
            ++raw->edits;
            TServerAccess lobby;
            lobby.ServerID = QStringLiteral("lobby");
            lobby.ViewServer = true;
            lobby.PagesAccess = {TServPageAccess::Console};
            Rules.FServers = {lobby};
            return true;
        };
        // Reads the account list before the first show.
        m->window->Reload();
        m->window->show();
        if (!QTest::qWaitForWindowExposed(m->window.get())) return nullptr;
        return m;
    }

    // Lists the account files under Active and Inactive, one per line, for example
    // "Active/carol\n". The [ -f ] test skips a glob that matched nothing, and the trailing true
    // keeps the exit status zero.
    static QString Accounts() {
        return test::HostShell(QStringLiteral(
            "cd ~/Servers/Data/Accounts && for f in Active/* Inactive/*; do [ -f \"$f\" ] && "
            "echo \"$f\"; done; true"));
    }

private Q_SLOTS:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        // Resets the host before any test runs, so the account list starts empty.
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
    }

    // Rows in their three looks, adding a user, toggling by the state label
    // and by Space, and the buttons that need a row.
    void showsAddsAndToggles() {
        auto m = OpenManager();
        QVERIFY(m);
        QCOMPARE(m->window->windowTitle(), QStringLiteral("Access Users Manager"));
        QVERIFY(m->Rows().isEmpty());
        // With no rows, the empty label shows and the buttons that need a row are disabled.
        QVERIFY(m->window->findChild<QLabel*>(QStringLiteral("emptyLabel"))->isVisible());
        test::SaveShot(*m->window, "users-manager-empty");
        QVERIFY(!m->Named<QPushButton>(QStringLiteral("Edit Access"))->isEnabled());
        QVERIFY(!m->Named<QPushButton>(QStringLiteral("Delete"))->isEnabled());

        // Adding a user asks for the name and then the password, answered in this order.
        m->signedIn->prompts.QueueInput(QStringLiteral("carol"));
        m->signedIn->prompts.QueueInput(QStringLiteral("carol-pw"));
        m->Click("Add new user");
        QVERIFY(m->signedIn->prompts.AllAnswered());
        QCOMPARE(m->edits, 1);
        QCOMPARE(m->Rows(), QStringList{QStringLiteral("carol, enabled, offline")});
        QVERIFY(!m->window->findChild<QLabel*>(QStringLiteral("emptyLabel"))->isVisible());
        QCOMPARE(Accounts(), QStringLiteral("Active/carol\n"));

        // Another administrator's accounts: one disabled, one signed in now.
        const QString carolFile =
            test::HostShell(QStringLiteral("cat ~/Servers/Data/Accounts/Active/carol"));
        // Copies carol's file as a disabled dora and an enabled erin, and marks erin online by
        // writing "erin," to online.log.
        test::HostShell(QStringLiteral(
            "cd ~/Servers/Data/Accounts && cp Active/carol Inactive/dora && cp Active/carol "
            "Active/erin && printf 'erin,' > online.log"));
        m->window->Reload();
        // The enabled accounts come before the disabled dora, and only erin is shown online.
        QCOMPARE(m->Rows(), (QStringList{QStringLiteral("carol, enabled, offline"),
                                         QStringLiteral("erin, enabled, online"),
                                         QStringLiteral("dora, disabled, offline")}));
        QCOMPARE(m->Named<QLabel>(QStringLiteral("State of dora"))->text(),
                 QStringLiteral(" ❎️ Disabled "));
        QCOMPARE(m->Named<QLabel>(QStringLiteral("State of carol"))->cursor().shape(),
                 Qt::PointingHandCursor);
        test::SaveShot(*m->window, "users-manager");

        // A click on carol's label disables her; Space on her row enables her
        // again. The file moves and keeps its bytes.
        QTest::mouseClick(m->Named<QLabel>(QStringLiteral("State of carol")), Qt::LeftButton);
        // Waits until the list shows carol disabled; her file must then sit in Inactive with
        // unchanged content.
        QTRY_VERIFY(m->Rows().contains(QStringLiteral("carol, disabled, offline")));
        QCOMPARE(test::HostShell(QStringLiteral("cat ~/Servers/Data/Accounts/Inactive/carol")),
                 carolFile);
        m->List()->setFocus();
        // indexOf gives a qsizetype, so it is cast for setCurrentRow.
        m->List()->setCurrentRow(
            static_cast<int>(m->Rows().indexOf(QStringLiteral("carol, disabled, offline"))));
        QVERIFY(m->Named<QPushButton>(QStringLiteral("Edit Access"))->isEnabled());
        // Space toggles the current row, so carol is enabled again and back in the first row.
        QTest::keyClick(m->List(), Qt::Key_Space);
        QCOMPARE(m->Rows().value(0), QStringLiteral("carol, enabled, offline"));
        QCOMPARE(test::HostShell(QStringLiteral("cat ~/Servers/Data/Accounts/Active/carol")),
                 carolFile);
        // Reading the list again leaves no row selected.
        QVERIFY(!m->Named<QPushButton>(QStringLiteral("Delete"))->isEnabled());

        // Delete erin after the question.
        m->List()->setCurrentRow(1);
        // The Yes answers the "Are you sure?" question asked before erin's file is removed.
        m->signedIn->prompts.QueueYes();
        m->Click("Delete");
        QVERIFY(m->signedIn->prompts.AllAnswered());
        QCOMPARE(m->signedIn->prompts.Calls.back().Title, QStringLiteral("Are you sure?"));
        QCOMPARE(m->Rows(), (QStringList{QStringLiteral("carol, enabled, offline"),
                                         QStringLiteral("dora, disabled, offline")}));

        // The login key, shown for copying.
        m->signedIn->prompts.QueueInput(std::nullopt);
        QTest::mouseClick(m->Named<QToolButton>(QStringLiteral("Show login key")), Qt::LeftButton);
        QVERIFY(m->signedIn->prompts.AllAnswered());
        QCOMPARE(m->signedIn->prompts.Calls.back().Title, QStringLiteral("Access Key"));
        QCOMPARE(m->signedIn->prompts.Calls.back().Default,
                 MakeLoginKey(m->signedIn->state.Access.Credentials));
        QVERIFY(m->signedIn->prompts.Unexpected.isEmpty());
        // Empties the online.log written above, so no one shows online in later tests.
        test::HostShell(QStringLiteral("printf '' > ~/Servers/Data/Accounts/online.log"));
    }

    // The sidebar's users button opens the manager for a user who may view
    // users, and refuses one who may not.
    void opensFromTheSidebar() {
        auto w = home.SignIn();
        QVERIFY(w);
        QVERIFY(w->Show());
        auto* users = w->Find<QToolButton>(QStringLiteral("usersButton"));
        QVERIFY(users);
        QVERIFY(users->isEnabled());
        QCOMPARE(users->accessibleName(), QStringLiteral("Users"));
        QString seen;
        int modal = 0;
        QTimer poll;
        poll.setInterval(20);
        // Every 20 ms, looks for a visible manager among the top-level widgets. Once one is found,
        // it counts whether that manager is the active modal widget, records its title, and
        // accepts it, so the click below can return.
        connect(&poll, &QTimer::timeout, this, [&] {
            ui::UsersManagerWindow* manager = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<ui::UsersManagerWindow*>(top); m && m->isVisible())
                    manager = m;
            if (manager == nullptr) return;
            QApplication::activeModalWidget() == manager ? ++modal : 0;
            poll.stop();
            seen = manager->windowTitle();
            test::SaveShot(*manager, "users-manager-from-sidebar");
            manager->accept();
        });
        poll.start();
        QTest::mouseClick(users, Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("Access Users Manager"));
        QCOMPARE(modal, 1);

        // Rules in force that hold no main permission.
        w->AllowOnly({"lobby"}, {TServPageAccess::Console});
        w->state.Access.UserAccess.FPerms = {};
        w->prompts.QueueOk();
        QTest::mouseClick(users, Qt::LeftButton);
        QVERIFY(w->prompts.AllAnswered());
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Access error"));
        QCOMPARE(w->prompts.Calls.back().Text,
                 QStringLiteral("You are not allowed to view/manage users."));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // An account made in the manager signs in through the login dialog and
    // sees only what its rules give: the console of "lobby".
    void anAccountMadeHereSignsInWithItsRules() {
        {
            // In its own scope, so the manager and its signed-in window close before the fresh
            // sign-in.
            auto m = OpenManager();
            QVERIFY(m);
            m->signedIn->prompts.QueueInput(QStringLiteral("frank"));
            m->signedIn->prompts.QueueInput(QStringLiteral("frank-pw"));
            m->Click("Add new user");
            QVERIFY(m->signedIn->prompts.AllAnswered());
            QVERIFY(m->Rows().contains(QStringLiteral("frank, enabled, offline")));
        }
        // A second folder for the same host; removing its login.ini makes the sign-in open the
        // login dialog.
        test::TWindowHome fresh;
        QVERIFY(fresh.Prepare(*host));
        QVERIFY(QFile::remove(SettingsFolder(fresh.Path()) + LoginIniName));
        // The host account, whose login key goes into the dialog's key field.
        TCredentials hostAccount;
        hostAccount.Host = host->Host;
        hostAccount.Port = host->Port;
        hostAccount.Username = host->User;
        hostAccount.Password = host->Password;

        // The login dialog: the key, then the account's name and password.
        QTimer poll;
        poll.setInterval(20);
        int step = 0;
        // Step 0 fills in the key and presses Next. Step 1, once the username field shows, enters
        // frank's name and password and logs in, then stops polling. Reaching step 2 proves both
        // pages were passed.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* login = qobject_cast<ui::LoginDialog*>(QApplication::activeModalWidget());
            if (login == nullptr) return;
            auto* key = login->findChild<QLineEdit*>(QStringLiteral("keyEdit"));
            auto* user = login->findChild<QLineEdit*>(QStringLiteral("usernameEdit"));
            if (step == 0 && key->isVisible()) {
                step = 1;
                key->setText(MakeLoginKey(hostAccount));
                login->findChild<QPushButton*>(QStringLiteral("nextButton"))->click();
            } else if (step == 1 && user->isVisible()) {
                step = 2;
                poll.stop();
                user->setText(QStringLiteral("frank"));
                login->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
                    ->setText(QStringLiteral("frank-pw"));
                login->findChild<QPushButton*>(QStringLiteral("loginWithAccountButton"))->click();
            }
        });
        poll.start();
        auto w = fresh.SignIn();
        QVERIFY(w);
        QCOMPARE(step, 2);
        QCOMPARE(w->state.Access.UserAccess.UserID, QStringLiteral("frank"));
        // Reloads the list so frank's rules are applied to it.
        w->client->ReloadServers();
        // Every server but "lobby" is hidden behind "Server access denied".
        ui::ServerListModel* model = w->window().sidebar()->serverListModel();
        QStringList named;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r).data().toString() != QStringLiteral("Server access denied"))
                named.append(model->index(r).data().toString());
        QCOMPARE(named, QStringList{QStringLiteral("Lobby")});
        // Three rows in all: Lobby, and two rows shown as "Server access denied".
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(w->Show());
        w->Select("lobby");
        auto* pages = w->Find<QTabWidget>(QStringLiteral("serverPages"));
        QStringList shown;
        // Only visible tabs are counted; hidden ones stay in the widget.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->isTabVisible(i)) shown.append(pages->tabText(i));
        QCOMPARE(shown, QStringList{QStringLiteral("Console")});
        test::SaveShot(w->window(), "users-account-signed-in");
        QVERIFY(w->prompts.Unexpected.isEmpty());
        // Ends frank's session on the host.
        w->client->signIn().LogOff();
    }
};

QTEST_MAIN(UsersManagerWindowTest)
#include "UsersManagerWindowTest.moc"
