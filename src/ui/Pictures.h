#pragma once

#include <QIcon>
#include <QImage>

namespace korvath::ui {

// The windows' own pictures (SVG, in the resource ":/icons/").
enum class TPicture { Product, Running, New, Reload, Users, About, LogOff, Eye };

// The picture rendered at Size x Size pixels.
QImage BuiltInPicture(TPicture Which, int Size);
// The picture as an icon that renders sharply at any size.
QIcon BuiltInIcon(TPicture Which);

}  // namespace korvath::ui
