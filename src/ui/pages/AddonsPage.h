#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/pages/ServerPage.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace korvath {
class TAddonList;
}

namespace korvath::ui {
class FileBrowserView;

// The "Mods && Plugins" page: a strip of five tabs. The first four choose an
// add-on kind and share one view (the heading with its four buttons, the list
// of the kind's files with a tick mark each, or the note that the kind is not
// configured); the fifth holds the server file browser.
class AddonsPage final : public QWidget, public ServerPage {
    Q_OBJECT
public:
    AddonsPage(const PageContext& Context, QWidget* Parent);
    ~AddonsPage() override;

    TServPageAccess PageAccess() const override { return TServPageAccess::Mods; }
    QWidget* Widget() override { return this; }
    void ShowServer() override {}
    void BecameCurrent() override;

    // The file browser's tab: the browser lives in this container.
    QWidget* FilesTab() const { return FFilesTab; }
    FileBrowserView* FileBrowser() const { return FFileBrowser; }
    // Called when the "     Files     " tab is chosen: by default the browser
    // opens at its home view.
    std::function<void()> OpenFilesHome;
    // Called by "Browse" after the "     Files     " tab was chosen: by default
    // the browser shows Folder (a host path ending in "/"), bounded to it,
    // without its Home button and its access panel.
    std::function<void(const QString& Folder)> OpenFilesBounded;

    TAddonList& Addons() const { return *FAddons; }
    // The user chose one of the five tabs.
    void SelectAddonTab(int NewTab);

private:
    // Fills the view from the list as last read.
    void ShowAddonList();
    // Runs Action guarded, then shows the list as it is now.
    void RunAction(const std::function<void()>& Action);

    PageContext FContext;
    std::unique_ptr<TAddonList> FAddons;
    QTabBar* FTabBar = nullptr;
    QStackedWidget* FViews = nullptr;
    QWidget* FAddonView = nullptr;
    QWidget* FFilesTab = nullptr;
    FileBrowserView* FFileBrowser = nullptr;
    QWidget* FHeadingStrip = nullptr;
    QLabel* FHeading = nullptr;
    QLabel* FRunningNote = nullptr;
    QPushButton* FDownload = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FUnzip = nullptr;
    QPushButton* FBrowse = nullptr;
    QListWidget* FList = nullptr;
    QLabel* FNote = nullptr;
    // The list is being filled: its changes are not the user's.
    bool FFilling = false;
    // A tab change made from inside SelectAddonTab does not run it again.
    bool FSelectingTab = false;
};

}  // namespace korvath::ui
