#pragma once

#include <QDialog>

#include "host/TransferProgress.h"

class QLabel;
class QProgressBar;

namespace korvath::ui {

// "Uploading large file": the progress of a write that travels in pieces.
class TransferProgressDialog final : public QDialog, public ITransferProgress {
    Q_OBJECT
public:
    explicit TransferProgressDialog(QWidget* Parent = nullptr);
    void Show(const QString& Title, const QString& Text, const QString& Counter) override;
    void Update(int Percent, const QString& Counter) override;
    void Hide() override;
    bool IsShowing() const override;

private:
    QLabel* FText;
    QProgressBar* FBar;
    QLabel* FCounter;
};

}  // namespace korvath::ui
