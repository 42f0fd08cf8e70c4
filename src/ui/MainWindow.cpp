#include "MainWindow.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "SilentAbort.h"

namespace korvath::ui {

MainWindow::MainWindow(TCommandRunner& Runner, QWidget* Parent)
    : QMainWindow(Parent),
      FRunner(Runner),
      FPrompts(this),
      FWaitBox(std::make_unique<WaitBox>(this)),
      FErrorChecker(new QTimer(this)),
      FHooks(new GuiRunnerHooks(Runner, this, FWaitBox.get(), FErrorChecker, this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Korvath"));
    resize(1100, 700);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* welcome = new QLabel(QStringLiteral("Korvath"), central);
    QFont f = welcome->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    f.setBold(true);
    welcome->setFont(f);
    welcome->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(welcome);
    layout->addStretch();
    setCentralWidget(central);

    FErrorChecker->setObjectName(QStringLiteral("errorCheckerTimer"));
    FErrorChecker->setInterval(TCommandRunner::ErrorCheckerInterval);
    connect(FErrorChecker, &QTimer::timeout, this,
            [this] { RunGuarded([this] { FRunner.ErrorCheckerTimer(FPrompts); }); });
    FRunner.SetHooks(FHooks);
}

MainWindow::~MainWindow() { FRunner.SetHooks(nullptr); }

}  // namespace korvath::ui
