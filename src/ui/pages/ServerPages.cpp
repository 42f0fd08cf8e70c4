#include "ui/pages/ConfigEditorPage.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/InformationPage.h"
#include "ui/pages/ManagementPage.h"
#include "ui/pages/ServerPage.h"
#include "ui/pages/SoftwarePage.h"

namespace korvath::ui {

// A new page is one class under pages/ and one line here.
QList<ServerPage*> CreateServerPages(const PageContext& Context, QWidget* Parent) {
    return {
        new InformationPage(Context, Parent),
        new ConsolePage(Context, Parent),
        new ConfigEditorPage(Context, Parent),
        new SoftwarePage(Context, Parent),
        new ManagementPage(Context, Parent),
    };
}

}  // namespace korvath::ui
