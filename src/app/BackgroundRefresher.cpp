#include "app/BackgroundRefresher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>

namespace korvath::app {

BackgroundRefresher::BackgroundRefresher(std::function<bool()> CanRun, std::function<void()> Pass,
                                         QObject* Parent)
    : QObject(Parent), FCanRun(std::move(CanRun)), FPass(std::move(Pass)) {}

BackgroundRefresher::~BackgroundRefresher() {
    Stop(6000);
}

void BackgroundRefresher::Start() {
    if (FThread != nullptr) return;
    FBackgroundRunning = true;
    FThread = QThread::create([this] { Loop(); });
    FThread->start(QThread::LowestPriority);
}

bool BackgroundRefresher::Stop(int TimeoutMs) {
    FBackgroundRunning = false;
    if (FThread == nullptr) return true;
    const bool ended = FThread->wait(QDeadlineTimer(TimeoutMs));
    if (ended) {
        delete FThread;
        FThread = nullptr;
    }
    return ended;
}

void BackgroundRefresher::Loop() {
    while (FBackgroundRunning) {
        for (int i = 0; i < Steps && FBackgroundRunning; ++i) QThread::msleep(StepMs);
        if (!FBackgroundRunning || FPaused) continue;

        // The pass runs on the GUI thread; this thread waits for it without
        // blocking that thread's shutdown: it gives up waiting once the loop
        // is told to end.
        auto done = std::make_shared<QSemaphore>(0);
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                if (FBackgroundRunning && !FPaused && FCanRun()) {
                    ++FPasses;
                    FPass();
                }
                done->release();
            },
            Qt::QueuedConnection);
        while (!done->tryAcquire(1, StepMs))
            if (!FBackgroundRunning) return;
    }
}

}  // namespace korvath::app
