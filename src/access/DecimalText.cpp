/*
 * Parses signed whole decimal numbers with saturation, and narrows them to the port range.
 */
#include "access/DecimalText.h"

#include <limits>

namespace korvath {

std::optional<int64_t> ParseDecimal(QStringView Text) {
    qsizetype i = 0;
    bool negative = false;
    if (!Text.isEmpty() && (Text[0] == u'+' || Text[0] == u'-')) {
        negative = Text[0] == u'-';
        i = 1;
    }
    if (i == Text.size()) return std::nullopt;
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (u < u'0' || u > u'9') return std::nullopt;
        const int digit = u - u'0';
        // Once another digit would pass the 64-bit maximum, the value sticks at Max. For Max
        // followed by the digit 5, value exceeds (Max-5)/10, so it stays Max; a leading minus then
        // gives -Max, never the minimum.
        value = value > (Max - digit) / 10 ? Max : value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<uint16_t> ParsePort(QStringView Text) {
    const std::optional<int64_t> v = ParseDecimal(Text);
    if (!v || *v < 0 || *v > 65535) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

}  // namespace korvath
