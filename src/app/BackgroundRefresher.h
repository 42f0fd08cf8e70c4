#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace korvath::app {

// The background refresh: a timer on the GUI thread that about every 3
// seconds runs one refresh pass, when the main window is visible, active, not
// minimised and no command runs (CanRun). The next wait starts when a pass has
// ended, so a pass that waits for a command or a message box is never entered
// twice.
class BackgroundRefresher final : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 3000;

    // CanRun and Pass run on the thread of this object, the GUI thread.
    // IntervalMs: the wait before each pass.
    BackgroundRefresher(std::function<bool()> CanRun, std::function<void()> Pass,
                        int IntervalMs = DefaultIntervalMs, QObject* Parent = nullptr);

    // Starts the waits (BuildThreads); nothing when running already.
    void Start();
    // A paused refresher keeps waiting but runs no pass.
    void Pause() { FPaused = true; }
    void Resume() { FPaused = false; }
    bool Paused() const { return FPaused; }
    bool Running() const { return FRunning; }
    // Ends the waits; a pass under way runs to its end, and no other follows.
    void Stop();
    int PassCount() const { return FPasses; }

private:
    void Tick();

    std::function<bool()> FCanRun;
    std::function<void()> FPass;
    QTimer FTimer;
    bool FRunning = false;
    bool FPaused = false;
    int FPasses = 0;
};

}  // namespace korvath::app
