/*
 * Builds the main window as a horizontal splitter, with the sidebar on the left and the server
 * view taking the extra width on the right. The window owns the wait box and the transfer window.
 * Closing the window runs OnCloseQuery and quits the application; activating it passes activation
 * on to whichever of those two windows is showing.
 */
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSplitter>

#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/Pictures.h"
#include "ui/ServerView.h"
#include "ui/Sidebar.h"
#include "ui/TransferProgressDialog.h"
#include "ui/WaitBox.h"

namespace korvath::ui {

MainWindow::MainWindow(TClientSession& State, IPrompts* Prompts, QWidget* Parent)
    : QMainWindow(Parent),
      FQtPrompts(this),
      FPromptsInUse(Prompts != nullptr ? Prompts : &FQtPrompts),
      FWaitBox(std::make_unique<WaitBox>(this)),
      FTransferWindow(std::make_unique<TransferProgressDialog>(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Korvath"));
    setWindowIcon(BuiltInIcon(TPicture::Product));
    resize(DesignedWidth, DesignedHeight);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("sidebarSplitter"));
    FSplitter->setChildrenCollapsible(false);
    FSidebar = new Sidebar(State.Servers, this);
    FServerView = new ServerView(PageContext{State, *FPromptsInUse}, this);
    FSplitter->addWidget(FSidebar);
    FSplitter->addWidget(FServerView);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setHandleWidth(3);
    setCentralWidget(FSplitter);
    SetSidebarWidth(DefaultSidebarWidth);
    connect(FSplitter, &QSplitter::splitterMoved, FSidebar, &Sidebar::UpdateStrips);
}

MainWindow::~MainWindow() = default;

int MainWindow::SidebarWidth() const {
    // value(0) yields 0 if the splitter reports no sizes.
    return FSplitter->sizes().value(0);
}

void MainWindow::SetSidebarWidth(int Width) {
    // Example: with a window 1180 wide and Width 305, the sizes become {305, 875}. The larger of
    // the two widths is used because the splitter may not be laid out yet, and the right pane is
    // kept at least 1.
    Width = std::clamp(Width, Sidebar::MinimumWidth, Sidebar::MaximumWidth);
    const int total = std::max(FSplitter->width(), width());
    FSplitter->setSizes({Width, std::max(1, total - Width)});
    FSidebar->UpdateStrips();
}

void MainWindow::closeEvent(QCloseEvent* Event) {
    if (OnCloseQuery) OnCloseQuery();
    Event->accept();
    // Closing always quits; the close cannot be refused here.
    QCoreApplication::quit();
}

void MainWindow::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The wait box takes precedence over the transfer window.
        if (FWaitBox->isVisible())
            FWaitBox->activateWindow();
        else if (FTransferWindow->isVisible())
            FTransferWindow->activateWindow();
    }
    QMainWindow::changeEvent(Event);
}

}  // namespace korvath::ui
