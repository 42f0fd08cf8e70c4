#pragma once

#include <QImage>

namespace korvath {

// The pictures the catalogue gives a server: its icon when it has none of its
// own, and the lock over a server the user may not view (SVG, in ":/servers/").
enum class TServerPicture { DefaultServer, Lock };

// The picture rendered at Size x Size pixels.
QImage ServerPicture(TServerPicture Which, int Size);

}  // namespace korvath
