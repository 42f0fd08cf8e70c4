#include "host/SizeText.h"

#include <QLocale>
#include <algorithm>
#include <array>

namespace korvath {

QString SizeText(int64_t Bytes, int Decimals) {
    static constexpr std::array<const char*, 4> Units = {"B", "KB", "MB", "GB"};
    const int64_t magnitude = Bytes < 0 ? -(Bytes + 1) : Bytes;  // no overflow at the minimum
    int rank = 0;
    if (magnitude >= 1073741824)
        rank = 3;
    else if (magnitude >= 1048576)
        rank = 2;
    else if (magnitude >= 1024)
        rank = 1;
    const int64_t divisor = int64_t{1} << (10 * rank);
    int64_t scale = 1;
    for (int i = 0; i < std::clamp(Decimals, 0, 6); ++i) scale *= 10;
    // Truncate in whole numbers: the unit's whole part and the scaled remainder.
    // C++ division truncates toward zero, so negative sizes round like positive ones.
    const int64_t whole = Bytes / divisor;
    const int64_t fraction = (Bytes % divisor) * scale / divisor;
    const double value =
        static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(scale);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15) + QLatin1Char(' ') + QLatin1String(Units[rank]);
}

}  // namespace korvath
