#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace korvath::ui {

// The borderless start-up window: product picture, name, engine and program
// versions, and a progress bar whose text names the current start-up step.
// It can be dragged anywhere; closing it while it shows ends the program.
class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QString& Version, QWidget* Parent = nullptr);
    // Shows "Text..." on the progress bar while the window is showing.
    void SetSplashStep(const QString& Text);
    QString StepText() const;
    // Hides the window at the end of start-up (not a close by the user).
    void Finish();

Q_SIGNALS:
    void closedByUser();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QProgressBar* FProgress;
    QPoint FDragOffset;
    bool FFinished = false;
};

}  // namespace korvath::ui
