#pragma once

#include <QDialog>
#include <optional>

#include "servers/ServerLifecycle.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvath::ui {

// The create dialog of "New": name, ID and folder of the new server, its
// software from the store. The ID and folder are cleaned while they are
// typed; "Create" is enabled only while the three texts can be used.
class CreateServerDialog final : public QDialog {
    Q_OBJECT
public:
    CreateServerDialog(const QStringList& Software, QWidget* Parent);

    // Shows the dialog; the texts and software when "Create" closed it.
    static std::optional<TNewServer> Ask(const QStringList& Software, QWidget* Parent);

    QLineEdit* nameEdit() const { return FName; }
    QLineEdit* idEdit() const { return FID; }
    QLineEdit* folderEdit() const { return FFolder; }
    QComboBox* softwareCombo() const { return FSoftware; }
    QPushButton* createButton() const { return FCreate; }
    QLabel* problemLabel() const { return FProblem; }
    TNewServer Values() const;

    // Sets the field's text to Value only when it differs, keeping the caret.
    static void ReplaceText(QLineEdit* Edit, const QString& Value);
    bool IsValid() const;
    // Enables "Create" exactly when IsValid, and says what stands in the way.
    void CheckValid();

private:
    QLineEdit* FName;
    QLineEdit* FID;
    QLineEdit* FFolder;
    QComboBox* FSoftware;
    QLabel* FProblem;
    QPushButton* FCreate;
};

}  // namespace korvath::ui
