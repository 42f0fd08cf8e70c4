#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/pages/ServerPage.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace korvath {
class TWorldManager;
}

namespace korvath::ui {

// The "World" page: two tabs. "World File" shows the world's name, path,
// seed and the sizes of its three dimensions under "World Information", and
// under "Deletion" the list of what "Delete World" removes with the page's
// three buttons. "Data Packs (view only)" lists the files of the world's
// datapack folder.
class WorldPage final : public QWidget, public ServerPage {
    Q_OBJECT
public:
    WorldPage(const PageContext& Context, QWidget* Parent);
    ~WorldPage() override;

    TServPageAccess PageAccess() const override { return TServPageAccess::World; }
    QWidget* Widget() override { return this; }
    void ShowServer() override {}
    void BecameCurrent() override;

    TWorldManager& World() const { return *FWorld; }

private:
    // Fills both tabs from what was last read.
    void ShowWorld();
    // Runs Action guarded, then shows the world as it is now.
    void RunAction(const std::function<void()>& Action);

    PageContext FContext;
    std::unique_ptr<TWorldManager> FWorld;
    QTabWidget* FTabs = nullptr;
    QLabel* FPath = nullptr;
    QLabel* FWorldSize = nullptr;
    QLabel* FOverworldSize = nullptr;
    QLabel* FNetherSize = nullptr;
    QLabel* FEndSize = nullptr;
    QComboBox* FParts = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FDownload = nullptr;
    QPushButton* FUpload = nullptr;
    QLabel* FStatus = nullptr;
    QListWidget* FDatapacks = nullptr;
};

}  // namespace korvath::ui
