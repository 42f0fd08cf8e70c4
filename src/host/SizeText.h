#pragma once

#include <QString>
#include <cstdint>

namespace korvath {

// A byte count as text: "B" below 1024, then "KB", "MB" and above that "GB".
// The value in that unit is truncated toward zero to Decimals places (0 to 6)
// and written in its shortest form with the user's decimal separator, then a
// blank and the unit: 17000 with 2 decimals gives "16.6 KB".
QString SizeText(int64_t Bytes, int Decimals);

}  // namespace korvath
