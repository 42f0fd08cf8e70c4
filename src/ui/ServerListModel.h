#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "servers/ServerRecords.h"

namespace korvath::ui {

// The sidebar's server list: one row per catalogue entry, drawn from the
// records on demand so that a repaint shows their current state.
class ServerListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { DetailRole = Qt::UserRole + 1, RunningRole, AvailableRole, ImageRole };

    explicit ServerListModel(const TServerState& State, QObject* Parent = nullptr)
        : QAbstractListModel(Parent), FState(State) {}

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    // The records changed as a whole (a reload): rebuild every row.
    void Reset();
    // Only states changed (running markers): repaint every row.
    void RefreshAll();

private:
    const TServerState& FState;
    int FRows = 0;
};

// Draws a row: icon, name, "ID: %S, Version: %S" and the running marker.
class ServerItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

}  // namespace korvath::ui
