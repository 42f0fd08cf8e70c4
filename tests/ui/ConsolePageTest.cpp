/*
 * Drives the signed-in main window offscreen against the test host to check the server console
 * page and the players page. Each test gets a fresh window from SignedIn, which finds the
 * ConsolePage and the "serverPages" tab widget and shows the window. OpenConsole then selects a
 * server and brings that page forward. Servers are driven and checked from the host side through
 * test::HostShell running tmux and shell commands, while ScriptedPrompts answers the boxes and
 * input dialogs that a test queues beforehand. Each test ends by requiring its Unexpected list to
 * be empty, and all servers are stopped after the last test.
 */
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "UiTestSupport.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"
#include "app/Client.h"
#include "session/ClientSession.h"
#include "ui/MainWindow.h"
#include "ui/ServerView.h"
#include "ui/Theme.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/InformationPage.h"
#include "ui/pages/PlayersPage.h"

using namespace korvath;

// The "Console" page of the real main window, offscreen, signed in to the
// test host with the demo servers (Survival World runs the stand-in).
class ConsolePageTest : public QObject {
    Q_OBJECT

    const test::TTestHost* host = nullptr;
    // Prepared once in initTestCase against the host; every test signs in through it to get a new
    // window.
    test::TWindowHome home;

    // A signed-in window plus the two widgets these tests use; either stays null if not found,
    // which callers check with QVERIFY.
    struct Window : test::TSignedInWindow {
        ui::ConsolePage* page = nullptr;
        QTabWidget* tabs = nullptr;
    };

    // Returns null when sign-in fails or the window cannot be shown at 1180x760, so a test only
    // needs to QVERIFY the result and its two widgets.
    std::unique_ptr<Window> SignedIn() {
        auto w = home.SignIn<Window>();
        if (!w) return nullptr;
        w->page = w->Page<ui::ConsolePage>();
        w->tabs = w->Find<QTabWidget>(QStringLiteral("serverPages"));
        if (!w->Show({1180, 760})) return nullptr;
        return w;
    }

    // Selects the server by its ID first, then brings the console tab forward; the page shows
    // whichever server is selected.
    void OpenConsole(Window& w, const char* ID) {
        w.Select(ID);
        w.tabs->setCurrentWidget(w.page);
    }

private Q_SLOTS:
    // Without a test host the whole test case is skipped with the reason Get gave; otherwise the
    // demo host is readied for windows and the sign-in home prepared before any test runs.
    void initTestCase() {
        QString why;
        host = test::TTestHost::Get(&why);
        if (host == nullptr) QSKIP(qPrintable(why));
        test::PrepareDemoHostForWindows();
        QVERIFY(home.Prepare(*host));
    }

    // Stops the servers only when a host was found, so a skipped run touches nothing on the host.
    void cleanupTestCase() {
        if (host != nullptr) test::StopAllServers();
    }

    void showsTheRunningConsoleAndTypesIntoIt() {
        auto w = SignedIn();
        QVERIFY(w && w->page && w->tabs);
        OpenConsole(*w, "survival");
        QPlainTextEdit* output = w->page->outputView();
        QLineEdit* line = w->page->commandLine();
        // The running server's console already shows its startup text when the page opens.
        QVERIFY(output->toPlainText().contains(QStringLiteral("For help, type \"help\"")));
        // The update timer runs while the console page is the current tab.
        QVERIFY(w->page->UpdateTimerActive());
        // Every control that can take focus must have an accessible name; a failure reports the
        // control's object name.
        for (QWidget* control : w->page->findChildren<QWidget*>())
            if (control->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));

        // Typed into the command line, run with Enter; the timer shows the answer.
        QTest::keyClicks(line, QStringLiteral("say first $HOME"));
        // Return sends the line and empties it. The literal $HOME must come back unchanged in the
        // server's answer, so the text is not expanded on its way to the console; the answer only
        // appears after a timer tick, hence the 10 s retry.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(line->text(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(
            output->toPlainText().contains(QStringLiteral("[Server] first $HOME")), 10000);

        // A selection survives an unchanged tick and a tick that appends.
        QTextCursor selection(output->document());
        // Selects the first ten characters of the output to see whether the periodic refresh keeps
        // a user's selection.
        selection.setPosition(0);
        selection.setPosition(10, QTextCursor::KeepAnchor);
        output->setTextCursor(selection);
        const QString selected = output->textCursor().selectedText();
        // Waits 1.5 s while the update timer keeps running with no new output; the selection must
        // be the same afterwards.
        QTest::qWait(1500);
        QCOMPARE(output->textCursor().selectedText(), selected);
        QVERIFY(!selected.isEmpty());
        // A second command, run with the button this time, appends output; the selection must
        // still hold after that refresh too.
        line->setText(QStringLiteral("say second"));
        QTest::mouseClick(w->window().findChild<QPushButton*>(QStringLiteral("runButton")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(output->toPlainText().contains(QStringLiteral("[Server] second")),
                                 10000);
        QCOMPARE(output->textCursor().selectedText(), selected);

        // Letters typed into the view continue the command line; Ctrl+C does not.
        output->setFocus();
        // Printable keys typed into the output view go on to the command line, so "Li" lands
        // there, while Ctrl+C adds nothing.
        QTest::keyClicks(output, QStringLiteral("Li"));
        QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(line->text(), QStringLiteral("Li"));
        // Nothing was recorded in Unexpected by the keys above.
        QCOMPARE(w->prompts.Unexpected, QStringList());

        // Up and Down walk the history, keeping the line being typed.
        QTest::keyClick(line, Qt::Key_Up);
        // Up from the draft "Li" gives the newest entry, "say second", which was sent with the
        // button rather than Return.
        QCOMPARE(line->text(), QStringLiteral("say second"));
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QStringLiteral("say first $HOME"));
        // Two Downs step past the newest entry back to the draft that was being typed before the
        // history walk.
        QTest::keyClick(line, Qt::Key_Down);
        QTest::keyClick(line, Qt::Key_Down);
        QCOMPARE(line->text(), QStringLiteral("Li"));
        // Empties the line so that "start" below is typed into an empty line.
        line->clear();

        // The copy button puts the whole plain output on the clipboard that ScriptedPrompts
        // records.
        QTest::mouseClick(w->window().findChild<QPushButton*>(QStringLiteral("copyLogsButton")),
                          Qt::LeftButton);
        QCOMPARE(w->prompts.Clipboard, output->toPlainText());
        test::SaveShot(w->window(), "console-running");

        // Another page stops the timer; coming back starts it.
        w->tabs->setCurrentWidget(w->window().serverView()->FindPage<ui::InformationPage>());
        // Leaving for the Information page stops the update timer; switching back restarts it.
        QVERIFY(!w->page->UpdateTimerActive());
        w->tabs->setCurrentWidget(w->page);
        QVERIFY(w->page->UpdateTimerActive());

        // Keep logs: the check box is the console's.
        auto* keep = w->window().findChild<QCheckBox*>(QStringLiteral("keepLogsCheckBox"));
        // Each click of the window's check box flips KeepLogs in the page's console state, so two
        // clicks restore it.
        keep->click();
        QVERIFY(w->page->Console().KeepLogs);
        keep->click();
        QVERIFY(!w->page->Console().KeepLogs);

        // Picking a stopped server clears the view and the history.
        OpenConsole(*w, "lobby");
        // lobby is not running: the view holds just the offline line and the history index is back
        // at 0.
        QCOMPARE(output->toPlainText(), QStringLiteral("[Info] Server is offline"));
        QCOMPARE(w->page->Console().CommandHistoryIndex, 0);
        // "start" typed while it is stopped starts it, as the Start button does.
        QTest::keyClicks(line, QStringLiteral("start"));
        QTest::keyClick(line, Qt::Key_Return);
        // Polls up to 100 times at 0.1 s, about 10 s, for a tmux session named exactly lobby, and
        // exits 1 if it never appears.
        test::HostShell(QStringLiteral(
            "for i in $(seq 100); do tmux has-session -t '=lobby' 2>/dev/null && exit 0; "
            "sleep 0.1; done; exit 1"));
        QCOMPARE(w->prompts.Unexpected, QStringList());
    }

    // Ctrl+F finds text in the output; a stopped server's last log can be
    // shown, its WARN and ERROR lines coloured; a line typed for it is told
    // that the server is not running.
    void findsColoursAndShowsTheLastLog() {
        auto w = SignedIn();
        QVERIFY(w && w->page && w->tabs);
        OpenConsole(*w, "survival");
        QPlainTextEdit* output = w->page->outputView();
        QLineEdit* line = w->page->commandLine();
        // Sends two commands back to back, then waits until the second answer shows.
        for (const char* said : {"say needle one", "say needle two"}) {
            line->setText(QString::fromUtf8(said));
            QTest::keyClick(line, Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(output->toPlainText().contains(QStringLiteral("needle two")),
                                 10000);
        // Counts every "needle" in the whole output, echoed commands included, so the expected
        // match count follows what the view really holds rather than a fixed two.
        const int places = static_cast<int>(output->toPlainText().count(QStringLiteral("needle")));
        output->setFocus();
        // Ctrl+F in the output opens the find field; focus may move there after the key event,
        // hence QTRY.
        QTest::keyClick(output, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* find = w->page->findField();
        QVERIFY(find->isVisible());
        QTRY_VERIFY(find->hasFocus());
        QTest::keyClicks(find, QStringLiteral("needle"));
        auto* result = w->page->findChild<QLabel*>(QStringLiteral("findResult"));
        // Typing the term finds all places at once: the label reads "N matches", each match is an
        // extra selection, and the cursor selects the first match.
        QCOMPARE(result->text(), QStringLiteral("%1 matches").arg(places));
        QCOMPARE(output->extraSelections().size(), places);
        QCOMPARE(output->textCursor().selectedText(), QStringLiteral("needle"));
        const int first = output->textCursor().position();
        // Return moves on to a later match, Shift+Return back to the first one.
        QTest::keyClick(find, Qt::Key_Return);
        QVERIFY(output->textCursor().position() > first);
        QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(output->textCursor().position(), first);
        test::SaveShot(w->window(), "console-search");
        // Escape hides the find field and drops the match highlights.
        QTest::keyClick(find, Qt::Key_Escape);
        QVERIFY(!find->isVisible());
        QVERIFY(output->extraSelections().isEmpty());

        // The stopped "creative": its last log, coloured by level.
        test::HostShell(QStringLiteral(
            "mkdir -p ~/Servers/creative-build/logs && printf '%s\\n' '[10:00:00] [Server "
            "thread/INFO]: Starting' '[10:00:01] [Server thread/WARN]: Can'\\''t keep up!' "
            "'[10:00:02] [Server thread/ERROR]: Encountered an unexpected exception' > "
            "~/Servers/creative-build/logs/latest.log"));
        // The shell above writes a three-line latest.log for creative-build, one INFO, one WARN
        // and one ERROR line; creative opens with only the offline text and a visible last-log
        // button.
        OpenConsole(*w, "creative");
        QCOMPARE(output->toPlainText(), TConsole::OfflineText);
        auto* lastLog = w->page->findChild<QPushButton*>(QStringLiteral("lastLogButton"));
        QVERIFY(lastLog->isVisible());
        QCOMPARE(lastLog->accessibleName(), QStringLiteral("Show last log"));
        // Clicking the button loads the log in place of the offline text and hides the button.
        QTest::mouseClick(lastLog, Qt::LeftButton);
        QVERIFY(output->toPlainText().startsWith(QStringLiteral("[10:00:00]")));
        QVERIFY(!lastLog->isVisible());
        const auto colourOf = [output](int Block) {
            const QList<QTextLayout::FormatRange> formats =
                output->document()->findBlockByNumber(Block).layout()->formats();
            return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
        };
        QCOMPARE(colourOf(0), QColor());
        QCOMPARE(colourOf(1), QColor(ui::Colors::Warning));
        QCOMPARE(colourOf(2), QColor(ui::Colors::Error));
        // The next tick keeps the log in view.
        QTest::qWait(1500);
        // After the wait the log is still shown and has not been replaced by the offline text.
        QVERIFY(output->toPlainText().startsWith(QStringLiteral("[10:00:00]")));
        test::SaveShot(w->window(), "console-last-log");

        // One OK answer is queued for the box that a command on a stopped server raises; that
        // box's text must end with NotRunningText.
        w->prompts.QueueOk();
        line->setText(QStringLiteral("say anyone?"));
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(w->prompts.AllAnswered());
        QVERIFY(w->prompts.Calls.back().Text.endsWith(TConsole::NotRunningText));
        QCOMPARE(w->prompts.Unexpected, QStringList());
    }

    // A line tmux refuses is told in a message box; a capture that fails
    // (a scroll-back over the output limit) leaves the output as it was and
    // says why under it, until a capture succeeds again.
    void failuresAreToldAndTheViewKept() {
        auto w = SignedIn();
        QVERIFY(w && w->page && w->tabs);
        OpenConsole(*w, "survival");
        QPlainTextEdit* output = w->page->outputView();
        // The label under the output that tells why a capture failed; hidden while captures
        // succeed.
        QLabel* reason = w->page->captureErrorLabel();
        QTRY_VERIFY_WITH_TIMEOUT(output->toPlainText().contains(QStringLiteral("For help, type")),
                                 10000);
        QVERIFY(reason->isHidden());

        // Exactly one prompt must follow the over-long command: an error box with the title and
        // reason checked below.
        const size_t before = w->prompts.Calls.size();
        w->prompts.QueueOk();
        // A 20000-character say line is refused with "command too long" before it reaches the
        // console.
        w->page->commandLine()->setText(QStringLiteral("say ") + QString(20000, QLatin1Char('z')));
        QTest::keyClick(w->page->commandLine(), Qt::Key_Return);
        QCOMPARE(w->prompts.Calls.size(), before + 1);
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Could not run the command"));
        QCOMPARE(w->prompts.Calls.back().Text,
                 QStringLiteral("The command did not reach the server's console: command too "
                                "long"));
        QCOMPARE(w->prompts.Calls.back().Kind, TMsgKind::Error);

        // The output as shown before captures start failing; it must stay identical through the
        // failure and after recovery.
        const QString shown = output->toPlainText();
        test::HostShell(QStringLiteral(
            "tmux set-option -t '=survival:' history-limit 1000000 && tmux new-window -t "
            "'=survival:' 'yes \"$(printf %09999d 0)\" | head -n 6800; echo FILLED; exec sleep "
            "600' && for i in $(seq 300); do tmux capture-pane -p -t '=survival:' | grep -qx "
            "FILLED && exit 0; sleep 0.1; done; exit 1"));
        // The shell above raises the pane's history limit to 1000000 lines and opens a window
        // printing 6800 lines of 9999 zeros; with the newline that is 10000 bytes a line,
        // 68,000,000 bytes, over the 67108864-byte limit the message names. It polls up to 300
        // times at 0.1 s for the FILLED marker, and a capture this size can be slow, hence 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(!reason->isHidden(), 60000);
        QCOMPARE(reason->text(),
                 QStringLiteral("The console could not be read: The command's output is larger "
                                "than the limit of 67108864 bytes; it was stopped"));
        QCOMPARE(output->toPlainText(), shown);
        test::SaveShot(w->window(), "console-capture-failed");

        // Killing the filling window lets the next capture succeed, which hides the label; the
        // output text is still the one saved before.
        test::HostShell(QStringLiteral("tmux kill-window -t '=survival:'"));
        QTRY_VERIFY_WITH_TIMEOUT(reason->isHidden(), 60000);
        QCOMPARE(output->toPlainText(), shown);
        QCOMPARE(w->prompts.Unexpected, QStringList());
    }

    void playersPageListsAndChangesPlayers() {
        auto w = SignedIn();
        QVERIFY(w && w->page && w->tabs);
        // The players page sits in the same server view as the console page.
        auto* players = w->window().serverView()->FindPage<ui::PlayersPage>();
        QVERIFY(players != nullptr);
        w->Select("survival");
        // Types a join line for each name literally into the survival console, then Enter, so the
        // server reports two joins.
        for (const char* name : {"Steve", "Alex"})
            test::HostShell(
                QStringLiteral("tmux send-keys -t '=survival:' -l 'korvath-test join ") +
                QString::fromUtf8(name) +
                QStringLiteral("' && tmux send-keys -t '=survival:' Enter"));
        w->tabs->setCurrentWidget(players);
        // The tab text carries "&&", the escaped form of a single ampersand in a Qt label.
        QCOMPARE(w->tabs->tabText(w->tabs->currentIndex()), QStringLiteral("Players && Bans"));
        // The online refresh timer runs while this page is current, and the page opens on inner
        // tab 0, the online list.
        QVERIFY(players->OnlineTimerActive());
        QCOMPARE(players->tabs()->currentIndex(), 0);
        QListView* online = players->listView(0);
        // Both joins show within 10 s; Alex, who joined second, is then row 1.
        QTRY_COMPARE_WITH_TIMEOUT(online->model()->rowCount(), 2, 10000);
        // What a reader hears: the name and the labels.
        QCOMPARE(online->model()->index(1, 0).data().toString(),
                 QStringLiteral("Alex ") + TPlayerLists::KickLabel.trimmed() + QLatin1Char(' ') +
                     TPlayerLists::BanLabel.trimmed());
        // The status counts the joins and disconnects seen in the console.
        QCOMPARE(players->statusLabel()->text(), QStringLiteral("Status: 2 joins, 0 disconnects"));
        // The accessible-name rule from the console page, limited to controls visible within the
        // players page.
        for (QWidget* control : players->findChildren<QWidget*>())
            if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(players))
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        test::SaveShot(w->window(), "players-online");

        // The whitelist while running: the game's command, its file read again.
        players->tabs()->setCurrentIndex(1);
        // Inner tab 1 is the whitelist; the queued input answers the name dialog that addButton0
        // opens, titled "Add to whitelist".
        QListView* whitelist = players->listView(1);
        w->prompts.QueueInput(QStringLiteral("Steve"));
        QTest::mouseClick(players->findChild<QPushButton*>(QStringLiteral("addButton0")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(whitelist->model()->rowCount(), 1, 10000);
        QCOMPARE(w->prompts.Calls.back().Title, QStringLiteral("Add to whitelist"));
        // A click left of the delete label does nothing; on it, the game's remove.
        const QRect row = whitelist->visualRect(whitelist->model()->index(0, 0));
        // A point a third of the row's width left of its centre, away from the label, must leave
        // the entry in place.
        QTest::mouseClick(whitelist->viewport(), Qt::LeftButton, {},
                          row.center() - QPoint(row.width() / 3, 0));
        QCOMPARE(whitelist->model()->rowCount(), 1);
        // LabelRect gives where label 0 is drawn in the row; clicking its centre removes the
        // player.
        const QRect label = ui::PlayersPage::LabelRect(*whitelist, row, 0);
        QTest::mouseClick(whitelist->viewport(), Qt::LeftButton, {}, label.center());
        // Polls up to about 5 s until whitelist.json no longer names Steve.
        test::HostShell(
            QStringLiteral("for i in $(seq 50); do grep -q Steve ~/Servers/survival/whitelist.json "
                           "|| exit 0; sleep 0.1; done"));
        // Switching the inner tab away and back reloads the list, which must now be empty.
        players->tabs()->setCurrentIndex(0);
        players->tabs()->setCurrentIndex(1);
        QCOMPARE(whitelist->model()->rowCount(), 0);

        // A stopped server: offline, and the lists are file edits.
        w->Select("creative");
        w->tabs->setCurrentWidget(players);
        // With creative stopped, the online stack shows its offline label instead of a list.
        QCOMPARE(players->findChild<QStackedWidget*>(QStringLiteral("onlineStack"))
                     ->currentWidget()
                     ->objectName(),
                 QStringLiteral("offlineLabel"));
        // Inner tab 3 holds bans, filled through addButton2; each click takes one queued name.
        players->tabs()->setCurrentIndex(3);
        for (const char* name : {"Griefer", "Notch"}) {
            w->prompts.QueueInput(QString::fromUtf8(name));
            QTest::mouseClick(players->findChild<QPushButton*>(QStringLiteral("addButton2")),
                              Qt::LeftButton);
        }
        QListView* banned = players->listView(3);
        // No retry is needed: on a stopped server both rows are there right after the clicks, and
        // a ban added this way never expires.
        QCOMPARE(banned->model()->rowCount(), 2);
        QVERIFY(banned->model()->index(0, 0).data().toString().startsWith(
            QStringLiteral("Griefer - expires: forever")));
        QCOMPARE(w->prompts.Unexpected, QStringList());
        test::SaveShot(w->window(), "players-banned");
    }

    // A list file that is not JSON: its tab says why, shows no rows and offers
    // no add; once the file reads again, the list is back.
    void playersPageShowsAListThatDoesNotRead() {
        auto w = SignedIn();
        QVERIFY(w && w->page && w->tabs);
        auto* players = w->window().serverView()->FindPage<ui::PlayersPage>();
        QVERIFY(players != nullptr);
        // Keeps ops.json as ops.json.keep if it exists (|| : lets a missing file pass), then
        // writes a list with a trailing comma, which is not valid JSON.
        test::HostShell(QStringLiteral(
            "cd ~/Servers/creative-build && { cp -p ops.json ops.json.keep || :; } && "
            "printf '%s' '[{\"name\":\"alice\"},]' > ops.json"));
        w->Select("creative");
        w->tabs->setCurrentWidget(players);
        // Inner tab 2 is ops; its error label must show the parse message while the whitelist
        // still offers adding and shows no error.
        players->tabs()->setCurrentIndex(2);
        QLabel* why = players->readErrorLabel(TPlayerLists::TKind::Ops);
        QVERIFY(why->isVisibleTo(players));
        QVERIFY2(why->text().startsWith(QStringLiteral("ops.json is not valid JSON: ")),
                 qPrintable(why->text()));
        // Adding to the unreadable list is disabled, and the list shows no rows.
        QVERIFY(!players->addButton(TPlayerLists::TKind::Ops)->isEnabled());
        QVERIFY(players->addButton(TPlayerLists::TKind::Whitelist)->isEnabled());
        QVERIFY(!players->readErrorLabel(TPlayerLists::TKind::Whitelist)->isVisibleTo(players));
        QCOMPARE(players->listView(2)->model()->rowCount(), 0);
        test::SaveShot(w->window(), "players-unreadable");

        // Once the file holds valid JSON, leaving tab 2 and coming back reads it again: the error
        // hides, adding is enabled and alice is listed.
        test::HostShell(QStringLiteral(
            "printf '%s' '[{\"name\":\"alice\"}]' > ~/Servers/creative-build/ops.json"));
        players->tabs()->setCurrentIndex(0);
        players->tabs()->setCurrentIndex(2);
        QVERIFY(!why->isVisibleTo(players));
        QVERIFY(players->addButton(TPlayerLists::TKind::Ops)->isEnabled());
        QCOMPARE(players->listView(2)->model()->rowCount(), 1);
        // Puts the kept ops.json back, or leaves none if there was none, so later runs see the
        // earlier file.
        test::HostShell(
            QStringLiteral("cd ~/Servers/creative-build && rm ops.json && "
                           "{ mv ops.json.keep ops.json || :; }"));
        QCOMPARE(w->prompts.Unexpected, QStringList());
    }
};

QTEST_MAIN(ConsolePageTest)
#include "ConsolePageTest.moc"
