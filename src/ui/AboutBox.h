#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvath::ui {

// "About Korvath": the product picture, name, maker's line and version, the
// setting "Check for updates at start-up", and the buttons "Check for updates"
// and "Close". It only shows and asks: what the check does, and where the
// setting is kept, is connected by whoever opens the box.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    // CheckAtStartUp: the setting as it is. Locked: the setting is turned off
    // by the environment, so the box shows it off and cannot change it.
    AboutBox(bool CheckAtStartUp, bool Locked, QWidget* Parent);

    QLabel* versionLabel() const { return FVersion; }
    QCheckBox* startUpCheckBox() const { return FStartUp; }
    QPushButton* checkButton() const { return FCheck; }
    QPushButton* closeButton() const { return FClose; }

Q_SIGNALS:
    // "Check for updates" was pressed; the button stays disabled from then on.
    void checkForUpdatesClicked();
    void checkAtStartUpChanged(bool Checked);

private:
    QLabel* FVersion;
    QCheckBox* FStartUp;
    QPushButton* FCheck;
    QPushButton* FClose;
};

}  // namespace korvath::ui
