#include "ui/pages/ConfigEditorPage.h"
#include "ui/pages/InformationPage.h"
#include "ui/pages/ServerPage.h"

namespace korvath::ui {

// A new page is one class under pages/ and one line here.
QList<ServerPage*> CreateServerPages(const PageContext& Context, QWidget* Parent) {
    return {
        new InformationPage(Context, Parent),
        new ConfigEditorPage(Context, Parent),
    };
}

}  // namespace korvath::ui
