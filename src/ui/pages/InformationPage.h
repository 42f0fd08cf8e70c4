#pragma once

#include <QMap>
#include <QScrollArea>

#include "ui/pages/ServerPage.h"

class QLabel;
class QPushButton;

namespace korvath::ui {

// The "Server Information" page: the server's names and paths, whether it runs
// and since when, and the main settings of its server.properties.
class InformationPage final : public QScrollArea, public ServerPage {
    Q_OBJECT
public:
    InformationPage(const PageContext& Context, QWidget* Parent);

    TServPageAccess PageAccess() const override { return TServPageAccess::Information; }
    QWidget* Widget() override { return this; }
    void ShowServer() override;

    // The text of a field by its caption ("Name:", "PVP:", ...).
    QString FieldText(const QString& FieldCaption) const;

protected:
    void wheelEvent(QWheelEvent* Event) override;

private:
    QLabel* AddValue(const QString& FieldCaption, QWidget* Parent);

    PageContext FContext;
    QMap<QString, QLabel*> FFields;
    QPushButton* FStartButton = nullptr;
    QPushButton* FStopButton = nullptr;
    QPushButton* FTerminateButton = nullptr;
};

}  // namespace korvath::ui
