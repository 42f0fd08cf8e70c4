#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace korvath::ui {

// Fusion style with the dark palette every window of the client uses.
void ApplyDarkTheme(QApplication& App);

// The colours of the client, by what they show. The palette's are set by
// ApplyDarkTheme; the others colour the client's own widgets and drawings.
namespace Colors {

// The dark palette.
inline constexpr QColor Window{0x20, 0x22, 0x26};
inline constexpr QColor Base{0x17, 0x19, 0x1c};
inline constexpr QColor AlternateBase{0x26, 0x29, 0x2e};
inline constexpr QColor Text{0xe6, 0xe8, 0xeb};
inline constexpr QColor Button{0x2c, 0x2f, 0x34};
inline constexpr QColor Placeholder{0x8a, 0x90, 0x98};
inline constexpr QColor Accent{0x3d, 0xa5, 0x5d};
inline constexpr QColor Light{0x3a, 0x3e, 0x44};
inline constexpr QColor Midlight{0x33, 0x36, 0x3c};
inline constexpr QColor Mid{0x2a, 0x2d, 0x32};
inline constexpr QColor Dark{0x12, 0x13, 0x16};
inline constexpr QColor Disabled{0x6b, 0x70, 0x78};

// Captions, notes, details and status lines.
inline constexpr QColor Dim{0x9a, 0xa3, 0xad};
// The large text of an empty view ("No servers is selected", offline).
inline constexpr QColor Faint{0x7d, 0x85, 0x8f};
// A running server, and the background of its marker.
inline constexpr QColor Running{0x8e, 0xe6, 0xa5};
inline constexpr QColor RunningMarker{0x1f, 0x3a, 0x28};
// A stopped server, and a note of what waits for a stop or is wrong.
inline constexpr QColor Warning{0xe0, 0xb3, 0x41};
// An error line.
inline constexpr QColor Error{0xff, 0x6b, 0x6b};
// The caption of a button that destroys.
inline constexpr QColor Danger{0xff, 0x8a, 0x80};
// The read-only banner: text, background, border.
inline constexpr QColor BannerText{0xf2, 0xc9, 0x6b};
inline constexpr QColor BannerBackground{0x3a, 0x30, 0x20};
inline constexpr QColor BannerBorder{0x6b, 0x55, 0x26};
// A settings panel: background, border, the key under its title.
inline constexpr QColor PanelBackground{0x2b, 0x30, 0x36};
inline constexpr QColor PanelBorder{0x3a, 0x40, 0x48};
inline constexpr QColor PanelKey{0x8b, 0x93, 0x9c};
// The console output: background, text, border.
inline constexpr QColor ConsoleBackground{0x14, 0x17, 0x1a};
inline constexpr QColor ConsoleText{0xd5, 0xdb, 0xe1};
inline constexpr QColor ConsoleBorder{0x2c, 0x32, 0x38};
// A player row: selected, under the pointer, the name, a label's
// background and text.
inline constexpr QColor RowSelected{0x2d, 0x4a, 0x36};
inline constexpr QColor RowHovered{0x26, 0x2b, 0x30};
inline constexpr QColor RowName{0xe6, 0xea, 0xee};
inline constexpr QColor RowLabel{0x3a, 0x2a, 0x2c};
inline constexpr QColor RowLabelText{0xf0, 0xb4, 0xb4};
// The top of the splash window's gradient (it ends in Base).
inline constexpr QColor SplashTop{0x26, 0x2a, 0x30};

}  // namespace Colors

// The style sheet "color: #rrggbb;" of a widget's text.
QString TextColorStyle(const QColor& Color);

}  // namespace korvath::ui
