/*
 * Implements the host's prompt interface with modal Qt dialogs parented to the owner widget. The
 * owner is held in a QPointer, so a destroyed owner gives a null parent rather than a dangling
 * one. File dialogs run the core's filter text through QtFilter first. Message boxes map the kind
 * and button set to Qt icons and standard buttons, then translate the answer back. Input text and
 * chosen paths come back as an optional or a list, and these are empty when the user cancels.
 */
#include "ui/QtPrompts.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace korvath::ui {

// Parts are read two at a time, so a trailing part without patterns is dropped. Example: "Zip
// Files|*.zip;*.jar|All|*.*" splits into four parts and becomes "Zip Files (*.zip *.jar);;All
// (*.*)". Empty items between semicolons are skipped.
QString QtPrompts::QtFilter(const QString& Filter) {
    if (!Filter.contains(QLatin1Char('|'))) return Filter;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.trimmed()));
    }
    return filters.join(QStringLiteral(";;"));
}

TMsgResult QtPrompts::MessageBox(const QString& Title, const QString& Text, TMsgKind Kind,
                                 TMsgButtons Buttons) {
    QMessageBox box(FOwner.data());
    box.setWindowTitle(Title);
    box.setText(Text);
    switch (Kind) {
        case TMsgKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case TMsgKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case TMsgKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case TMsgKind::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    // Enter confirms with Yes. Escape or closing the window picks No here, and Cancel in the
    // three-button set.
    if (Buttons == TMsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else if (Buttons == TMsgButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    // Any answer other than Yes maps to No.
    if (Buttons == TMsgButtons::YesNo)
        return answer == QMessageBox::Yes ? TMsgResult::Yes : TMsgResult::No;
    // Yes and No map directly, and anything else, including Escape, becomes Cancel.
    if (Buttons == TMsgButtons::YesNoCancel)
        return answer == QMessageBox::Yes  ? TMsgResult::Yes
               : answer == QMessageBox::No ? TMsgResult::No
                                           : TMsgResult::Cancel;
    return TMsgResult::Ok;
}

std::optional<QString> QtPrompts::InputBox(const QString& Title, const QString& Prompt,
                                           const QString& Default, bool Secret) {
    QInputDialog box(FOwner.data());
    box.setWindowTitle(Title);
    box.setLabelText(Prompt);
    box.setTextEchoMode(Secret ? QLineEdit::Password : QLineEdit::Normal);
    box.setTextValue(Default);
    // A long preset text (a login key to copy) shows whole, within reason.
    const int wanted = box.fontMetrics().horizontalAdvance(Default) + 60;
    box.resize(std::clamp(wanted, box.sizeHint().width(), 900), box.sizeHint().height());
    // Cancel or close gives nullopt, so an accepted empty text stays distinct from a cancel.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

QStringList QtPrompts::OpenFiles(const QString& Title, const QString& Filter, bool Multiple,
                                 const QString& DefaultName) {
    if (Multiple)
        return QFileDialog::getOpenFileNames(FOwner.data(), Title, DefaultName, QtFilter(Filter));
    const QString file =
        QFileDialog::getOpenFileName(FOwner.data(), Title, DefaultName, QtFilter(Filter));
    // Qt returns an empty string on cancel. It becomes an empty list, so both modes report a
    // cancel the same way.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

std::optional<QString> QtPrompts::SaveFile(const QString& Title, const QString& Filter,
                                           const QString& DefaultName) {
    const QString file =
        QFileDialog::getSaveFileName(FOwner.data(), Title, DefaultName, QtFilter(Filter));
    // An empty path from the dialog means the user cancelled.
    if (file.isEmpty()) return std::nullopt;
    return file;
}

void QtPrompts::SetClipboardText(const QString& Text) {
    QApplication::clipboard()->setText(Text);
}

}  // namespace korvath::ui
