/*
 * Runs a command's work on a worker thread while a local event loop keeps the windows painted,
 * with an application-wide filter dropping user input until the thread ends. When Watch is set, a
 * single-shot timer shows the wait box after WaitBoxDelay ms if the runner still reports a busy
 * command, and disables the main window. After the work ends, a second timer re-enables the window
 * and hides the box WaitBoxLinger ms later. The other hooks forward to optional callbacks set by
 * later layers, or switch the main window and the error-check timer, skipping widgets already
 * destroyed through their QPointer.
 */
#include "ui/GuiRunnerHooks.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/WaitBox.h"

namespace korvath::ui {

namespace {

// Swallows mouse and key input while a command runs: input queued meanwhile
// would otherwise act on a screen that changed under it. The wait box keeps its
// own keys so that it can be closed from the keyboard.
class InputBlocker final : public QObject {
public:
    // Allowed is the wait box; when it is null, no window is exempt from the blocking.
    explicit InputBlocker(QWidget* Allowed) : FAllowed(Allowed) {}

protected:
    // Input aimed at any widget inside the allowed window passes, except Close. Close is swallowed
    // only when aimed at a top-level window, so child widgets can still close. Every other listed
    // event is ignored and consumed, and any unlisted type passes through.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Close: {
                auto* w = qobject_cast<QWidget*>(Watched);
                if (FAllowed != nullptr && w != nullptr && w->window() == FAllowed &&
                    Event->type() != QEvent::Close)
                    return false;
                if (Event->type() == QEvent::Close && (w == nullptr || !w->isWindow()))
                    return false;
                Event->ignore();
                return true;
            }
            default:
                return false;
        }
    }

private:
    // A QPointer, so a wait box deleted while the filter is installed reads as null and nothing is
    // exempt.
    QPointer<QWidget> FAllowed;
};

}  // namespace

GuiRunnerHooks::GuiRunnerHooks(TCommandRunner& Runner, QWidget* MainWindow, WaitBox* Box,
                               QTimer* ErrorChecker, QObject* Parent)
    : QObject(Parent),
      FRunner(Runner),
      FMainWindow(MainWindow),
      FWaitBox(Box),
      FErrorChecker(ErrorChecker) {}

bool GuiRunnerHooks::CanWatch() const {
    if (FWaitBox.isNull() || FWaitBox->isVisible()) return false;
    if (TransferInProgress && TransferInProgress()) return false;
    return !FMainWindow.isNull() && FMainWindow->isVisible();
}

void GuiRunnerHooks::RunExec(const std::function<void()>& Work, bool Watch) {
    // The blocker lives on this stack frame, so it must be removed from qApp before the function
    // returns.
    InputBlocker blocker(FWaitBox.data());
    qApp->installEventFilter(&blocker);

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(Work));
    // Queued, so quit is delivered through the loop. If the thread finishes before exec() starts,
    // the queued quit still arrives once the loop runs.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    // The wait watcher: shows the box once the command has run for a while.
    bool shown = false;
    QTimer watcher;
    watcher.setSingleShot(true);
    if (Watch) {
        // The lambda captures the locals by reference. The watcher is stopped before they go out
        // of scope, so it cannot fire after RunExec returns.
        connect(&watcher, &QTimer::timeout, this, [&] {
            // If the command has already ended, or the box was destroyed, nothing is shown and
            // shown stays false.
            if (!FRunner.CommandBusy || FWaitBox.isNull()) return;
            FWaitBox->ShowWaiting(FRunner.RequestStartTime);
            SetUserActionsEnabled(false);
            shown = true;
        });
        // A command taking 300 ms ends before the 500 ms timeout and never shows the box; one
        // taking 2 s shows it at 500 ms.
        watcher.start(WaitBoxDelay);
    }

    worker->start();
    loop.exec();
    // The loop only saw the finished signal; wait() makes sure the thread has fully ended before
    // the unique_ptr deletes it.
    worker->wait();
    watcher.stop();
    qApp->removeEventFilter(&blocker);

    // The box, once shown, stays 1000 ms after the command ends. It is captured as a QPointer so a
    // deleted box is skipped, and this object is the context, so the callback is dropped if the
    // hooks are destroyed first.
    if (shown) {
        QPointer<WaitBox> box = FWaitBox;
        QTimer::singleShot(WaitBoxLinger, this, [this, box] {
            SetUserActionsEnabled(true);
            if (!box.isNull()) box->hide();
        });
    }
}

void GuiRunnerHooks::SetUserActionsEnabled(bool Enabled) {
    if (!FMainWindow.isNull()) FMainWindow->setEnabled(Enabled);
}

void GuiRunnerHooks::SetErrorCheckerEnabled(bool Enabled) {
    if (FErrorChecker.isNull()) return;
    if (Enabled)
        FErrorChecker->start(TCommandRunner::ErrorCheckerInterval);
    else
        FErrorChecker->stop();
}

void GuiRunnerHooks::PauseBackgroundWork() {
    if (OnPauseBackgroundWork) OnPauseBackgroundWork();
}
void GuiRunnerHooks::ResumeBackgroundWork() {
    if (OnResumeBackgroundWork) OnResumeBackgroundWork();
}
void GuiRunnerHooks::SignedOff() {
    if (OnSignedOff) OnSignedOff();
}
// The window is shown first so the saved sign-in runs with it visible.
void GuiRunnerHooks::SignInAgain() {
    if (!FMainWindow.isNull()) FMainWindow->show();
    if (OnSignInAgain) OnSignInAgain();
}
void GuiRunnerHooks::RequireSignIn() {
    if (OnRequireSignIn) OnRequireSignIn();
}

}  // namespace korvath::ui
