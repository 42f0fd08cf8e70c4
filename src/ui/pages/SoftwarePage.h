#pragma once

#include <QWidget>

#include "ui/pages/ServerPage.h"

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace korvath::ui {

// The "Server Software" page: the selected server's software, the host's
// software store with a download and a refresh button, and "Install
// Software" for the picked store entry.
class SoftwarePage final : public QWidget, public ServerPage {
    Q_OBJECT
public:
    SoftwarePage(const PageContext& Context, QWidget* Parent);

    TServPageAccess PageAccess() const override { return TServPageAccess::Software; }
    QWidget* Widget() override { return this; }
    void ShowServer() override;
    void BecameCurrent() override;

    QListWidget* storeList() const { return FStore; }
    QPushButton* installButton() const { return FInstall; }
    QString VersionText() const;
    QString SoftwareText() const;
    // The store list shows the names of the store as last read.
    void ShowStore();

private:
    void ShowSoftwareInfo();

    PageContext FContext;
    QLabel* FVersion = nullptr;
    QLabel* FSoftware = nullptr;
    QListWidget* FStore = nullptr;
    QPushButton* FInstall = nullptr;
};

}  // namespace korvath::ui
