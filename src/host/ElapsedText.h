#pragma once

#include <QDateTime>
#include <QString>

namespace korvath {

// The short elapsed-time form of the wait box: "12s", "1m, 3s", "2h, 0m, 5s", ...
QString ShortElapsedText(const QDateTime& From, const QDateTime& To);

}  // namespace korvath
