/*
 * Drives the Config Editor page of the real main window against the demo servers on the test host.
 * It checks the friendly panel view and the raw Setting/Value grid against server.properties on
 * the host. initTestCase keeps the game's file of "creative", whose folder is creative-build, and
 * cleanup writes it back after each test, so every test starts from that text. Each test signs in
 * a fresh window and opens a server. Editor reads a panel's control by key, GridValue reads a grid
 * cell, and HostFile fetches the host's file for comparison. The last test needs no host; it
 * checks that the friendly-mode choice is kept through config.ini.
 */
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "UiTestSupport.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/Client.h"
#include "app/WindowSettings.h"
#include "session/ClientSession.h"
#include "ui/MainWindow.h"
#include "ui/ServerView.h"
#include "ui/Theme.h"
#include "ui/pages/ConfigEditorPage.h"
#include "ui/pages/InformationPage.h"

using namespace korvath;

// The "Config Editor" page in the real main window, offscreen, signed in to
// the test host with the demo servers: "survival" runs, "creative" was started
// once (the game's server.properties), "lobby" was never started.
class ConfigEditorPageTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    test::TWindowHome home;
    // Read in initTestCase; it is both the text cleanup restores and the base for the expected
    // file after a save.
    QString creativeFile;  // the game's file of "creative", as the demo left it

    struct Window : test::TSignedInWindow {
        ui::ConfigEditorPage* page() const { return Page<ui::ConfigEditorPage>(); }
        // Selects the server and opens its "Config Editor" page.
        void Open(const char* ID) {
            Select(ID);
            TSignedInWindow::Open(page());
            QCoreApplication::processEvents();
        }
        template <typename T>
        T* Editor(const char* Key) {
            // qobject_cast gives null when the key's editor is not of type T.
            return qobject_cast<T*>(page()->PanelWidget(QString::fromUtf8(Key)));
        }
        // Returns the value of the first row whose key matches; "(no row)" makes a missing key
        // fail a comparison with a readable value.
        QString GridValue(const char* Key) {
            auto* grid = Find<QTableWidget>(QStringLiteral("configGrid"));
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0)->text() == QString::fromUtf8(Key))
                    return grid->item(r, 1)->text();
            return QStringLiteral("(no row)");
        }
    };

    std::unique_ptr<Window> SignedIn() {
        auto w = home.SignIn<Window>();
        if (!w || !w->Show({ui::MainWindow::DesignedWidth, ui::MainWindow::DesignedHeight}))
            return nullptr;
        return w;
    }

    // "|| echo MISSING" turns a missing file into output rather than a failed command, which
    // HostShell would throw on.
    static QString HostFile(const char* Folder) {
        return test::HostShell(
            QStringLiteral("cat ~/Servers/%1/server.properties 2>/dev/null || echo MISSING")
                .arg(QString::fromUtf8(Folder)));
    }

private Q_SLOTS:
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
        creativeFile = HostFile("creative-build");
        // Confirms the demo left the game's own file, which every later expectation is built from.
        QVERIFY(creativeFile.startsWith(QStringLiteral("#Minecraft server properties\n")));
    }

    void cleanupTestCase() {
        if (host != nullptr) test::StopAllServers();
    }

    // Restores the game's file of "creative" after each test.
    void cleanup() {
        if (host == nullptr) return;
        // The text is embedded between single quotes, so this works only while the saved file
        // contains no single quote.
        test::HostShell(QStringLiteral("printf '%s' '") + creativeFile +
                        QStringLiteral("' > ~/Servers/creative-build/server.properties"));
    }

    // The demo's task: change the difficulty, the view distance and the
    // message of the day of a stopped server, look at both views, save.
    void editAndSaveAStoppedServer() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("creative");
        ui::ConfigEditorPage& page = *w->page();
        QVERIFY(!page.ReadOnly());
        QVERIFY(w->Find<QLabel>(QStringLiteral("readOnlyBanner"))->isHidden());
        auto* save = w->Find<QPushButton>(QStringLiteral("saveButton"));
        auto* friendly = w->Find<QCheckBox>(QStringLiteral("friendlyModeCheckBox"));
        QVERIFY(save->isVisible());
        QVERIFY(!save->isEnabled());
        QVERIFY(friendly->isChecked());
        QCOMPARE(w->Find<QStackedWidget>(QStringLiteral("configViews"))->currentWidget(),
                 w->Find<QWidget>(QStringLiteral("friendlyView")));

        // Every panel the game's file has a key for, with its value.
        int shown = 0;
        // For each panel, the frame must exist and be visible unless its key is max-build-height;
        // its first label is the bold title and its second is the key.
        for (const TConfigPanel& panel : ConfigPanels()) {
            QFrame* frame = page.Panel(panel.KeyText());
            QVERIFY(frame != nullptr);
            QCOMPARE(frame->isVisible(), panel.KeyText() != QStringLiteral("max-build-height"));
            if (frame->isVisible()) ++shown;
            QCOMPARE(page.PanelWidget(panel.KeyText())->accessibleName(), panel.TitleText());
            const auto labels = frame->findChildren<QLabel*>();
            QVERIFY(labels.size() >= 2);
            QCOMPARE(labels[0]->text(), panel.TitleText());
            QVERIFY(labels[0]->font().bold());
            QCOMPARE(labels[1]->text(), panel.KeyText());
        }
        // 30 panels are visible: every panel except max-build-height.
        QCOMPARE(shown, 30);
        QCOMPARE(w->Editor<QComboBox>("difficulty")->currentText(), QStringLiteral("easy"));
        QCOMPARE(w->Editor<QComboBox>("gamemode")->currentText(), QStringLiteral("survival"));
        QCOMPARE(w->Editor<QSpinBox>("view-distance")->value(), 10);
        QCOMPARE(w->Editor<QCheckBox>("pvp")->text(), QStringLiteral("Enabled"));
        QCOMPARE(w->Editor<QCheckBox>("hardcore")->text(), QStringLiteral("Disabled"));
        QCOMPARE(w->Editor<QLineEdit>("motd")->text(), QStringLiteral("A Minecraft Server"));
        QCOMPARE(w->Editor<QLineEdit>("level-name")->text(), QStringLiteral("world"));
        // The port field has no arrow buttons.
        QCOMPARE(w->Editor<QSpinBox>("server-port")->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // The panels fit the page's width: no sideways scrolling, and the
        // last ones are reached by scrolling down.
        auto* view = w->Find<QScrollArea>(QStringLiteral("friendlyView"));
        // The content is no wider than the viewport, so there is no sideways scrolling.
        QVERIFY(view->widget()->width() <= view->viewport()->width());
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        test::SaveShot(w->window(), "config-friendly");
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QVERIFY(!page.Panel(QStringLiteral("resource-pack"))->visibleRegion().isEmpty());
        test::SaveShot(w->window(), "config-friendly-end");
        view->verticalScrollBar()->setValue(0);
        // A wheel turned over a field that was not clicked scrolls the view.
        auto* players = w->Editor<QSpinBox>("max-players");
        const QPointF at(players->width() / 2.0, players->height() / 2.0);
        // A -120 vertical delta is one wheel notch down; the event goes to an unfocused field, so
        // the field keeps 20, the view scrolls, and nothing counts as an edit.
        QWheelEvent wheel(at, players->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(players, &wheel);
        QCOMPARE(players->value(), 20);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QVERIFY(!save->isEnabled());
        view->verticalScrollBar()->setValue(0);

        // The arrows step within the range; typed numbers are not limited.
        auto* distance = w->Editor<QSpinBox>("view-distance");
        distance->setValue(64);
        // Stepping up from 64 leaves 64, while setValue(80) below is kept and shown in the grid,
        // so the arrows stop at a bound the typed value does not.
        distance->stepBy(1);
        QCOMPARE(distance->value(), 64);
        QVERIFY(save->isEnabled());
        distance->setValue(80);
        QCOMPARE(w->GridValue("view-distance"), QStringLiteral("80"));
        distance->setValue(12);
        // Index 3 is "hard", as the grid check below shows.
        w->Editor<QComboBox>("difficulty")->setCurrentIndex(3);
        auto* motd = w->Editor<QLineEdit>("motd");
        // Selecting all first makes the typed text replace the old message instead of adding to
        // it.
        motd->selectAll();
        QTest::keyClicks(motd, QStringLiteral("Welcome home"));
        QCOMPARE(w->GridValue("difficulty"), QStringLiteral("hard"));
        QCOMPARE(w->GridValue("view-distance"), QStringLiteral("12"));
        QCOMPARE(w->GridValue("motd"), QStringLiteral("Welcome home"));

        // The raw grid: keys cannot be edited, values can.
        QTest::mouseClick(friendly, Qt::LeftButton);
        auto* grid = w->Find<QTableWidget>(QStringLiteral("configGrid"));
        QCOMPARE(w->Find<QStackedWidget>(QStringLiteral("configViews"))->currentWidget(), grid);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Setting"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
        // Row 0's key cell is read-only while its value cell is editable.
        QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
        QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
        test::SaveShot(w->window(), "config-grid");

        // The "Are you sure?" confirmation is answered Yes before the click that shows it.
        w->prompts.QueueYes();
        save->click();
        QVERIFY(w->prompts.AllAnswered());
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Are you sure?"));
        QVERIFY(!save->isEnabled());
        // Each pattern includes the newlines around it, so only whole lines change; every other
        // line and the line order must match the original.
        QString want = creativeFile;
        want.replace(QStringLiteral("\ndifficulty=easy\n"), QStringLiteral("\ndifficulty=hard\n"));
        want.replace(QStringLiteral("\nview-distance=10\n"),
                     QStringLiteral("\nview-distance=12\n"));
        want.replace(QStringLiteral("\nmotd=A Minecraft Server\n"),
                     QStringLiteral("\nmotd=Welcome home\n"));
        QCOMPARE(HostFile("creative-build"), want);
        // The information page read the file again.
        QCOMPARE(w->window().serverView()->FindPage<ui::InformationPage>()->FieldText(
                     QStringLiteral("Motd:")),
                 QStringLiteral("\"Welcome home\""));
        // Every prompt shown was one the test had queued an answer for.
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // A switch, a grid cell; "Reload" brings back the file's values.
    void reloadDiscardsEdits() {
        auto w = SignedIn();
        QVERIFY(w);
        // Makes the friendly view current before the page opens, whatever mode the page started
        // in.
        w->page()->SetFriendlyMode(true);
        w->Open("creative");
        auto* pvp = w->Editor<QCheckBox>("pvp");
        auto* view = w->Find<QScrollArea>(QStringLiteral("friendlyView"));
        // Scrolls the switch into view so that the mouse click reaches it.
        view->ensureWidgetVisible(pvp);
        QTest::mouseClick(pvp, Qt::LeftButton);
        QCOMPARE(pvp->text(), QStringLiteral("Disabled"));
        QCOMPARE(w->GridValue("pvp"), QStringLiteral("false"));
        // "Cracked" is on when the server does not check accounts online.
        auto* cracked = w->Editor<QCheckBox>("online-mode");
        // "Cracked" is shown as the inverse of online-mode: the file's true leaves it unticked,
        // and ticking it writes false.
        QVERIFY(!cracked->isChecked());
        view->ensureWidgetVisible(cracked);
        QTest::mouseClick(cracked, Qt::LeftButton);
        QCOMPARE(w->GridValue("online-mode"), QStringLiteral("false"));

        auto* grid = w->Find<QTableWidget>(QStringLiteral("configGrid"));
        // Edits the grid cell directly; the check below shows that the friendly spin box follows
        // it.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QStringLiteral("max-players"))
                grid->item(r, 1)->setText(QStringLiteral("33"));
        // The friendly view shows what the grid holds.
        QCOMPARE(w->Editor<QSpinBox>("max-players")->value(), 33);
        auto* save = w->Find<QPushButton>(QStringLiteral("saveButton"));
        QVERIFY(save->isEnabled());

        // Reload reads the file again: all three edits are undone, Save is disabled, and the host
        // file is untouched.
        w->Find<QPushButton>(QStringLiteral("reloadButton"))->click();
        QVERIFY(!save->isEnabled());
        QCOMPARE(w->GridValue("pvp"), QStringLiteral("true"));
        QCOMPARE(w->GridValue("online-mode"), QStringLiteral("true"));
        QCOMPARE(w->GridValue("max-players"), QStringLiteral("20"));
        QVERIFY(pvp->isChecked());
        QCOMPARE(pvp->text(), QStringLiteral("Enabled"));
        QCOMPARE(w->Editor<QSpinBox>("max-players")->value(), 20);
        QCOMPARE(HostFile("creative-build"), creativeFile);
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    void runningServerIsReadOnly() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("survival");
        ui::ConfigEditorPage& page = *w->page();
        // survival is running, so the page opens read-only.
        QVERIFY(page.ReadOnly());
        auto* banner = w->Find<QLabel>(QStringLiteral("readOnlyBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(),
                 QStringLiteral("[READ ONLY] Can't edit configuration while server is online."));
        QVERIFY(!w->Find<QWidget>(QStringLiteral("configBar"))->isVisible());
        QVERIFY(!w->Find<QPushButton>(QStringLiteral("saveButton"))->isVisible());
        QCOMPARE(w->Find<QTableWidget>(QStringLiteral("configGrid"))->editTriggers(),
                 QAbstractItemView::NoEditTriggers);
        QVERIFY(w->Find<QTableWidget>(QStringLiteral("configGrid"))->rowCount() > 0);
        for (const TConfigPanel& panel : ConfigPanels())
            QVERIFY2(!page.PanelWidget(panel.KeyText())->isEnabled(), panel.Key);
        QCOMPARE(w->Editor<QComboBox>("difficulty")->currentText(), QStringLiteral("easy"));
        test::SaveShot(w->window(), "config-running");

        // The state is judged when the page opens: a stopped server is editable.
        w->Open("creative");
        QVERIFY(!page.ReadOnly());
        QVERIFY(!w->Find<QLabel>(QStringLiteral("readOnlyBanner"))->isVisible());
        QVERIFY(w->Find<QPushButton>(QStringLiteral("saveButton"))->isVisible());
        QVERIFY(page.PanelWidget(QStringLiteral("pvp"))->isEnabled());
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // A server never started has no file: an empty grid, no panels.
    void neverStartedServer() {
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("creative");
        QVERIFY(w->page()->Panel(QStringLiteral("pvp"))->isVisible());
        w->Open("lobby");
        // lobby has no server.properties, so the grid has no rows and no panel shows.
        QCOMPARE(w->Find<QTableWidget>(QStringLiteral("configGrid"))->rowCount(), 0);
        for (const TConfigPanel& panel : ConfigPanels())
            QVERIFY2(!w->page()->Panel(panel.KeyText())->isVisible(), panel.Key);
        QVERIFY(w->Find<QLabel>(QStringLiteral("noSettingsLabel"))->isVisible());
        QVERIFY(!w->Find<QPushButton>(QStringLiteral("saveButton"))->isEnabled());
        test::SaveShot(w->window(), "config-no-file");
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // A file that cannot be read shows why, in place of the grid, and cannot
    // be saved over.
    void unreadableFileShowsItsReason() {
        // Mode 200 gives the owner write access only, so the page's read fails.
        test::HostShell(QStringLiteral("chmod 200 ~/Servers/creative-build/server.properties"));
        auto w = SignedIn();
        QVERIFY(w);
        w->Open("creative");
        auto* reason = w->Find<QLabel>(QStringLiteral("noSettingsLabel"));
        QVERIFY(reason->isVisible());
        QVERIFY2(reason->text().startsWith(QStringLiteral("cannot read server.properties: ")),
                 qPrintable(reason->text()));
        // If an accessible name is set, it must equal the shown reason.
        QCOMPARE(reason->accessibleName().isEmpty() ? reason->text() : reason->accessibleName(),
                 reason->text());
        QCOMPARE(w->Find<QTableWidget>(QStringLiteral("configGrid"))->rowCount(), 0);
        QVERIFY(!w->Find<QPushButton>(QStringLiteral("saveButton"))->isEnabled());
        test::SaveShot(w->window(), "config-unreadable");
        // Restores read access; cleanup then rewrites the content.
        test::HostShell(QStringLiteral("chmod 644 ~/Servers/creative-build/server.properties"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // A user whose only page is the Config Editor gets each selected
    // server's values, and without the right "Save" is refused.
    void refusedRightAndOnlyPage() {
        auto w = SignedIn();
        QVERIFY(w);
        // Limits the user to two servers and to the Configuration page alone.
        w->AllowOnly({"creative", "lobby"}, {TServPageAccess::Configuration});
        // Selects through the client without Open, because the Config Editor is the only page.
        w->client->SelectServer(w->Row("creative"));
        QCOMPARE(w->GridValue("motd"), QStringLiteral("A Minecraft Server"));
        auto* motd = w->Editor<QLineEdit>("motd");
        motd->selectAll();
        QTest::keyClicks(motd, QStringLiteral("Mine"));
        auto* save = w->Find<QPushButton>(QStringLiteral("saveButton"));
        // Queues the answer to the access error shown on the click.
        w->prompts.QueueOk();
        save->click();
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Access error"));
        QCOMPARE(w->prompts.Calls.back().Text,
                 QStringLiteral("You are not allowed to save the configuration."));
        // The refusal keeps the edit, so Save stays enabled and the host file is unchanged.
        QVERIFY(save->isEnabled());
        QCOMPARE(HostFile("creative-build"), creativeFile);

        // Another server's selection replaces the values.
        w->client->SelectServer(w->Row("lobby"));
        // Selecting lobby replaces the values with its empty grid and disables Save; selecting
        // creative again brings back the file's value.
        QCOMPARE(w->Find<QTableWidget>(QStringLiteral("configGrid"))->rowCount(), 0);
        QVERIFY(!save->isEnabled());
        w->client->SelectServer(w->Row("creative"));
        QCOMPARE(w->GridValue("motd"), QStringLiteral("A Minecraft Server"));
        QVERIFY(w->prompts.Unexpected.isEmpty());
    }

    // "Friendly Mode" is kept as FriendlyConfig in config.ini.
    void friendlyModePreferenceRoundTrip() {
        // Uses only a temporary settings folder, so this test runs without a host.
        TClientSession state;
        test::ScriptedPrompts prompts;
        QTemporaryDir dir;
        state.Access.SettingsFolder = SettingsFolder(dir.path());
        const QString file = state.Access.SettingsFolder + QStringLiteral("config.ini");
        // Two rounds, false then true; each writes the choice, checks config.ini, then reads it
        // back into a new window.
        for (const bool friendly : {false, true}) {
            {
                // The inner scope closes this window after saving, before the file is read.
                ui::MainWindow window(state, &prompts);
                app::WindowSettings settings(window, state.Access.SettingsFolder);
                // FormData(true) loads the saved settings into the window, and FormData(false)
                // writes them out, as the ini check below shows.
                settings.FormData(true);
                auto* page = window.serverView()->FindPage<ui::ConfigEditorPage>();
                QVERIFY(page->FriendlyMode());  // the default, and what the last round saved
                page->SetFriendlyMode(false);
                page->SetFriendlyMode(friendly);
                settings.FormData(false);
            }
            // The default of -1 makes a missing key fail differently from a stored 0.
            QCOMPARE(TIniFile(file).ReadInteger(QStringLiteral("Settings"),
                                                QStringLiteral("FriendlyConfig"), -1),
                     friendly ? 1 : 0);
            ui::MainWindow window(state, &prompts);
            app::WindowSettings settings(window, state.Access.SettingsFolder);
            settings.FormData(true);
            QCOMPARE(window.serverView()->FindPage<ui::ConfigEditorPage>()->FriendlyMode(),
                     friendly);
            QCOMPARE(settings.FriendlyConfig(), friendly);
            // Saves true again so that the next round starts from the default its first check
            // expects.
            if (!friendly) {
                window.serverView()->FindPage<ui::ConfigEditorPage>()->SetFriendlyMode(true);
                settings.FormData(false);
            }
        }
        QVERIFY(prompts.Unexpected.isEmpty());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConfigEditorPageTest)
#include "ConfigEditorPageTest.moc"
