#pragma once

#include <QMainWindow>
#include <memory>

#include "CommandRunner.h"
#include "GuiRunnerHooks.h"
#include "QtPrompts.h"
#include "WaitBox.h"

class QTimer;

namespace korvath::ui {

// The client's main window. It owns the wait box and the ErrorChecker timer and
// connects the command runner to them.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(TCommandRunner& Runner, QWidget* Parent = nullptr);
    ~MainWindow() override;

    WaitBox* waitBox() const { return FWaitBox.get(); }
    QTimer* errorChecker() const { return FErrorChecker; }
    GuiRunnerHooks* runnerHooks() const { return FHooks; }
    QtPrompts& prompts() { return FPrompts; }

private:
    TCommandRunner& FRunner;
    QtPrompts FPrompts;
    std::unique_ptr<WaitBox> FWaitBox;
    QTimer* FErrorChecker;
    GuiRunnerHooks* FHooks;
};

}  // namespace korvath::ui
