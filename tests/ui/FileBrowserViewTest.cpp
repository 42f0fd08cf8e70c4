/*
 * Tests the server file browser widget by itself, offscreen, against a folder tree built on the
 * test host under ~/Servers/lobby. initTestCase prepares the tree and a session bound to that
 * server, then builds one FileBrowserView that all tests share, so each test begins by calling
 * OpenHome or OpenBounded. The administrator check is replaced by a lambda that counts its calls
 * and answers with allow. Widgets are found by accessible name through Named, and the list is read
 * and driven through Names and Choose.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "SessionOnHost.h"
#include "TestHost.h"
#include "UiTestSupport.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"
#include "ui/pages/FileBrowserView.h"

using namespace korvath;

namespace {

// Short form for the UTF-8 literals used throughout the tests.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

}  // namespace

// The server file browser on its own, offscreen, signed in to the test host,
// with the server "lobby" selected; driven through the accessible names.
class FileBrowserViewTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // The view is declared after the session and the prompts, so it is destroyed before them.
    std::unique_ptr<TClientSession> state;
    std::unique_ptr<test::ScriptedPrompts> prompts;
    std::unique_ptr<ui::FileBrowserView> view;
    int checks = 0;      // how often the administrator check ran
    bool allow = false;  // what it answers

    // Returns the first child of type T whose accessible name equals Name, or nullptr; the
    // Location button carries the path in its name, so it is found only while that path is shown.
    template <typename T = QWidget>
    T* Named(const QString& Name) const {
        for (T* w : view->findChildren<T*>())
            if (w->accessibleName() == Name) return w;
        return nullptr;
    }
    // The entry list, looked up by object name on each call.
    QListView* List() const { return view->findChild<QListView*>(Q("browserList")); }
    // Display texts of column 0 in row order, the order the view shows its entries in.
    QStringList Names() const {
        QStringList names;
        const QAbstractItemModel* m = List()->model();
        for (int i = 0; i < m->rowCount(); ++i) names.append(m->index(i, 0).data().toString());
        return names;
    }
    // Makes the entry with exactly this text current; QFAIL ends the test when none matches.
    void Choose(const QString& Name) {
        const QAbstractItemModel* m = List()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data().toString() == Name) {
                List()->setCurrentIndex(m->index(i, 0));
                return;
            }
        QFAIL("no such entry");
    }

private slots:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        // The dark theme is applied only when screenshots are being taken.
        if (!qEnvironmentVariableIsEmpty("KORVATH_SCREENSHOT_DIR"))
            ui::ApplyDarkTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        test::ResetHostTree();
        // Zeta.txt and alpha.txt check sort order, and many/ gets 100 folders d-0001 to d-0100
        // plus 9900 files entry-00001.dat to entry-09900.dat, 10000 entries in all.
        test::HostShell(
            Q("cd ~/Servers && mkdir -p lobby/world/datapacks lobby/plugins/config && "
              "printf z > lobby/plugins/Zeta.txt && printf a > lobby/plugins/alpha.txt && "
              "printf 'eula=true' > lobby/eula.txt && printf j > lobby/server.jar && "
              "printf l > 'lobby/a rather long file name that will not fit its tile.properties' && "
              "mkdir lobby/many && cd lobby/many && mkdir d-{0001..0100} && "
              "seq -f 'entry-%05g.dat' 9900 | xargs touch"));
        state = std::make_unique<TClientSession>();
        test::UseTestHostServer(*state, *host, Q("Lobby"), Q("lobby"), Q("lobby"));
        prompts = std::make_unique<test::ScriptedPrompts>();
        view = std::make_unique<ui::FileBrowserView>(*state, *prompts);
        // Replaces the administrator check: each call adds one to checks and answers with allow.
        view->Authenticate = [this] {
            ++checks;
            return allow;
        };
        view->resize(900, 520);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // Drops the view first, then requires that Unexpected is empty.
    void cleanupTestCase() {
        view.reset();
        if (prompts) QCOMPARE(prompts->Unexpected, QStringList());
    }

    void homeHidesBehindTheAccessPanel() {
        view->OpenHome();
        auto* panel =
            Named<QPushButton>(Q("You do not have access to the Server Browser. Click "
                                 "to request administrator permission"));
        QVERIFY(panel != nullptr);
        QVERIFY(panel->isVisible());
        QVERIFY(!view->BrowserShown());
        // A refusal counts one check and keeps the browser hidden; the panel also takes Space, and
        // with allow true that second check shows the four home entries.
        allow = false;
        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(checks, 1);
        QVERIFY(!view->BrowserShown());
        allow = true;
        panel->setFocus();
        QTest::keyClick(panel, Qt::Key_Space);
        QCOMPARE(checks, 2);
        QVERIFY(view->BrowserShown());
        QCOMPARE(Names(),
                 (QStringList{Q("Server Root"), Q("World Files"), Q("Plugins"), Q("Datapacks")}));
        // The location button's name carries the current place; clicking it copies that text.
        auto* location = Named<QPushButton>(Q("Location: home"));
        QVERIFY(location != nullptr);
        QTest::mouseClick(location, Qt::LeftButton);
        QCOMPARE(prompts->Clipboard, Q("home"));
        test::SaveShot(*view, "file-browser-home");
    }

    void buttonsFollowTheSelection() {
        // Every button has its hint as tooltip and accessible name.
        const struct {
            const char* Hint;
            bool Home, Folder, File;  // enabled in the home view, on a folder, on a file
        } buttons[] = {
            {"Home", true, true, true},
            {"Directory up", true, true, true},
            {"Delete Item", false, true, true},
            {"Create Folder", false, true, true},
            {"Create File", false, true, true},
            {"Edit Item", false, false, true},
            {"Rename Item", false, true, true},
            {"Copy Item", true, true, true},
            {"Move Item'", true, true, true},
            {"Unzip file", false, false, true},
            {"Download from cloud", false, true, true},
            {"Upload", false, true, true},
            {"Download", false, true, true},
        };
        view->OpenHome();
        allow = true;
        QTest::mouseClick(Named<QPushButton>(Q("You do not have access to the Server Browser. "
                                               "Click to request administrator permission")),
                          Qt::LeftButton);
        // At home with Server Root selected, only Home, Directory up, Copy Item and Move Item are
        // enabled.
        Choose(Q("Server Root"));
        for (const auto& b : buttons) {
            auto* button = Named<QToolButton>(Q(b.Hint));
            QVERIFY2(button != nullptr, b.Hint);
            QCOMPARE(button->toolTip(), Q(b.Hint));
            QCOMPARE(button->isEnabled(), b.Home);
        }
        // Enter opens the selected folder.
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key_Return);
        // Opening Server Root lands in ~/Servers/lobby/.
        QVERIFY(Named<QPushButton>(Q("Location: ~/Servers/lobby/")) != nullptr);
        Choose(Q("world"));
        for (const auto& b : buttons)
            QCOMPARE(Named<QToolButton>(Q(b.Hint))->isEnabled(), b.Folder);
        Choose(Q("eula.txt"));
        for (const auto& b : buttons) QCOMPARE(Named<QToolButton>(Q(b.Hint))->isEnabled(), b.File);
        test::SaveShot(*view, "file-browser-listing");
        // The Delete key asks about the selected entry; No keeps it.
        prompts->QueueNo();
        // The prompt names the entry; answering No leaves it listed.
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(prompts->Calls.back().Text, Q("Are you sure you want to delete \"eula.txt\""));
        QVERIFY(Names().contains(Q("eula.txt")));
        // A double-click on a text file opens the editor, on a folder the folder.
        QStringList opened;
        // Records each editor request as path|name|load or path|name|new instead of opening an
        // editor.
        view->OpenEditor = [&](const THostPath& Path, const QString& Name, bool Load) {
            opened.append(Path.Text() + Q("|") + Name + (Load ? Q("|load") : Q("|new")));
        };
        // Each entry is clicked, then double-clicked at its centre: only eula.txt opens the
        // editor, server.jar opens nothing, and plugins is entered, so the list then shows its
        // contents.
        for (const char* name : {"eula.txt", "server.jar", "plugins"}) {
            Choose(Q(name));
            const QRect r = List()->visualRect(List()->currentIndex());
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
        }
        QCOMPARE(opened, QStringList{Q("~/Servers/lobby/eula.txt|eula.txt|load")});
        // Folders come before files, and Zeta.txt before alpha.txt, so capitals sort first.
        QCOMPARE(Names(), (QStringList{Q("config"), Q("Zeta.txt"), Q("alpha.txt")}));
        // Two ups from plugins still end at the server folder, so going up stops there.
        QTest::mouseClick(Named<QToolButton>(Q("Directory up")), Qt::LeftButton);
        QTest::mouseClick(Named<QToolButton>(Q("Directory up")), Qt::LeftButton);
        QVERIFY(Named<QPushButton>(Q("Location: ~/Servers/lobby/")) != nullptr);
        // Home returns to the home view.
        QTest::mouseClick(Named<QToolButton>(Q("Home")), Qt::LeftButton);
        QVERIFY(Named<QPushButton>(Q("Location: home")) != nullptr);
    }

    // OpenBounded skips the access panel and the check, hides Home, and keeps Directory up from
    // leaving the given folder.
    void boundedBrowserShowsAtOnceWithoutHome() {
        checks = 0;
        view->OpenHome();
        view->OpenBounded(Q("~/Servers/lobby/plugins"));
        QVERIFY(view->BrowserShown());
        QCOMPARE(checks, 0);
        QVERIFY(!Named<QToolButton>(Q("Home"))->isVisible());
        QVERIFY(Named<QPushButton>(Q("Location: ~/Servers/lobby/plugins/")) != nullptr);
        QTest::mouseClick(Named<QToolButton>(Q("Directory up")), Qt::LeftButton);
        QVERIFY(Named<QPushButton>(Q("Location: ~/Servers/lobby/plugins/")) != nullptr);
    }

    void aLargeFolderListsAtOnce() {
        // All 10000 entries list at once, the 100 folders first and the last file at the end.
        view->OpenBounded(Q("~/Servers/lobby/many"));
        QCOMPARE(List()->model()->rowCount(), 10000);
        QCOMPARE(Names().first(), Q("d-0001"));
        QCOMPARE(Names().last(), Q("entry-09900.dat"));
        // The tiles scroll sideways, column by column, to the last entry.
        QScrollBar* bar = List()->horizontalScrollBar();
        // The tile layout may finish after the model fills, hence the retries before reading the
        // scroll bar.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_VERIFY(bar->isVisible());
        test::SaveShot(*view, "file-browser-10000");
        // Scrolling fully right must bring row 9999, the last entry, into the viewport.
        bar->setValue(bar->maximum());
        const QModelIndex last = List()->model()->index(9999, 0);
        QVERIFY(List()->viewport()->rect().intersects(List()->visualRect(last)));
    }
};

QTEST_MAIN(FileBrowserViewTest)
#include "FileBrowserViewTest.moc"
