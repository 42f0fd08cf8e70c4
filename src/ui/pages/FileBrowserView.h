#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "files/FileBrowser.h"

class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvath {
class IPrompts;
class TClientSession;
}  // namespace korvath

namespace korvath::ui {

class BrowserItemsModel;
class TransferProgressDialog;

// The server file browser: the tiles of a folder of the selected server (or
// the home view of its shortcuts), the buttons of the actions, the location
// line that copies itself, and the access panel it hides behind until the
// administrator check passes. The work is TFileBrowser's.
class FileBrowserView final : public QWidget {
    Q_OBJECT
public:
    // Authenticate is the administrator check behind the access panel; by
    // default the session's rights guard (the client's Security Login).
    FileBrowserView(TClientSession& State, IPrompts& Prompts, QWidget* Parent = nullptr);
    ~FileBrowserView() override;

    // Opens a new text editor window on Filepath, named FileNameFiltered,
    // loading the file when Load is true.
    std::function<void(const THostPath& Filepath, const QString& FileNameFiltered, bool Load)>
        OpenEditor;
    // The administrator check the access panel runs.
    std::function<bool()> Authenticate;

    // The "     Files     " tab: the home view of the selected server, hidden
    // behind the access panel.
    void OpenHome();
    // "Browse": the folder Folder, which the browser may not leave, shown at
    // once, without "Home" and without the access panel.
    void OpenBounded(const QString& Folder);
    // Whether the browser shows (the access panel does not).
    bool BrowserShown() const;

    TFileBrowser& Browser() { return FBrowser; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QToolButton* AddButton(const QString& Caption, const QString& Hint, const QString& ObjectName,
                           void (TFileBrowser::*Action)());
    void Run(const std::function<void()>& Action);
    void Refresh();
    void UpdateButtons();
    void RequestAccess();

    TClientSession& FState;
    TFileBrowser FBrowser;
    std::unique_ptr<TransferProgressDialog> FProgress;
    BrowserItemsModel* FModel;
    QStackedWidget* FStack;
    QPushButton* FAccessPanel;
    QListView* FList;
    QPushButton* FLocation;
    QToolButton* FHome = nullptr;
    QToolButton* FUp = nullptr;
    QToolButton* FDelete = nullptr;
    QToolButton* FCreateFolder = nullptr;
    QToolButton* FCreateFile = nullptr;
    QToolButton* FEdit = nullptr;
    QToolButton* FRename = nullptr;
    QToolButton* FCopy = nullptr;
    QToolButton* FMove = nullptr;
    QToolButton* FUnzip = nullptr;
    QToolButton* FFromCloud = nullptr;
    QToolButton* FUpload = nullptr;
    QToolButton* FDownload = nullptr;
};

}  // namespace korvath::ui
