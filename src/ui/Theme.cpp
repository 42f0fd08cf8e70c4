/*
 * Sets up one dark look for the whole application and builds the one-rule style sheets that colour
 * a widget's text. ApplyDarkTheme switches to the Fusion style, fills a palette from the Colors
 * constants and installs it application-wide. TextColorStyle turns any colour into a text colour
 * rule for setStyleSheet.
 */
#include "ui/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace korvath::ui {

void ApplyDarkTheme(QApplication& App) {
    App.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, Colors::Window);
    p.setColor(QPalette::WindowText, Colors::Text);
    p.setColor(QPalette::Base, Colors::Base);
    p.setColor(QPalette::AlternateBase, Colors::AlternateBase);
    p.setColor(QPalette::ToolTipBase, Colors::Button);
    p.setColor(QPalette::ToolTipText, Colors::Text);
    p.setColor(QPalette::PlaceholderText, Colors::Placeholder);
    p.setColor(QPalette::Text, Colors::Text);
    p.setColor(QPalette::Button, Colors::Button);
    p.setColor(QPalette::ButtonText, Colors::Text);
    p.setColor(QPalette::BrightText, Colors::Error);
    // Links use the accent brightened to 130%, so they stand apart from selections, which use the
    // plain accent.
    p.setColor(QPalette::Link, Colors::Accent.lighter(130));
    p.setColor(QPalette::Highlight, Colors::Accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, Colors::Light);
    p.setColor(QPalette::Midlight, Colors::Midlight);
    p.setColor(QPalette::Mid, Colors::Mid);
    p.setColor(QPalette::Dark, Colors::Dark);
    p.setColor(QPalette::Shadow, Qt::black);
    // The disabled group overrides only these four roles: disabled text greys out, and a disabled
    // widget's selection turns to the neutral Light instead of the accent.
    p.setColor(QPalette::Disabled, QPalette::WindowText, Colors::Disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, Colors::Disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Colors::Disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, Colors::Light);
    App.setPalette(p);
}

QString TextColorStyle(const QColor& Color) {
    // QColor::name() gives the #rrggbb form, so Colors::Error yields "color: #ff6b6b;".
    return QStringLiteral("color: %1;").arg(Color.name());
}

}  // namespace korvath::ui
