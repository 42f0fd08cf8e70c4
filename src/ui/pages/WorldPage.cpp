/*
 * Implements the World page. A TWorldManager owned by the page does the reading, deleting,
 * downloading and uploading. The page has two tabs: "World File", with the information form, the
 * part picker, three buttons and a warning status line, and "Data Packs (view only)". Each
 * button's work and the page's opening run through RunAction, which guards the work and then
 * refills both tabs from the manager. ShowServer does nothing, so the page reads the world only
 * when it becomes current.
 */
#include "ui/pages/WorldPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "files/WorldManager.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/PageKit.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// A value of the "World Information" form; its accessible name is the
// caption without the colon, and it shows its text to a screen reader too.
QLabel* ValueLabel(const QString& Caption, const QString& ObjectName, QWidget* Parent) {
    // Selectable by mouse so the value can be copied. Its text is set through SetValue so that the
    // accessible description stays the same as the text.
    auto* value = new QLabel(Parent);
    value->setObjectName(ObjectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Only colons are removed from the caption, so "World Name:" becomes "World Name".
    value->setAccessibleName(QString(Caption).remove(QLatin1Char(':')));
    return value;
}

// Every value on the page is written through this, so a screen reader hears the same text that is
// shown.
void SetValue(QLabel* Label, const QString& Text) {
    Label->setText(Text);
    Label->setAccessibleDescription(Text);
}

QPushButton* Button(const QString& Caption, const QString& ObjectName, QWidget* Parent) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(ObjectName);
    button->setAccessibleName(Caption);
    // Every button built here is at least 120 pixels wide, so the three world buttons share one
    // width.
    button->setMinimumWidth(120);
    return button;
}

}  // namespace

// The world manager gets the session state and prompts from the context and lives as long as the
// page.
WorldPage::WorldPage(const PageContext& Context, QWidget* Parent)
    : QWidget(Parent),
      FContext(Context),
      FWorld(std::make_unique<TWorldManager>(Context.State, Context.Prompts)) {
    setObjectName(QStringLiteral("worldPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 8, 4, 12);

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("worldTabs"));
    FTabs->setAccessibleName(QStringLiteral("World tabs"));
    FTabs->setDocumentMode(true);
    layout->addWidget(FTabs);

    auto* file = new QWidget(FTabs);
    file->setObjectName(QStringLiteral("worldFileTab"));
    file->setAccessibleName(QStringLiteral("World File"));
    auto* fileLayout = new QVBoxLayout(file);
    fileLayout->setContentsMargins(8, 12, 8, 8);
    fileLayout->setSpacing(14);

    auto* info = new QGroupBox(QStringLiteral("World Information"), file);
    info->setObjectName(QStringLiteral("worldInformationGroup"));
    info->setAccessibleName(info->title());
    auto* form = new QFormLayout(info);
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(8);
    // Each call adds a dim caption and its value label as one form row, in the order the calls are
    // made, and returns the value label.
    const auto addRow = [&](const QString& Caption, const QString& ObjectName) {
        QLabel* value = ValueLabel(Caption, ObjectName, info);
        form->addRow(DimLabel(Caption, info), value);
        return value;
    };
    // The world name and the seed are fixed texts set once here; ShowWorld never changes them.
    SetValue(addRow(QStringLiteral("World Name:"), QStringLiteral("worldNameLabel")),
             QStringLiteral("world"));
    FPath = addRow(QStringLiteral("Path:"), QStringLiteral("worldPathLabel"));
    SetValue(addRow(QStringLiteral("Seed:"), QStringLiteral("worldSeedLabel")),
             QStringLiteral("unknown (change from Config Editor)"));
    FWorldSize = addRow(QStringLiteral("World Size:"), QStringLiteral("worldSizeLabel"));
    FOverworldSize =
        addRow(QStringLiteral("Overworld Size:"), QStringLiteral("overworldSizeLabel"));
    FNetherSize = addRow(QStringLiteral("Nether Size:"), QStringLiteral("netherSizeLabel"));
    FEndSize = addRow(QStringLiteral("End Size:"), QStringLiteral("endSizeLabel"));
    fileLayout->addWidget(info);

    auto* deletion = new QGroupBox(QStringLiteral("Deletion"), file);
    deletion->setObjectName(QStringLiteral("worldDeletionGroup"));
    deletion->setAccessibleName(deletion->title());
    auto* deletionLayout = new QVBoxLayout(deletion);
    deletionLayout->setSpacing(10);
    FParts = new QComboBox(deletion);
    FParts->setObjectName(QStringLiteral("worldPartCombo"));
    FParts->setAccessibleName(QStringLiteral("Deletion"));
    // The combo's items follow the order of WorldParts, so an item's index is the part index that
    // SetSelectedPart receives.
    for (const TWorldPartInfo& part : WorldParts()) FParts->addItem(QString::fromLatin1(part.Text));
    // The index is set before the connection below is made, so this first choice does not reach
    // SetSelectedPart.
    FParts->setCurrentIndex(WorldPartOverworld);
    FParts->setMinimumWidth(220);
    auto* partRow = new QHBoxLayout;
    partRow->addWidget(FParts);
    partRow->addStretch(1);
    deletionLayout->addLayout(partRow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    FDelete = Button(QStringLiteral("Delete World"), QStringLiteral("deleteWorldButton"), deletion);
    // Red only while it can be used: a disabled button keeps the dim colour.
    FDelete->setStyleSheet(
        QStringLiteral("QPushButton:enabled { color: %1; }").arg(Colors::Danger.name()));
    FDownload =
        Button(QStringLiteral("Download World"), QStringLiteral("downloadWorldButton"), deletion);
    FUpload = Button(QStringLiteral("Upload World"), QStringLiteral("uploadWorldButton"), deletion);
    for (QPushButton* b : {FDelete, FDownload, FUpload}) buttons->addWidget(b);
    buttons->addStretch(1);
    deletionLayout->addLayout(buttons);
    FStatus = new QLabel(deletion);
    FStatus->setObjectName(QStringLiteral("worldStatusLabel"));
    FStatus->setAccessibleName(QStringLiteral("Status"));
    FStatus->setWordWrap(true);
    FStatus->setStyleSheet(TextColorStyle(Colors::Warning));
    // The status line stays hidden until ShowWorld has a load error or a running-server note to
    // show.
    FStatus->hide();
    deletionLayout->addWidget(FStatus);
    fileLayout->addWidget(deletion);
    fileLayout->addStretch(1);
    FTabs->addTab(file, QStringLiteral("World File"));

    auto* packs = new QWidget(FTabs);
    packs->setObjectName(QStringLiteral("dataPacksTab"));
    packs->setAccessibleName(QStringLiteral("Data Packs (view only)"));
    auto* packsLayout = new QVBoxLayout(packs);
    packsLayout->setContentsMargins(8, 12, 8, 8);
    auto* heading = new QLabel(QStringLiteral("Installed data packs"), packs);
    heading->setObjectName(QStringLiteral("dataPacksHeading"));
    heading->setAccessibleName(heading->text());
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    heading->setFont(headingFont);
    packsLayout->addWidget(heading);
    FDatapacks = new QListWidget(packs);
    FDatapacks->setObjectName(QStringLiteral("dataPacksList"));
    FDatapacks->setAccessibleName(QStringLiteral("Installed data packs"));
    // NoSelection makes the data pack list display only; its rows cannot be picked.
    FDatapacks->setSelectionMode(QAbstractItemView::NoSelection);
    FDatapacks->setAlternatingRowColors(true);
    FDatapacks->setStyleSheet(QStringLiteral("QListWidget::item { padding: 3px 2px; }"));
    packsLayout->addWidget(FDatapacks, 1);
    FTabs->addTab(packs, QStringLiteral("Data Packs (view only)"));

    // Each change of the combo's index is passed on to the manager as the selected part.
    connect(FParts, &QComboBox::currentIndexChanged, this,
            [this](int Index) { FWorld->SetSelectedPart(Index); });
    // Each button's work goes through RunAction, so both tabs are shown again after it, whether it
    // finished or was aborted.
    connect(FDelete, &QPushButton::clicked, this,
            [this] { RunAction([this] { FWorld->DeleteWorld(); }); });
    connect(FDownload, &QPushButton::clicked, this,
            [this] { RunAction([this] { FWorld->DownloadWorldZip(); }); });
    connect(FUpload, &QPushButton::clicked, this,
            [this] { RunAction([this] { FWorld->UploadWorldZip(); }); });
}

// Defined here rather than in the header because the unique_ptr to TWorldManager needs the
// complete type where it is destroyed.
WorldPage::~WorldPage() = default;

// Without a selected server nothing is read and the page keeps what it showed before. Otherwise it
// opens on the "World File" tab and reads the world.
void WorldPage::BecameCurrent() {
    if (!FContext.State.Servers.HasSelection()) return;
    FTabs->setCurrentIndex(0);
    RunAction([this] { FWorld->OpenPage(); });
    // The delete button's enabled state is set only here, from the manager, after the world has
    // been read.
    FDelete->setEnabled(FWorld->DeleteEnabled());
}

void WorldPage::RunAction(const std::function<void()>& Action) {
    RunGuarded(Action);
    // This runs after RunGuarded has returned, so the page shows the manager's state even when
    // Action stopped early.
    ShowWorld();
}

void WorldPage::ShowWorld() {
    const TWorldManager& world = *FWorld;
    SetValue(FPath, world.WorldPath());
    const TWorldSizes& sizes = world.Sizes();
    SetValue(FWorldSize, TWorldManager::SizeLabel(sizes.Total));
    SetValue(FOverworldSize, TWorldManager::SizeLabel(sizes.Overworld));
    SetValue(FNetherSize, TWorldManager::SizeLabel(sizes.Nether));
    SetValue(FEndSize, TWorldManager::SizeLabel(sizes.End));
    FDatapacks->clear();
    FDatapacks->addItems(world.Datapacks());
    // A load error comes before the running-server note. When neither applies, the status text is
    // empty and the line is hidden.
    QString status;
    if (!world.LoadError().isEmpty())
        status = QStringLiteral("The world could not be read: ") + world.LoadError();
    else if (world.ServerRunning())
        status = TWorldManager::RunningCopyNote;
    FStatus->setText(status);
    FStatus->setAccessibleDescription(status);
    FStatus->setVisible(!status.isEmpty());
}

}  // namespace korvath::ui
