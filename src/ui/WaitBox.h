#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;

namespace korvath::ui {

// Small spinning arc: the wait box's animated picture.
class SpinnerWidget final : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerWidget(QWidget* Parent = nullptr);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    QTimer* FTimer;
    int FAngle = 0;
};

// "Contacting Minecraft Server Host": shown while a command keeps the user waiting.
class WaitBox final : public QDialog {
    Q_OBJECT
public:
    // A top-level window of its own, so that disabling the main window while it
    // shows leaves the box itself enabled; it centres on Anchor.
    explicit WaitBox(QWidget* Anchor = nullptr);
    // Shows the box centred on the anchor, counting the time from Start.
    void ShowWaiting(const QDateTime& Start);
    QString ElapsedText() const;

protected:
    void reject() override;
    void hideEvent(QHideEvent* Event) override;

private:
    void Refresh();
    QPointer<QWidget> FAnchor;
    QLabel* FElapsedLabel;
    QTimer* FRefresh;
    QDateTime FStart;
};

}  // namespace korvath::ui
