#pragma once

class QApplication;

namespace korvath::ui {

// Fusion style with the dark palette every window of the client uses.
void ApplyDarkTheme(QApplication& App);

}  // namespace korvath::ui
