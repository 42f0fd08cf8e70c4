#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "config/ServerProperties.h"

namespace korvath::cli {

// One KEY=VALUE argument as a setting (split at its first "="), or the usage
// error that refuses it: no "=", an empty key, a key starting with "#", a line
// break, or a second "=" (the file would read back only the text before it).
std::optional<QString> ParseConfigSetting(const QString& Arg, TPropertyPair& Setting);

}  // namespace korvath::cli
