#pragma once

#include <QString>

#include "servers/ServerRecords.h"

namespace korvath::cli {

// One catalogue entry as the line "servers" prints, without its line feed:
// ID, name, folder, software and "running" or "stopped", separated by tabs. A
// tab, carriage return or backslash inside a value is written as \t, \r or \\.
QString ServerLine(const TServer& Server);

}  // namespace korvath::cli
