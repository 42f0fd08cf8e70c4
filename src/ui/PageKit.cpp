/*
 * Provides the helpers the pages build from: scroll-page setup, dim labels, lifecycle buttons that
 * call a member function of the session's lifecycle, and TPageTimer. TPageTimer owns a QTimer
 * parented to the page and runs it only while the page is current and background work is not
 * paused. A tick is skipped while the runner has a command busy. A failing tick stops the timer
 * until BecameCurrent or Resume starts it again.
 */
#include "ui/PageKit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <exception>
#include <utility>

#include "access/AccessTable.h"
#include "host/CommandRunner.h"
#include "host/SilentAbort.h"
#include "servers/ServerLifecycle.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"
#include "ui/pages/ServerPage.h"

namespace korvath::ui {

QString ServerPage::Caption() const {
    return QString::fromUtf8(Info(PageAccess()).Caption);
}

QGridLayout* SetUpScrollPage(QScrollArea& Page, const QString& ObjectName) {
    Page.setObjectName(ObjectName);
    // widgetResizable makes the content follow the view's width.
    Page.setWidgetResizable(true);
    Page.setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(&Page);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(4, 12, 4, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    Page.setWidget(content);
    return grid;
}

QLabel* DimLabel(const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    l->setStyleSheet(TextColorStyle(Colors::Dim));
    return l;
}

QPushButton* LifecycleButton(TClientSession& State, const QString& Caption,
                             const QString& ObjectName, TLifecycleAction Action, QWidget* Parent) {
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(ObjectName);
    b->setAccessibleName(Caption);
    // State is captured by reference, so the session must outlive the button. The button is the
    // connection's context, so the connection goes with it.
    QObject::connect(b, &QPushButton::clicked, b, [&State, Action] {
        RunGuarded([&State, Action] {
            // A null Lifecycle makes the click do nothing; the action's bool result is discarded.
            if (State.Lifecycle) (State.Lifecycle.get()->*Action)();
        });
    });
    return b;
}

TPageTimer::TPageTimer(QWidget& Page, const QString& ObjectName, int Interval,
                       const TCommandRunner& Runner, std::function<void()> Tick)
    : FPage(Page), FRunner(Runner), FTick(std::move(Tick)), FTimer(new QTimer(&Page)) {
    FTimer->setObjectName(ObjectName);
    FTimer->setInterval(Interval);
    // The lambda captures this while the page is the context, so the TPageTimer must live as long
    // as the page.
    QObject::connect(FTimer, &QTimer::timeout, &Page, [this] { RunTick(); });
}

void TPageTimer::BecameCurrent() {
    FCurrent = true;
    // While paused the timer stays stopped; Resume starts it later.
    if (!FPaused) FTimer->start();
}

void TPageTimer::NoLongerCurrent() {
    FCurrent = false;
    FTimer->stop();
}

void TPageTimer::Pause() {
    FPaused = true;
    FTimer->stop();
}

void TPageTimer::Resume() {
    FPaused = false;
    // Example: if the page was left while paused, Resume leaves the timer stopped until
    // BecameCurrent.
    if (FCurrent && FPage.isVisible()) FTimer->start();
}

bool TPageTimer::Active() const {
    return FTimer->isActive();
}

void TPageTimer::RunTick() {
    // A tick never runs a command while another is under way.
    if (FRunner.CommandBusy) return;
    bool failed = false;
    try {
        // A false result from RunGuarded counts as a failure, as does any std::exception that
        // escapes it.
        failed = !RunGuarded(FTick);
    } catch (const std::exception&) {
        failed = true;
    }
    // Any error switches the timer off until the page is opened again.
    if (failed) FTimer->stop();
}

}  // namespace korvath::ui
