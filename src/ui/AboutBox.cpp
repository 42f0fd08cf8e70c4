/*
 * Builds the about dialog: a picture beside a column with the name, maker line, version and
 * start-up setting, and the two buttons below. It keeps no state beyond its widgets: toggling the
 * check box and pressing the check button are passed on as signals, and Close accepts the dialog.
 */
#include "ui/AboutBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Pictures.h"
#include "ui/Theme.h"
#include "update/AppVersion.h"

namespace korvath::ui {

// The four kept widgets are made with the dialog as parent, so Qt deletes them along with it.
AboutBox::AboutBox(bool CheckAtStartUp, bool Locked, QWidget* Parent)
    : QDialog(Parent),
      FVersion(new QLabel(QStringLiteral("Version ") + VersionText(AppVersion), this)),
      FStartUp(new QCheckBox(QStringLiteral("Check for updates at start-up"), this)),
      FCheck(new QPushButton(QStringLiteral("Check for updates"), this)),
      FClose(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Korvath"));
    setMinimumWidth(460);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("productPictureLabel"));
    picture->setPixmap(QPixmap::fromImage(BuiltInPicture(TPicture::Product, 96)));
    picture->setAccessibleName(QStringLiteral("Korvath"));
    picture->setAlignment(Qt::AlignTop);

    auto* name = new QLabel(QStringLiteral("Korvath"), this);
    name->setObjectName(QStringLiteral("productNameLabel"));
    QFont big = name->font();
    // 2.2 times the label's own point size, made bold: a 9 pt default becomes 19.8 pt.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    name->setFont(big);
    auto* maker = new QLabel(QStringLiteral("Velmora Software"), this);
    maker->setObjectName(QStringLiteral("makerLabel"));
    FVersion->setObjectName(QStringLiteral("versionLabel"));
    // Maker and version are dimmed and can be selected with the mouse. Each takes its text as its
    // accessible name.
    for (QLabel* l : {maker, FVersion}) {
        l->setStyleSheet(TextColorStyle(Colors::Dim));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setAccessibleName(l->text());
    }

    FStartUp->setObjectName(QStringLiteral("checkAtStartUpCheckBox"));
    FStartUp->setAccessibleName(FStartUp->text());
    // When Locked, the box is shown unchecked and disabled whatever CheckAtStartUp holds.
    FStartUp->setChecked(CheckAtStartUp && !Locked);
    FStartUp->setEnabled(!Locked);
    if (Locked)
        FStartUp->setToolTip(
            QStringLiteral("Turned off for this installation (KORVATH_NO_UPDATE_CHECK)"));
    // Connected only after setChecked, so setting the starting state emits no
    // checkAtStartUpChanged.
    connect(FStartUp, &QCheckBox::toggled, this, &AboutBox::checkAtStartUpChanged);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(name);
    text->addWidget(maker);
    text->addWidget(FVersion);
    text->addSpacing(14);
    text->addWidget(FStartUp);
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(22);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    FCheck->setObjectName(QStringLiteral("checkForUpdatesButton"));
    FCheck->setAccessibleName(FCheck->text());
    // Close is the default button and Check has no auto-default, so Enter presses Close.
    FCheck->setAutoDefault(false);
    FClose->setObjectName(QStringLiteral("closeButton"));
    FClose->setAccessibleName(FClose->text());
    FClose->setDefault(true);
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
    // The button is disabled before the emit, so it is already off while connected slots run.
    connect(FCheck, &QPushButton::clicked, this, [this] {
        FCheck->setEnabled(false);
        Q_EMIT checkForUpdatesClicked();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FCheck);
    buttons->addStretch();
    buttons->addWidget(FClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(18);
    // Stretch 1 gives any extra height to the top part, which keeps the buttons at the bottom.
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

}  // namespace korvath::ui
