#include "app/BackgroundRefresher.h"

namespace korvath::app {

BackgroundRefresher::BackgroundRefresher(std::function<bool()> CanRun, std::function<void()> Pass,
                                         int IntervalMs, QObject* Parent)
    : QObject(Parent), FCanRun(std::move(CanRun)), FPass(std::move(Pass)), FTimer(this) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &BackgroundRefresher::Tick);
}

void BackgroundRefresher::Start() {
    if (FRunning) return;
    FRunning = true;
    FTimer.start();
}

void BackgroundRefresher::Stop() {
    FRunning = false;
    FTimer.stop();
}

void BackgroundRefresher::Tick() {
    if (FRunning && !FPaused && FCanRun()) {
        ++FPasses;
        FPass();
    }
    // The next wait starts now that the pass has ended, unless the pass, or
    // something while it waited in an event loop of its own, stopped it.
    if (FRunning) FTimer.start();
}

}  // namespace korvath::app
