/*
 * Builds the players page: a tab widget with an online tab, then one tab for each list in
 * GameServer::PlayerLists. Each tab has a PlayerRowsModel whose TSource callbacks read
 * TPlayerLists live, and its rows are drawn by PlayerRowDelegate with a head and clickable labels
 * at the right end. FViews and FModels are indexed by slot (0 for online, kind plus one for a
 * list), while FAddButtons and FReadErrorLabels are indexed by kind. Mouse events on the viewports
 * reach eventFilter, which hands clicks to RowClicked; that locates the label with LabelRect and
 * acts through TPlayerLists inside RunGuarded. Each change ends in RefreshViews, and a page timer
 * rereads the online players while that tab shows.
 */
#include "ui/pages/PlayersPage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "access/AccessChecks.h"
#include "host/SilentAbort.h"
#include "servers/ServerPictures.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// Every row is 40 high; a 32 pixel head centred in it leaves 4 pixels above and below.
constexpr int RowHeight = 40;
constexpr int HeadSize = 32;
constexpr int LabelGap = 6;
constexpr int RightMargin = 8;
constexpr int OnlineTab = 0;

using TKind = TPlayerLists::TKind;

// Slot 1 maps to kind 0, and so on; slot 0 (online) has no kind.
TKind KindOfTab(int Tab) {
    return static_cast<TKind>(Tab - 1);
}

// The heading of a tab, bold and a little larger.
QLabel* TabHeading(const QString& Text, QWidget* Tab) {
    auto* heading = new QLabel(Text, Tab);
    QFont hf = heading->font();
    hf.setBold(true);
    // The heading is 1.2 times the tab's font size, e.g. 10 points becomes 12.
    hf.setPointSizeF(hf.pointSizeF() * 1.2);
    heading->setFont(hf);
    return heading;
}

// Draws a row: head, name, detail, and the labels at the right end.
class PlayerRowDelegate final : public QStyledItemDelegate {
public:
    explicit PlayerRowDelegate(QListView* View) : QStyledItemDelegate(View), FView(View) {}

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        (void)Index;
        // Every row has the same fixed height, so the index is not needed.
        return {Option.rect.width(), RowHeight};
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // Saved and restored because the font, pen, brush and smoothing hint are changed below.
        Painter->save();
        const QRect r = Option.rect;
        if (Option.state & QStyle::State_Selected)
            Painter->fillRect(r, Colors::RowSelected);
        else if (Option.state & QStyle::State_MouseOver)
            Painter->fillRect(r, Colors::RowHovered);
        // An 8 pixel left padding; x moves past the head only when there is one, so rows without a
        // head start their name at the padding.
        int x = r.left() + 8;
        const QImage head = Index.data(PlayerRowsModel::HeadRole).value<QImage>();
        if (!head.isNull()) {
            // Smoothing is turned off so a small head image keeps hard pixel edges when scaled up
            // to 32.
            Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
            Painter->drawImage(QRect(x, r.top() + (r.height() - HeadSize) / 2, HeadSize, HeadSize),
                               head);
            x += HeadSize + 10;
        }
        QFont bold = Option.font;
        bold.setBold(true);
        Painter->setFont(bold);
        Painter->setPen(Colors::RowName);
        const QString name = Index.data(PlayerRowsModel::NameRole).toString();
        const QRect nameRect(x, r.top(), r.width(), r.height());
        Painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
        // Moves x past the bold name plus a 10 pixel gap, so the detail follows the name directly.
        x += QFontMetrics(bold).horizontalAdvance(name) + 10;
        const QString detail = Index.data(PlayerRowsModel::DetailRole).toString();
        if (!detail.isEmpty()) {
            Painter->setFont(Option.font);
            Painter->setPen(Colors::Dim);
            Painter->drawText(QRect(x, r.top(), r.width(), r.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, detail);
        }
        Painter->setFont(Option.font);
        const QStringList labels = Index.data(PlayerRowsModel::LabelsRole).toStringList();
        for (int i = 0; i < labels.size(); ++i) {
            // Uses the same LabelRect as click handling, so the drawn labels and the areas that
            // can be clicked match.
            const QRect label = PlayersPage::LabelRect(*FView, r, i);
            Painter->setPen(Qt::NoPen);
            Painter->setBrush(Colors::RowLabel);
            // The pill is inset 8 pixels top and bottom, making it 24 pixels high in a 40 pixel
            // row.
            Painter->drawRoundedRect(label.adjusted(0, 8, 0, -8), 6, 6);
            Painter->setPen(Colors::RowLabelText);
            Painter->drawText(label, Qt::AlignCenter, labels[i]);
        }
        Painter->restore();
    }

private:
    QListView* FView;
};

}  // namespace

// ---- the rows ----

PlayerRowsModel::PlayerRowsModel(TSource Source, QObject* Parent)
    : QAbstractListModel(Parent), FSource(std::move(Source)) {}

int PlayerRowsModel::rowCount(const QModelIndex& Parent) const {
    // A flat list: only the invisible root has children.
    return Parent.isValid() ? 0 : FSource.Count();
}

QVariant PlayerRowsModel::data(const QModelIndex& Index, int ItemRole) const {
    // The count is read live from the source, so a row at or past it gives an empty value.
    if (!Index.isValid() || Index.row() >= rowCount()) return {};
    const int row = Index.row();
    const QString name = FSource.Name(row);
    const QString detail = FSource.Detail ? FSource.Detail(row) : QString();
    switch (ItemRole) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            // For the name Alex, no detail and labels L1 and L2, this gives "Alex L1 L2", each
            // label trimmed; an empty name reads "(no name)".
            QString text = name.isEmpty() ? QStringLiteral("(no name)") : name;
            if (!detail.isEmpty()) text += QLatin1Char(' ') + detail;
            for (const QString& label : FSource.Labels) text += QLatin1Char(' ') + label.trimmed();
            return text;
        }
        case NameRole:
            return name;
        case DetailRole:
            return detail;
        case HeadRole:
            // The head is looked up by name on each request; without a Head callback a null image
            // is returned, which the delegate skips.
            return FSource.Head ? FSource.Head(name) : QImage();
        case LabelsRole:
            return FSource.Labels;
        default:
            return {};
    }
}

void PlayerRowsModel::Refresh() {
    // Nothing is stored between begin and end because the data is read live; the reset makes views
    // drop their cached rows and query the source again.
    beginResetModel();
    endResetModel();
}

// ---- the page ----

PlayersPage::PlayersPage(const PageContext& Context, TConsole& Console, QWidget* Parent)
    : QWidget(Parent), FContext(Context) {
    setObjectName(QStringLiteral("playersPage"));
    TClientSession& state = FContext.State;
    // FLists and FHeads are created before the tabs, because setting a model on a view can already
    // call Count, and the head connection needs FHeads.
    FLists = std::make_unique<TPlayerLists>(
        state.Transfer, state.Servers, Console,
        ConsoleGuard(state.Access.UserAccess, state.Servers, FContext.Prompts), FContext.Prompts);
    FHeads = std::make_unique<TPlayerHeads>(ServerPicture(TServerPicture::DefaultServer, 64));
    // A head that arrives shows in every list that has the name.
    connect(FHeads.get(), &TPlayerHeads::headChanged, this, [this] {
        // Only the viewports are repainted, with no model reset, since heads are fetched while a
        // row is painted.
        for (QListView* view : FViews) view->viewport()->update();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 10, 4, 4);
    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("playerTabs"));
    FTabs->setAccessibleName(QStringLiteral("Player lists"));
    FTabs->tabBar()->setAccessibleName(QStringLiteral("Player lists"));
    FTabs->addTab(BuildOnlineTab(), QStringLiteral("Online Players"));
    // The list tabs follow the order of PlayerLists, while FViews and FModels always use kind plus
    // one as the slot.
    for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists)
        FTabs->addTab(BuildListTab(contract.Kind), TPlayerLists::Texts(contract.Kind).Tab);
    layout->addWidget(FTabs);
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int Tab) {
        // Only choosing the online tab with a server selected reloads the lists; other tabs show
        // what was last read.
        if (Tab != OnlineTab || !FContext.State.Servers.HasSelection()) return;
        RunGuarded([this] {
            FLists->LoadPlayerLists();
            RefreshViews();
        });
    });

    FOnlineUpdate = std::make_unique<TPageTimer>(
        *this, QStringLiteral("onlineUpdateTimer"), TPlayerLists::OnlineUpdateInterval,
        FContext.State.Runner, [this] { OnlineUpdateTick(); });
}

PlayersPage::~PlayersPage() = default;

void PlayersPage::SetUpView(QListView* View, int Tab) {
    // The slot's model must already be in FModels.
    View->setModel(FModels[static_cast<size_t>(Tab)]);
    View->setItemDelegate(new PlayerRowDelegate(View));
    // Mouse tracking lets MouseMove arrive without a pressed button, which drives the hover fill
    // and the cursor.
    View->setMouseTracking(true);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events reach the viewport, not the view, so the filter is installed there.
    View->viewport()->installEventFilter(this);
    FViews[static_cast<size_t>(Tab)] = View;
}

QWidget* PlayersPage::BuildOnlineTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    auto* head = new QHBoxLayout;
    QLabel* heading = TabHeading(QStringLiteral("Online players"), tab);
    FStatus = DimLabel(QString(), tab);
    FStatus->setObjectName(QStringLiteral("onlineStatusLabel"));
    head->addWidget(heading);
    head->addStretch();
    head->addWidget(FStatus);
    layout->addLayout(head);

    // Page 0 is the list and page 1 is the offline text; RefreshViews picks one by whether the
    // server runs.
    FOnlineStack = new QStackedWidget(tab);
    FOnlineStack->setObjectName(QStringLiteral("onlineStack"));
    PlayerRowsModel::TSource source;
    source.Count = [this] { return static_cast<int>(FLists->OnlinePlayers.size()); };
    // value() returns an empty name for a row out of range.
    source.Name = [this](int Row) { return FLists->OnlinePlayers.value(Row); };
    source.Head = [this](const QString& Name) { return FHeads->GetPlayerHead(Name); };
    // Kick is label 0 and Ban is label 1, the order RowClicked tests.
    source.Labels = {TPlayerLists::KickLabel, TPlayerLists::BanLabel};
    FModels[OnlineTab] = new PlayerRowsModel(source, this);
    auto* view = new QListView(FOnlineStack);
    view->setObjectName(QStringLiteral("onlinePlayersList"));
    view->setAccessibleName(QStringLiteral("Online players"));
    SetUpView(view, OnlineTab);
    auto* offline = new QLabel(TPlayerLists::OfflineText, FOnlineStack);
    offline->setObjectName(QStringLiteral("offlineLabel"));
    offline->setAlignment(Qt::AlignCenter);
    offline->setStyleSheet(QStringLiteral("color: %1; font-size: 13pt;").arg(Colors::Faint.name()));
    FOnlineStack->addWidget(view);
    FOnlineStack->addWidget(offline);
    layout->addWidget(FOnlineStack, 1);
    return tab;
}

QWidget* PlayersPage::BuildListTab(TKind Kind) {
    const TPlayerListTexts& texts = TPlayerLists::Texts(Kind);
    // The slot in FViews and FModels, e.g. kind 0 goes in slot 1.
    const int tabIndex = static_cast<int>(Kind) + 1;
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    auto* head = new QHBoxLayout;
    QLabel* heading = TabHeading(texts.Heading, tab);
    auto* add = new QPushButton(texts.AddButton, tab);
    add->setObjectName(QStringLiteral("addButton%1").arg(static_cast<int>(Kind)));
    add->setAccessibleName(texts.AddButton);
    add->setToolTip(QStringLiteral("Hold Shift to edit the file even while the server runs"));
    head->addWidget(heading);
    head->addStretch();
    head->addWidget(add);
    layout->addLayout(head);
    FAddButtons[static_cast<size_t>(Kind)] = add;
    // A file that failed to read shows why instead of rows, and offers no edit.
    auto* readError = new QLabel(tab);
    readError->setObjectName(QStringLiteral("readErrorLabel%1").arg(static_cast<int>(Kind)));
    readError->setWordWrap(true);
    readError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readError->setStyleSheet(TextColorStyle(Colors::Error));
    readError->hide();
    layout->addWidget(readError);
    FReadErrorLabels[static_cast<size_t>(Kind)] = readError;

    PlayerRowsModel::TSource source;
    source.Count = [this, Kind] { return FLists->RowCount(Kind); };
    source.Name = [this, Kind](int Row) { return FLists->EntryName(Kind, Row); };
    // A detail is shown only for lists whose contract has expiry dates.
    if (TPlayerLists::Contract(Kind).HasExpires)
        source.Detail = [this, Kind](int Row) {
            return QStringLiteral("- expires: ") + FLists->EntryExpires(Kind, Row);
        };
    // Banned address rows have no head.
    if (Kind != TKind::BannedIps)
        source.Head = [this](const QString& Name) { return FHeads->GetPlayerHead(Name); };
    // The single Delete label is label 0, the one RowClicked and eventFilter test.
    source.Labels = {TPlayerLists::DeleteLabel};
    FModels[static_cast<size_t>(tabIndex)] = new PlayerRowsModel(source, this);
    auto* view = new QListView(tab);
    view->setObjectName(QStringLiteral("playerList%1").arg(static_cast<int>(Kind)));
    view->setAccessibleName(texts.Heading);
    SetUpView(view, tabIndex);
    layout->addWidget(view, 1);

    connect(add, &QPushButton::clicked, this, [this, Kind] {
        // Shift is read when the click happens and passed on as the second argument of
        // AddPlayerListEntry.
        const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        RunGuarded([this, Kind, shift] {
            FLists->AddPlayerListEntry(Kind, shift);
            RefreshViews();
            // The game rewrites its file a moment after its command.
            if (FLists->ServerRuns() && !shift)
                QTimer::singleShot(1000, this, [this] {
                    if (FContext.State.Servers.HasSelection() && !FContext.State.Runner.CommandBusy)
                        RunGuarded([this] {
                            FLists->LoadPlayerLists();
                            RefreshViews();
                        });
                });
        });
    });
    return tab;
}

void PlayersPage::RefreshViews() {
    // All five models are reset, because any action may change any list.
    for (PlayerRowsModel* model : FModels) model->Refresh();
    for (const GameServer::TPlayerListContract& contract : GameServer::PlayerLists) {
        const QString& error = FLists->ReadError(contract.Kind);
        QLabel* label = FReadErrorLabels[static_cast<size_t>(contract.Kind)];
        label->setText(error);
        label->setAccessibleName(error);
        // An empty error hides the label and enables the add button; a failed read disables adding
        // until the next read succeeds.
        label->setVisible(!error.isEmpty());
        FAddButtons[static_cast<size_t>(contract.Kind)]->setEnabled(error.isEmpty());
    }
    FStatus->setText(FLists->Status);
    FOnlineStack->setCurrentIndex(FLists->ServerRuns() ? 0 : 1);
}

bool PlayersPage::OnlineTimerActive() const {
    return FOnlineUpdate->Active();
}

void PlayersPage::ShowServer() {
    RefreshViews();
}

void PlayersPage::ForgetServer() {
    // Cleared before refreshing so the views show no rows of the server that was dropped.
    FLists->Clear();
    RefreshViews();
}

void PlayersPage::BecameCurrent() {
    // The timer is told first, even when no server is selected.
    FOnlineUpdate->BecameCurrent();
    if (!FContext.State.Servers.HasSelection()) return;
    FLists->LoadPlayerLists();
    FLists->UpdateOnlinePlayers();
    // The signal blocker keeps the currentChanged handler from loading the lists a second time
    // right after this load.
    const QSignalBlocker quiet(FTabs);
    FTabs->setCurrentIndex(OnlineTab);
    RefreshViews();
}

void PlayersPage::NoLongerCurrent() {
    FOnlineUpdate->NoLongerCurrent();
}

void PlayersPage::PauseTimers() {
    FOnlineUpdate->Pause();
}

void PlayersPage::ResumeTimers() {
    FOnlineUpdate->Resume();
}

// The online list is read again while it shows.
void PlayersPage::OnlineUpdateTick() {
    // Without a selection there is nothing to read.
    if (!FContext.State.Servers.HasSelection() || FTabs->currentIndex() != OnlineTab) return;
    FLists->UpdateOnlinePlayers();
    RefreshViews();
}

QRect PlayersPage::LabelRect(const QListView& View, const QRect& RowRect, int Label) {
    const auto* model = qobject_cast<const PlayerRowsModel*>(View.model());
    // A view with another kind of model has no labels, so an empty rect is returned.
    if (model == nullptr) return {};
    const QFontMetrics fm(View.font());
    const QStringList& labels = model->Labels();
    int width = 0;
    // Each label takes its text width plus 16 pixels of padding and a gap. With widths 30 and 20
    // and a row whose right edge is 500, width is 94 and x starts at 398: label 0 spans 398 for 46
    // pixels and label 1 spans 450 for 36 pixels.
    for (const QString& l : labels) width += fm.horizontalAdvance(l) + 16 + LabelGap;
    int x = RowRect.right() - RightMargin - width;
    for (int i = 0; i < labels.size(); ++i) {
        const int w = fm.horizontalAdvance(labels[i]) + 16;
        if (i == Label) return {x, RowRect.top(), w, RowRect.height()};
        x += w + LabelGap;
    }
    // A label index past the row's labels gives an empty rect.
    return {};
}

void PlayersPage::RowClicked(int Tab, int Row, int X) {
    QListView* view = FViews[static_cast<size_t>(Tab)];
    const QRect rowRect = view->visualRect(FModels[static_cast<size_t>(Tab)]->index(Row));
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    RunGuarded([&] {
        if (Tab == OnlineTab) {
            // Kick and Ban act on the row by where the click is across it.
            if (LabelRect(*view, rowRect, 0).contains(X, LabelRect(*view, rowRect, 0).center().y()))
                FLists->KickOnlinePlayer(Row);
            else if (LabelRect(*view, rowRect, 1)
                         .contains(X, LabelRect(*view, rowRect, 1).center().y()))
                FLists->BanOnlinePlayer(Row);
            else
                return;
        } else {
            // The flag is true when the click lies at or right of the Delete label's left edge;
            // Shift is passed on as well.
            FLists->RemovePlayerListEntry(KindOfTab(Tab), Row,
                                          X >= LabelRect(*view, rowRect, 0).left(), shift);
        }
        RefreshViews();
    });
}

bool PlayersPage::eventFilter(QObject* Watched, QEvent* Event) {
    for (int tab = 0; tab < static_cast<int>(FViews.size()); ++tab) {
        QListView* view = FViews[static_cast<size_t>(tab)];
        // Finds the slot whose viewport sent the event, skipping the others.
        if (Watched != view->viewport()) continue;
        if (Event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
            const QModelIndex index = view->indexAt(at);
            bool hand = false;
            if (index.isValid()) {
                const QRect row = view->visualRect(index);
                // The hand shows from the first label's left edge to the row's end, the same area
                // a list tab treats as a delete click.
                hand = at.x() >= LabelRect(*view, row, 0).left();
            }
            view->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
            const QModelIndex index = view->indexAt(at);
            // Releasing the button over a row counts as a click on that row at that x position.
            if (index.isValid()) RowClicked(tab, index.row(), at.x());
        }
        break;
    }
    // The event is always passed on, so the view still handles selection and hover itself.
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace korvath::ui
