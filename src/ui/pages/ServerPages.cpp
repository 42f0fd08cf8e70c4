/*
 * Builds the server view's pages in their tab order, each parented to the given widget and sharing
 * one page context, and hands the list to the view.
 */
#include "ui/pages/AddonsPage.h"
#include "ui/pages/ConfigEditorPage.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/InformationPage.h"
#include "ui/pages/ManagementPage.h"
#include "ui/pages/PlayersPage.h"
#include "ui/pages/ServerPage.h"
#include "ui/pages/SoftwarePage.h"
#include "ui/pages/WorldPage.h"

namespace korvath::ui {

// A new page is one class under pages/ and one line here.
QList<ServerPage*> CreateServerPages(const PageContext& Context, QWidget* Parent) {
    // The console page is made first so that the players page can be given its console; it still
    // takes the second tab.
    auto* console = new ConsolePage(Context, Parent);
    return {
        new InformationPage(Context, Parent),  console,
        new ConfigEditorPage(Context, Parent), new PlayersPage(Context, console->Console(), Parent),
        new AddonsPage(Context, Parent),       new WorldPage(Context, Parent),
        new SoftwarePage(Context, Parent),     new ManagementPage(Context, Parent),
    };
}

}  // namespace korvath::ui
