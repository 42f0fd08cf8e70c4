/*
 * Drives the add-ons page of the real main window against the test host. initTestCase prepares the
 * demo servers and puts plugin files on the host: several under lobby, and one under survival.
 * Each test signs in a fresh Window, opens a server's page, and finds controls by their accessible
 * names. Rows() reads the installed list as "+name" for ticked entries and "-name" for unticked
 * ones. File moves are checked with HostShell listings inside QTRY_COMPARE, which polls until the
 * listing matches or the timeout passes.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "UiTestSupport.h"
#include "access/SignIn.h"
#include "ui/TextEditorWindow.h"
#include "ui/pages/AddonsPage.h"

using namespace korvath;

// The "Mods && Plugins" page in the real main window, offscreen, signed in to
// the test host with the demo servers ("survival" runs, "lobby" is stopped),
// every control found by its accessible name.
class AddonsPageTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // Prepared once against the host in initTestCase; SignedIn builds each test's window from it.
    test::TWindowHome home;

    struct Window : test::TSignedInWindow {
        ui::AddonsPage* page() const { return Page<ui::AddonsPage>(); }
        void Open(const char* ID) {
            // Selects the server first so that the page opens on it; processEvents lets queued
            // work run before the test reads the controls.
            Select(ID);
            TSignedInWindow::Open(page());
            QCoreApplication::processEvents();
        }
        // The visible-or-not control of the page called Name.
        template <typename T>
        T* Named(const QString& Name) const {
            // Returns the first child whose accessible name matches exactly, visible or not, or
            // null when none does.
            for (T* w : page()->findChildren<T*>())
                if (w->accessibleName() == Name) return w;
            return nullptr;
        }
        QListWidget* List() const {
            for (QListWidget* w : page()->findChildren<QListWidget*>())
                if (w->accessibleName().startsWith(QStringLiteral("Installed "))) return w;
            return nullptr;
        }
        QStringList Rows() const {
            QStringList rows;
            QListWidget* list = List();
            // Each entry becomes "+" when ticked or "-" when not, followed by its text, e.g.
            // "+WorldEdit.jar"; List() must find the list.
            for (int i = 0; i < list->count(); ++i)
                rows << (list->item(i)->checkState() == Qt::Checked ? QStringLiteral("+")
                                                                    : QStringLiteral("-")) +
                            list->item(i)->text();
            return rows;
        }
    };

    std::unique_ptr<Window> SignedIn() {
        auto w = home.SignIn<Window>();
        // Null when sign-in or showing at the designed size fails; each test's QVERIFY(w) then
        // fails.
        if (!w || !w->Show({ui::MainWindow::DesignedWidth, ui::MainWindow::DesignedHeight}))
            return nullptr;
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        // Skipping in initTestCase skips every test in the class.
        if (host == nullptr) QSKIP(qPrintable(why));
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
        // Gives lobby WorldEdit.jar, Essentials.jar and Pack.ZIP enabled, Old.jar disabled, a
        // plugins/WorldEdit folder and world/datapacks, and gives survival plugins/live.jar; mkdir
        // -p and touch let a rerun succeed.
        test::HostShell(QStringLiteral(
            "cd ~/Servers/lobby && mkdir -p plugins/WorldEdit plugins_disabled world/datapacks && "
            "touch plugins/WorldEdit.jar plugins/Essentials.jar plugins_disabled/Old.jar "
            "plugins/Pack.ZIP && mkdir -p ~/Servers/survival/plugins && "
            "touch ~/Servers/survival/plugins/live.jar"));
    }

    void cleanupTestCase() {
        // Guarded so that a skipped run touches nothing on the host.
        if (host != nullptr) test::StopAllServers();
    }

    // The tabs, the list with its tick marks, the selection's buttons, a tick
    // that moves a file, the note of a kind without its folder, and the two
    // ways into the file browser.
    void listsTogglesAndSwitchesTabs() {
        auto w = SignedIn();
        QVERIFY(w);
        QStringList opened;
        // Records what the page asks the file browser to open: "home" for the home view, or the
        // folder for a bounded view.
        w->page()->OpenFilesHome = [&] { opened << QStringLiteral("home"); };
        w->page()->OpenFilesBounded = [&](const QString& Folder) { opened << Folder; };
        w->Open("lobby");
        auto* tabs = w->Named<QTabBar>(QStringLiteral("Add-on kinds"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 5);
        QCOMPARE(tabs->tabText(0), QStringLiteral("     Plugins     "));
        QCOMPARE(tabs->tabText(4), QStringLiteral("     Files     "));
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(w->Named<QLabel>(QStringLiteral("Installed plugins"))->isVisible());
        QVERIFY(!w->Named<QLabel>(QStringLiteral(" (disabled, server running)"))->isVisible());
        // The disabled Old.jar comes first, then the enabled files in this order; the
        // plugins/WorldEdit folder gives no row.
        QCOMPARE(w->Rows(),
                 (QStringList{QStringLiteral("-Old.jar"), QStringLiteral("+WorldEdit.jar"),
                              QStringLiteral("+Pack.ZIP"), QStringLiteral("+Essentials.jar")}));
        auto* del = w->Named<QPushButton>(QStringLiteral("Delete"));
        auto* unzip = w->Named<QPushButton>(QStringLiteral("Unzip"));
        QVERIFY(w->Named<QPushButton>(QStringLiteral("Cloud Download"))->isEnabled());
        QVERIFY(w->Named<QPushButton>(QStringLiteral("Browse"))->isEnabled());
        // Delete and Unzip need a selection, so both stay disabled until a row is clicked.
        QVERIFY(!del->isEnabled());
        QVERIFY(!unzip->isEnabled());
        QListWidget* list = w->List();
        // Row 2 is Pack.ZIP; the click lands at the centre of its rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(2)).center());
        QVERIFY(del->isEnabled());
        QVERIFY(unzip->isEnabled());
        test::SaveShot(w->window(), "addons-plugins");

        // "Unzip" on Pack.ZIP: refused by the case-sensitive test.
        w->prompts.QueueOk();
        QTest::mouseClick(unzip, Qt::LeftButton);
        QVERIFY(w->prompts.AllAnswered());
        // An upper-case ".ZIP" is not accepted as a zip, so the page shows this message and unzips
        // nothing.
        QCOMPARE(w->prompts.Calls.back().Text, QStringLiteral("That file is not a arhived zip."));

        // Unticking moves the file into the "_disabled" folder.
        list->item(1)->setCheckState(Qt::Unchecked);
        // ls sorts its output, so Old.jar is listed before WorldEdit.jar.
        QTRY_COMPARE(test::HostShell(QStringLiteral("ls ~/Servers/lobby/plugins_disabled")),
                     QStringLiteral("Old.jar\nWorldEdit.jar\n"));
        QCOMPARE(w->Rows().at(1), QStringLiteral("-WorldEdit.jar"));
        // Ticking it again moves the file back, leaving only Old.jar in the disabled folder.
        w->List()->item(1)->setCheckState(Qt::Checked);
        QTRY_COMPARE(test::HostShell(QStringLiteral("ls ~/Servers/lobby/plugins_disabled")),
                     QStringLiteral("Old.jar\n"));

        // A kind without its folder shows the note instead of the list.
        tabs->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const QString note = QStringLiteral(
            "It seems mods are not configured. This server may not support mods or the server "
            "has never been started.");
        QVERIFY(w->Named<QLabel>(note) && w->Named<QLabel>(note)->isVisible());
        QVERIFY(!w->List()->isVisible());
        test::SaveShot(w->window(), "addons-not-configured");

        // "Files" opens the browser at its home view; "Browse" bounded to the
        // kind's folder.
        tabs->setCurrentIndex(4);
        QCoreApplication::processEvents();
        QVERIFY(w->page()->FilesTab()->isVisible());
        // Switching to the Files tab called OpenFilesHome once.
        QCOMPARE(opened, QStringList{QStringLiteral("home")});
        tabs->setCurrentIndex(3);
        QCoreApplication::processEvents();
        QVERIFY(w->Named<QLabel>(QStringLiteral("Installed datapacks"))->isVisible());
        // Browse on the datapacks tab switches to Files, which records "home" again, and then
        // opens a view bounded to the kind's folder.
        QTest::mouseClick(w->Named<QPushButton>(QStringLiteral("Browse")), Qt::LeftButton);
        QCOMPARE(tabs->currentIndex(), 4);
        QCOMPARE(opened, (QStringList{QStringLiteral("home"), QStringLiteral("home"),
                                      QStringLiteral("~/Servers/lobby/world/datapacks/")}));
        QVERIFY(w->page()->FilesTab()->isVisible());
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // "Browse" opens the real file browser inside the kind's folder, which
    // "Directory up" cannot leave; a double-click on a text file opens it in
    // an editor window beside the main window, which saves it back.
    void browseOpensTheBrowserAndTheEditor() {
        // The doubled backslash reaches printf as \n, so the file holds "max: 1" and a newline.
        test::HostShell(QStringLiteral("printf 'max: 1\\n' > ~/Servers/lobby/plugins/notes.yml"));
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("lobby");
        QTest::mouseClick(w->Named<QPushButton>(QStringLiteral("Browse")), Qt::LeftButton);
        auto* tiles = w->Named<QListView>(QStringLiteral("Files"));
        QVERIFY(tiles && tiles->isVisible());
        QVERIFY(w->Named<QAbstractButton>(QStringLiteral("Location: ~/Servers/lobby/plugins/")));
        // The Home button is hidden while the view is bounded.
        QVERIFY(!w->Named<QAbstractButton>(QStringLiteral("Home"))->isVisible());
        QTest::mouseClick(w->Named<QAbstractButton>(QStringLiteral("Directory up")),
                          Qt::LeftButton);
        // The location is unchanged after "Directory up", so the bound held.
        QVERIFY(w->Named<QAbstractButton>(QStringLiteral("Location: ~/Servers/lobby/plugins/")));
        QModelIndex notes;
        // Finds the notes.yml tile by its display text, because the row order is not fixed here.
        for (int row = 0; row < tiles->model()->rowCount(); ++row)
            if (tiles->model()->index(row, 0).data().toString() == QStringLiteral("notes.yml"))
                notes = tiles->model()->index(row, 0);
        QVERIFY(notes.isValid());
        const QPoint at = tiles->visualRect(notes).center();
        // A single click selects the tile before the double-click opens it.
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tiles->viewport(), Qt::LeftButton, {}, at);
        ui::TextEditorWindow* editor = nullptr;
        // Polls until the editor window exists; the assignment inside the condition keeps the
        // pointer for the checks below.
        QTRY_VERIFY((editor = w->window().findChild<ui::TextEditorWindow*>()) != nullptr);
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->isModal());
        auto* box = editor->findChild<QPlainTextEdit*>();
        QCOMPARE(box->toPlainText(), QStringLiteral("max: 1\n"));
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, QStringLiteral("min: 0"));
        // Ctrl+S saves; the expected file ends in a newline even though none was typed after "min:
        // 0".
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(test::HostShell(QStringLiteral("cat ~/Servers/lobby/plugins/notes.yml")),
                     QStringLiteral("max: 1\nmin: 0\n"));
        test::SaveShot(w->window(), "addons-browse");
        editor->close();
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // While the server runs the heading strip is unusable and says why; the
    // tick marks still move files.
    void runningServerKeepsTicking() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("survival");
        // survival is running, so the heading strip shows the reason and its buttons are disabled.
        QVERIFY(w->Named<QLabel>(QStringLiteral(" (disabled, server running)"))->isVisible());
        QVERIFY(!w->Named<QPushButton>(QStringLiteral("Cloud Download"))->isEnabled());
        QVERIFY(!w->Named<QPushButton>(QStringLiteral("Browse"))->isEnabled());
        QCOMPARE(w->Rows(), QStringList{QStringLiteral("+live.jar")});
        test::SaveShot(w->window(), "addons-running");
        // The list stays enabled, so ticks still work while the server runs.
        QVERIFY(w->List()->isEnabled());
        w->List()->item(0)->setCheckState(Qt::Unchecked);
        // The 2>/dev/null and || true turn a missing folder into empty output rather than a failed
        // command, which HostShell would throw on, so QTRY can keep polling.
        QTRY_COMPARE(test::HostShell(QStringLiteral(
                         "ls ~/Servers/survival/plugins_disabled 2>/dev/null || true")),
                     QStringLiteral("live.jar\n"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AddonsPageTest)
#include "AddonsPageTest.moc"
