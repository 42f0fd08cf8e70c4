/*
 * Shows the server's console through TConsole. A TPageTimer calls CaptureConsole every
 * TConsole::UpdateInterval while the page is current, and TConsole hands each result back through
 * ShowChange. ApplyChange turns that result into either a full replacement or an append that drops
 * old text from the top. Typed lines go to RunConsoleInput, with Up and Down walking the history.
 * A find bar, opened with the platform's Find key, highlights matches and steps between them, and
 * the page's timer hooks only forward to the timer.
 */
#include "ui/pages/ConsolePage.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "access/AccessChecks.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

// Colours the lines the game wrote at the WARN and ERROR levels.
class ConsoleHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Each block of the output is one line, so the whole block takes the level's colour; plain
    // lines keep the default format.
    void highlightBlock(const QString& Text) override {
        switch (ConsoleLineLevel(Text)) {
            case TConsoleLevel::Warning:
                setFormat(0, static_cast<int>(Text.size()), Colors::Warning);
                break;
            case TConsoleLevel::Error:
                setFormat(0, static_cast<int>(Text.size()), Colors::Error);
                break;
            case TConsoleLevel::Plain:
                break;
        }
    }
};

// At most this many places of a searched text are highlighted at once; a
// console of 100 000 lines stays responsive while the user types.
constexpr int MaxHighlightedMatches = 2000;

}  // namespace

ConsolePage::ConsolePage(const PageContext& Context, QWidget* Parent)
    : QWidget(Parent), FContext(Context) {
    setObjectName(QStringLiteral("consolePage"));
    TClientSession& state = FContext.State;
    // The console gets the runner, the server list and a guard built from the user's access and
    // the page's prompts.
    FConsole = std::make_unique<TConsole>(
        state.Runner, state.Servers,
        ConsoleGuard(state.Access.UserAccess, state.Servers, FContext.Prompts));
    FConsole->ShowChange = [this](const TConsoleChange& Change) { ApplyChange(Change); };
    // The prefixed text is set even for an empty reason, but an empty reason hides the label.
    FConsole->ShowCaptureError = [this](const QString& Reason) {
        FCaptureError->setText(QStringLiteral("The console could not be read: ") + Reason);
        FCaptureError->setVisible(!Reason.isEmpty());
    };
    FConsole->SendFailed = [this](const QString& Reason) { ShowSendFailure(Reason); };
    // The typed words "start" and "terminate" act as the buttons of the
    // server's lifecycle do, with their rights, questions and messages; an
    // error message when the client has no lifecycle.
    const auto lifecycle = [this](TLifecycleAction Action, const QString& Title,
                                  const QString& Text) {
        // Lifecycle is looked up each time the action runs, not when the console is built, and the
        // member function pointer is called on it.
        return [this, Action, Title, Text] {
            if (FContext.State.Lifecycle)
                (FContext.State.Lifecycle.get()->*Action)();
            else
                FContext.Prompts.ShowMessage(Title, Text, TMsgKind::Error);
        };
    };
    FConsole->StartServer =
        lifecycle(&TServerLifecycle::Start, QStringLiteral("Could not start server"),
                  QStringLiteral("There was an error starting the server"));
    FConsole->TerminateServer =
        lifecycle(&TServerLifecycle::Terminate, QStringLiteral("Could not terminate server"),
                  QStringLiteral("The server lifecycle is not available."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 10, 4, 4);
    layout->setSpacing(8);

    // Read-only but selectable; the page's event filter passes characters typed here on to the
    // command line.
    FOutput = new QPlainTextEdit(this);
    FOutput->setObjectName(QStringLiteral("consoleOutput"));
    FOutput->setAccessibleName(QStringLiteral("Console output"));
    FOutput->setReadOnly(true);
    FOutput->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FOutput->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FOutput->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; }")
            .arg(Colors::ConsoleBackground.name(), Colors::ConsoleText.name(),
                 Colors::ConsoleBorder.name()));
    FOutput->installEventFilter(this);
    // The highlighter takes the document as its parent, so the document owns it.
    new ConsoleHighlighter(FOutput->document());
    layout->addWidget(FOutput, 1);

    FFindBar = new QWidget(this);
    auto* find = new QHBoxLayout(FFindBar);
    find->setContentsMargins(0, 0, 0, 0);
    find->setSpacing(6);
    auto* findLabel = new QLabel(QStringLiteral("Find:"), FFindBar);
    FFindField = new QLineEdit(FFindBar);
    FFindField->setObjectName(QStringLiteral("findField"));
    FFindField->setAccessibleName(QStringLiteral("Find in console"));
    FFindField->setPlaceholderText(
        QStringLiteral("Text to find (Enter: next, Shift+Enter: previous)"));
    FFindField->setClearButtonEnabled(true);
    FFindField->installEventFilter(this);
    findLabel->setBuddy(FFindField);
    auto* previous = new QPushButton(QStringLiteral("Previous"), FFindBar);
    previous->setObjectName(QStringLiteral("findPreviousButton"));
    previous->setAccessibleName(QStringLiteral("Previous"));
    auto* next = new QPushButton(QStringLiteral("Next"), FFindBar);
    next->setObjectName(QStringLiteral("findNextButton"));
    next->setAccessibleName(QStringLiteral("Next"));
    FFindResult = new QLabel(FFindBar);
    FFindResult->setObjectName(QStringLiteral("findResult"));
    FFindResult->setAccessibleName(QStringLiteral("Find result"));
    FFindResult->setStyleSheet(TextColorStyle(Colors::Dim));
    FFindResult->setMinimumWidth(110);
    auto* closeFind = new QPushButton(QStringLiteral("Close"), FFindBar);
    closeFind->setObjectName(QStringLiteral("findCloseButton"));
    closeFind->setAccessibleName(QStringLiteral("Close find"));
    find->addWidget(findLabel);
    find->addWidget(FFindField, 1);
    find->addWidget(previous);
    find->addWidget(next);
    find->addWidget(FFindResult);
    find->addWidget(closeFind);
    FFindBar->setVisible(false);
    layout->addWidget(FFindBar);
    connect(FFindField, &QLineEdit::textChanged, this, [this] {
        HighlightMatches();
        // Typing searches from the start of the current place.
        QTextCursor at = FOutput->textCursor();
        // Collapsing the cursor to its selection's start lets the grown text match again at the
        // same place: with "err" matched at 120, typing "o" searches "erro" from 120.
        at.setPosition(at.selectionStart());
        FOutput->setTextCursor(at);
        if (!FFindField->text().isEmpty()) FindNext();
    });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(closeFind, &QPushButton::clicked, this, [this] { CloseFind(); });
    // The Find key opens the bar whenever focus is inside this page.
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    findKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findKey, &QShortcut::activated, this, [this] { OpenFind(); });

    FCaptureError = new QLabel(this);
    FCaptureError->setObjectName(QStringLiteral("captureErrorLabel"));
    FCaptureError->setAccessibleName(QStringLiteral("Console status"));
    FCaptureError->setWordWrap(true);
    FCaptureError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FCaptureError->setStyleSheet(TextColorStyle(Colors::Error));
    FCaptureError->setVisible(false);
    layout->addWidget(FCaptureError);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* prompt = new QLabel(QStringLiteral(" > "), this);
    prompt->setFont(FOutput->font());
    FCommandLine = new QLineEdit(this);
    FCommandLine->setObjectName(QStringLiteral("commandLineEdit"));
    FCommandLine->setAccessibleName(QStringLiteral("Command"));
    FCommandLine->setPlaceholderText(QStringLiteral("Type a command here then press Enter"));
    FCommandLine->setFont(FOutput->font());
    FCommandLine->installEventFilter(this);
    prompt->setBuddy(FCommandLine);
    FRunButton = new QPushButton(QStringLiteral("Run"), this);
    FRunButton->setObjectName(QStringLiteral("runButton"));
    FRunButton->setAccessibleName(QStringLiteral("Run"));
    FRunButton->setMinimumWidth(80);
    line->addWidget(prompt);
    line->addWidget(FCommandLine, 1);
    line->addWidget(FRunButton);
    layout->addLayout(line);

    auto* bottom = new QHBoxLayout;
    FCopyButton = new QPushButton(QStringLiteral("Copy logs"), this);
    FCopyButton->setObjectName(QStringLiteral("copyLogsButton"));
    FCopyButton->setAccessibleName(QStringLiteral("Copy logs"));
    FKeepLogs = new QCheckBox(QStringLiteral("Keep logs after shutdown"), this);
    FKeepLogs->setObjectName(QStringLiteral("keepLogsCheckBox"));
    FKeepLogs->setAccessibleName(QStringLiteral("Keep logs after shutdown"));
    bottom->addWidget(FCopyButton);
    bottom->addSpacing(12);
    bottom->addWidget(FKeepLogs);
    bottom->addStretch();
    FLastLog = new QPushButton(QStringLiteral("Show last log"), this);
    FLastLog->setObjectName(QStringLiteral("lastLogButton"));
    FLastLog->setAccessibleName(QStringLiteral("Show last log"));
    FLastLog->setToolTip(
        QStringLiteral("Show what the server wrote in its last run (logs/latest.log)"));
    FLastLog->setVisible(false);
    bottom->addWidget(FLastLog);
    layout->addLayout(bottom);

    // Every tick of this timer calls CaptureConsole; BecameCurrent, NoLongerCurrent, PauseTimers
    // and ResumeTimers forward to it.
    FConsoleUpdate = std::make_unique<TPageTimer>(*this, QStringLiteral("consoleUpdateTimer"),
                                                  TConsole::UpdateInterval, FContext.State.Runner,
                                                  [this] { FConsole->CaptureConsole(); });

    connect(FRunButton, &QPushButton::clicked, this, [this] { RunInput(); });
    connect(FCopyButton, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { FContext.Prompts.SetClipboardText(FOutput->toPlainText()); });
    });
    connect(FLastLog, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (const TResult<> shown = FConsole->ShowLastLog(); !shown)
                FContext.Prompts.ShowMessage(QStringLiteral("Last log"), shown.Error(),
                                             TMsgKind::Warning);
        });
        // Runs after the action and outside RunGuarded, so the button's visibility is recomputed
        // even when showing the log failed.
        UpdateLastLogButton();
    });
    connect(FKeepLogs, &QCheckBox::toggled, this,
            [this](bool Checked) { FConsole->KeepLogs = Checked; });
}

ConsolePage::~ConsolePage() = default;

bool ConsolePage::KeepLogs() const {
    return FKeepLogs->isChecked();
}

void ConsolePage::SetKeepLogs(bool Keep) {
    // The console is set directly as well, because setChecked emits toggled only when the box's
    // state actually changes.
    FKeepLogs->setChecked(Keep);
    FConsole->KeepLogs = Keep;
}

bool ConsolePage::UpdateTimerActive() const {
    return FConsoleUpdate->Active();
}

void ConsolePage::ShowServer() {
    // The session list changed, or a server was picked, while the page shows.
    if (FConsoleUpdate->Current()) FConsole->CaptureConsole();
    UpdateLastLogButton();
}

void ConsolePage::UpdateLastLogButton() {
    const TServerState& servers = FContext.State.Servers;
    // The button appears only for a selected server that is not running, and not while the last
    // log is already shown.
    FLastLog->setVisible(servers.HasSelection() && !servers.CurrentServer().Running() &&
                         !FConsole->ShowingLastLog());
}

void ConsolePage::OpenFind() {
    FFindBar->setVisible(true);
    FFindField->setFocus();
    FFindField->selectAll();
    // Runs now because HighlightMatches does nothing while the bar is hidden, and the bar was
    // hidden until this call.
    HighlightMatches();
}

void ConsolePage::CloseFind() {
    FFindBar->setVisible(false);
    FOutput->setExtraSelections({});
    FFindResult->clear();
    FOutput->setFocus();
}

// Searches from the output's cursor, and find moves the cursor onto the match. When nothing lies
// ahead, the cursor jumps to the start (or the end, going back) and the search runs once more.
// Only a second miss writes "Not found"; a hit leaves the count from HighlightMatches in place.
bool ConsolePage::FindNext(bool Backward) {
    const QString text = FFindField->text();
    if (text.isEmpty()) return false;
    const QTextDocument::FindFlags flags =
        Backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (FOutput->find(text, flags)) return true;
    // Around the end (or the start, going back) once.
    QTextCursor wrap = FOutput->textCursor();
    wrap.movePosition(Backward ? QTextCursor::End : QTextCursor::Start);
    FOutput->setTextCursor(wrap);
    if (FOutput->find(text, flags)) return true;
    FFindResult->setText(QStringLiteral("Not found"));
    FFindResult->setAccessibleDescription(FFindResult->text());
    return false;
}

// Counts every match from the document's start, each search continuing after the previous match,
// but marks at most MaxHighlightedMatches of them. The label still gives the full count, for
// example "2500 matches" with 2000 marked. A hidden bar or empty text clears both the label and
// the marks.
void ConsolePage::HighlightMatches() {
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = FFindField->text();
    int count = 0;
    if (FFindBar->isVisible() && !text.isEmpty()) {
        QTextCharFormat mark;
        mark.setBackground(Colors::BannerBorder);
        mark.setForeground(Colors::Text);
        QTextCursor at(FOutput->document());
        while (true) {
            at = FOutput->document()->find(text, at);
            if (at.isNull()) break;
            ++count;
            if (count <= MaxHighlightedMatches) marks.append({at, mark});
        }
        FFindResult->setText(count == 0   ? QStringLiteral("Not found")
                             : count == 1 ? QStringLiteral("1 match")
                                          : QStringLiteral("%1 matches").arg(count));
    } else {
        FFindResult->clear();
    }
    FFindResult->setAccessibleDescription(FFindResult->text());
    FOutput->setExtraSelections(marks);
}

void ConsolePage::ForgetServer() {
    // Drops the captured text and the typed command.
    FConsole->ClearConsole();
    FCommandLine->clear();
}

void ConsolePage::BecameCurrent() {
    // The timer is told first; one capture then fills the view without waiting for the first tick.
    FConsoleUpdate->BecameCurrent();
    FConsole->CaptureConsole();
    UpdateLastLogButton();
}

void ConsolePage::NoLongerCurrent() {
    FConsoleUpdate->NoLongerCurrent();
}

void ConsolePage::PauseTimers() {
    FConsoleUpdate->Pause();
}

void ConsolePage::ResumeTimers() {
    FConsoleUpdate->Resume();
}

void ConsolePage::RunInput() {
    // The field is set back to line after the call, so it shows whatever RunConsoleInput left in
    // line; a failed send is reported by ShowSendFailure.
    RunGuarded([this] {
        QString line = FCommandLine->text();
        const TResult<> ran = FConsole->RunConsoleInput(line);
        FCommandLine->setText(line);
        if (!ran) ShowSendFailure(ran.Error());
    });
}

void ConsolePage::ShowSendFailure(const QString& Reason) {
    FContext.Prompts.ShowMessage(QStringLiteral("Could not run the command"),
                                 QStringLiteral("The command did not reach the server's "
                                                "console: ") +
                                     Reason,
                                 TMsgKind::Error);
}

void ConsolePage::ApplyChange(const TConsoleChange& Change) {
    QScrollBar* bar = FOutput->verticalScrollBar();
    if (Change.Kind == TConsoleChange::TKind::Replace) {
        // A replace shows the whole text and scrolls to the end, so any earlier scroll position
        // and selection are lost.
        FOutput->setPlainText(Change.Text);
        FOutput->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
        if (FFindBar->isVisible()) HighlightMatches();
        return;
    }
    // An append keeps what is shown, the user's selection and, unless the view
    // is at its end, where it is scrolled to.
    const bool atEnd = bar->value() >= bar->maximum();
    int value = bar->value();
    QTextDocument* document = FOutput->document();
    QTextCursor cursor(document);
    // Drop counts characters removed from the start. The scroll value, counted in lines, is
    // lowered by the lines of each block before the one holding position Drop. At value 50,
    // dropping three one-line blocks gives 47, so the same text stays in view. A view inside the
    // dropped text stops at 0.
    if (Change.Drop > 0) {
        const QTextBlock last = document->findBlock(static_cast<int>(Change.Drop));
        for (QTextBlock b = document->begin(); b.isValid() && b != last; b = b.next())
            value -= b.lineCount();
        // The anchor stays at 0, so the selection spans the first Drop characters.
        cursor.setPosition(static_cast<int>(Change.Drop), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (!Change.Text.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(Change.Text);
    }
    // A view that was at its end follows the new text.
    bar->setValue(atEnd ? bar->maximum() : std::max(0, value));
    if (FFindBar->isVisible()) HighlightMatches();
}

// Only key presses are handled. In the find field, Enter finds the next match, Shift+Enter the
// previous one, and Escape closes the bar. In the command line, Enter runs the line, and Up or
// Down replace it with a history entry. Other keys in either field return false and reach the
// field as usual.
bool ConsolePage::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() != QEvent::KeyPress) return QWidget::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
    if (Watched == FFindField) {
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                FindNext((key->modifiers() & Qt::ShiftModifier) != 0);
                return true;
            case Qt::Key_Escape:
                CloseFind();
                return true;
            default:
                return false;
        }
    }
    if (Watched == FCommandLine) {
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                RunInput();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down: {
                QString line = FCommandLine->text();
                if (key->key() == Qt::Key_Up)
                    FConsole->HistoryUp(line);
                else
                    FConsole->HistoryDown(line);
                FCommandLine->setText(line);
                return true;
            }
            default:
                return false;
        }
    }
    if (Watched == FOutput) {
        // A character typed into the output view continues the command line;
        // with Ctrl or Alt held the key is the view's own (Ctrl+C copies).
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const QString text = key->text();
        // Shift is not counted in held, so capitals and shifted symbols are passed on too.
        if (held == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
            FCommandLine->setFocus();
            FCommandLine->insert(text);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace korvath::ui
