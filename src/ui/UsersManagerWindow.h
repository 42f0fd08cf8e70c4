#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "access/UsersManager.h"

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace korvath {
class TClientSession;
}

namespace korvath::ui {

// The "Access Users Manager": the host's accounts, one row each with the user
// name, its state label (clicking it, or Space on the row, enables or
// disables the account) and the online marker, and the buttons that add,
// edit, delete and export accounts. The work is TUsersManager's; the window
// shows its list and opens the rule editor for it.
class UsersManagerWindow final : public QDialog {
    Q_OBJECT

public:
    UsersManagerWindow(TClientSession& Session, IPrompts& Prompts, QWidget* Parent = nullptr);
    ~UsersManagerWindow() override;

    // Opens the manager over Parent when the user may view users (refused
    // with the access error otherwise): the background refresh paused while
    // it is open, the list read when it opens.
    static void Open(TClientSession& Session, IPrompts& Prompts, QWidget* Parent,
                     const std::function<void()>& Pause, const std::function<void()>& Resume);

    // Reads the list again and shows it (also the reason when it failed).
    void Reload();
    // The rule editor the buttons open; a dialog over this window unless
    // replaced (tests).
    TEditRules EditRules;

    TUsersManager& manager() { return *FManager; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowAccounts();
    void UpdateButtons();
    int SelectedIndex() const;
    // Runs a button's action, then shows the list as it now is.
    void RunAction(const std::function<void()>& Action);
    QWidget* MakeRow(const TAccount& Account, int Index);

    TClientSession& FSession;
    std::unique_ptr<TUsersManager> FManager;
    QListWidget* FList = nullptr;
    QLabel* FProblem = nullptr;
    QLabel* FEmpty = nullptr;
    QPushButton* FAdd = nullptr;
    QPushButton* FEdit = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FToFile = nullptr;
    QToolButton* FKey = nullptr;
};

}  // namespace korvath::ui
