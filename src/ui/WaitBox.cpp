/*
 * Provides a small animated spinner and a parentless wait box that counts the seconds since a
 * request started. The spinner's 40 ms timer runs only while the spinner is visible and advances
 * the arc 12 degrees per tick, one turn in 1.2 s. ShowWaiting records the start time, centres the
 * box on its anchor if the anchor still exists, and starts a 500 ms refresh of the elapsed label.
 * Hiding the box stops that refresh.
 */
#include "ui/WaitBox.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "host/ElapsedText.h"

namespace korvath::ui {

SpinnerWidget::SpinnerWidget(QWidget* Parent) : QWidget(Parent), FTimer(new QTimer(this)) {
    FTimer->setInterval(40);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FAngle = (FAngle + 12) % 360;
        update();
    });
    setFixedSize(48, 48);
    setAccessibleName(QStringLiteral("Working"));
}

void SpinnerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 6-pixel inset keeps the 5-pixel pen inside the 48-pixel widget.
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    QPen track(palette().color(QPalette::Mid), 5);
    p.setPen(track);
    p.drawEllipse(r);
    QPen arc(palette().color(QPalette::Highlight), 5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // Qt measures arc angles in sixteenths of a degree. A growing FAngle passed as a negative
    // start turns the 100-degree arc clockwise.
    p.drawArc(r, -FAngle * 16, 100 * 16);
}

void SpinnerWidget::showEvent(QShowEvent* Event) {
    FTimer->start();
    QWidget::showEvent(Event);
}

void SpinnerWidget::hideEvent(QHideEvent* Event) {
    FTimer->stop();
    QWidget::hideEvent(Event);
}

WaitBox::WaitBox(QWidget* Anchor)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FAnchor(Anchor),
      FElapsedLabel(new QLabel(QStringLiteral("0s"), this)),
      FRefresh(new QTimer(this)) {
    setObjectName(QStringLiteral("waitBox"));
    setWindowTitle(QStringLiteral("Contacting Minecraft Server Host"));
    setModal(false);

    auto* title = new QLabel(QStringLiteral("Sending server request..."), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    auto* text = new QLabel(QStringLiteral("Please wait while we contact the server"), this);
    auto* elapsedCaption = new QLabel(QStringLiteral("Time Ellapsed"), this);
    QFont small = elapsedCaption->font();
    small.setBold(true);
    elapsedCaption->setFont(small);
    FElapsedLabel->setObjectName(QStringLiteral("elapsedLabel"));

    auto* textColumn = new QVBoxLayout;
    textColumn->addWidget(title);
    textColumn->addWidget(text);
    textColumn->addSpacing(8);
    textColumn->addWidget(elapsedCaption);
    textColumn->addWidget(FElapsedLabel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 24, 18);
    row->setSpacing(18);
    row->addWidget(new SpinnerWidget(this), 0, Qt::AlignTop);
    row->addLayout(textColumn);
    // The box is fixed at its layout's height and at least 380 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    FRefresh->setInterval(500);
    connect(FRefresh, &QTimer::timeout, this, &WaitBox::Refresh);
}

void WaitBox::ShowWaiting(const QDateTime& Start) {
    FStart = Start;
    // The label reads "0s" until the first refresh, half a second after showing.
    FElapsedLabel->setText(QStringLiteral("0s"));
    // The QPointer turns null if the anchor was destroyed, and the box then keeps its current
    // position.
    if (QWidget* p = FAnchor.data()) {
        const QRect g = p->frameGeometry();
        move(g.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    FRefresh->start();
}

QString WaitBox::ElapsedText() const {
    return FElapsedLabel->text();
}

void WaitBox::Refresh() {
    FElapsedLabel->setText(ShortElapsedText(FStart, QDateTime::currentDateTime()));
}

void WaitBox::reject() {
    // Escape only hides the box: no result is set and the rejected and finished signals are not
    // emitted.
    hide();
}

void WaitBox::hideEvent(QHideEvent* Event) {
    FRefresh->stop();
    QDialog::hideEvent(Event);
}

}  // namespace korvath::ui
