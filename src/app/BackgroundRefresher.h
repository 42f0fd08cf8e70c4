#pragma once

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <functional>

namespace korvath::app {

// The background refresh: a low-priority thread that wakes about every 3
// seconds and hands one refresh pass to the GUI thread, which runs it only when
// the main window is visible, active, not minimised and no command runs.
class BackgroundRefresher final : public QObject {
    Q_OBJECT
public:
    static constexpr int StepMs = 30;
    static constexpr int Steps = 100;

    // CanRun and Pass run on the GUI thread.
    BackgroundRefresher(std::function<bool()> CanRun, std::function<void()> Pass,
                        QObject* Parent = nullptr);
    ~BackgroundRefresher() override;

    void Start();  // BuildThreads
    void Pause() { FPaused = true; }
    void Resume() { FPaused = false; }
    bool Paused() const { return FPaused; }
    bool Running() const { return FBackgroundRunning; }
    // Ends the loop and waits at most TimeoutMs for the thread; true when it ended.
    bool Stop(int TimeoutMs);
    int PassCount() const { return FPasses; }

private:
    void Loop();

    std::function<bool()> FCanRun;
    std::function<void()> FPass;
    std::atomic<bool> FBackgroundRunning{false};
    std::atomic<bool> FPaused{false};
    std::atomic<int> FPasses{0};
    QThread* FThread = nullptr;
};

}  // namespace korvath::app
