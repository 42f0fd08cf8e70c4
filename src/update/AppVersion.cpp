/*
 * Turns TVersionNumber values into text and reads them back from text.
 */
#include "update/AppVersion.h"

#include <QStringList>

namespace korvath {

QString VersionText(const TVersionNumber& Version) {
    return QStringLiteral("%1.%2.%3").arg(Version.Major).arg(Version.Minor).arg(Version.Build);
}

TResult<TVersionNumber> ParseVersion(const QString& Text, const TVersionNumber& Previous) {
    QChar separator;
    // The separators are tried in this fixed order. For "1.2-3" the separator is ".", so the parts
    // are "1" and "2-3", and the second part fails.
    for (const QChar candidate : {QLatin1Char('.'), QLatin1Char(','), QLatin1Char('-')}) {
        if (Text.contains(candidate)) {
            separator = candidate;
            break;
        }
    }
    if (separator.isNull()) return Previous;
    TVersionNumber version;
    int32_t* const fields[] = {&version.Major, &version.Minor, &version.Build, &version.Revision};
    const QStringList parts = Text.split(separator);
    // Empty and space-only parts fail: "1..2" fails on its middle part.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].trimmed().toInt(&ok, 10);
        if (!ok || parts[i].trimmed().isEmpty())
            return Fail(QStringLiteral("\"%1\" is not a valid integer value").arg(parts[i]));
        // Parts past the fourth are still checked: in "1.2.3.4.x", "x" still fails.
        if (i < 4) *fields[i] = value;
    }
    return version;
}

}  // namespace korvath
