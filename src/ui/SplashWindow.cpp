/*
 * Shows a fixed-size, frameless start-up window centred on the primary screen. Its progress bar's
 * text names each start-up step reported through SetSplashStep, and the bar advances with each
 * step. Finish marks the end of start-up and hides the window; a close before that emits
 * closedByUser. The window can be dragged by any point, using the offset taken at the mouse press.
 */
#include "ui/SplashWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/Pictures.h"
#include "ui/Theme.h"

namespace korvath::ui {

SplashWindow::SplashWindow(const QString& Version, QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      FProgress(new QProgressBar(this)) {
    setObjectName(QStringLiteral("splashWindow"));
    setWindowTitle(QStringLiteral("Korvath"));
    setFixedSize(500, 225);

    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(BuiltInPicture(TPicture::Product, 112)));
    picture->setAccessibleName(QStringLiteral("Korvath"));

    auto* name = new QLabel(QStringLiteral("Korvath"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2.6);
    big.setBold(true);
    name->setFont(big);
    auto* engine = new QLabel(QStringLiteral("Engine Version R23"), this);
    auto* version = new QLabel(QStringLiteral("Version ") + Version, this);
    version->setObjectName(QStringLiteral("versionLabel"));
    for (QLabel* l : {engine, version}) l->setStyleSheet(TextColorStyle(Colors::Dim));

    auto* text = new QVBoxLayout;
    text->addStretch();
    text->addWidget(name);
    text->addWidget(engine);
    text->addWidget(version);
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(28, 18, 28, 0);
    top->setSpacing(24);
    top->addWidget(picture);
    top->addLayout(text, 1);

    FProgress->setObjectName(QStringLiteral("splashProgress"));
    // A determinate bar: a busy bar would hide the step text.
    FProgress->setRange(0, 100);
    FProgress->setValue(5);
    FProgress->setTextVisible(true);
    FProgress->setFormat(QStringLiteral("Loading engine"));
    FProgress->setAlignment(Qt::AlignCenter);
    FProgress->setFixedHeight(22);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top, 1);
    layout->addWidget(FProgress);

    // Without a primary screen, the window stays at its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::SetSplashStep(const QString& Text) {
    // Once the window is hidden (after Finish), steps change nothing.
    if (!isVisible()) return;
    FProgress->setFormat(Text + QStringLiteral("..."));
    // Each step adds 15, capped at 95: from the initial 5 the bar reads 20, 35, … and stops at 95
    // after six steps. The format replaces the percentage text with the step name.
    FProgress->setValue(std::min(95, FProgress->value() + 15));
    repaint();
    // Painting now and processing events keeps the bar updated while start-up holds the event
    // loop; user input is excluded, so clicks are not handled in the middle of start-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString SplashWindow::StepText() const {
    return FProgress->format();
}

void SplashWindow::Finish() {
    // Set before hiding, so any later close is not reported as the user's.
    FFinished = true;
    hide();
}

void SplashWindow::mousePressEvent(QMouseEvent* Event) {
    // The offset of the pointer from the window's top-left corner, so the move below keeps the
    // grabbed point under the pointer.
    FDragOffset = Event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SplashWindow::mouseMoveEvent(QMouseEvent* Event) {
    if (Event->buttons() & Qt::LeftButton) move(Event->globalPosition().toPoint() - FDragOffset);
}

void SplashWindow::closeEvent(QCloseEvent* Event) {
    // The close is always accepted; only a close before Finish is signalled.
    Event->accept();
    if (!FFinished) Q_EMIT closedByUser();
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Colors::SplashTop);
    g.setColorAt(1, Colors::Base);
    p.fillRect(rect(), g);
    p.setPen(Colors::Light);
    // Shrunk by one pixel so the right and bottom border lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace korvath::ui
