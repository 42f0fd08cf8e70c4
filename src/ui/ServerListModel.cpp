/*
 * Presents the shared server records as a flat list model, and a delegate paints each row. The
 * model keeps no copy of the servers: data() reads FState on every call. Only the row count FRows
 * is cached, and it changes only in Reset, so views learn of added or removed rows only when Reset
 * or RefreshAll is called after the records change. The delegate pulls name, detail, image and
 * running state through the model's roles and draws them itself.
 */
#include "ui/ServerListModel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "ui/Pictures.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {
QString DetailText(const TServer& S) {
    return QStringLiteral("ID: %1, Version: %2").arg(S.UXID, S.Version);
}
}  // namespace

int ServerListModel::rowCount(const QModelIndex& Parent) const {
    // A list model has no children, so any valid parent reports zero rows.
    return Parent.isValid() ? 0 : FRows;
}

QVariant ServerListModel::data(const QModelIndex& Index, int Role) const {
    // Indexes are checked against the live records, because FRows can differ from them until Reset
    // runs.
    if (!Index.isValid() || Index.row() >= FState.Servers.size()) return {};
    const TServer& s = FState.Servers[Index.row()];
    switch (Role) {
        case Qt::DisplayRole:
            return s.Name;
        case DetailRole:
            return DetailText(s);
        case RunningRole:
            return s.Running();
        case AvailableRole:
            return s.Avalabile;
        case ImageRole:
            return s.Image;
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            // Combines name, detail and state, e.g. "Alpha, ID: 7, Version: 1.2, running".
            return s.Name + QStringLiteral(", ") + DetailText(s) +
                   (s.Running() ? QStringLiteral(", running") : QStringLiteral(", stopped"));
        default:
            return {};
    }
}

void ServerListModel::Reset() {
    beginResetModel();
    FRows = static_cast<int>(FState.Servers.size());
    endResetModel();
}

void ServerListModel::RefreshAll() {
    // A changed count needs a full reset, since dataChanged cannot add or remove rows.
    if (FRows != FState.Servers.size()) {
        Reset();
        return;
    }
    // With no rows there is no range to report.
    if (FRows > 0) Q_EMIT dataChanged(index(0), index(FRows - 1));
}

void ServerItemDelegate::paint(QPainter* P, const QStyleOptionViewItem& Option,
                               const QModelIndex& Index) const {
    P->save();
    P->setRenderHint(QPainter::Antialiasing);
    P->setRenderHint(QPainter::SmoothPixmapTransform);
    // The row is inset by 4 pixels on each side and 2 at top and bottom, leaving a gap between
    // highlighted rows.
    const QRect r = Option.rect.adjusted(4, 2, -4, -2);
    const bool selected = Option.state & QStyle::State_Selected;
    const bool hover = Option.state & QStyle::State_MouseOver;
    if (selected || hover) {
        QColor bg = Option.palette.color(QPalette::Highlight);
        // Selection gets a stronger tint than hover.
        bg.setAlpha(selected ? 150 : 50);
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        P->fillPath(path, bg);
    }
    // The icon is a square sized to the inset row minus 6-pixel top and bottom margins. Example: a
    // 56-pixel row is 52 after the inset, giving a 40-pixel icon.
    const int iconSize = r.height() - 12;
    const QRect iconRect(r.left() + 8, r.top() + 6, iconSize, iconSize);
    const QImage image = Index.data(ServerListModel::ImageRole).value<QImage>();
    if (!image.isNull()) P->drawImage(iconRect, image);

    const int textLeft = iconRect.right() + 12;
    const bool running = Index.data(ServerListModel::RunningRole).toBool();
    // 22 pixels are kept free for the running marker only when it is drawn.
    const int markerSpace = running ? 22 : 4;
    const QRect textRect(textLeft, r.top() + 6, r.right() - textLeft - markerSpace, iconSize);

    QFont nameFont = Option.font;
    nameFont.setBold(true);
    P->setFont(nameFont);
    P->setPen(Option.palette.color(QPalette::Text));
    const QFontMetrics nm(nameFont);
    // The name fills the top half, aligned to its bottom, and the detail line fills the bottom
    // half, aligned to its top; both are elided to the text width.
    P->drawText(
        QRect(textRect.left(), textRect.top(), textRect.width(), textRect.height() / 2),
        Qt::AlignLeft | Qt::AlignBottom,
        nm.elidedText(Index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));

    QFont detailFont = Option.font;
    detailFont.setPointSizeF(detailFont.pointSizeF() * 0.88);
    P->setFont(detailFont);
    P->setPen(Colors::Dim);
    const QFontMetrics dm(detailFont);
    P->drawText(
        QRect(textRect.left(), textRect.center().y() + 2, textRect.width(), textRect.height() / 2),
        Qt::AlignLeft | Qt::AlignTop,
        dm.elidedText(Index.data(ServerListModel::DetailRole).toString(), Qt::ElideRight,
                      textRect.width()));

    if (running) {
        const QRect marker(r.right() - 18, r.center().y() - 6, 12, 12);
        P->drawImage(marker, BuiltInPicture(TPicture::Running, 24));
    }
    P->restore();
}

QSize ServerItemDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const {
    const QFontMetrics fm(Option.font);
    // The height fits two text lines plus 22 pixels of padding, and is never below 56.
    return {200, std::max(56, fm.height() * 2 + 22)};
}

}  // namespace korvath::ui
