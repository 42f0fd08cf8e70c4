#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

namespace korvath {

// A whole decimal number: an optional "+" or "-" followed by one or more ASCII
// digits and nothing else (no blanks). Numbers beyond the 64-bit range
// saturate, so they still count as whole numbers but fall outside every range
// a caller accepts. Nothing when the text is not a whole number.
std::optional<int64_t> ParseDecimal(QStringView Text);

// A TCP port number: a whole decimal number from 0 to 65535.
std::optional<uint16_t> ParsePort(QStringView Text);

}  // namespace korvath
