/*
 * Shows a selected server's files as a list of tiles. It works through a TFileBrowser that the
 * view owns. Each toolbar button, double-click, Delete or Enter key and location click calls one
 * TFileBrowser member through Run, which then updates which buttons are enabled. BrowserItemsModel
 * reads the browser's BrowserItems directly, and the browser's Changed callback makes the view
 * reset that model and redraw the location line. A QStackedWidget holds the access panel at index
 * 0 and the browser panel at index 1. The view moves to index 1 only when Authenticate succeeds or
 * when OpenBounded is called.
 */
#include "ui/pages/FileBrowserView.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"
#include "ui/TransferProgressDialog.h"

// Q_INIT_RESOURCE must be used outside any namespace, so it sits in this free function. It
// registers the "pictures" resource that the ":/icons/..." paths below are loaded from.
static void InitBrowserPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace korvath::ui {

namespace {

// Used as the access button's caption and also as its accessible name, so screen readers read the
// whole sentence.
const QString AccessPanelText = QStringLiteral(
    "You do not have access to the Server Browser. Click to request administrator permission");

// The icon of an image index: folder, file, server root, world, mods,
// plugins, datapacks.
QString IconFile(int ImageIndex) {
    // Any index without a case of its own, including the plain folder index and out-of-range
    // values, gets the folder icon.
    switch (ImageIndex) {
        case TListItem::FileImage:
            return QStringLiteral(":/icons/file.svg");
        case TListItem::ServerRootImage:
            return QStringLiteral(":/icons/folder-root.svg");
        case TListItem::WorldImage:
            return QStringLiteral(":/icons/folder-world.svg");
        case TListItem::ModsImage:
            return QStringLiteral(":/icons/folder-mods.svg");
        case TListItem::PluginsImage:
            return QStringLiteral(":/icons/folder-plugins.svg");
        case TListItem::DatapacksImage:
            return QStringLiteral(":/icons/folder-datapacks.svg");
        default:
            return QStringLiteral(":/icons/folder.svg");
    }
}

}  // namespace

// The listing as tiles: one row per entry, its name and its icon; the icons
// are made once and shared, so that a folder of many entries costs nothing
// per tile but its name.
class BrowserItemsModel final : public QAbstractListModel {
public:
    // Builds all eight icons once, one for each index 0 to 7. Every tile then reuses them, and the
    // model has no per-row icon state.
    BrowserItemsModel(const TFileBrowser& Browser, QObject* Parent)
        : QAbstractListModel(Parent), FBrowser(Browser) {
        for (int i = 0; i < static_cast<int>(FIcons.size()); ++i) FIcons[i] = QIcon(IconFile(i));
    }
    // A flat list: only the invisible root has children.
    int rowCount(const QModelIndex& Parent) const override {
        return Parent.isValid() ? 0 : static_cast<int>(FBrowser.BrowserItems.size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        // Returns nothing for a row past the current listing, in case a view asks with an index
        // left over from before a reset.
        if (!Index.isValid() || Index.row() >= FBrowser.BrowserItems.size()) return {};
        const TListItem& item = FBrowser.BrowserItems[Index.row()];
        switch (Role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
            case Qt::ToolTipRole:
                return item.Name;
            case Qt::DecorationRole:
                // An image index outside the eight cached icons shows FIcons[0], the icon
                // IconFile(0) produced.
                return item.ImageIndex >= 0 && item.ImageIndex < static_cast<int>(FIcons.size())
                           ? FIcons[item.ImageIndex]
                           : FIcons[0];
            case Qt::AccessibleDescriptionRole:
                return item.IsFolder ? QStringLiteral("Folder") : QStringLiteral("File");
            default:
                return {};
        }
    }
    // The listing was read anew.
    void Reset() {
        // Nothing changes between the two calls because BrowserItems has already been replaced.
        // The reset only makes attached views drop their indexes and read the row count and data
        // again.
        beginResetModel();
        endResetModel();
    }

private:
    // Held by reference, not copied, so every rowCount and data call sees the browser's current
    // listing.
    const TFileBrowser& FBrowser;
    std::array<QIcon, 8> FIcons;
};

FileBrowserView::FileBrowserView(TClientSession& State, IPrompts& Prompts, QWidget* Parent)
    : QWidget(Parent),
      FState(State),
      FBrowser(State.Transfer, Prompts),
      FProgress(std::make_unique<TransferProgressDialog>(this)) {
    InitBrowserPictures();
    setObjectName(QStringLiteral("fileBrowserView"));
    setAccessibleName(QStringLiteral("Server Browser"));
    // Reports failure when the session has no rights guard. Callers may replace this function
    // after construction.
    Authenticate = [this] { return FState.Guard && FState.Guard->Authenticate(); };
    FBrowser.Progress = FProgress.get();
    // OpenEditor is checked each time a file is opened, not captured here, so the owner can assign
    // it after construction.
    FBrowser.OpenEditor = [this](const THostPath& Path, const QString& Name, bool Load) {
        if (OpenEditor) OpenEditor(Path, Name, Load);
    };
    // Refresh uses the model, list, location button and Home button created further down. The
    // constructor therefore calls it itself only at its end.
    FBrowser.Changed = [this] { Refresh(); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FStack = new QStackedWidget(this);
    FStack->setObjectName(QStringLiteral("fileBrowserStack"));
    outer->addWidget(FStack);

    // Added first, so it is stack index 0. BrowserShown, OpenBounded and RequestAccess rely on the
    // browser panel being index 1.
    FAccessPanel = new QPushButton(AccessPanelText, FStack);
    FAccessPanel->setObjectName(QStringLiteral("accessPanelButton"));
    FAccessPanel->setAccessibleName(AccessPanelText);
    FAccessPanel->setFlat(true);
    FAccessPanel->setCursor(Qt::PointingHandCursor);
    FAccessPanel->setStyleSheet(TextColorStyle(Colors::Faint));
    connect(FAccessPanel, &QPushButton::clicked, this, [this] { RequestAccess(); });
    FStack->addWidget(FAccessPanel);

    auto* browser = new QWidget(FStack);
    browser->setObjectName(QStringLiteral("browserPanel"));
    auto* column = new QVBoxLayout(browser);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    // The row of buttons scrolls sideways in a narrow window instead of
    // making the whole main window wider than the user wants it.
    auto* barArea = new QScrollArea(browser);
    barArea->setObjectName(QStringLiteral("browserButtonsArea"));
    barArea->setFrameShape(QFrame::NoFrame);
    barArea->setWidgetResizable(true);
    barArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With an Ignored horizontal policy, the width of the buttons does not count toward the
    // window's minimum width.
    barArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* barRow = new QWidget(barArea);
    barRow->setObjectName(QStringLiteral("browserButtons"));
    auto* bar = new QHBoxLayout(barRow);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    column->addWidget(barArea);
    // AddButton makes each button without a parent. This helper reparents it into the scrolling
    // row and adds it to the row's layout.
    const auto add = [&](const char* Caption, const char* Hint, const char* Name,
                         void (TFileBrowser::*Action)()) {
        QToolButton* b = AddButton(QString::fromUtf8(Caption), QString::fromUtf8(Hint),
                                   QString::fromUtf8(Name), Action);
        b->setParent(barRow);
        bar->addWidget(b);
        return b;
    };
    FHome = add("Home", "Home", "homeButton", &TFileBrowser::Home);
    FUp = add("Up", "Directory up", "directoryUpButton", &TFileBrowser::DirectoryUp);
    FCreateFolder =
        add("New Folder", "Create Folder", "createFolderButton", &TFileBrowser::CreateFolder);
    FCreateFile = add("New File", "Create File", "createFileButton", &TFileBrowser::CreateFile);
    FEdit = add("Edit", "Edit Item", "editItemButton", &TFileBrowser::EditItem);
    FRename = add("Rename", "Rename Item", "renameItemButton", &TFileBrowser::RenameItem);
    FCopy = add("Copy", "Copy Item", "copyItemButton", &TFileBrowser::CopyItem);
    FMove = add("Move", "Move Item'", "moveItemButton", &TFileBrowser::MoveItem);
    FDelete = add("Delete", "Delete Item", "deleteItemButton", &TFileBrowser::DeleteItem);
    FUnzip = add("Unzip", "Unzip file", "unzipFileButton", &TFileBrowser::UnzipFile);
    FFromCloud = add("From URL", "Download from cloud", "downloadFromCloudButton",
                     &TFileBrowser::DownloadFromCloud);
    FUpload = add("Upload", "Upload", "uploadButton", &TFileBrowser::Upload);
    FDownload = add("Download", "Download", "downloadButton", &TFileBrowser::Download);
    // Keeps the buttons packed at the left when the row is wider than they need.
    bar->addStretch(1);
    barArea->setWidget(barRow);
    // Reserves room for the horizontal scrollbar, so when it appears it does not cover the buttons
    // or change the bar's height.
    barArea->setFixedHeight(barRow->sizeHint().height() +
                            barArea->horizontalScrollBar()->sizeHint().height());

    FModel = new BrowserItemsModel(FBrowser, this);
    FList = new QListView(browser);
    FList->setObjectName(QStringLiteral("browserList"));
    FList->setAccessibleName(QStringLiteral("Files"));
    FList->setModel(FModel);
    // Tiles filled column by column, every tile of one size so that a large
    // folder lays out at once.
    FList->setViewMode(QListView::ListMode);
    FList->setFlow(QListView::TopToBottom);
    FList->setWrapping(true);
    FList->setResizeMode(QListView::Adjust);
    FList->setUniformItemSizes(true);
    // Every cell is 210 by 30 pixels. A list 300 pixels tall therefore holds 10 tiles per column,
    // and further columns scroll sideways.
    FList->setGridSize(QSize(210, 30));
    FList->setIconSize(QSize(22, 22));
    FList->setTextElideMode(Qt::ElideRight);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets eventFilter handle Delete and Enter on the list.
    FList->installEventFilter(this);
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) {
                // Row -1 tells the browser that nothing is selected, for example after a reset
                // clears the current index.
                FBrowser.Select(Current.isValid() ? Current.row() : -1);
                UpdateButtons();
            });
    connect(FList, &QListView::doubleClicked, this, [this](const QModelIndex& Index) {
        // The row is selected explicitly first, so OpenItem acts on the tile that was
        // double-clicked.
        FBrowser.Select(Index.row());
        Run([this] { FBrowser.OpenItem(); });
    });
    column->addWidget(FList, 1);

    FLocation = new QPushButton(browser);
    FLocation->setObjectName(QStringLiteral("locationButton"));
    FLocation->setFlat(true);
    FLocation->setCursor(Qt::PointingHandCursor);
    FLocation->setToolTip(QStringLiteral("Click to copy the location"));
    FLocation->setAccessibleDescription(QStringLiteral("Click to copy the location"));
    FLocation->setStyleSheet(QStringLiteral("text-align: left; ") + TextColorStyle(Colors::Dim));
    connect(FLocation, &QPushButton::clicked, this,
            [this] { Run([this] { FBrowser.CopyLocation(); }); });
    column->addWidget(FLocation);
    FStack->addWidget(browser);
    // Fills the list, location and buttons for the browser's initial state.
    Refresh();
}

FileBrowserView::~FileBrowserView() = default;

// The member pointer is captured by value, so one lambda shape serves every button. Each click
// goes through Run.
QToolButton* FileBrowserView::AddButton(const QString& Caption, const QString& Hint,
                                        const QString& ObjectName, void (TFileBrowser::*Action)()) {
    auto* b = new QToolButton();
    b->setText(Caption);
    b->setToolTip(Hint);
    b->setAccessibleName(Hint);
    b->setObjectName(ObjectName);
    b->setAutoRaise(false);
    connect(b, &QToolButton::clicked, this,
            [this, Action] { Run([this, Action] { (FBrowser.*Action)(); }); });
    return b;
}

// Buttons are updated after every action, because an action may change the selection, the folder
// or what is allowed.
void FileBrowserView::Run(const std::function<void()>& Action) {
    RunGuarded(Action);
    UpdateButtons();
}

// Scrolls back to the first tile after each new listing. Home's visibility is set here, while
// UpdateButtons only sets whether Home is enabled.
void FileBrowserView::Refresh() {
    FModel->Reset();
    FList->scrollToTop();
    const QString location = FBrowser.LocationText();
    FLocation->setText(location);
    FLocation->setAccessibleName(location);
    FHome->setVisible(FBrowser.HomeVisible);
    UpdateButtons();
}

// All enabled states come from a single UpdateBrowserButtons call, so the rules for each button
// live in TFileBrowser.
void FileBrowserView::UpdateButtons() {
    const TBrowserButtons b = FBrowser.UpdateBrowserButtons();
    FHome->setEnabled(b.Home);
    FUp->setEnabled(b.DirectoryUp);
    FDelete->setEnabled(b.DeleteItem);
    FCreateFolder->setEnabled(b.CreateFolder);
    FCreateFile->setEnabled(b.CreateFile);
    FEdit->setEnabled(b.EditItem);
    FRename->setEnabled(b.RenameItem);
    FCopy->setEnabled(b.CopyItem);
    FMove->setEnabled(b.MoveItem);
    FUnzip->setEnabled(b.UnzipFile);
    FFromCloud->setEnabled(b.DownloadFromCloud);
    FUpload->setEnabled(b.Upload);
    FDownload->setEnabled(b.Download);
}

// Does nothing without a selected server. Otherwise it puts the access panel back in front every
// time, so the browser stays hidden until RequestAccess succeeds again, even though the home
// listing is loaded now.
void FileBrowserView::OpenHome() {
    if (!FState.Servers.HasSelection()) return;
    FStack->setCurrentWidget(FAccessPanel);
    RunGuarded([this] { FBrowser.OpenFileBrowserHome(FState.Servers.CurrentServer().GetPath()); });
}

// The root is set only when a server is selected. If none is, the earlier BrowserRoot is kept. The
// browser panel is shown without any authentication.
void FileBrowserView::OpenBounded(const QString& Folder) {
    if (FState.Servers.HasSelection())
        FBrowser.BrowserRoot = FState.Servers.CurrentServer().GetPath();
    RunGuarded([this, &Folder] { FBrowser.OpenBounded(Folder); });
    FStack->setCurrentIndex(1);
}

// Index 1 is the browser panel, because the access panel was added first.
bool FileBrowserView::BrowserShown() const {
    return FStack->currentIndex() == 1;
}

void FileBrowserView::RequestAccess() {
    bool granted = false;
    // granted stays false unless Authenticate is set and returns true while RunGuarded runs it. In
    // that case the access panel stays in front.
    RunGuarded([this, &granted] { granted = Authenticate && Authenticate(); });
    if (!granted) return;
    FStack->setCurrentIndex(1);
    FList->setFocus();
}

// Delete and Return or keypad Enter are consumed here so the list view does not handle them too.
// All other keys and objects go to the default handling.
bool FileBrowserView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Delete) {
            Run([this] { FBrowser.DeleteKey(); });
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Run([this] { FBrowser.OpenItem(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace korvath::ui
