#pragma once

#include <QString>

namespace korvath::ui {

// The tooltip of a control whose action comes in a later version.
inline QString NotAvailableYet() {
    return QStringLiteral("Not available in this version yet");
}

}  // namespace korvath::ui
