#pragma once

#include <QAbstractListModel>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "heads/PlayerHeads.h"
#include "servers/PlayerLists.h"
#include "ui/PageKit.h"
#include "ui/pages/ServerPage.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace korvath::ui {

// The rows of one list of the "Players && Bans" page: each a name, an optional
// detail ("- expires: …"), a head and the labels at the row's right end. The
// model's display text is what a reader hears: the name, the detail and the
// labels.
class PlayerRowsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum TRole { NameRole = Qt::UserRole + 1, DetailRole, HeadRole, LabelsRole };

    struct TSource {
        std::function<int()> Count;
        std::function<QString(int Row)> Name;
        std::function<QString(int Row)> Detail;           // empty: none
        std::function<QImage(const QString& Name)> Head;  // empty: no head
        QStringList Labels;
    };

    PlayerRowsModel(TSource Source, QObject* Parent);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int ItemRole) const override;
    // The rows were read again.
    void Refresh();
    const QStringList& Labels() const { return FSource.Labels; }

private:
    TSource FSource;
};

// The "Players && Bans" page: the online players worked out from the console
// and the whitelist, operators, banned players and banned addresses of the
// selected server, with their add buttons and each row's delete (or kick and
// ban) labels. Its work is done by TPlayerLists.
class PlayersPage final : public QWidget, public ServerPage {
    Q_OBJECT
public:
    PlayersPage(const PageContext& Context, TConsole& Console, QWidget* Parent);
    ~PlayersPage() override;

    TServPageAccess PageAccess() const override { return TServPageAccess::Players; }
    QWidget* Widget() override { return this; }
    void ShowServer() override;
    void ForgetServer() override;
    void BecameCurrent() override;
    void NoLongerCurrent() override;
    void PauseTimers() override;
    void ResumeTimers() override;

    TPlayerLists& Lists() { return *FLists; }
    TPlayerHeads& Heads() { return *FHeads; }
    bool OnlineTimerActive() const;
    QTabWidget* tabs() const { return FTabs; }
    QListView* listView(int Tab) const { return FViews[static_cast<size_t>(Tab)]; }
    QLabel* statusLabel() const { return FStatus; }
    // A list's tab: its add button, and the reason its file failed to read
    // (hidden while it reads).
    QPushButton* addButton(TPlayerLists::TKind Kind) const {
        return FAddButtons[static_cast<size_t>(Kind)];
    }
    QLabel* readErrorLabel(TPlayerLists::TKind Kind) const {
        return FReadErrorLabels[static_cast<size_t>(Kind)];
    }
    // Where a label of a row lies, in the view's viewport coordinates; the
    // labels stand at the row's right end in the order given.
    static QRect LabelRect(const QListView& View, const QRect& RowRect, int Label);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void SetUpView(QListView* View, int Tab);
    QWidget* BuildOnlineTab();
    QWidget* BuildListTab(TPlayerLists::TKind Kind);
    void RefreshViews();
    void OnlineUpdateTick();
    void RowClicked(int Tab, int Row, int X);

    PageContext FContext;
    std::unique_ptr<TPlayerLists> FLists;
    std::unique_ptr<TPlayerHeads> FHeads;
    QTabWidget* FTabs = nullptr;
    QLabel* FStatus = nullptr;
    QStackedWidget* FOnlineStack = nullptr;
    std::array<QListView*, 5> FViews{};
    std::array<PlayerRowsModel*, 5> FModels{};
    std::array<QPushButton*, TPlayerLists::KindCount> FAddButtons{};
    std::array<QLabel*, TPlayerLists::KindCount> FReadErrorLabels{};
    std::unique_ptr<TPageTimer> FOnlineUpdate;
};

}  // namespace korvath::ui
