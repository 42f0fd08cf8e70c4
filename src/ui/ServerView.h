#pragma once

#include <QList>
#include <QStackedWidget>

#include "ui/pages/ServerPage.h"

class QLabel;
class QTabWidget;

namespace korvath::ui {

// The right side of the main window: "No servers is selected" until a server
// is picked, then the selected server's header (icon, name, detail line,
// running marker) over the tabs of its pages.
class ServerView final : public QStackedWidget {
    Q_OBJECT
public:
    ServerView(const PageContext& Context, QWidget* Parent);

    const QList<ServerPage*>& Pages() const { return FPages; }
    // The first page of type Page, or null.
    template <typename Page>
    Page* FindPage() const {
        for (ServerPage* p : FPages)
            if (auto* page = dynamic_cast<Page*>(p)) return page;
        return nullptr;
    }

    bool ServerShown() const;
    QString HeaderDetailText() const;
    // Back to "No servers is selected".
    void ShowNoServer();
    // Shows the selected server: the pages its user may see, the header and
    // every page filled, the first visible page current.
    void ShowSelectedServer();
    // Fills the header and every page again from the selected server.
    void ShowServerInformation();
    // Shows each page's tab only to a user who holds that page's right.
    void ApplyPageAccess();
    // The current page changed.
    void PageControl1Change();
    void PauseTimers();
    void ResumeTimers();

private:
    QWidget* BuildHeader(QWidget* Parent);

    PageContext FContext;
    QWidget* FServerView = nullptr;
    QLabel* FHeaderIcon = nullptr;
    QLabel* FHeaderName = nullptr;
    QLabel* FHeaderDetail = nullptr;
    QLabel* FHeaderRunning = nullptr;
    QTabWidget* FTabs = nullptr;
    QList<ServerPage*> FPages;
};

}  // namespace korvath::ui
