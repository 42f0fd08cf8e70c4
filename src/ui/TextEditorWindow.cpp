#include "ui/TextEditorWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "host/Prompts.h"
#include "host/SilentAbort.h"
#include "servers/ServerPictures.h"
#include "session/ClientSession.h"
#include "ui/Theme.h"

namespace korvath::ui {

namespace {

const QString WindowTitle = QStringLiteral("Text Editor");
// The block state of a line whose line break before it lost its line feed to
// Ctrl+Backspace: a carriage return alone, which still ends the line above.
constexpr int LoneCrBefore = 1;

// A label that shows a value exposes the value.
void ShowValue(QLabel* Label, const QString& Value) {
    Label->setText(Value);
    Label->setAccessibleName(Value);
}

}  // namespace

TextEditorWindow::TextEditorWindow(TClientSession& Session, IPrompts& Prompts,
                                   const THostPath& Filepath, const QString& FileNameFiltered,
                                   QWidget* Parent)
    : QWidget(Parent, Qt::Window),
      FPrompts(Prompts),
      FFile(Session.Transfer, Filepath),
      FFileNameFiltered(FileNameFiltered) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowTitle);
    setObjectName(QStringLiteral("textEditorWindow"));
    resize(760, 540);

    // Until LoadFile reads it, the box edits a file just created empty.
    FFile.StartEmpty();

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("textEditorIcon"));
    icon->setPixmap(QPixmap::fromImage(ServerPicture(TServerPicture::DefaultServer, 32)));
    icon->setFixedSize(32, 32);
    icon->setAccessibleName(QStringLiteral("Server icon"));
    auto* title = new QLabel(WindowTitle, this);
    title->setObjectName(QStringLiteral("textEditorTitle"));
    title->setAccessibleName(WindowTitle);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(icon);
    header->addSpacing(6);
    header->addWidget(title);
    header->addStretch(1);
    layout->addLayout(header);

    FLoadError = new QLabel(this);
    FLoadError->setObjectName(QStringLiteral("loadErrorLabel"));
    FLoadError->setStyleSheet(TextColorStyle(Colors::Error));
    FLoadError->setWordWrap(true);
    FLoadError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FLoadError->hide();
    layout->addWidget(FLoadError);

    FBox = new QPlainTextEdit(this);
    FBox->setObjectName(QStringLiteral("textEditorBox"));
    FBox->setAccessibleName(QStringLiteral("File text"));
    FBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    FBox->setTabChangesFocus(false);
    FBox->installEventFilter(this);
    FBox->viewport()->installEventFilter(this);
    FBox->viewport()->setMouseTracking(true);
    layout->addWidget(FBox, 1);

    auto* footer = new QHBoxLayout();
    FPosition = new QLabel(this);
    FPosition->setObjectName(QStringLiteral("positionLabel"));
    ShowValue(FPosition, PositionText(0, 0));
    auto* comma = new QLabel(QStringLiteral(","), this);
    comma->setObjectName(QStringLiteral("positionSeparator"));
    comma->setAccessibleName(QStringLiteral(","));
    FFileName = new QLabel(this);
    FFileName->setObjectName(QStringLiteral("fileNameLabel"));
    FFileName->setTextFormat(Qt::PlainText);
    ShowValue(FFileName, FFileNameFiltered);
    FReloadButton = new QPushButton(QStringLiteral("Reload File"), this);
    FReloadButton->setObjectName(QStringLiteral("reloadButton"));
    FReloadButton->setAccessibleName(FReloadButton->text());
    FSaveButton = new QPushButton(QStringLiteral("Save"), this);
    FSaveButton->setObjectName(QStringLiteral("saveButton"));
    FSaveButton->setAccessibleName(FSaveButton->text());
    FSaveButton->setEnabled(false);
    // "Ln: 1, Col: 1, notes.txt": the comma right after the position.
    auto* place = new QHBoxLayout();
    place->setSpacing(0);
    place->addWidget(FPosition);
    place->addWidget(comma);
    place->addSpacing(4);
    place->addWidget(FFileName, 1);
    footer->addLayout(place, 1);
    footer->addWidget(FReloadButton);
    footer->addWidget(FSaveButton);
    layout->addLayout(footer);

    connect(FBox, &QPlainTextEdit::textChanged, this, [this] { TextChanged(); });
    connect(FBox, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdatePositionText(); });
    connect(FReloadButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ReloadClicked(); }); });
    connect(FSaveButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { SaveFile(); }); });
    FBox->setFocus();
}

void TextEditorWindow::LoadFile() {
    const bool read = FFile.LoadFile();
    ShowValue(FFileName, FFileNameFiltered);
    FSettingText = true;
    // Every kind of line break is one line break of the box.
    FBox->setPlainText(read ? SplitEditorLines(FFile.Text()).join(QLatin1Char('\n')) : QString());
    FSettingText = false;
    FBox->setReadOnly(!read);
    if (read) {
        FLoadError->hide();
        FLoadError->clear();
        FLoadError->setAccessibleName(QString());
    } else {
        ShowLoadError(FFile.LoadError());
    }
    FSaveButton->setEnabled(false);
    FBox->document()->setModified(false);
    UpdatePositionText();
}

void TextEditorWindow::ShowLoadError(const QString& Why) {
    const QString text = QStringLiteral("%1 cannot be edited: %2. It will not be saved over.")
                             .arg(FFileNameFiltered, Why);
    ShowValue(FLoadError, text);
    FLoadError->show();
}

QStringList TextEditorWindow::Lines() const {
    QStringList lines;
    for (QTextBlock b = FBox->document()->begin(); b.isValid(); b = b.next()) {
        // A line separator (Shift+Enter) breaks the line as well.
        for (const QString& part : b.text().split(QChar::LineSeparator)) lines.append(part);
    }
    return lines;
}

bool TextEditorWindow::SaveFile() {
    if (!FFile.Readable()) return false;
    if (!FFile.SaveFile(Lines(), FPrompts)) return false;  // Save stays as it was
    FSaveButton->setEnabled(false);
    FBox->document()->setModified(false);
    return true;
}

void TextEditorWindow::UpdatePositionText() {
    const QTextCursor c = FBox->textCursor();
    ShowValue(FPosition, PositionText(c.blockNumber() + 1, c.positionInBlock() + 1));
}

TextEditorWindow::TWordWindow TextEditorWindow::BoxText() const {
    // Ctrl+Backspace never reaches past the carriage return of a whole line
    // break: the text from the break before the caret's line (and before the
    // lines above it that only lone carriage returns end) up to the caret is
    // all it needs, however long the file.
    const QTextCursor caret = FBox->textCursor();
    QTextBlock first = caret.block();
    while (first.userState() == LoneCrBefore && first.previous().isValid())
        first = first.previous();
    TWordWindow window;
    window.FirstBreakBlock = first;
    window.Start = first.position();
    if (first.previous().isValid()) {
        // The whole break before the first line, as the window's first break.
        window.Start -= 1;
        window.Box.Text += QLatin1Char('\n');
        window.Box.LoneCr.append(false);
    } else {
        window.FirstBreakBlock = first.next();
    }
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= caret.blockNumber();
         b = b.next()) {
        if (b != first) {
            window.Box.Text += QLatin1Char('\n');
            window.Box.LoneCr.append(b.userState() == LoneCrBefore);
        }
        window.Box.Text += b.text();
    }
    window.Box.Text.truncate(caret.position() - window.Start);
    window.Box.Caret = window.Box.Text.size();
    return window;
}

void TextEditorWindow::DeleteWordBeforeCaret() {
    if (FBox->isReadOnly()) return;
    QTextCursor cursor = FBox->textCursor();
    // A selection goes as Backspace would take it; the word before the caret
    // is what the key removes without one.
    cursor.clearSelection();
    FBox->setTextCursor(cursor);
    const TWordWindow window = BoxText();
    const TBoxText after = DeleteWordInBox(window.Box);
    if (after == window.Box) return;
    // The block of each break of the window that is left, found before the
    // text changes (removing lines removes their blocks).
    const int firstBreak =
        window.FirstBreakBlock.isValid() ? window.FirstBreakBlock.blockNumber() : -1;
    cursor.beginEditBlock();
    const int from = window.Start + static_cast<int>(after.Caret);
    if (from < cursor.position()) {
        const int to = cursor.position();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The breaks that lost their line feed: the box shows them as before.
    if (firstBreak >= 0) {
        QTextBlock b = FBox->document()->findBlockByNumber(firstBreak);
        for (qsizetype i = 0; i < after.LoneCr.size() && b.isValid(); ++i, b = b.next())
            b.setUserState(after.LoneCr[i] ? LoneCrBefore : -1);
    }
    cursor.endEditBlock();
    cursor.setPosition(from);
    FBox->setTextCursor(cursor);
    // The text changed even where the box shows the same lines.
    TextChanged();
    UpdatePositionText();
}

void TextEditorWindow::TextChanged() {
    if (FSettingText || !FFile.Readable()) return;
    FSaveButton->setEnabled(true);
}

bool TextEditorWindow::MayDropChanges(const QString& Question) {
    if (!FSaveButton->isEnabled()) return true;
    return FPrompts.AskYesNo(WindowTitle, Question.arg(FFileNameFiltered));
}

void TextEditorWindow::ReloadClicked() {
    if (!MayDropChanges(QStringLiteral("%1 has changes that are not saved. Load it again from "
                                       "the host and lose them?")))
        return;
    LoadFile();
}

void TextEditorWindow::closeEvent(QCloseEvent* Event) {
    bool close = true;
    RunGuarded([&] {
        close = MayDropChanges(
            QStringLiteral("%1 has changes that are not saved. Close it and lose them?"));
    });
    if (close)
        Event->accept();
    else
        Event->ignore();
}

bool TextEditorWindow::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    if (Watched == FBox && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (type == QEvent::KeyPress && key->key() == Qt::Key_Backspace &&
            (mods & Qt::ControlModifier)) {
            RunGuarded([this] { DeleteWordBeforeCaret(); });
            UpdatePositionText();
            return true;
        }
        if (type == QEvent::KeyPress && key->key() == Qt::Key_W && (mods & Qt::ControlModifier)) {
            close();
            return true;
        }
        // Ctrl+S with Ctrl alone held, on the release of S.
        if (type == QEvent::KeyRelease && key->key() == Qt::Key_S && mods == Qt::ControlModifier &&
            !key->isAutoRepeat()) {
            if (FSaveButton->isEnabled()) RunGuarded([this] { SaveFile(); });
            return true;
        }
        UpdatePositionText();
    } else if (Watched == FBox->viewport() &&
               (type == QEvent::MouseMove || type == QEvent::MouseButtonPress)) {
        UpdatePositionText();
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace korvath::ui
