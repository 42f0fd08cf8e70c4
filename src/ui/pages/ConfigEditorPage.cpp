/*
 * Shows and edits the selected server's settings through TConfigEditor in two views of the same
 * rows: a two-column grid of keys and values, and the friendly view, which has one labelled panel
 * per entry of ConfigPanels(). Every edit, whether made in a panel or in the grid, goes to the
 * editor first. The other view is then refreshed from what the editor holds: ShowGridValue updates
 * the grid and SyncFriendlyWidgets updates the panels. FSyncing is set whenever the page itself
 * writes into a widget, so that change is not taken as the user's edit. BecameCurrent decides
 * read-only and loads the file, while ShowServer only drops values when another server is chosen.
 */
#include "ui/pages/ConfigEditorPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// Shown when the file was read but holds no rows; when reading failed, ShowEditor puts the load
// error in its place.
const QString NoSettingsText = QStringLiteral(
    "This server has no settings yet: the game writes them when the server starts for the first "
    "time.");

// A whole number whose arrows step within a range while typed numbers are
// not limited to it.
class ConfigSpinBox final : public QSpinBox {
public:
    ConfigSpinBox(const TConfigPanel& Panel, QWidget* Parent)
        : QSpinBox(Parent),
          FArrowMinimum(Panel.Minimum),
          FArrowMaximum(Panel.Maximum),
          FArrows(Panel.Arrows) {
        // The spin box accepts the whole int range, so a typed value outside the panel's range is
        // kept as typed; only the arrows respect Minimum and Maximum.
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (!FArrows) setButtonSymbols(QAbstractSpinBox::NoButtons);
    }

    // Steps in 64 bits so a value near the int limits cannot overflow, then clamps to the arrow
    // range. With bounds 0 to 20, five steps up from 19 give 24, clamped to 20. From a typed 100,
    // one step down gives 99, also clamped to 20.
    void stepBy(int Steps) override {
        if (!FArrows) return;
        const qint64 next =
            static_cast<qint64>(value()) + static_cast<qint64>(Steps) * singleStep();
        setValue(static_cast<int>(std::clamp<qint64>(next, FArrowMinimum, FArrowMaximum)));
        selectAll();
    }

protected:
    // An arrow is enabled only while the value is on its own side of the bound: a typed 100 with a
    // maximum of 20 disables up and enables down.
    StepEnabled stepEnabled() const override {
        if (!FArrows || isReadOnly() || !isEnabled()) return StepNone;
        StepEnabled steps = StepNone;
        if (value() < FArrowMaximum) steps |= StepUpEnabled;
        if (value() > FArrowMinimum) steps |= StepDownEnabled;
        return steps;
    }

private:
    int FArrowMinimum;
    int FArrowMaximum;
    bool FArrows;
};

QString SwitchText(bool On) {
    return On ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

// A panel is never narrower than this; LayoutPanels divides the viewport width by this plus
// PanelSpacing to get its column count.
const int PanelMinimumWidth = 250;
const int PanelSpacing = 12;

}  // namespace

// Builds, top to bottom, the read-only banner, the bar with Friendly Mode, Reload and Save, the
// no-settings note and the stacked views; Save starts disabled until the editor reports something
// to save.
ConfigEditorPage::ConfigEditorPage(const PageContext& Context, QWidget* Parent)
    : QWidget(Parent), FContext(Context), FEditor(Context.State.Transfer, Context.State.Servers) {
    setObjectName(QStringLiteral("configEditorPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(8);

    FBanner = new QLabel(ConfigReadOnlyText, this);
    FBanner->setObjectName(QStringLiteral("readOnlyBanner"));
    FBanner->setAccessibleName(ConfigReadOnlyText);
    FBanner->setWordWrap(true);
    FBanner->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                       " padding: 8px 12px; font-weight: bold;")
            .arg(Colors::BannerText.name(), Colors::BannerBackground.name(),
                 Colors::BannerBorder.name()));
    FBanner->hide();
    layout->addWidget(FBanner);

    FBar = new QWidget(this);
    FBar->setObjectName(QStringLiteral("configBar"));
    auto* bar = new QHBoxLayout(FBar);
    bar->setContentsMargins(0, 0, 0, 0);
    FFriendlyMode = new QCheckBox(QStringLiteral("Friendly Mode"), FBar);
    FFriendlyMode->setObjectName(QStringLiteral("friendlyModeCheckBox"));
    FFriendlyMode->setAccessibleName(QStringLiteral("Friendly Mode"));
    FFriendlyMode->setChecked(true);
    FReloadButton = new QPushButton(QStringLiteral("Reload"), FBar);
    FReloadButton->setObjectName(QStringLiteral("reloadButton"));
    FReloadButton->setAccessibleName(QStringLiteral("Reload"));
    FReloadButton->setToolTip(QStringLiteral("Read the file again, discarding unsaved changes"));
    FSaveButton = new QPushButton(QStringLiteral("Save"), FBar);
    FSaveButton->setObjectName(QStringLiteral("saveButton"));
    FSaveButton->setAccessibleName(QStringLiteral("Save"));
    FSaveButton->setEnabled(false);
    for (QPushButton* b : {FReloadButton, FSaveButton}) b->setMinimumWidth(90);
    bar->addWidget(FFriendlyMode);
    bar->addStretch();
    bar->addWidget(FReloadButton);
    bar->addWidget(FSaveButton);
    layout->addWidget(FBar);

    FNoSettings = new QLabel(NoSettingsText, this);
    FNoSettings->setObjectName(QStringLiteral("noSettingsLabel"));
    FNoSettings->setWordWrap(true);
    FNoSettings->setStyleSheet(
        QStringLiteral("color: %1; padding: 4px 2px;").arg(Colors::Dim.name()));
    FNoSettings->hide();
    layout->addWidget(FNoSettings);

    FViews = new QStackedWidget(this);
    FViews->setObjectName(QStringLiteral("configViews"));

    // The raw grid: column 0 holds keys and column 1 values; FillGrid makes only the values
    // editable.
    FGrid = new QTableWidget(0, 2, FViews);
    FGrid->setObjectName(QStringLiteral("configGrid"));
    FGrid->setAccessibleName(QStringLiteral("Settings"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->setColumnWidth(0, 260);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setAlternatingRowColors(true);
    FGrid->setWordWrap(false);
    FViews->addWidget(FGrid);

    // Scrolls only vertically, so LayoutPanels can fit the panels to the viewport's width.
    FFriendlyView = new QScrollArea(FViews);
    FFriendlyView->setObjectName(QStringLiteral("friendlyView"));
    FFriendlyView->setAccessibleName(QStringLiteral("Friendly view"));
    FFriendlyView->setWidgetResizable(true);
    FFriendlyView->setFrameShape(QFrame::NoFrame);
    FFriendlyView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(FFriendlyView);
    content->setObjectName(QStringLiteral("friendlyPanels"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 6, 6);
    FPanelsLayout = new QGridLayout;
    FPanelsLayout->setHorizontalSpacing(PanelSpacing);
    FPanelsLayout->setVerticalSpacing(PanelSpacing);
    contentLayout->addLayout(FPanelsLayout);
    contentLayout->addStretch();
    // A throwaway line edit gives the height of a text field in the current style, which is used
    // below as every editor's minimum height.
    const int editorHeight = QLineEdit(content).sizeHint().height();
    // One frame per entry of ConfigPanels(), in that order. FPanels keeps the same order, and
    // SyncFriendlyWidgets relies on it when it pairs panels with states by index. Panels are held
    // by address here and by reference in the editors' handlers, so that list must outlive the
    // page.
    for (const TConfigPanel& panel : ConfigPanels()) {
        auto* frame = new QFrame(content);
        frame->setObjectName(QStringLiteral("configPanel"));
        frame->setProperty("configKey", panel.KeyText());
        frame->setMinimumWidth(PanelMinimumWidth);
        frame->setStyleSheet(
            QStringLiteral("QFrame#configPanel { background: %1; border: 1px solid %2;"
                           " border-radius: 6px; }")
                .arg(Colors::PanelBackground.name(), Colors::PanelBorder.name()));
        auto* v = new QVBoxLayout(frame);
        v->setContentsMargins(12, 9, 12, 11);
        v->setSpacing(2);
        auto* title = new QLabel(panel.TitleText(), frame);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto* key = new QLabel(panel.KeyText(), frame);
        QFont small = key->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        key->setFont(small);
        key->setStyleSheet(TextColorStyle(Colors::PanelKey));
        QWidget* editor = BuildPanelEditor(panel, frame);
        editor->setAccessibleName(panel.TitleText());
        editor->setAccessibleDescription(panel.KeyText());
        editor->setToolTip(panel.KeyText());
        title->setBuddy(editor);
        v->addWidget(title);
        v->addWidget(key);
        v->addSpacing(6);
        // Every widget as tall as a text field, so that the panels of a row
        // line up; a switch only as wide as its box and text, which is what
        // a click toggles.
        editor->setMinimumHeight(editorHeight);
        if (panel.Widget == TConfigWidget::Switch)
            v->addWidget(editor, 0, Qt::AlignLeft);
        else
            v->addWidget(editor);
        // Every panel starts hidden; after a load, SyncFriendlyWidgets shows those whose state is
        // visible.
        frame->hide();
        FPanels.append({&panel, frame, editor});
    }
    FFriendlyView->setWidget(content);
    FViews->addWidget(FFriendlyView);
    FViews->setCurrentWidget(FFriendlyView);
    layout->addWidget(FViews, 1);

    connect(FFriendlyMode, &QCheckBox::toggled, this, [this](bool On) {
        FViews->setCurrentWidget(On ? static_cast<QWidget*>(FFriendlyView) : FGrid);
    });
    // The buttons and grid edits all run through RunGuarded. The grid's cellChanged also fires
    // when the page fills it, and GridValueEdited drops those calls while FSyncing is set.
    connect(FReloadButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Reload(); }); });
    connect(FSaveButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { SaveClicked(); }); });
    connect(FGrid, &QTableWidget::cellChanged, this, [this](int Row, int Column) {
        RunGuarded([this, Row, Column] { GridValueEdited(Row, Column); });
    });
}

// Creates the editor for one panel and connects it. A user's change writes the key through
// FEditor, and ShowGridValue copies the written row into the grid. Each handler returns at once
// while FSyncing is set, so loading values into the widgets writes nothing.
QWidget* ConfigEditorPage::BuildPanelEditor(const TConfigPanel& Setting, QWidget* Parent) {
    const QString key = Setting.KeyText();
    switch (Setting.Widget) {
        case TConfigWidget::Number: {
            auto* spin = new ConfigSpinBox(Setting, Parent);
            spin->setObjectName(key + QStringLiteral("SpinBox"));
            // Strong focus plus the page's event filter mean a wheel over an unfocused box scrolls
            // the view instead of changing the value.
            spin->setFocusPolicy(Qt::StrongFocus);
            spin->installEventFilter(this);
            connect(spin, &QSpinBox::valueChanged, this, [this, &Setting](int Number) {
                if (FSyncing) return;
                RunGuarded([this, &Setting, Number] {
                    ShowGridValue(FEditor.SetConfigInt(Setting.KeyText(), Number));
                });
            });
            return spin;
        }
        case TConfigWidget::Switch: {
            auto* box = new QCheckBox(SwitchText(false), Parent);
            box->setObjectName(key + QStringLiteral("CheckBox"));
            connect(box, &QCheckBox::toggled, box,
                    [box](bool On) { box->setText(SwitchText(On)); });
            // Only the user's click writes; a load sets the box quietly.
            connect(box, &QCheckBox::clicked, this, [this, &Setting](bool On) {
                if (FSyncing) return;
                RunGuarded(
                    [this, &Setting, On] { ShowGridValue(FEditor.SetPanelSwitch(Setting, On)); });
            });
            return box;
        }
        case TConfigWidget::Text: {
            auto* edit = new QLineEdit(QString::fromUtf8(Setting.Preset), Parent);
            edit->setObjectName(key + QStringLiteral("LineEdit"));
            connect(edit, &QLineEdit::textEdited, this, [this, &Setting](const QString& Text) {
                if (FSyncing) return;
                RunGuarded([this, &Setting, Text] {
                    ShowGridValue(FEditor.SetConfigValue(Setting.KeyText(), Text));
                });
            });
            return edit;
        }
        case TConfigWidget::FixedList:
        case TConfigWidget::EditableList: {
            auto* combo = new QComboBox(Parent);
            combo->setObjectName(key + QStringLiteral("ComboBox"));
            for (const TConfigListEntry& entry : Setting.Entries)
                combo->addItem(QString::fromUtf8(entry.Text));
            combo->setFocusPolicy(Qt::StrongFocus);
            combo->installEventFilter(this);
            if (Setting.Widget == TConfigWidget::FixedList) {
                // No entry is chosen until a load sets one; an index of -1 coming back from a sync
                // is ignored in the handler.
                combo->setCurrentIndex(-1);
                connect(combo, &QComboBox::currentIndexChanged, this, [this, &Setting](int Index) {
                    if (FSyncing || Index < 0) return;
                    RunGuarded([this, &Setting, Index] {
                        ShowGridValue(FEditor.SetPanelChoice(Setting, Index));
                    });
                });
            } else {
                combo->setEditable(true);
                // NoInsert keeps typed texts out of the entry list. The value is written on every
                // change of the text, one keystroke at a time, and also on setCurrentText, hence
                // the FSyncing check.
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->setCurrentText(QString());
                connect(combo, &QComboBox::currentTextChanged, this,
                        [this, &Setting](const QString& Text) {
                            if (FSyncing) return;
                            RunGuarded([this, &Setting, Text] {
                                ShowGridValue(FEditor.SetConfigValue(Setting.KeyText(), Text));
                            });
                        });
            }
            return combo;
        }
    }
    // A widget kind that no case handles gets an empty placeholder, so the panel still has an
    // editor to lay out.
    return new QWidget(Parent);
}

bool ConfigEditorPage::FriendlyMode() const {
    return FFriendlyMode->isChecked();
}

void ConfigEditorPage::SetFriendlyMode(bool On) {
    FFriendlyMode->setChecked(On);
}

// Linear search over FPanels: the first panel with the key wins, and the result is null when none
// has it.
QFrame* ConfigEditorPage::Panel(const QString& Key) const {
    for (const TPanelWidgets& p : FPanels)
        if (p.Panel->KeyText() == Key) return p.Frame;
    return nullptr;
}

QWidget* ConfigEditorPage::PanelWidget(const QString& Key) const {
    for (const TPanelWidgets& p : FPanels)
        if (p.Panel->KeyText() == Key) return p.Editor;
    return nullptr;
}

// With no selection the page keeps what it shows, and the same UXID and folder keep the loaded
// values. Otherwise the editor, the grid and the panels are emptied, and the empty FShownID makes
// even a return to the earlier server count as a change.
void ConfigEditorPage::ShowServer() {
    if (!FContext.State.Servers.HasSelection()) return;
    const TServer server = FContext.State.Servers.CurrentServer();
    if (server.UXID == FShownID && server.Folder == FShownFolder) return;
    // Another server: its values are read when the page is opened.
    FShownID.clear();
    FShownFolder.clear();
    FEditor.ClearConfigGrid();
    FEditor.DisableSave();
    ClearConfigGrid();
    SyncFriendlyWidgets();
    FNoSettings->hide();
    UpdateSaveButton();
}

void ConfigEditorPage::BecameCurrent() {
    if (!FContext.State.Servers.HasSelection()) return;
    const TServer server = FContext.State.Servers.CurrentServer();
    FReadOnly = server.Running();
    // Read-only is applied before the load, so the widgets are already disabled when their values
    // arrive. The server is recorded only after loading, for ShowServer's comparison.
    ApplyReadOnly();
    LoadConfigEditor();
    FShownID = server.UXID;
    FShownFolder = server.Folder;
}

void ConfigEditorPage::ApplyReadOnly() {
    // In read-only mode the banner replaces the bar, so Save and Reload cannot be reached; each
    // panel editor is disabled and grid editing is switched off.
    FBanner->setVisible(FReadOnly);
    FBar->setVisible(!FReadOnly);
    for (const TPanelWidgets& p : FPanels) p.Editor->setEnabled(!FReadOnly);
    FGrid->setEditTriggers(FReadOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked |
                                           QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
}

void ConfigEditorPage::LoadConfigEditor() {
    FEditor.LoadConfigEditor();
    ShowEditor();
}

void ConfigEditorPage::ShowEditor() {
    FillGrid();
    SyncFriendlyWidgets();
    // A file that could not be read shows why instead of an empty grid.
    const bool read = FEditor.LoadError().isEmpty();
    FNoSettings->setText(read ? NoSettingsText : FEditor.LoadError());
    FNoSettings->setAccessibleName(FNoSettings->text());
    FNoSettings->setStyleSheet(QStringLiteral("color: %1; padding: 4px 2px;")
                                   .arg((read ? Colors::Dim : Colors::Error).name()));
    // The note shows for a read error or for a file read with no rows. On a read error FViews is
    // also hidden, and the note expands into its space.
    FNoSettings->setVisible(!read || FEditor.Rows().isEmpty());
    // The reason stands right under the buttons, where the grid would begin.
    FNoSettings->setAlignment(read ? Qt::AlignLeft | Qt::AlignVCenter
                                   : Qt::AlignLeft | Qt::AlignTop);
    FNoSettings->setSizePolicy(QSizePolicy::Preferred,
                               read ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    FViews->setVisible(read);
    UpdateSaveButton();
}

void ConfigEditorPage::Reload() {
    LoadConfigEditor();
    // LoadConfigEditor already updated the button; after DisableSave it is updated again so Save
    // stays off until the next edit.
    FEditor.DisableSave();
    UpdateSaveButton();
}

void ConfigEditorPage::SaveClicked() {
    const bool saved = FEditor.Save(FContext.State.Access.UserAccess, FContext.Prompts);
    // A file that changed on the host was loaded again.
    if (!saved) ShowEditor();
    UpdateSaveButton();
    // After a successful save the host's ShowServerInformation runs, but only when it was set.
    if (saved && FContext.ShowServerInformation) FContext.ShowServerInformation();
}

void ConfigEditorPage::ClearConfigGrid() {
    // FSyncing keeps the cellChanged signals raised while emptying the grid from reaching
    // GridValueEdited.
    const QScopedValueRollback<bool> syncing(FSyncing, true);
    FGrid->setRowCount(0);
}

void ConfigEditorPage::FillGrid() {
    // One grid row per editor row. FSyncing stays set while the items are placed, so cellChanged
    // from filling is not taken as an edit.
    const QScopedValueRollback<bool> syncing(FSyncing, true);
    const TPropertyPairs& rows = FEditor.Rows();
    FGrid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* key = new QTableWidgetItem(rows[i].Key);
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        key->setForeground(Colors::Dim);
        FGrid->setItem(i, 0, key);
        auto* value = new QTableWidgetItem(rows[i].Value);
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        FGrid->setItem(i, 1, value);
    }
}

// Asks the editor for one state per panel, in FPanels' order, and writes each state into its
// widget under FSyncing. Hidden panels are not written, and a number panel without a number keeps
// its old value. Frames are shown or hidden afterwards, and FColumns is reset to 0 so LayoutPanels
// rebuilds even when the column count is unchanged.
void ConfigEditorPage::SyncFriendlyWidgets() {
    const QVector<TConfigPanelState> states = FEditor.SyncFriendlyWidgets();
    for (int i = 0; i < FPanels.size(); ++i) {
        const QScopedValueRollback<bool> syncing(FSyncing, true);
        const TPanelWidgets& p = FPanels[i];
        const TConfigPanelState& state = states[i];
        if (!state.Visible) continue;
        switch (p.Panel->Widget) {
            case TConfigWidget::Number:
                if (state.Number) static_cast<QSpinBox*>(p.Editor)->setValue(*state.Number);
                break;
            case TConfigWidget::Switch:
                static_cast<QCheckBox*>(p.Editor)->setChecked(state.On);
                break;
            case TConfigWidget::Text:
                static_cast<QLineEdit*>(p.Editor)->setText(state.Value);
                break;
            case TConfigWidget::FixedList:
                static_cast<QComboBox*>(p.Editor)->setCurrentIndex(state.Choice.Index);
                break;
            case TConfigWidget::EditableList:
                static_cast<QComboBox*>(p.Editor)->setCurrentText(state.Value);
                break;
        }
    }
    for (int i = 0; i < FPanels.size(); ++i) FPanels[i].Frame->setVisible(states[i].Visible);
    FColumns = 0;
    LayoutPanels();
}

// The visible panels in their order, row by row in as many columns as fit.
void ConfigEditorPage::LayoutPanels() {
    // The column count is how many panels of PanelMinimumWidth fit with PanelSpacing between them,
    // at least one. A viewport 800 wide gives (800 + 12) / (250 + 12) = 3; one 100 wide gives 0,
    // raised to 1.
    const int width = FFriendlyView->viewport()->width();
    const int columns = std::max(1, (width + PanelSpacing) / (PanelMinimumWidth + PanelSpacing));
    if (columns == FColumns) return;
    FColumns = columns;
    // All frames leave the layout and the old columns lose their stretch, so columns beyond the
    // new count stop taking space.
    for (const TPanelWidgets& p : FPanels) FPanelsLayout->removeWidget(p.Frame);
    for (int c = 0; c < FPanelsLayout->columnCount(); ++c) FPanelsLayout->setColumnStretch(c, 0);
    int n = 0;
    // Visible panels fill rows left to right: with 5 visible and 3 columns, panels 0 to 2 form row
    // 0 and panels 3 and 4 form row 1.
    for (const TPanelWidgets& p : FPanels) {
        if (p.Frame->isHidden()) continue;
        FPanelsLayout->addWidget(p.Frame, n / columns, n % columns);
        ++n;
    }
    for (int c = 0; c < columns; ++c) FPanelsLayout->setColumnStretch(c, 1);
}

void ConfigEditorPage::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Keeps the column count in step with the width; LayoutPanels returns at once when the count
    // is unchanged.
    LayoutPanels();
}

// A wheel turned over a number field or a list that has not been clicked
// scrolls the view instead of changing the setting.
bool ConfigEditorPage::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (widget != nullptr && !widget->hasFocus()) {
            // The event goes to the view's vertical scroll bar and is consumed, so the watched
            // widget never steps its value; a focused widget takes the wheel as usual.
            QApplication::sendEvent(FFriendlyView->verticalScrollBar(), Event);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void ConfigEditorPage::UpdateSaveButton() {
    // Save needs both something to save and a file that was read without error.
    FSaveButton->setEnabled(FEditor.SaveEnabled() && FEditor.LoadError().isEmpty());
}

void ConfigEditorPage::ShowGridValue(int Row) {
    // A row at or past the grid's end means the edit added a key, so the grid is filled again
    // first. The cell is then set under FSyncing so the grid does not write it back.
    if (Row >= FGrid->rowCount()) FillGrid();
    {
        const QScopedValueRollback<bool> syncing(FSyncing, true);
        if (QTableWidgetItem* item = FGrid->item(Row, 1)) item->setText(FEditor.Rows()[Row].Value);
    }
    UpdateSaveButton();
}

void ConfigEditorPage::GridValueEdited(int Row, int Column) {
    // Only the user's edits of the value column count: changes made while FSyncing is set and
    // cells lacking either item are skipped. The key comes from column 0 of the same row.
    if (FSyncing || Column != 1) return;
    const QTableWidgetItem* key = FGrid->item(Row, 0);
    const QTableWidgetItem* value = FGrid->item(Row, 1);
    if (key == nullptr || value == nullptr) return;
    FEditor.SetConfigValue(key->text(), value->text());
    // The friendly view shows what the grid holds.
    SyncFriendlyWidgets();
    UpdateSaveButton();
}

}  // namespace korvath::ui
