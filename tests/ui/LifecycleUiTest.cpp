/*
 * Drives the server lifecycle parts of the real main window against the test host: the create
 * dialog on its own, then "New", the software and management pages, and the Start and terminate
 * buttons. Each test gets a fresh signed-in window from the shared home, which initTestCase
 * prepares once. Prompts are answered from a script queued before the click that raises them. Each
 * test checks afterwards that no unscripted prompt appeared. Host changes made by a test are
 * undone by shell commands, and cleanupTestCase stops every server that is still running.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "UiTestSupport.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/Client.h"
#include "session/ClientSession.h"
#include "ui/CreateServerDialog.h"
#include "ui/MainWindow.h"
#include "ui/ServerListModel.h"
#include "ui/ServerView.h"
#include "ui/Sidebar.h"
#include "ui/Theme.h"
#include "ui/pages/ManagementPage.h"
#include "ui/pages/SoftwarePage.h"

using namespace korvath;

// The create dialog, "New", the "Server Software" and "Server Management"
// pages and the Start and terminate buttons of the real main window,
// offscreen, signed in to the test host with the demo servers.
class LifecycleUiTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // Prepared once in initTestCase against the test host; every test asks it for a new signed-in
    // window, so no window state carries over between tests.
    test::TWindowHome home;

    // Returns null when sign-in fails, so the caller's QVERIFY(w) fails the test instead of using
    // a missing window.
    std::unique_ptr<test::TSignedInWindow> SignedIn() {
        auto w = home.SignIn();
        if (!w) return nullptr;
        // The Security Login confirmed a moment ago.
        w->client->signIn().AdminRecheck.LastSecurityLogin = QDateTime::currentDateTimeUtc();
        // Shown because isVisible checks on its widgets, such as the running note, are true only
        // inside a shown window.
        w->window().show();
        return w;
    }

    // KORVATH_SCREENSHOT_DIR=/tmp/shots ui_LifecycleUiTest

    static void OpenPage(ui::MainWindow& Window, QWidget* Page) {
        // A failed QVERIFY returns from this helper only; the failure is still recorded and the
        // test fails.
        auto* tabs = Window.findChild<QTabWidget*>(QStringLiteral("serverPages"));
        QVERIFY(tabs != nullptr);
        const int tab = tabs->indexOf(Page);
        // A tab that exists but is hidden counts as a failure, just as a missing page does.
        QVERIFY(tab >= 0 && tabs->isTabVisible(tab));
        tabs->setCurrentIndex(tab);
    }

    // Clears the field first, so the text replaces what was there. It sends real key events, so
    // whatever the field does while typing applies, as it would for a user.
    static void TypeInto(QLineEdit* Edit, const QString& Text) {
        Edit->clear();
        QTest::keyClicks(Edit, Text);
    }

private Q_SLOTS:
    // Skips the whole test case, with the reason, when no test host is available.
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
    }

    // Runs only if a host was found. It stops servers the tests started, such as the lobby started
    // by startAndTerminateButtons.
    void cleanupTestCase() {
        if (host != nullptr) test::StopAllServers();
    }

    // A store of two entries; the combo starts on the first one.
    void createDialogCleansAndRefuses() {
        ui::CreateServerDialog dialog({test::StandinEntry, QStringLiteral("paper_1.20.1.jar")},
                                      nullptr);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Create new software"));
        QCOMPARE(dialog.softwareCombo()->currentText(), test::StandinEntry);
        // Nothing has been typed yet, so "Create" starts disabled.
        QVERIFY(!dialog.createButton()->isEnabled());
        // Each field needs an accessible name so a screen reader can announce it.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 dialog.nameEdit(), dialog.idEdit(), dialog.folderEdit(), dialog.softwareCombo()})
            QVERIFY(!w->accessibleName().isEmpty());

        TypeInto(dialog.nameEdit(), QStringLiteral("My Server"));
        TypeInto(dialog.idEdit(), QStringLiteral("My Server"));
        TypeInto(dialog.folderEdit(), QStringLiteral("My Server"));
        // "My Server" becomes "my-server" in the ID field, which is lowercased with the space
        // turned into "-". In the folder field it becomes "My-Server", where case is kept and only
        // the space changes.
        QCOMPARE(dialog.idEdit()->text(), QStringLiteral("my-server"));
        QCOMPARE(dialog.folderEdit()->text(), QStringLiteral("My-Server"));
        QVERIFY(dialog.createButton()->isEnabled());
        QVERIFY(dialog.problemLabel()->isHidden());
        test::SaveShot(dialog, "create-dialog");

        // Typing in the middle keeps the caret where it was.
        dialog.idEdit()->setCursorPosition(2);
        // With the caret at 2 in "my-server", "X" arrives as "x" and " " as "-". The text becomes
        // "myx--server" and the caret sits at 4, just after the two inserted characters.
        QTest::keyClicks(dialog.idEdit(), QStringLiteral("X "));
        QCOMPARE(dialog.idEdit()->text(), QStringLiteral("myx--server"));
        QCOMPARE(dialog.idEdit()->cursorPosition(), 4);

        // A comma in any field, or an ID outside the safe set, keeps "Create"
        // disabled and says why.
        const struct {
            QLineEdit* Edit;
            const char* Text;
        } refusals[] = {{dialog.nameEdit(), "My, Server"},
                        {dialog.idEdit(), "my,server"},
                        {dialog.folderEdit(), "My,Server"},
                        {dialog.idEdit(), "it's"}};
        for (const auto& r : refusals) {
            // The good value is kept so each refusal is put back afterwards. Each case is then
            // tested alone, with "Create" shown to be enabled again.
            const QString good = r.Edit->text();
            TypeInto(r.Edit, QString::fromUtf8(r.Text));
            QVERIFY2(!dialog.createButton()->isEnabled(), r.Text);
            QVERIFY2(dialog.problemLabel()->isVisible(), r.Text);
            // Only the apostrophe case has its message text checked word for word; the comma cases
            // only need the label shown.
            if (r.Edit == dialog.idEdit() && QString::fromUtf8(r.Text) == QStringLiteral("it's")) {
                QCOMPARE(dialog.problemLabel()->text(),
                         QStringLiteral("A server ID may hold only the letters a to z, the digits "
                                        "0 to 9, \"-\" and \"_\"."));
                test::SaveShot(dialog, "create-dialog-refusal");
            }
            TypeInto(r.Edit, good);
            QVERIFY(dialog.createButton()->isEnabled());
        }

        // An empty store: nothing to create from, and the dialog says so.
        ui::CreateServerDialog empty({}, nullptr);
        // All three fields hold valid values, so only the empty store can keep "Create" disabled.
        TypeInto(empty.nameEdit(), QStringLiteral("A"));
        TypeInto(empty.idEdit(), QStringLiteral("a"));
        TypeInto(empty.folderEdit(), QStringLiteral("a"));
        QVERIFY(!empty.createButton()->isEnabled());
        QVERIFY(
            empty.problemLabel()->text().startsWith(QStringLiteral("The software store is empty")));
    }

    void newCreatesAServer() {
        auto w = SignedIn();
        QVERIFY(w);
        ui::MainWindow& window = w->window();
        auto* newButton = window.findChild<QPushButton*>(QStringLiteral("newButton"));
        QVERIFY(newButton != nullptr && newButton->isEnabled());
        QCOMPARE(newButton->accessibleName(), QStringLiteral("New"));
        // Set only if the combo held exactly one entry, meaning the test host's store offers a
        // single software.
        bool filled = false;
        // The dialog opens after the store list came (the command runs its own
        // event loop): look for it until it shows, at most for a while.
        QTimer poll;
        // Counts poll ticks that found no dialog. At 25 ms a tick, 400 tries give up after about
        // ten seconds, and filled then stays false.
        int tries = 0;
        connect(&poll, &QTimer::timeout, this, [&] {
            // The dialog becomes the active modal widget once its own loop runs. Any other modal
            // widget casts to null and counts as a miss.
            auto* dialog = qobject_cast<ui::CreateServerDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (++tries > 400) poll.stop();
                return;
            }
            poll.stop();
            TypeInto(dialog->nameEdit(), QStringLiteral("Mini Game"));
            TypeInto(dialog->idEdit(), QStringLiteral("Mini Game"));
            TypeInto(dialog->folderEdit(), QStringLiteral("Mini Game"));
            filled = dialog->softwareCombo()->count() == 1;
            test::SaveShot(*dialog, "create-dialog-over-window");
            // Clicking Create from inside the timer ends the dialog's loop, and that lets the
            // click on "New" below return.
            QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        });
        poll.start(25);
        // Does not return until the dialog closes, because the poll above runs inside the dialog's
        // event loop.
        QTest::mouseClick(newButton, Qt::LeftButton);
        QVERIFY(filled);
        QVERIFY(w->prompts.Unexpected.isEmpty());
        const int row = w->Row("mini-game");
        QVERIFY(row >= 0);
        // The typed "Mini Game" becomes the folder "Mini-Game", following the same cleaning rule
        // as the folder field above.
        QCOMPARE(w->state.Servers.Servers[row].Folder, QStringLiteral("Mini-Game"));
        // The three demo servers plus the new one.
        QCOMPARE(window.sidebar()->serverListModel()->rowCount(), 4);
        QCOMPARE(test::HostShell(QStringLiteral("ls ~/Servers/Mini-Game")),
                 QStringLiteral("eula.txt\nserver.jar\nstart.sh\n"));
        // Removes the folder, the service script and the server's line in info.conf, so the host
        // again holds only the demo servers.
        test::HostShell(
            QStringLiteral("rm -r ~/Servers/Mini-Game ~/Servers/Services/mini-game.sh && "
                           "sed -i '/,mini-game,/d' ~/Servers/Data/info.conf"));
    }

    void softwareAndManagementPages() {
        auto w = SignedIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        window.resize(1180, 760);
        auto* software = window.serverView()->FindPage<ui::SoftwarePage>();
        auto* management = window.serverView()->FindPage<ui::ManagementPage>();
        QVERIFY(software != nullptr && management != nullptr);
        QCOMPARE(software->Caption(), QStringLiteral("Server Software"));

        // A stopped server: everything of the management page can be used.
        w->Select("lobby");
        OpenPage(window, management);
        // For a stopped server, each of these seven buttons must be enabled, and its accessible
        // name must equal its caption.
        for (const char* caption :
             {"Delete Server", "Clone Server", "Clone Server Config", "Load new picture",
              "Change Server Name", "Change Server ID", "Change Folder Name"}) {
            QPushButton* b = management->Button(QString::fromUtf8(caption));
            QVERIFY2(b != nullptr && b->isEnabled(), caption);
            QCOMPARE(b->accessibleName(), QString::fromUtf8(caption));
        }
        test::SaveShot(window, "management-stopped");

        // The store list: version over name; "Install Software" waits for a pick.
        OpenPage(window, software);
        QCOMPARE(software->VersionText(), QStringLiteral("Korvath-standin-1.20.4"));
        QCOMPARE(software->SoftwareText(), test::StandinEntry);
        QListWidget* store = software->storeList();
        QCOMPARE(store->count(), 1);
        QCOMPARE(store->item(0)->text(), QStringLiteral("Korvath-standin-1.20.4"));
        // Installing needs a store entry picked first.
        QVERIFY(!software->installButton()->isEnabled());
        store->setCurrentRow(0);
        QVERIFY(software->installButton()->isEnabled());
        test::SaveShot(window, "software");
        // Leaving the page and coming back clears the pick, so Install is disabled again.
        OpenPage(window, management);
        OpenPage(window, software);
        QVERIFY(!software->installButton()->isEnabled());

        // A running server: delete and the ID and folder changes wait.
        w->Select("survival");
        OpenPage(window, management);
        for (const char* caption : {"Delete Server", "Change Server ID", "Change Folder Name"})
            QVERIFY2(!management->Button(QString::fromUtf8(caption))->isEnabled(), caption);
        // Renaming stays allowed while the server runs.
        QVERIFY(management->Button(QStringLiteral("Change Server Name"))->isEnabled());
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("runningNoteLabel"))->isVisible());
        test::SaveShot(window, "management-running");

        // Install while it runs: the warning.
        OpenPage(window, software);
        store->setCurrentRow(0);
        // Scripts the answer to the next prompt, the warning that the click below raises.
        w->prompts.QueueOk();
        QTest::mouseClick(software->installButton(), Qt::LeftButton);
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Change Server Software"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    void startAndTerminateButtons() {
        auto w = SignedIn();
        QVERIFY(w);
        app::Client& client = *w->client;
        ui::MainWindow& window = client.window();
        w->Select("lobby");
        auto* start = window.findChild<QPushButton*>(QStringLiteral("startButton"));
        auto* terminate = window.findChild<QPushButton*>(QStringLiteral("terminateButton"));
        // The lobby is stopped: it can be started but not terminated.
        QVERIFY(start->isEnabled() && !terminate->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        // Polls up to 100 times, 0.1 s apart, for a tmux session named exactly "lobby". The "="
        // asks tmux for an exact name match. The final "true" keeps the exit code zero if it never
        // comes up; the output is then empty and the comparison fails.
        const QString running = QStringLiteral(
            "for i in $(seq 100); do tmux has-session -t '=lobby' 2>/dev/null && echo up && "
            "break; sleep 0.1; done; true");
        QCOMPARE(test::HostShell(running), QStringLiteral("up\n"));
        // Refreshes the client's view of the host so it sees the lobby running and enables
        // terminate.
        client.BackgroundUpdate();
        QVERIFY(terminate->isEnabled());
        // Answers "Yes" to the confirmation that terminate asks for.
        w->prompts.QueueYes();
        QTest::mouseClick(terminate, Qt::LeftButton);
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Are you sure?"));
        // The background pass ran at once.
        QVERIFY(start->isEnabled());
        // The client's own state, not only the buttons, must show the lobby stopped.
        QVERIFY(!w->state.Servers.CurrentServer().Running());
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }
};

// Builds main with a QApplication. The moc include below is needed because a Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(LifecycleUiTest)
#include "LifecycleUiTest.moc"
