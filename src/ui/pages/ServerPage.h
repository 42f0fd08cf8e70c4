#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "access/AccessRules.h"

class QWidget;

namespace korvath {
class IPrompts;
}

namespace korvath {
class TClientSession;
}

namespace korvath::ui {

// What every page of the server view works with.
struct PageContext {
    TClientSession& State;
    IPrompts& Prompts;
    // Fills the server view's header and every page again (after a page
    // changed what they show).
    std::function<void()> ShowServerInformation = {};
};

// One page (tab) of the server view. The page's widget belongs to the tab
// widget; the view only calls these. What pages build themselves from is in
// ui/PageKit.h.
class ServerPage {
public:
    virtual ~ServerPage() = default;

    // The page-access right a user needs to see this page.
    virtual TServPageAccess PageAccess() const = 0;
    // The tab's text: by default the caption of PageAccess in the access
    // table (the page kit defines it).
    virtual QString Caption() const;
    virtual QWidget* Widget() = 0;

    // Fills the page from the selected server (there is one).
    virtual void ShowServer() = 0;
    // The selection changed or the catalogue was reloaded: what the page
    // showed of the previous server goes.
    virtual void ForgetServer() {}
    // The page became the current tab, or another page did.
    virtual void BecameCurrent() {}
    virtual void NoLongerCurrent() {}
    // The background work stops and starts again (sign-in, reload, close).
    virtual void PauseTimers() {}
    virtual void ResumeTimers() {}
};

// The server view's pages in tab order, their widgets parented to Parent.
QList<ServerPage*> CreateServerPages(const PageContext& Context, QWidget* Parent);

}  // namespace korvath::ui
