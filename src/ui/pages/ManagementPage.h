#pragma once

#include <QScrollArea>

#include "ui/PageKit.h"
#include "ui/pages/ServerPage.h"

class QLabel;
class QPushButton;

namespace korvath::ui {

// The "Server Management" page: the server's picture, renaming its name, ID
// and folder, cloning it and deleting it. Deleting and changing the ID or
// folder are enabled only while the server is stopped.
class ManagementPage final : public QScrollArea, public ServerPage {
    Q_OBJECT
public:
    ManagementPage(const PageContext& Context, QWidget* Parent);

    TServPageAccess PageAccess() const override { return TServPageAccess::Management; }
    QWidget* Widget() override { return this; }
    void ShowServer() override;
    void BecameCurrent() override;

    // A button of the page by its caption, or null.
    QPushButton* Button(const QString& ButtonCaption) const;

private:
    QPushButton* AddButton(const QString& ButtonCaption, const QString& ObjectName,
                           TLifecycleAction Action, QWidget* Parent);
    void EnableByRunningState();

    PageContext FContext;
    QLabel* FPicture = nullptr;
    QLabel* FNames = nullptr;
    QLabel* FStoppedNote = nullptr;
    QList<QPushButton*> FButtons;
    QList<QPushButton*> FStoppedOnly;
};

}  // namespace korvath::ui
