#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

class QToolButton;
class QWidget;

namespace korvath::ui {

// The windows' own pictures (SVG, in the resource ":/icons/").
enum class TPicture { Product, Running, New, Reload, Users, About, LogOff, Eye };

// The picture rendered at Size x Size pixels.
QImage BuiltInPicture(TPicture Which, int Size);
// The picture as an icon that renders sharply at any size.
QIcon BuiltInIcon(TPicture Which);

// A flat button showing Icon at 20 x 20 pixels; Name is its tool tip and its
// accessible name (it says what the button does).
QToolButton* IconButton(const QIcon& Icon, const QString& Name, const QString& ObjectName,
                        QWidget* Parent);

}  // namespace korvath::ui
