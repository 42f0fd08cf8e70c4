#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "ui/QtPrompts.h"

class QSplitter;

namespace korvath {
class TClientSession;
}

namespace korvath::ui {

class ServerView;
class Sidebar;
class TransferProgressDialog;
class WaitBox;

// The client's main window: a frame holding the sidebar and the server view
// side by side, with the wait box and the transfer progress window over it.
// What the sidebar's controls do is connected by whoever wires the client.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DesignedWidth = 1180;
    static constexpr int DesignedHeight = 760;
    static constexpr int DefaultSidebarWidth = 305;

    // Prompts: where message boxes go; null means Qt dialogs over this window.
    explicit MainWindow(TClientSession& State, IPrompts* Prompts = nullptr,
                        QWidget* Parent = nullptr);
    ~MainWindow() override;

    IPrompts& prompts() { return *FPromptsInUse; }
    Sidebar* sidebar() const { return FSidebar; }
    ServerView* serverView() const { return FServerView; }
    WaitBox* waitBox() const { return FWaitBox.get(); }
    TransferProgressDialog* transferWindow() const { return FTransferWindow.get(); }

    int SidebarWidth() const;
    void SetSidebarWidth(int Width);

    // Runs when the window closes, before the program quits.
    std::function<void()> OnCloseQuery;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    QtPrompts FQtPrompts;
    IPrompts* FPromptsInUse;
    std::unique_ptr<WaitBox> FWaitBox;
    std::unique_ptr<TransferProgressDialog> FTransferWindow;
    QSplitter* FSplitter = nullptr;
    Sidebar* FSidebar = nullptr;
    ServerView* FServerView = nullptr;
};

}  // namespace korvath::ui
