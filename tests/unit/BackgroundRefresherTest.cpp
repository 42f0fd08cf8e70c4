#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/BackgroundRefresher.h"

using namespace korvath;
using app::BackgroundRefresher;

namespace {

// Runs the event loop until Done holds or 10 seconds passed; false then.
bool RunUntil(const std::function<bool()>& Done) {
    const QDeadlineTimer deadline(10000);
    while (!Done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for Ms milliseconds, as a command or a message box does.
void RunFor(int Ms) {
    const QDeadlineTimer deadline(Ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

TEST(BackgroundRefresher, PassesRunOnItsThreadOneAtATimeWhileAllowed) {
    int argc = 1;
    char name[] = "korvath_unit_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QCoreApplication>(argc, argv);

    constexpr int Interval = 10;
    bool allowed = false;
    int asked = 0;
    int depth = 0;
    int deepest = 0;
    bool elsewhere = false;
    std::function<void()> afterPass;
    QThread* const thread = QThread::currentThread();
    BackgroundRefresher refresher(
        [&] {
            ++asked;
            return allowed;
        },
        [&] {
            elsewhere = elsewhere || QThread::currentThread() != thread;
            deepest = std::max(deepest, ++depth);
            // A pass waits in an event loop of its own for its command: several
            // intervals go by meanwhile.
            RunFor(5 * Interval);
            --depth;
            if (afterPass) afterPass();
        },
        Interval);

    // Nothing before the start.
    RunFor(10 * Interval);
    EXPECT_FALSE(refresher.Running());
    EXPECT_EQ(asked, 0);

    // Asked each time, but no pass while not allowed.
    refresher.Start();
    EXPECT_TRUE(refresher.Running());
    ASSERT_TRUE(RunUntil([&] { return asked >= 3; }));
    EXPECT_EQ(refresher.PassCount(), 0);

    // Allowed: passes, never one inside another, on the thread that made it.
    allowed = true;
    ASSERT_TRUE(RunUntil([&] { return refresher.PassCount() >= 3; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(elsewhere);

    // Paused: not even asked, until resumed.
    refresher.Pause();
    EXPECT_TRUE(refresher.Paused());
    const int askedBefore = asked;
    const int passesBefore = refresher.PassCount();
    RunFor(10 * Interval);
    EXPECT_EQ(asked, askedBefore);
    EXPECT_EQ(refresher.PassCount(), passesBefore);
    EXPECT_TRUE(refresher.Running());
    refresher.Resume();
    ASSERT_TRUE(RunUntil([&] { return refresher.PassCount() > passesBefore; }));

    // Stopped from inside a pass: that pass is the last, until a new start.
    afterPass = [&] { refresher.Stop(); };
    const int passesToStop = refresher.PassCount();
    ASSERT_TRUE(RunUntil([&] { return !refresher.Running(); }));
    RunFor(10 * Interval);
    EXPECT_EQ(refresher.PassCount(), passesToStop + 1);
    afterPass = nullptr;
    refresher.Start();
    ASSERT_TRUE(RunUntil([&] { return refresher.PassCount() > passesToStop + 1; }));

    // Stopped from outside, between passes.
    refresher.Stop();
    EXPECT_FALSE(refresher.Running());
    const int passesAtStop = refresher.PassCount();
    RunFor(10 * Interval);
    EXPECT_EQ(refresher.PassCount(), passesAtStop);
    EXPECT_EQ(deepest, 1);
}
