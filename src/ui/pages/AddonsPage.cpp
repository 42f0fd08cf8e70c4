/*
 * Implements the add-ons page: a tab bar of add-on kinds over a stack that holds the add-on list
 * view and a file browser. All data and rules come from a TAddonList built on the page context.
 * Actions run through RunAction, which calls the list object and then refills the widgets from it.
 * Two flags keep the page's own changes from feeding back: FSelectingTab mutes the tab handler
 * while the code moves the tab, and FFilling mutes check-box edits while the list is filled. A
 * server that is running disables the heading strip and all of its buttons.
 */
#include "ui/pages/AddonsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "files/AddonList.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/PageKit.h"
#include "ui/TextEditorWindow.h"
#include "ui/Theme.h"
#include "ui/pages/FileBrowserView.h"

namespace korvath::ui {

namespace {

// The accessible name equals the caption, so screen readers read the button as it is shown.
QPushButton* StripButton(const QString& Caption, const QString& ObjectName, QWidget* Parent) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(ObjectName);
    button->setAccessibleName(Caption);
    return button;
}

}  // namespace

AddonsPage::AddonsPage(const PageContext& Context, QWidget* Parent)
    : QWidget(Parent),
      FContext(Context),
      FAddons(std::make_unique<TAddonList>(Context.State, Context.Prompts)) {
    setObjectName(QStringLiteral("addonsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 8, 4, 12);
    layout->setSpacing(10);

    FTabBar = new QTabBar(this);
    FTabBar->setObjectName(QStringLiteral("addonTabBar"));
    FTabBar->setAccessibleName(QStringLiteral("Add-on kinds"));
    FTabBar->setExpanding(false);
    FTabBar->setDocumentMode(true);
    // The tab order follows AddonTabs(), and each tab's index is what SelectAddonTab and
    // SetSelectedTab receive.
    for (const TAddonKindInfo& tab : AddonTabs()) FTabBar->addTab(QString::fromLatin1(tab.Caption));
    layout->addWidget(FTabBar);

    FViews = new QStackedWidget(this);
    FViews->setObjectName(QStringLiteral("addonViews"));
    layout->addWidget(FViews, 1);

    FAddonView = new QWidget(FViews);
    FAddonView->setObjectName(QStringLiteral("addonView"));
    auto* view = new QVBoxLayout(FAddonView);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(8);

    FHeadingStrip = new QWidget(FAddonView);
    FHeadingStrip->setObjectName(QStringLiteral("addonHeadingStrip"));
    auto* strip = new QHBoxLayout(FHeadingStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(8);
    FHeading = new QLabel(FHeadingStrip);
    FHeading->setObjectName(QStringLiteral("addonHeadingLabel"));
    QFont headingFont = FHeading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    FHeading->setFont(headingFont);
    // The note is shown only while the server runs; BecameCurrent sets it.
    FRunningNote = new QLabel(QStringLiteral(" (disabled, server running)"), FHeadingStrip);
    FRunningNote->setObjectName(QStringLiteral("addonRunningLabel"));
    FRunningNote->setAccessibleName(FRunningNote->text());
    FRunningNote->setStyleSheet(TextColorStyle(Colors::Warning));
    FRunningNote->hide();
    FDownload = StripButton(QStringLiteral("Cloud Download"), QStringLiteral("cloudDownloadButton"),
                            FHeadingStrip);
    FDelete =
        StripButton(QStringLiteral("Delete"), QStringLiteral("deleteAddonButton"), FHeadingStrip);
    // Red only while it can be used: a disabled button keeps the dim colour.
    FDelete->setStyleSheet(
        QStringLiteral("QPushButton:enabled { color: %1; }").arg(Colors::Danger.name()));
    FUnzip =
        StripButton(QStringLiteral("Unzip"), QStringLiteral("unzipAddonButton"), FHeadingStrip);
    FBrowse =
        StripButton(QStringLiteral("Browse"), QStringLiteral("browseAddonsButton"), FHeadingStrip);
    strip->addWidget(FHeading);
    strip->addWidget(FRunningNote);
    strip->addStretch(1);
    // The stretch pushes the four buttons to the right of the heading.
    for (QPushButton* button : {FDownload, FDelete, FUnzip, FBrowse}) strip->addWidget(button);
    view->addWidget(FHeadingStrip);

    FList = new QListWidget(FAddonView);
    FList->setObjectName(QStringLiteral("addonList"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setAlternatingRowColors(true);
    // The tick box drawn plainly enough to be seen on the dark list: an
    // outlined box, filled with the accent colour when the file is on.
    FList->setStyleSheet(
        QStringLiteral("QListWidget::item { padding: 3px 2px; }"
                       "QListWidget::indicator { width: 12px; height: 12px; border-radius: 3px;"
                       " border: 1px solid %1; background: %2; }"
                       "QListWidget::indicator:checked { background: %3; border-color: %3; }"
                       "QListWidget::indicator:checked:selected { border-color: %4; }")
            .arg(Colors::Dim.name(), Colors::Base.name(), Colors::Accent.name(),
                 Colors::Text.name()));
    view->addWidget(FList, 1);

    FNote = new QLabel(FAddonView);
    FNote->setObjectName(QStringLiteral("addonNoteLabel"));
    FNote->setWordWrap(true);
    FNote->setAlignment(Qt::AlignCenter);
    FNote->setStyleSheet(TextColorStyle(Colors::Faint));
    QFont noteFont = FNote->font();
    noteFont.setPointSizeF(noteFont.pointSizeF() * 1.15);
    FNote->setFont(noteFont);
    FNote->hide();
    view->addWidget(FNote, 1);
    // The stack's first page is the add-on view; the files tab follows.
    FViews->addWidget(FAddonView);

    FFilesTab = new QWidget(FViews);
    FFilesTab->setObjectName(QStringLiteral("filesTab"));
    FFilesTab->setAccessibleName(QStringLiteral("Files"));
    auto* files = new QVBoxLayout(FFilesTab);
    files->setContentsMargins(0, 0, 0, 0);
    FFileBrowser = new FileBrowserView(FContext.State, FContext.Prompts, FFilesTab);
    files->addWidget(FFileBrowser);
    FViews->addWidget(FFilesTab);
    // Both openers go to the embedded browser, which shares the page's state and prompts.
    OpenFilesHome = [this] { FFileBrowser->OpenHome(); };
    OpenFilesBounded = [this](const QString& Folder) { FFileBrowser->OpenBounded(Folder); };
    // Each file opens in an editor window of its own, beside the main window
    // and never blocking it.
    FFileBrowser->OpenEditor = [this](const THostPath& Filepath, const QString& FileNameFiltered,
                                      bool Load) {
        auto* editor = new TextEditorWindow(FContext.State, FContext.Prompts, Filepath,
                                            FileNameFiltered, window());
        // Load false opens the editor without reading the file. The main window is the parent, so
        // it owns the editor.
        if (Load) editor->LoadFile();
        editor->show();
    };

    connect(FTabBar, &QTabBar::currentChanged, this, [this](int Index) {
        // The guard skips tab changes made by this page's own code, so only the user's picks load
        // a new kind.
        if (!FSelectingTab) RunGuarded([this, Index] { SelectAddonTab(Index); });
    });
    connect(FList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> picked = FList->selectedItems();
        // No selection is passed as -1, and Delete and Unzip are then enabled as the list object
        // decides.
        FAddons->ItemClickMenu(picked.isEmpty() ? -1 : FList->row(picked.first()));
        FDelete->setEnabled(FAddons->DeleteEnabled());
        FUnzip->setEnabled(FAddons->UnzipEnabled());
    });
    connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        // Setting check states while filling the list emits itemChanged, and the flag ignores
        // those.
        if (FFilling) return;
        const int row = FList->row(Item);
        // The row and the tick are copied now, because the refill destroys Item before the queued
        // call runs.
        const bool ticked = Item->checkState() == Qt::Checked;
        // The list is filled again once the view is done with the item.
        QMetaObject::invokeMethod(
            this,
            [this, row, ticked] {
                RunAction([this, row, ticked] { FAddons->ToggleAddon(row, ticked); });
            },
            Qt::QueuedConnection);
    });
    connect(FDownload, &QPushButton::clicked, this,
            [this] { RunAction([this] { FAddons->DownloadAddon(); }); });
    connect(FDelete, &QPushButton::clicked, this,
            [this] { RunAction([this] { FAddons->DeleteAddon(); }); });
    connect(FUnzip, &QPushButton::clicked, this,
            [this] { RunAction([this] { FAddons->UnzipAddon(); }); });
    connect(FBrowse, &QPushButton::clicked, this, [this] {
        // Browse switches to the files tab, which opens the home folder, and then narrows the
        // browser to the folder the list object names.
        RunGuarded([this] {
            FAddons->BrowseAddonFolder([this](const QString& Folder) {
                SelectAddonTab(AddonFilesTab);
                if (OpenFilesBounded) OpenFilesBounded(Folder);
            });
        });
    });
}

AddonsPage::~AddonsPage() = default;

void AddonsPage::BecameCurrent() {
    // Without a selected server, the page keeps whatever it last showed.
    if (!FContext.State.Servers.HasSelection()) return;
    FSelectingTab = true;
    // The flag keeps this reset to the first tab from reaching the tab handler, which would load
    // the list a second time.
    FTabBar->setCurrentIndex(0);
    FSelectingTab = false;
    FViews->setCurrentWidget(FAddonView);
    RunAction([this] { FAddons->OpenPage(); });
    // The running state is read after OpenPage. Disabling the strip disables all four of its
    // buttons.
    const bool running = FAddons->ServerRunning();
    FRunningNote->setVisible(running);
    FHeadingStrip->setEnabled(!running);
}

void AddonsPage::SelectAddonTab(int NewTab) {
    // Both views are hidden first, so only the chosen one is shown.
    FAddonView->hide();
    FFilesTab->hide();
    FSelectingTab = true;
    // A tab change made from code, such as from Browse, is muted here so it does not re-enter this
    // method.
    FTabBar->setCurrentIndex(NewTab);
    FSelectingTab = false;
    FAddons->SetSelectedTab(NewTab);
    if (NewTab == AddonFilesTab) {
        FViews->setCurrentWidget(FFilesTab);
        FFilesTab->show();
        if (OpenFilesHome) OpenFilesHome();
        // The files tab loads no add-on list; it only opens the browser at home.
        return;
    }
    FViews->setCurrentWidget(FAddonView);
    FAddonView->show();
    // Any other tab reads its kind's list and refills the view.
    RunAction([this] { FAddons->LoadAddonList(); });
}

void AddonsPage::RunAction(const std::function<void()>& Action) {
    // The refill comes after the guarded action, so the widgets show the list object's state after
    // the action.
    RunGuarded(Action);
    ShowAddonList();
}

void AddonsPage::ShowAddonList() {
    const TAddonList& addons = *FAddons;
    // While the flag is set, the check states set below do not count as user toggles.
    FFilling = true;
    FList->clear();
    for (const TAddonEntry& entry : addons.Entries()) {
        auto* item = new QListWidgetItem(entry.Name, FList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Enabled ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::AccessibleDescriptionRole, entry.Enabled
                                                         ? QStringLiteral("switched on")
                                                         : QStringLiteral("switched off"));
    }
    FFilling = false;
    FHeading->setText(addons.HeadingText());
    FHeading->setAccessibleName(addons.HeadingText());
    FList->setAccessibleName(addons.HeadingText());
    // The list and its buttons appear only for a configured folder that loaded without error;
    // otherwise the centred note takes their place.
    const bool shown = addons.FolderConfigured() && addons.LoadError().isEmpty();
    FHeadingStrip->setVisible(shown);
    FList->setVisible(shown);
    FNote->setVisible(!shown);
    // A load error wins over the not-configured text: an error "x" reads "The list could not be
    // read: x".
    FNote->setText(addons.LoadError().isEmpty()
                       ? addons.NotConfiguredText()
                       : QStringLiteral("The list could not be read: ") + addons.LoadError());
    FNote->setAccessibleName(FNote->text());
    FDelete->setEnabled(addons.DeleteEnabled());
    FUnzip->setEnabled(addons.UnzipEnabled());
}

}  // namespace korvath::ui
