// The refresh timer the console and players pages share, on a page widget
// offscreen; no host.
#include <QTest>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "host/CommandRunner.h"
#include "host/SilentAbort.h"
#include "ui/PageKit.h"

using namespace korvath;

class PageKitTest : public QObject {
    Q_OBJECT

    static constexpr int Interval = 10;

private Q_SLOTS:
    // It runs while its page is current, shown and not paused.
    void pageTimerRunsWhileThePageIsCurrent() {
        QWidget page;
        page.show();
        TCommandRunner runner;
        ui::TPageTimer timer(page, QStringLiteral("testTimer"), Interval, runner, [] {});
        QVERIFY(!timer.Active());
        const struct {
            const char* Name;
            std::function<void()> Step;
            bool Active;
        } steps[] = {
            {"current", [&] { timer.BecameCurrent(); }, true},
            {"paused", [&] { timer.Pause(); }, false},
            {"resumed while current", [&] { timer.Resume(); }, true},
            {"another page current", [&] { timer.NoLongerCurrent(); }, false},
            {"resumed while another page is current", [&] { timer.Resume(); }, false},
            {"current while paused",
             [&] {
                 timer.Pause();
                 timer.BecameCurrent();
             },
             false},
            {"resumed", [&] { timer.Resume(); }, true},
            {"resumed while the page is hidden",
             [&] {
                 timer.Pause();
                 page.hide();
                 timer.Resume();
             },
             false},
        };
        for (const auto& s : steps) {
            s.Step();
            QVERIFY2(timer.Active() == s.Active, s.Name);
        }
        QVERIFY(page.findChild<QObject*>(QStringLiteral("testTimer")) != nullptr);
    }

    // A tick waits while a command is busy; the first that fails stops the
    // timer until the page is opened again.
    void pageTimerSkipsBusyTicksAndStopsAtAFailure() {
        const struct {
            const char* Name;
            std::function<void()> Tick;
            bool Stops;
        } cases[] = {
            {"a tick that works", [] {}, false},
            {"a refused right", [] { SilentAbort(); }, true},
            {"an error", [] { throw std::runtime_error("lost"); }, true},
        };
        for (const auto& c : cases) {
            QWidget page;
            page.show();
            TCommandRunner runner;
            int ticks = 0;
            ui::TPageTimer timer(page, QStringLiteral("testTimer"), Interval, runner, [&] {
                ++ticks;
                c.Tick();
            });
            runner.CommandBusy = true;
            timer.BecameCurrent();
            QTest::qWait(5 * Interval);
            QVERIFY2(ticks == 0 && timer.Active(), c.Name);
            runner.CommandBusy = false;
            QTRY_VERIFY2(ticks > 0, c.Name);
            if (c.Stops) {
                QVERIFY2(!timer.Active(), c.Name);
                QTest::qWait(5 * Interval);
                QVERIFY2(ticks == 1, c.Name);
                timer.BecameCurrent();
                QVERIFY2(timer.Active(), c.Name);
            } else {
                QTRY_VERIFY2(ticks > 1, c.Name);
                QVERIFY2(timer.Active(), c.Name);
            }
        }
    }
};

QTEST_MAIN(PageKitTest)
#include "PageKitTest.moc"
