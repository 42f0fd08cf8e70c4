#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "host/CommandRunner.h"

class QTimer;
class QWidget;

namespace korvath::ui {

class WaitBox;

// Runs each command off the GUI thread while the windows stay painted, drops
// user input made meanwhile, and shows the wait box when a command keeps the
// user waiting.
class GuiRunnerHooks final : public QObject, public IRunnerHooks {
    Q_OBJECT
public:
    static constexpr int WaitBoxDelay = 500;    // ms before the wait box shows
    static constexpr int WaitBoxLinger = 1000;  // ms the box stays after the command

    GuiRunnerHooks(TCommandRunner& Runner, QWidget* MainWindow, WaitBox* Box, QTimer* ErrorChecker,
                   QObject* Parent = nullptr);

    // Later layers fill these in: the background refresh and the sign-in.
    std::function<void()> OnPauseBackgroundWork;
    std::function<void()> OnResumeBackgroundWork;
    std::function<void()> OnSignedOff;
    // Signs in again with the saved sign-in, once the main window shows again.
    std::function<void()> OnSignInAgain;
    // The sign-in by hand: the login dialog, or the end of the program.
    std::function<void()> OnRequireSignIn;
    // Whether a transfer is in progress, with its own progress window (no
    // wait box over it).
    std::function<bool()> TransferInProgress;

    void RunExec(const std::function<void()>& Work, bool Watch) override;
    // The wait box exists and is not showing, no transfer is in progress and
    // the main window is visible.
    bool CanWatch() const override;
    // Enables or disables the main window.
    void SetUserActionsEnabled(bool Enabled) override;
    void SetErrorCheckerEnabled(bool Enabled) override;
    void PauseBackgroundWork() override;
    void ResumeBackgroundWork() override;
    void SignedOff() override;
    // Shows the main window, then OnSignInAgain.
    void SignInAgain() override;
    void RequireSignIn() override;

private:
    TCommandRunner& FRunner;
    QPointer<QWidget> FMainWindow;
    QPointer<WaitBox> FWaitBox;
    QPointer<QTimer> FErrorChecker;
};

}  // namespace korvath::ui
