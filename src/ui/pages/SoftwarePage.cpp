/*
 * Implements the server software page. It shows the installed version and software of the selected
 * server, and a store list of software names from the session's software object, each row drawn in
 * two lines by a private delegate. The refresh and download buttons change the store and list it
 * again; "Install Software" installs the picked row and then reads the installed labels again.
 * Each button's work runs through RunGuarded, and every action returns early when the session has
 * no software object.
 */
#include "ui/pages/SoftwarePage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/SilentAbort.h"
#include "servers/ServerSoftware.h"
#include "session/ClientSession.h"
#include "ui/PageKit.h"
#include "ui/Pictures.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// The store name of a row, under its version text (the row's display text).
constexpr int NameRole = Qt::UserRole + 1;

// A store row: the version text, and the store name smaller and dimmer below.
class StoreRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Room for two text lines plus 14 pixels: 10 for the 5-pixel inset at the top and bottom in
    // paint, and 4 to spare. With a font 16 pixels high a row is 46 pixels tall; the width follows
    // the view.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        return {Option.rect.width(), Option.fontMetrics.height() * 2 + 14};
    }

    // The row's rectangle, less a 10-pixel margin at the sides and 5 at the top and bottom, is
    // split into two halves: the bold version text on top and the store name below it.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        // The text is cleared so that the style draws only the row's background, selection and
        // focus; the two lines are then drawn by hand over it.
        option.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &option, Painter,
                                            option.widget);
        const QRect r = Option.rect.adjusted(10, 5, -10, -5);
        // Each line gets half the inset height. The 46-pixel example gives 36 after the inset, so
        // each line is 18 pixels tall.
        const int h = r.height() / 2;
        // Font and pen are changed below, so the painter's state is saved here and restored at the
        // end, leaving it unchanged for the next row.
        Painter->save();
        QFont title = Option.font;
        title.setBold(true);
        Painter->setFont(title);
        Painter->setPen(Option.palette.color(
            Option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        Painter->drawText(QRect(r.left(), r.top(), r.width(), h), Qt::AlignVCenter | Qt::AlignLeft,
                          Index.data(Qt::DisplayRole).toString());
        Painter->setFont(Option.font);
        // Dim on the list's background, readable on the selection's.
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->setPen(selected ? Option.palette.color(QPalette::HighlightedText) : Colors::Dim);
        Painter->drawText(QRect(r.left(), r.top() + h, r.width(), h),
                          Qt::AlignVCenter | Qt::AlignLeft, Index.data(NameRole).toString());
        Painter->restore();
    }
};

}  // namespace

// Builds the "Installed" group, then the store group with its header buttons, list and install
// button, and then connects them. Install starts disabled and is enabled only while a row is
// selected.
SoftwarePage::SoftwarePage(const PageContext& Context, QWidget* Parent)
    : QWidget(Parent), FContext(Context) {
    setObjectName(QStringLiteral("softwarePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 12, 4, 12);
    layout->setSpacing(14);

    auto* current = new QGroupBox(QStringLiteral("Installed"), this);
    auto* form = new QFormLayout(current);
    form->setHorizontalSpacing(18);
    FVersion = new QLabel(current);
    FVersion->setAccessibleName(QStringLiteral("Minecraft Server:"));
    FVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FSoftware = new QLabel(current);
    FSoftware->setAccessibleName(QStringLiteral("Software Version:"));
    FSoftware->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(DimLabel(QStringLiteral("Minecraft Server:"), current), FVersion);
    form->addRow(DimLabel(QStringLiteral("Software Version:"), current), FSoftware);
    layout->addWidget(current);

    auto* store = new QGroupBox(this);
    auto* storeLayout = new QVBoxLayout(store);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Install new software:"), store);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    // The download button uses the style's standard down-arrow icon, while refresh uses the
    // program's own reload picture.
    QToolButton* download = IconButton(style()->standardIcon(QStyle::SP_ArrowDown),
                                       QStringLiteral("Download new server version"),
                                       QStringLiteral("downloadSoftwareButton"), store);
    QToolButton* refresh =
        IconButton(BuiltInIcon(TPicture::Reload), QStringLiteral("Refresh the software list"),
                   QStringLiteral("refreshSoftwareButton"), store);
    head->addWidget(title);
    head->addStretch();
    head->addWidget(download);
    head->addWidget(refresh);
    storeLayout->addLayout(head);

    FStore = new QListWidget(store);
    FStore->setObjectName(QStringLiteral("softwareList"));
    FStore->setAccessibleName(QStringLiteral("Server software store"));
    // The delegate is parented to the list, so it is deleted with the list.
    FStore->setItemDelegate(new StoreRowDelegate(FStore));
    FStore->setSelectionMode(QAbstractItemView::SingleSelection);
    storeLayout->addWidget(FStore, 1);

    auto* buttons = new QHBoxLayout;
    FInstall = new QPushButton(QStringLiteral("Install Software"), store);
    FInstall->setObjectName(QStringLiteral("installSoftwareButton"));
    FInstall->setAccessibleName(QStringLiteral("Install Software"));
    FInstall->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(FInstall);
    storeLayout->addLayout(buttons);
    layout->addWidget(store, 1);

    // This keeps Install in step with the selection. SingleSelection means at most one row can
    // ever be picked.
    connect(FStore, &QListWidget::itemSelectionChanged, this,
            [this] { FInstall->setEnabled(!FStore->selectedItems().isEmpty()); });
    connect(refresh, &QToolButton::clicked, this, [this] {
        RunGuarded([this] {
            if (!FContext.State.Software) return;
            // Reads the store's names again and rebuilds the list from them; this also drops the
            // current pick.
            FContext.State.Software->LoadSoftwareList();
            ShowStore();
        });
    });
    connect(download, &QToolButton::clicked, this, [this] {
        RunGuarded([this] {
            if (!FContext.State.Software) return;
            // The list is read again whether or not the download succeeded.
            FContext.State.Software->DownloadServerSoftware();
            ShowStore();
        });
    });
    connect(FInstall, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            const QList<QListWidgetItem*> picked = FStore->selectedItems();
            if (picked.isEmpty() || !FContext.State.Software) return;
            // The store name kept under NameRole is installed, not the row's display title.
            // Afterwards only the installed labels are read again; the store list and its pick
            // stay as they are.
            FContext.State.Software->Install(picked.first()->data(NameRole).toString());
            ShowSoftwareInfo();
        });
    });
}

QString SoftwarePage::VersionText() const {
    return FVersion->text();
}

QString SoftwarePage::SoftwareText() const {
    return FSoftware->text();
}

// The list is cleared and Install disabled before the early return. Without a software object the
// list is left empty.
void SoftwarePage::ShowStore() {
    FStore->clear();
    FInstall->setEnabled(false);
    if (!FContext.State.Software) return;
    for (const QString& name : FContext.State.Software->SoftwareList) {
        // The display text is the row title that TServerSoftware makes from the name. The raw name
        // is stored under NameRole for Install, and is also the tooltip and the accessible
        // description.
        auto* item = new QListWidgetItem(TServerSoftware::RowTitle(name), FStore);
        item->setData(NameRole, name);
        item->setData(Qt::AccessibleDescriptionRole, name);
        item->setToolTip(name);
    }
}

// Without a software object the labels keep whatever they showed before.
void SoftwarePage::ShowSoftwareInfo() {
    if (!FContext.State.Software) return;
    const TServerSoftware::TInfo info = FContext.State.Software->ShowSoftwareInfo();
    FVersion->setText(info.Version);
    FSoftware->setText(info.Software);
}

// Only the installed labels follow the selected server here; the store list is filled when the
// page becomes current.
void SoftwarePage::ShowServer() {
    ShowSoftwareInfo();
}

void SoftwarePage::BecameCurrent() {
    // Opening the page clears the pick: "Install Software" waits for a new one.
    ShowStore();
    ShowSoftwareInfo();
}

}  // namespace korvath::ui
