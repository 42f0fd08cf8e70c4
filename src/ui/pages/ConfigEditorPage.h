#pragma once

#include <QVector>
#include <QWidget>

#include "config/ConfigEditor.h"
#include "ui/pages/ServerPage.h"

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;

namespace korvath::ui {

// The "Config Editor" page: the selected server's server.properties as a raw
// grid of settings and values, or as the friendly view's labelled panels, with
// "Save" and "Reload". Read-only while the server runs, as judged when the
// page is opened. The work is done by TConfigEditor.
class ConfigEditorPage final : public QWidget, public ServerPage {
    Q_OBJECT
public:
    ConfigEditorPage(const PageContext& Context, QWidget* Parent);

    TServPageAccess PageAccess() const override { return TServPageAccess::Configuration; }
    QWidget* Widget() override { return this; }
    // Another server's values are dropped; the page loads when it is opened.
    void ShowServer() override;
    // Judges whether the server runs, then loads the file.
    void BecameCurrent() override;

    // The "Friendly Mode" check box: the friendly view covers the raw grid.
    bool FriendlyMode() const;
    void SetFriendlyMode(bool On);

    TConfigEditor& Editor() { return FEditor; }
    bool ReadOnly() const { return FReadOnly; }
    // The panel of a setting's key, or null.
    QFrame* Panel(const QString& Key) const;
    // The widget of a panel by its key, or null.
    QWidget* PanelWidget(const QString& Key) const;

    // The page's actions, as its buttons run them.
    void LoadConfigEditor();
    // Shows what the editor holds: the grid and panels, or why the file could
    // not be read.
    void ShowEditor();
    void Reload();
    void SaveClicked();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TPanelWidgets {
        const TConfigPanel* Panel = nullptr;
        QFrame* Frame = nullptr;
        QWidget* Editor = nullptr;
    };

    QWidget* BuildPanelEditor(const TConfigPanel& Setting, QWidget* Parent);
    void ClearConfigGrid();
    void FillGrid();
    void SyncFriendlyWidgets();
    void LayoutPanels();
    void ApplyReadOnly();
    void UpdateSaveButton();
    // A friendly widget changed the value of the grid's Row.
    void ShowGridValue(int Row);
    void GridValueEdited(int Row, int Column);

    PageContext FContext;
    TConfigEditor FEditor;
    bool FReadOnly = false;
    bool FSyncing = false;
    int FColumns = 0;
    // The server whose values the page holds; empty when it holds none.
    QString FShownID;
    QString FShownFolder;

    QLabel* FBanner = nullptr;
    QWidget* FBar = nullptr;
    QCheckBox* FFriendlyMode = nullptr;
    QPushButton* FReloadButton = nullptr;
    QPushButton* FSaveButton = nullptr;
    QStackedWidget* FViews = nullptr;
    QTableWidget* FGrid = nullptr;
    QScrollArea* FFriendlyView = nullptr;
    QGridLayout* FPanelsLayout = nullptr;
    QLabel* FNoSettings = nullptr;
    QVector<TPanelWidgets> FPanels;
};

}  // namespace korvath::ui
