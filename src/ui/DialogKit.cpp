/*
 * Small builders shared by dialogs: a bold heading 1.35 times the default size, a line edit with
 * accessible name, placeholder and 260-pixel minimum width, and a pass that turns off
 * auto-default.
 */
#include "ui/DialogKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvath::ui {

QLabel* DialogHeading(const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLineEdit* DialogField(const QString& Name, const QString& Placeholder, QWidget* Parent) {
    auto* e = new QLineEdit(Parent);
    e->setAccessibleName(Name);
    e->setPlaceholderText(Placeholder);
    e->setMinimumWidth(260);
    return e;
}

void NoAutoDefault(QWidget* Dialog) {
    // Covers only the buttons that exist when it is called.
    for (QPushButton* b : Dialog->findChildren<QPushButton*>()) b->setAutoDefault(false);
}

}  // namespace korvath::ui
