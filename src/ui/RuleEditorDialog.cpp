/*
 * Builds the access rule editor window around a TRuleEditor that holds all rule data. The left
 * column has the main-permission boxes and the server rule list; the right panel has the view,
 * page and action boxes of the selected entry. A box click reads every box into a TRuleBoxes,
 * hands it to the editor and redraws from the editor's record. A row change asks the editor to
 * show that entry. The list buttons run an editor action and then rebuild the list and panel.
 * EditRulesInDialog runs the dialog over a copy of the credentials and writes rules and
 * credentials back only on accept.
 */
#include "ui/RuleEditorDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "access/AccessTable.h"
#include "host/SilentAbort.h"
#include "servers/ServerPictures.h"
#include "ui/DialogKit.h"
#include "ui/Pictures.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// Edge length of the icons in the rule list. FillRuleList renders the default picture at twice
// this size, so it is scaled down rather than up.
constexpr int ListIconSize = 28;

// The accessible name is the visible label, so each box is announced by its own text.
QCheckBox* Box(const char* Label, QWidget* Parent) {
    auto* box = new QCheckBox(QString::fromUtf8(Label), Parent);
    box->setAccessibleName(box->text());
    return box;
}

// The caption over a group of boxes of the selected entry.
QLabel* GroupCaption(const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(TextColorStyle(Colors::Dim));
    return l;
}

// Auto-default is off, so Enter activates only the explicitly default button ("Done!"), not
// whichever button last had focus.
QPushButton* Button(const QString& Caption, const char* ObjectName, QWidget* Parent) {
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromUtf8(ObjectName));
    b->setAccessibleName(Caption);
    b->setAutoDefault(false);
    return b;
}

// Lays out Boxes in Columns columns, filling each column top to bottom when
// ByColumn (so that neighbours in the right table stay together), else row
// by row.
void PlaceBoxes(QGridLayout* Grid, const QVector<QCheckBox*>& Boxes, int Columns, bool ByColumn) {
    // The row count is the ceiling of the box count over Columns. Example: with 7 boxes in 3
    // columns there are 3 rows. Box 5 goes to row 2, column 1 when placed by column (5 % 3, 5 /
    // 3), and to row 1, column 2 when placed by row (5 / 3, 5 % 3). An empty vector places
    // nothing.
    const int rows = static_cast<int>((Boxes.size() + Columns - 1) / Columns);
    for (int i = 0; i < Boxes.size(); ++i) {
        const int row = ByColumn ? i % rows : i / Columns;
        const int column = ByColumn ? i / rows : i % Columns;
        Grid->addWidget(Boxes[i], row, column);
    }
    // Equal stretch keeps the columns the same width whatever their labels.
    for (int c = 0; c < Columns; ++c) Grid->setColumnStretch(c, 1);
}

}  // namespace

RuleEditorDialog::RuleEditorDialog(TRuleEditor& Editor, TServerIconOf IconOf, QWidget* Parent)
    : QDialog(Parent), FEditor(Editor), FIconOf(std::move(IconOf)) {
    setObjectName(QStringLiteral("ruleEditorDialog"));
    setWindowTitle(QStringLiteral("Minecraft Server access key gen"));
    setWindowIcon(BuiltInIcon(TPicture::Product));

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap::fromImage(BuiltInPicture(TPicture::Product, 40)));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(DialogHeading(QStringLiteral("Access rule editor"), this));
    auto* title = new QLabel(QStringLiteral("Edit server access key"), this);
    title->setStyleSheet(TextColorStyle(Colors::Dim));
    titles->addWidget(title);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(logo);
    head->addLayout(titles, 1);

    // Left column: the main permissions, then the rule list.
    auto* settings = new QGroupBox(QStringLiteral("Access key settings"), this);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setSpacing(6);
    // Boxes are appended in table order, and ShowEntry and BoxValues rely on that: box i stands
    // for the TMainPerms value i.
    for (const TMainPermInfo& info : MainPermTable()) {
        QCheckBox* box = Box(info.Label, settings);
        box->setObjectName(QString::fromUtf8(info.Name) + QStringLiteral("Box"));
        FPermBoxes.append(box);
        settingsLayout->addWidget(box);
    }

    auto* servers = new QGroupBox(QStringLiteral("Servers"), this);
    auto* serversLayout = new QVBoxLayout(servers);
    FRuleList = new QListWidget(servers);
    FRuleList->setObjectName(QStringLiteral("ruleList"));
    FRuleList->setAccessibleName(QStringLiteral("Servers"));
    FRuleList->setIconSize(QSize(ListIconSize, ListIconSize));
    FRuleList->setSpacing(1);
    FRuleList->setUniformItemSizes(true);
    FRuleList->setSelectionMode(QAbstractItemView::SingleSelection);
    serversLayout->addWidget(FRuleList, 1);
    auto* listButtons = new QHBoxLayout;
    auto* add = Button(QStringLiteral("Add Server"), "addServerButton", servers);
    auto* remove = Button(QStringLiteral("Delete"), "deleteButton", servers);
    remove->setStyleSheet(
        QStringLiteral("QPushButton:enabled { color: %1; }").arg(Colors::Danger.name()));
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch();
    serversLayout->addLayout(listButtons);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(settings);
    left->addWidget(servers, 1);

    // Right column: the rule of the selected entry.
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("rulePanel"));
    rule->setStyleSheet(QStringLiteral("QFrame#rulePanel { background: %1; border: 1px solid %2;"
                                       " border-radius: 6px; }")
                            .arg(Colors::PanelBackground.name(), Colors::PanelBorder.name()));
    auto* ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setContentsMargins(16, 12, 16, 14);
    ruleLayout->setSpacing(10);

    auto* idRow = new QHBoxLayout;
    auto* idCaption = new QLabel(QStringLiteral("Server ID:"), rule);
    FServerID = new QLabel(rule);
    FServerID->setObjectName(QStringLiteral("serverIdLabel"));
    FServerID->setAccessibleDescription(QStringLiteral("Server ID"));
    FServerID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont idFont = FServerID->font();
    idFont.setBold(true);
    idFont.setPointSizeF(idFont.pointSizeF() * 1.15);
    FServerID->setFont(idFont);
    idCaption->setFont(idFont);
    idRow->addWidget(idCaption);
    idRow->addWidget(FServerID, 1);
    ruleLayout->addLayout(idRow);
    FScope = new QLabel(rule);
    FScope->setObjectName(QStringLiteral("scopeLabel"));
    FScope->setStyleSheet(TextColorStyle(Colors::Dim));
    ruleLayout->addWidget(FScope);

    FViewBox = Box("Allow View Server", rule);
    FViewBox->setObjectName(QStringLiteral("viewServerBox"));
    ruleLayout->addWidget(FViewBox);

    ruleLayout->addSpacing(6);
    ruleLayout->addWidget(GroupCaption(QStringLiteral("GIVE ACCESS TO PAGES:"), rule));
    auto* pages = new QGridLayout;
    pages->setHorizontalSpacing(14);
    pages->setVerticalSpacing(9);
    // The same index rule holds here: page box i stands for the TServPageAccess value i, so the
    // table order must follow that enumeration.
    for (const TPageInfo& info : PageTable()) {
        QCheckBox* box = Box(info.Label, rule);
        box->setObjectName(QString::fromUtf8(info.Name) + QStringLiteral("PageBox"));
        FPageBoxes.append(box);
    }
    // Pages fill row by row in four columns; actions, below, fill column by column in three.
    PlaceBoxes(pages, FPageBoxes, 4, false);
    ruleLayout->addLayout(pages);

    ruleLayout->addSpacing(6);
    ruleLayout->addWidget(GroupCaption(QStringLiteral("User can..."), rule));
    auto* actions = new QGridLayout;
    actions->setHorizontalSpacing(14);
    actions->setVerticalSpacing(9);
    // Action box i stands for the TServAccess value i, cast from its position.
    for (const TServAccessInfo& info : ServAccessTable()) {
        QCheckBox* box = Box(info.Label, rule);
        box->setObjectName(QString::fromUtf8(info.Name) + QStringLiteral("ActionBox"));
        FActionBoxes.append(box);
    }
    PlaceBoxes(actions, FActionBoxes, 3, true);
    ruleLayout->addLayout(actions);
    ruleLayout->addStretch();

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addLayout(left, 2);
    body->addWidget(rule, 3);

    auto* loadFrom = Button(QStringLiteral("Load from"), "loadFromButton", this);
    auto* done = Button(QStringLiteral("Done!"), "doneButton", this);
    auto* cancel = Button(QStringLiteral("Cancel"), "cancelButton", this);
    done->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(loadFrom);
    bottom->addStretch();
    bottom->addWidget(done);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(14);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // Every box shares one handler. clicked() fires only on user changes, not on setChecked, so
    // redrawing in ShowEntry never loops back into the editor.
    QVector<QCheckBox*> all = FPermBoxes;
    all << FViewBox << FPageBoxes << FActionBoxes;
    for (QCheckBox* box : all)
        connect(box, &QCheckBox::clicked, this, [this] { RunGuarded([this] { OnBoxClicked(); }); });
    // Row -1 arrives when the list loses its current item. It is ignored, so the editor is never
    // asked for an entry that does not exist.
    connect(FRuleList, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (Row < 0) return;
        FEditor.ShowEntry(Row);
        ShowEntry();
    });
    // Adding, deleting and loading can change the entries and the selection, so RunEditorAction
    // rebuilds the list and panel afterwards.
    connect(add, &QPushButton::clicked, this,
            [this] { RunEditorAction([this] { FEditor.AddServer(); }); });
    connect(remove, &QPushButton::clicked, this,
            [this] { RunEditorAction([this] { FEditor.DeleteServer(); }); });
    connect(loadFrom, &QPushButton::clicked, this,
            [this] { RunEditorAction([this] { FEditor.LoadFrom(); }); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The list must be filled before ShowEntry, because the constructor's selection comes only
    // from FillRuleList.
    FillRuleList();
    ShowEntry();
    FRuleList->setFocus();
}

void RuleEditorDialog::FillRuleList() {
    // Blocking signals keeps clear() and setCurrentRow from emitting currentRowChanged, which
    // would call FEditor.ShowEntry in the middle of the rebuild. Callers redraw the panel
    // themselves afterwards.
    const QSignalBlocker blocker(FRuleList);
    FRuleList->clear();
    const QIcon defaultIcon(
        QPixmap::fromImage(ServerPicture(TServerPicture::DefaultServer, ListIconSize * 2)));
    for (int i = 0; i < FEditor.EntryCount(); ++i) {
        const QString text = FEditor.EntryText(i);
        // Entry 0 never looks up an icon. Other entries ask FIconOf by their text. A null icon, or
        // no lookup function at all, falls back to the default server picture.
        QIcon icon = i == 0 || !FIconOf ? QIcon() : FIconOf(text);
        if (icon.isNull()) icon = defaultIcon;
        auto* item = new QListWidgetItem(icon, text, FRuleList);
        if (i == 0) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
    }
    // The selection follows the editor's ServerIndex, not the row that was current before the
    // rebuild.
    FRuleList->setCurrentRow(FEditor.ServerIndex());
}

void RuleEditorDialog::ShowEntry() {
    const TRuleBoxes boxes = FEditor.Boxes();
    const QString id = FEditor.EntryText(FEditor.ServerIndex());
    FServerID->setText(id);
    FServerID->setAccessibleName(id);
    // Index 0 is the defaults entry, whose rule applies to servers without a rule of their own.
    const QString scope =
        FEditor.ServerIndex() == 0
            ? QStringLiteral("The rule of every server without a rule of its own.")
            : QStringLiteral("The rule of the server with this ID.");
    FScope->setText(scope);
    FScope->setAccessibleName(scope);
    // Setting the boxes from the record is no change: clicked() is not sent.
    for (int i = 0; i < FPermBoxes.size(); ++i)
        FPermBoxes[i]->setChecked(boxes.Perms.Has(static_cast<TMainPerms>(i)));
    FViewBox->setChecked(boxes.ViewServer);
    for (int i = 0; i < FPageBoxes.size(); ++i)
        FPageBoxes[i]->setChecked(boxes.Pages.Has(static_cast<TServPageAccess>(i)));
    for (int i = 0; i < FActionBoxes.size(); ++i)
        FActionBoxes[i]->setChecked(boxes.Actions.Has(static_cast<TServAccess>(i)));
}

// Collects the check states in the same index order that ShowEntry uses to set them, so each flag
// maps to the same enumeration value both ways.
TRuleBoxes RuleEditorDialog::BoxValues() const {
    TRuleBoxes boxes;
    for (int i = 0; i < FPermBoxes.size(); ++i)
        boxes.Perms.Set(static_cast<TMainPerms>(i), FPermBoxes[i]->isChecked());
    boxes.ViewServer = FViewBox->isChecked();
    for (int i = 0; i < FPageBoxes.size(); ++i)
        boxes.Pages.Set(static_cast<TServPageAccess>(i), FPageBoxes[i]->isChecked());
    for (int i = 0; i < FActionBoxes.size(); ++i)
        boxes.Actions.Set(static_cast<TServAccess>(i), FActionBoxes[i]->isChecked());
    return boxes;
}

// Redrawing after ItemChange makes the boxes show the editor's stored record, not just the user's
// clicks.
void RuleEditorDialog::OnBoxClicked() {
    FEditor.ItemChange(BoxValues());
    ShowEntry();
}

// The list and panel are rebuilt after the action runs through RunGuarded.
void RuleEditorDialog::RunEditorAction(const std::function<void()>& Action) {
    RunGuarded(Action);
    FillRuleList();
    ShowEntry();
}

bool EditRulesInDialog(QWidget* Parent, TAccess& Rules, TCredentials& Credentials,
                       IPrompts& Prompts, std::function<int(const QString&)> SearchServerID,
                       std::function<QIcon(const QString& ServerID)> IconOf) {
    // The editor works on copies: "Load from" replaces the connection details
    // it holds, which reach the caller only with "Done!".
    TCredentials credentials = Credentials;
    // The editor gets the local copy of the credentials, so "Load from" changes only that copy
    // while the dialog is open.
    TRuleEditor editor(Prompts, credentials, std::move(SearchServerID));
    editor.LoadFromAccess(Rules);
    RuleEditorDialog dialog(editor, std::move(IconOf), Parent);
    // On reject the function returns before either assignment, leaving Rules and Credentials as
    // they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    // On accept, the editor's resulting rules replace Rules and the edited copy replaces
    // Credentials.
    Rules = editor.AccessItem();
    Credentials = credentials;
    return true;
}

}  // namespace korvath::ui
