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
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "access/AccessChecks.h"
#include "host/SilentAbort.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"

namespace korvath::ui {

ConsolePage::ConsolePage(const PageContext& Context, QWidget* Parent)
    : QWidget(Parent), FContext(Context) {
    setObjectName(QStringLiteral("consolePage"));
    TClientSession& state = FContext.State;
    FConsole = std::make_unique<TConsole>(
        state.Runner, state.Servers,
        ConsoleGuard(state.Access.UserAccess, state.Servers, FContext.Prompts));
    FConsole->ShowChange = [this](const TConsoleChange& Change) { ApplyChange(Change); };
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
    layout->addWidget(FOutput, 1);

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
    layout->addLayout(bottom);

    FConsoleUpdate = std::make_unique<TPageTimer>(*this, QStringLiteral("consoleUpdateTimer"),
                                                  TConsole::UpdateInterval, FContext.State.Runner,
                                                  [this] { FConsole->CaptureConsole(); });

    connect(FRunButton, &QPushButton::clicked, this, [this] { RunInput(); });
    connect(FCopyButton, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { FContext.Prompts.SetClipboardText(FOutput->toPlainText()); });
    });
    connect(FKeepLogs, &QCheckBox::toggled, this,
            [this](bool Checked) { FConsole->KeepLogs = Checked; });
}

ConsolePage::~ConsolePage() = default;

bool ConsolePage::KeepLogs() const {
    return FKeepLogs->isChecked();
}

void ConsolePage::SetKeepLogs(bool Keep) {
    FKeepLogs->setChecked(Keep);
    FConsole->KeepLogs = Keep;
}

bool ConsolePage::UpdateTimerActive() const {
    return FConsoleUpdate->Active();
}

void ConsolePage::ShowServer() {
    // The session list changed, or a server was picked, while the page shows.
    if (FConsoleUpdate->Current()) FConsole->CaptureConsole();
}

void ConsolePage::ForgetServer() {
    FConsole->ClearConsole();
    FCommandLine->clear();
}

void ConsolePage::BecameCurrent() {
    FConsoleUpdate->BecameCurrent();
    FConsole->CaptureConsole();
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
        FOutput->setPlainText(Change.Text);
        FOutput->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
        return;
    }
    // An append keeps what is shown, the user's selection and, unless the view
    // is at its end, where it is scrolled to.
    const bool atEnd = bar->value() >= bar->maximum();
    int value = bar->value();
    QTextDocument* document = FOutput->document();
    QTextCursor cursor(document);
    if (Change.Drop > 0) {
        const QTextBlock last = document->findBlock(static_cast<int>(Change.Drop));
        for (QTextBlock b = document->begin(); b.isValid() && b != last; b = b.next())
            value -= b.lineCount();
        cursor.setPosition(static_cast<int>(Change.Drop), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (!Change.Text.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(Change.Text);
    }
    bar->setValue(atEnd ? bar->maximum() : std::max(0, value));
}

bool ConsolePage::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() != QEvent::KeyPress) return QWidget::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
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
        if (held == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
            FCommandLine->setFocus();
            FCommandLine->insert(text);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace korvath::ui
