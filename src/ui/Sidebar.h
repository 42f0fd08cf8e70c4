#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QProgressBar;

namespace korvath {
class TServerState;
}

namespace korvath::ui {

class ServerListModel;

// The main window's left column: the welcome line, the Control strip with
// Reload, the busy bar, the server list and the bottom buttons (New, Users,
// About, Log off). It only shows; what its controls do is connected by the
// window through its signals. Moving through the server list with the keys
// picks the server as a click does.
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 75;
    static constexpr int MaximumWidth = 600;

    Sidebar(const TServerState& Servers, QWidget* Parent);

    ServerListModel* serverListModel() const { return FListModel; }
    QListView* serverList() const { return FServerList; }

    void SetWelcomeText(const QString& Text);
    // The busy bar under the strip while the catalogue loads.
    void SetBusy(bool Busy);
    // Marks Row in the list; a negative row clears the mark.
    void SetCurrentRow(int Row);
    // Shows the strips that fit the sidebar's width.
    void UpdateStrips();

Q_SIGNALS:
    void reloadClicked();
    void newClicked();
    void usersClicked();
    void serverClicked(int Row);
    void aboutClicked();
    void logOffClicked();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QLabel* FWelcome = nullptr;
    QWidget* FTopStrip = nullptr;
    QWidget* FBottomStrip = nullptr;
    QProgressBar* FBusy = nullptr;
    QListView* FServerList = nullptr;
    ServerListModel* FListModel = nullptr;
    // Set while a key the list moves by is being handled.
    bool FKeyMoving = false;
};

}  // namespace korvath::ui
