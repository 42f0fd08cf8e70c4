/*
 * Formats the span between two times, in either order, as text such as "1y, 2m, 3d, 4h, 5m, 6s".
 * Years and months are estimated from average lengths, then stepped off with calendar months;
 * days, hours, minutes and seconds come from the milliseconds left. Leading zero units are left
 * out, and seconds are always written.
 */
#include "host/ElapsedText.h"

#include <cmath>

namespace korvath {

namespace {
constexpr double MsPerDay = 86400000.0;
constexpr double DaysPerYear = 365.25;
constexpr double DaysPerMonth = 30.4375;
}  // namespace

QString ShortElapsedText(const QDateTime& From, const QDateTime& To) {
    // The earlier time becomes start, so swapping the arguments gives the same text.
    QDateTime start = From <= To ? From : To;
    const QDateTime end = From <= To ? To : From;

    auto daysLeft = [&] { return static_cast<double>(start.msecsTo(end)) / MsPerDay; };
    // For example, 400 days gives floor(400 / 365.25) = 1 year, stepped off as 12 calendar months.
    const int years = static_cast<int>(std::floor(daysLeft() / DaysPerYear));
    start = start.addMonths(years * 12);
    const int months = std::max(0, static_cast<int>(std::floor(daysLeft() / DaysPerMonth)));
    start = start.addMonths(months);

    // Clamped so a calendar step landing past end gives zero, not negative, parts.
    qint64 ms = std::max<qint64>(0, start.msecsTo(end));
    const qint64 days = ms / 86400000;
    ms %= 86400000;
    const qint64 hours = ms / 3600000;
    ms %= 3600000;
    const qint64 minutes = ms / 60000;
    ms %= 60000;
    const qint64 seconds = ms / 1000;

    const qint64 parts[] = {std::max(0, years), months, days, hours, minutes};
    const char units[] = {'y', 'm', 'd', 'h', 'm'};
    QString text;
    bool writing = false;
    for (int i = 0; i < 5; ++i) {
        // From the first non-zero unit on, every unit is written, zeros included: 2 hours and 5
        // seconds give "2h, 0m, 5s". Months and minutes share the letter "m".
        if (parts[i] != 0) writing = true;
        if (writing)
            text += QString::number(parts[i]) + QLatin1Char(units[i]) + QStringLiteral(", ");
    }
    // An empty span gives just "0s".
    return text + QString::number(seconds) + QLatin1Char('s');
}

}  // namespace korvath
