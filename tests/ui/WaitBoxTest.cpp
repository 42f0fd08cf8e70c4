/*
 * Checks the wait box that the main window shows while the session's command runner waits on a
 * slow command. SlowExec stands in for the host command channel: it sleeps for a time set by each
 * test, then reports "done" with exit code 0. init puts it into the runner before building the
 * client and showing its window, and cleanup drops the client after each test. RunAndSample arms a
 * single-shot timer that records whether the box is visible and whether the window is enabled. A
 * Qt timer can only fire while RunCommand keeps the event loop turning.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "app/Client.h"
#include "host/CommandRunner.h"
#include "session/ClientSession.h"
#include "ssh/SshExec.h"
#include "ui/MainWindow.h"
#include "ui/WaitBox.h"

using namespace korvath;

namespace {
// A command channel whose commands take a set time; it runs on the runner's
// worker thread exactly as the real channel does.
class SlowExec final : public ISshExec {
public:
    // Atomic because the test thread sets it and the runner's worker thread reads it inside Exec.
    std::atomic<int> Milliseconds{0};
    std::atomic<int> Calls{0};
    void SetBufferSize(int64_t) override {}
    void Cancel() override {}
    // Ignores the command text and the error output, so the sleep alone decides how long a run
    // takes.
    void Exec(const QString&, QString& Output, QString&, int& ExitCode) override {
        ++Calls;
        QThread::msleep(static_cast<unsigned long>(Milliseconds.load()));
        Output = QStringLiteral("done");
        ExitCode = 0;
    }
};
}  // namespace

class WaitBoxTest : public QObject {
    Q_OBJECT

    TClientSession state;
    TCommandRunner& runner = state.Runner;
    std::shared_ptr<SlowExec> exec = std::make_shared<SlowExec>();
    std::unique_ptr<app::Client> client;
    ui::MainWindow* window = nullptr;

    // Runs a command and samples, while it runs, whether the box shows.
    bool RunAndSample(int ms, bool silent, int sampleAt, bool& shownWhileRunning,
                      bool& mainEnabled) {
        exec->Milliseconds = ms;
        // Every caller passes a sampleAt below ms, so the timer is due while the command is still
        // running.
        QTimer::singleShot(sampleAt, [&] {
            shownWhileRunning = window->waitBox()->isVisible();
            mainEnabled = window->isEnabled();
            // For a look at the box: KORVATH_SCREENSHOT_DIR=/tmp/shots ui_WaitBoxTest
            const QString shots = qEnvironmentVariable("KORVATH_SCREENSHOT_DIR");
            if (shownWhileRunning && !shots.isEmpty())
                window->waitBox()->grab().save(shots + QStringLiteral("/waitbox.png"));
        });
        QString data;
        return runner.RunCommand(QStringLiteral("cmd"), data, true, silent) &&
               data == QStringLiteral("done");
    }

private Q_SLOTS:
    void init() {
        runner.SshExec = exec;
        client = std::make_unique<app::Client>(state);
        window = &client->window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // The window belongs to the client, so the pointer is cleared before the client is destroyed.
    void cleanup() {
        window = nullptr;
        client.reset();
    }

    void longCommandShowsTheBoxAndKeepsItASecond() {
        bool shown = false, enabled = true;
        // A 1300 ms command sampled at 900 ms runs long enough for the box to be up and the main
        // window disabled.
        QVERIFY(RunAndSample(1300, false, 900, shown, enabled));
        QVERIFY(shown);
        QVERIFY(!enabled);
        ui::WaitBox* box = window->waitBox();
        QCOMPARE(box->windowTitle(), QStringLiteral("Contacting Minecraft Server Host"));
        QVERIFY(box->ElapsedText().endsWith(QLatin1Char('s')));
        QVERIFY(box->isVisible());  // lingers after the command
        // The box stays after the command returns. It must be gone within 2.5 s, and then the
        // window is enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 2500);
        QVERIFY(window->isEnabled());
    }

    void shortAndSilentCommandsShowNoBox() {
        // The starting values are the opposite of the expected ones, so a sample that never ran
        // fails the checks.
        bool shown = true, enabled = false;
        QVERIFY(RunAndSample(100, false, 50, shown, enabled));
        QVERIFY(!shown);
        QVERIFY(RunAndSample(1200, true, 900, shown, enabled));
        QVERIFY(!shown);
        QVERIFY(enabled);
        QTest::qWait(200);
        QVERIFY(!window->waitBox()->isVisible());
    }

    void noBoxBeforeTheMainWindowShows() {
        // With the main window hidden, a 900 ms command sampled at 700 ms still shows no box.
        window->hide();
        bool shown = true, enabled = false;
        QVERIFY(RunAndSample(900, false, 700, shown, enabled));
        QVERIFY(!shown);
    }

    void inputDuringACommandIsDropped() {
        auto* button = new QPushButton(QStringLiteral("Act"), window->centralWidget());
        button->show();
        QSignalSpy clicks(button, &QPushButton::clicked);
        exec->Milliseconds = 400;
        // A click 100 ms into a 400 ms silent command must be swallowed.
        QTimer::singleShot(100, [&] { QTest::mouseClick(button, Qt::LeftButton); });
        QString data;
        QVERIFY(runner.RunCommand(QStringLiteral("cmd"), data, false, true));
        // Delivers any input still queued before the clicks are counted.
        QCoreApplication::processEvents();
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(button, Qt::LeftButton);  // afterwards input works again
        QCOMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(WaitBoxTest)
#include "WaitBoxTest.moc"
