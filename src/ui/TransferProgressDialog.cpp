/*
 * A modeless window that shows the progress of a long write through the ITransferProgress calls.
 * Show sets the title and texts and resets the bar, Update moves the bar and the counter, and Hide
 * closes the window. Show and Update both pump pending events without user input, so the window
 * repaints while the caller keeps the thread busy with the transfer.
 */
#include "ui/TransferProgressDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvath::ui {

TransferProgressDialog::TransferProgressDialog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FText(new QLabel(this)),
      FBar(new QProgressBar(this)),
      FCounter(new QLabel(this)) {
    setObjectName(QStringLiteral("transferProgressDialog"));
    setModal(false);
    // Update takes a percentage, and QProgressBar ignores a value outside 0 to 100 and keeps the
    // previous one.
    FBar->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->addWidget(FText);
    layout->addWidget(FBar);
    layout->addWidget(FCounter);
    setMinimumWidth(380);
}

void TransferProgressDialog::Show(const QString& Title, const QString& Text,
                                  const QString& Counter) {
    setWindowTitle(Title);
    FText->setText(Text);
    // Starting at zero on each Show keeps a reused dialog from showing the last transfer's
    // progress.
    FBar->setValue(0);
    FCounter->setText(Counter);
    show();
    // Without this pass the window would not paint until the caller returned to the event loop.
    // Input is left queued, so no click acts in the middle of a transfer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TransferProgressDialog::Update(int Percent, const QString& Counter) {
    FBar->setValue(Percent);
    FCounter->setText(Counter);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TransferProgressDialog::Hide() {
    hide();
}

bool TransferProgressDialog::IsShowing() const {
    return isVisible();
}

}  // namespace korvath::ui
