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
    static constexpr int WaitBoxDelay = 500;  // ms before the wait box shows
    static constexpr int WaitBoxLinger = 1000;  // ms the box stays after the command

    GuiRunnerHooks(TCommandRunner& Runner, QWidget* MainWindow, WaitBox* Box,
                   QTimer* ErrorChecker, QObject* Parent = nullptr);

    // Later layers fill these in: sign-in and the background refresh.
    std::function<void()> OnPauseBackgroundWork;
    std::function<void()> OnResumeBackgroundWork;
    std::function<void()> OnBeginLogin;
    std::function<void()> OnOpenLoginUI;
    // Whether the transfer progress window is showing (no wait box over it).
    std::function<bool()> TransferWindowShowing;

    void RunExec(const std::function<void()>& Work, bool Watch) override;
    bool CanWatch() const override;
    void SetMainWindowEnabled(bool Enabled) override;
    void ShowMainWindow() override;
    void SetErrorCheckerEnabled(bool Enabled) override;
    void PauseBackgroundWork() override;
    void ResumeBackgroundWork() override;
    void BeginLogin() override;
    void OpenLoginUI() override;

private:
    TCommandRunner& FRunner;
    QPointer<QWidget> FMainWindow;
    QPointer<WaitBox> FWaitBox;
    QPointer<QTimer> FErrorChecker;
};

}  // namespace korvath::ui
