#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace korvath::ui {

// What the sign-in dialogs build themselves from.

// The large bold line at the top of a dialog.
QLabel* DialogHeading(const QString& Text, QWidget* Parent);

// A text field of a sign-in form, its accessible name Name.
QLineEdit* DialogField(const QString& Name, const QString& Placeholder, QWidget* Parent);

// Enter is wired to the right button explicitly; no button of the sign-in
// dialogs takes it by being the default.
void NoAutoDefault(QWidget* Dialog);

}  // namespace korvath::ui
