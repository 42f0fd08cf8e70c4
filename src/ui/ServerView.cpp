/*
 * Switches between a "no server" label at index 0 and a server panel with a header and one tab per
 * page built by CreateServerPages. Selecting a server first clears every page and hides the tabs
 * the user's access does not allow. It then fills the header and pages, makes the first visible
 * tab current, and calls PageControl1Change so the pages learn which one is current. The pages are
 * built from FContext after its ShowServerInformation callback is pointed at this view.
 */
#include "ui/ServerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "access/AccessChecks.h"
#include "host/SilentAbort.h"
#include "servers/ServerInformation.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"

namespace korvath::ui {

ServerView::ServerView(const PageContext& Context, QWidget* Parent)
    : QStackedWidget(Parent), FContext(Context) {
    setObjectName(QStringLiteral("serverViewStack"));

    auto* none = new QLabel(QStringLiteral("No servers is selected"), this);
    none->setObjectName(QStringLiteral("noServerLabel"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: %1; font-size: 15pt;").arg(Colors::Faint.name()));
    // Added first, so index 0 is always the no-server label.
    addWidget(none);

    FServerView = new QWidget(this);
    FServerView->setObjectName(QStringLiteral("serverView"));
    auto* layout = new QVBoxLayout(FServerView);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(BuildHeader(FServerView));

    FTabs = new QTabWidget(FServerView);
    FTabs->setObjectName(QStringLiteral("serverPages"));
    FTabs->setDocumentMode(true);
    // Eight pages fit the designed width side by side only with tabs a little
    // narrower than the style's own.
    FTabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 5px 8px; margin-right: 2px; color: %1; "
                       "background: %2; border: 1px solid %3; border-bottom: none; "
                       "border-top-left-radius: 4px; border-top-right-radius: 4px; }"
                       "QTabBar::tab:selected { color: %4; background: %5; border-color: %6; }"
                       "QTabBar::tab:hover:!selected { background: %7; }")
            .arg(Colors::Dim.name(), Colors::Button.name(), Colors::Light.name(),
                 Colors::Text.name(), Colors::RowSelected.name(), Colors::Accent.name(),
                 Colors::Midlight.name()));
    // This must be set before CreateServerPages receives FContext.
    FContext.ShowServerInformation = [this] { ShowServerInformation(); };
    FPages = CreateServerPages(FContext, FTabs);
    // The tab order follows the order of FPages.
    for (ServerPage* page : FPages) FTabs->addTab(page->Widget(), page->Caption());
    connect(FTabs, &QTabWidget::currentChanged, this,
            [this] { RunGuarded([this] { PageControl1Change(); }); });
    layout->addWidget(FTabs, 1);

    addWidget(FServerView);
    // The view starts on the no-server label until a server is selected.
    setCurrentIndex(0);
}

QWidget* ServerView::BuildHeader(QWidget* Parent) {
    auto* header = new QWidget(Parent);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    FHeaderIcon = new QLabel(header);
    FHeaderIcon->setFixedSize(64, 64);
    FHeaderIcon->setScaledContents(true);
    auto* titles = new QVBoxLayout;
    FHeaderName = new QLabel(header);
    FHeaderName->setObjectName(QStringLiteral("serverNameLabel"));
    QFont nf = FHeaderName->font();
    nf.setPointSizeF(nf.pointSizeF() * 1.6);
    nf.setBold(true);
    FHeaderName->setFont(nf);
    FHeaderDetail = new QLabel(header);
    FHeaderDetail->setObjectName(QStringLiteral("serverDetailLabel"));
    FHeaderDetail->setStyleSheet(TextColorStyle(Colors::Dim));
    FHeaderDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addStretch();
    titles->addWidget(FHeaderName);
    titles->addWidget(FHeaderDetail);
    titles->addStretch();
    FHeaderRunning = new QLabel(QStringLiteral("\u25CF Running"), header);
    FHeaderRunning->setObjectName(QStringLiteral("runningMarker"));
    FHeaderRunning->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
            .arg(Colors::Running.name(), Colors::RunningMarker.name()));
    h->addWidget(FHeaderIcon);
    h->addLayout(titles, 1);
    h->addWidget(FHeaderRunning, 0, Qt::AlignVCenter);
    return header;
}

bool ServerView::ServerShown() const {
    return currentWidget() == FServerView;
}

QString ServerView::HeaderDetailText() const {
    return FHeaderDetail->text();
}

void ServerView::ShowNoServer() {
    // Every page forgets the previous server, even though the panel is being hidden.
    for (ServerPage* page : FPages) page->ForgetServer();
    setCurrentIndex(0);
}

void ServerView::ShowSelectedServer() {
    for (ServerPage* page : FPages) page->ForgetServer();
    // Tab visibility must be set before the loop below picks the first visible tab.
    ApplyPageAccess();
    setCurrentWidget(FServerView);
    ShowServerInformation();
    // If no tab is visible, no page is made current.
    for (int i = 0; i < FTabs->count(); ++i) {
        if (FTabs->isTabVisible(i)) {
            // A page already current is opened anew for the new selection.
            const bool changes = FTabs->currentIndex() != i;
            FTabs->setCurrentIndex(i);
            if (!changes) PageControl1Change();
            break;
        }
    }
}

void ServerView::ShowServerInformation() {
    // Without a selection the header keeps its previous content and the pages are not asked to
    // show a server.
    if (!FContext.State.Servers.HasSelection()) return;
    const TServerInformation info = TServerInformation::Describe(FContext.State.Servers);
    FHeaderIcon->setPixmap(QPixmap::fromImage(FContext.State.Servers.CurrentServer().Image));
    FHeaderName->setText(info.Name);
    FHeaderDetail->setText(info.Detail);
    FHeaderRunning->setVisible(info.Running);
    for (ServerPage* page : FPages) page->ShowServer();
}

void ServerView::ApplyPageAccess() {
    TClientSession& state = FContext.State;
    // indexOf maps each page's widget to its tab. Visibility comes from the user's page access for
    // the selected servers.
    for (ServerPage* page : FPages)
        FTabs->setTabVisible(
            FTabs->indexOf(page->Widget()),
            HasPageAccess(state.Access.UserAccess, state.Servers, page->PageAccess()));
}

void ServerView::PageControl1Change() {
    const int current = FTabs->currentIndex();
    // Pages that are not current are told first, then the current one, so a page leaving finishes
    // before the new one starts.
    for (ServerPage* page : FPages)
        if (FTabs->indexOf(page->Widget()) != current) page->NoLongerCurrent();
    for (ServerPage* page : FPages)
        if (FTabs->indexOf(page->Widget()) == current) page->BecameCurrent();
}

// Pausing and resuming are forwarded to every page, whether or not its tab is visible.
void ServerView::PauseTimers() {
    for (ServerPage* page : FPages) page->PauseTimers();
}

void ServerView::ResumeTimers() {
    for (ServerPage* page : FPages) page->ResumeTimers();
}

}  // namespace korvath::ui
