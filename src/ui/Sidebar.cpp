/*
 * Builds the main window's left column and forwards each button press as a signal of its own.
 * Server-list clicks are forwarded as row numbers. Key moves are forwarded too: eventFilter raises
 * FKeyMoving while a key press is handled, and the list's activated and currentChanged handlers
 * emit serverClicked only while it is up. SetCurrentRow lowers the flag around its own change of
 * the current row, so rows the window marks are not reported back. Each resize hides the Control
 * and bottom strips when the column is too narrow for them.
 */
#include "ui/Sidebar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "ui/Pictures.h"
#include "ui/ServerListModel.h"
#include "ui/Theme.h"

namespace korvath::ui {

Sidebar::Sidebar(const TServerState& Servers, QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(MinimumWidth);
    setMaximumWidth(MaximumWidth);
    // The column is stacked top to bottom; the server list is added with stretch 1, so it alone
    // takes the height left over by the fixed rows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 6, 10);
    layout->setSpacing(8);

    FWelcome = new QLabel(QStringLiteral("Welcome, unknown"), this);
    FWelcome->setObjectName(QStringLiteral("welcomeLabel"));
    QFont wf = FWelcome->font();
    wf.setPointSizeF(wf.pointSizeF() * 1.15);
    wf.setBold(true);
    FWelcome->setFont(wf);
    FWelcome->setWordWrap(true);
    layout->addWidget(FWelcome);

    FTopStrip = new QWidget(this);
    auto* top = new QHBoxLayout(FTopStrip);
    top->setContentsMargins(0, 4, 0, 0);
    auto* control = new QLabel(QStringLiteral("Control"), FTopStrip);
    control->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Colors::Dim.name()));
    auto* reload = new QToolButton(FTopStrip);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setText(QStringLiteral("Reload"));
    reload->setIcon(BuiltInIcon(TPicture::Reload));
    reload->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reload->setAutoRaise(true);
    reload->setAccessibleName(QStringLiteral("Reload"));
    connect(reload, &QToolButton::clicked, this, &Sidebar::reloadClicked);
    top->addWidget(control);
    top->addStretch();
    top->addWidget(reload);
    layout->addWidget(FTopStrip);

    FBusy = new QProgressBar(this);
    // A range of 0 to 0 makes the bar indeterminate, a moving busy marker rather than a
    // percentage, which is why its text is hidden.
    FBusy->setRange(0, 0);
    FBusy->setTextVisible(false);
    FBusy->setFixedHeight(4);
    FBusy->hide();
    layout->addWidget(FBusy);

    FListModel = new ServerListModel(Servers, this);
    FServerList = new QListView(this);
    FServerList->setObjectName(QStringLiteral("serverList"));
    FServerList->setAccessibleName(QStringLiteral("Servers"));
    FServerList->setModel(FListModel);
    FServerList->setItemDelegate(new ServerItemDelegate(FServerList));
    FServerList->setMouseTracking(true);
    FServerList->setFrameShape(QFrame::NoFrame);
    FServerList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FServerList->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(FServerList, &QListView::clicked, this,
            [this](const QModelIndex& Index) { Q_EMIT serverClicked(Index.row()); });
    // The row a key moved to is picked as a click picks it; the rows the
    // window marks itself (SetCurrentRow) and the press of a click are not.
    FServerList->installEventFilter(this);
    // Enter or a double click activates a row; it counts only while FKeyMoving is set, so a mouse
    // activation is left to the clicked handler above.
    connect(FServerList, &QListView::activated, this, [this](const QModelIndex& Index) {
        if (FKeyMoving) Q_EMIT serverClicked(Index.row());
    });
    // Arrow keys change the current index without a click; an invalid index (no current row) emits
    // nothing.
    connect(FServerList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) {
                if (FKeyMoving && Current.isValid()) Q_EMIT serverClicked(Current.row());
            });
    layout->addWidget(FServerList, 1);

    FBottomStrip = new QWidget(this);
    auto* bottom = new QHBoxLayout(FBottomStrip);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* newButton =
        new QPushButton(BuiltInIcon(TPicture::New), QStringLiteral("New"), FBottomStrip);
    newButton->setObjectName(QStringLiteral("newButton"));
    newButton->setAccessibleName(QStringLiteral("New"));
    newButton->setToolTip(QStringLiteral("Create a new server"));
    connect(newButton, &QPushButton::clicked, this, &Sidebar::newClicked);
    auto* users = IconButton(BuiltInIcon(TPicture::Users), QStringLiteral("Users"),
                             QStringLiteral("usersButton"), FBottomStrip);
    connect(users, &QToolButton::clicked, this, &Sidebar::usersClicked);
    auto* about = IconButton(BuiltInIcon(TPicture::About), QStringLiteral("About Korvath"),
                             QStringLiteral("aboutButton"), FBottomStrip);
    connect(about, &QToolButton::clicked, this, &Sidebar::aboutClicked);
    auto* logOff = IconButton(BuiltInIcon(TPicture::LogOff), QStringLiteral("Log off"),
                              QStringLiteral("logOffButton"), FBottomStrip);
    connect(logOff, &QToolButton::clicked, this, &Sidebar::logOffClicked);
    bottom->addWidget(newButton);
    bottom->addStretch();
    bottom->addWidget(users);
    bottom->addWidget(about);
    bottom->addWidget(logOff);
    layout->addWidget(FBottomStrip);
}

void Sidebar::SetWelcomeText(const QString& Text) {
    FWelcome->setText(Text);
}

void Sidebar::SetBusy(bool Busy) {
    FBusy->setVisible(Busy);
}

void Sidebar::SetCurrentRow(int Row) {
    // A row the window marks is never taken for one a key moved to.
    const bool keyMoving = std::exchange(FKeyMoving, false);
    FServerList->setCurrentIndex(Row >= 0 ? FListModel->index(Row) : QModelIndex());
    // A negative row sets an invalid current index, and the selection is cleared too so no row
    // stays highlighted.
    if (Row < 0) FServerList->clearSelection();
    FKeyMoving = keyMoving;
}

void Sidebar::UpdateStrips() {
    // For example, a width of 200 shows the top strip and hides the bottom one; from 276 both
    // show; at the minimum width of 75 neither does.
    const int w = width();
    FTopStrip->setVisible(w >= 176);
    FBottomStrip->setVisible(w > 275);
}

bool Sidebar::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FServerList && Event->type() == QEvent::KeyPress) {
        // The list moves its current row while it handles the key, right
        // after this returns; the flag is down again once that is done.
        FKeyMoving = true;
        // A zero-delay single shot runs after control returns to the event loop, once the list has
        // handled the key, so the flag covers just that key's moves.
        QTimer::singleShot(0, this, [this] { FKeyMoving = false; });
    }
    // The key is not consumed: the list still receives it and moves its current row.
    return QWidget::eventFilter(Watched, Event);
}

void Sidebar::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The strips are recalculated after the base resize, so they follow every width change,
    // including the first layout.
    UpdateStrips();
}

}  // namespace korvath::ui
