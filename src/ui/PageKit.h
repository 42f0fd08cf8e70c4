#pragma once

#include <QString>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

namespace korvath {
class TClientSession;
class TCommandRunner;
class TServerLifecycle;
}  // namespace korvath

namespace korvath::ui {

// What the pages of the server view build themselves from. A page's tab text
// comes from its page-access right (ServerPage::Caption).

// Sets up a page that scrolls as a whole: no frame, its content as wide as the
// view, laid out in the returned grid with the pages' margins and spacing.
QGridLayout* SetUpScrollPage(QScrollArea& Page, const QString& ObjectName);

// A label in the dim colour of captions, notes and status lines.
QLabel* DimLabel(const QString& Text, QWidget* Parent);

// An action of the selected server's lifecycle (start, stop, clone, ...).
using TLifecycleAction = bool (TServerLifecycle::*)();

// A button that runs Action with its rights, questions and messages; its
// caption is its accessible name.
QPushButton* LifecycleButton(TClientSession& State, const QString& Caption,
                             const QString& ObjectName, TLifecycleAction Action, QWidget* Parent);

// The refresh timer of a page that works only while it is the current tab:
// it runs while the page is current and the background work is not paused,
// skips a tick while a command is busy, and stops at the first tick that
// fails (until the page is opened again).
class TPageTimer final {
public:
    // Tick runs guarded on each timeout; a silent abort or an exception in it
    // is a failure.
    TPageTimer(QWidget& Page, const QString& ObjectName, int Interval, const TCommandRunner& Runner,
               std::function<void()> Tick);
    TPageTimer(const TPageTimer&) = delete;
    TPageTimer& operator=(const TPageTimer&) = delete;

    // The page became the current tab, or another page did.
    void BecameCurrent();
    void NoLongerCurrent();
    // The background work stops and starts again.
    void Pause();
    void Resume();
    bool Current() const { return FCurrent; }
    bool Active() const;

private:
    void RunTick();

    QWidget& FPage;
    const TCommandRunner& FRunner;
    std::function<void()> FTick;
    QTimer* FTimer;
    bool FCurrent = false;
    bool FPaused = false;
};

}  // namespace korvath::ui
