#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "cli/CliCommand.h"
#include "config/ServerProperties.h"

namespace korvath::cli {

// "config ID" prints the settings of the server's server.properties in file
// order as "key=value" lines, as the Config Editor's grid holds them.
// "config ID KEY=VALUE..." sets them the way the page's "Save" writes the
// file, with its right test and refused while the server runs; keys the file
// lacks are added at the end. Nothing when Command is not "config".
std::unique_ptr<TCliCommand> ConfigCommand(const QString& Command);

// One KEY=VALUE argument as a setting (split at its first "="), or the usage
// error that refuses it: no "=", an empty key, a key starting with "#", a line
// break, or a second "=" (the file would read back only the text before it).
std::optional<QString> ParseConfigSetting(const QString& Arg, TPropertyPair& Setting);

}  // namespace korvath::cli
