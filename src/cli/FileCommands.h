#pragma once

#include <QString>
#include <memory>

#include "cli/CliCommand.h"

namespace korvath::cli {

// "get REMOTE LOCAL", "put LOCAL REMOTE" (both also taking --progress: show
// the progress on standard error when it is not a terminal) and "ls REMOTE",
// or nothing when Command is none of them. Remote paths pass through
// FixFileName, so a leading "~/" expands, a leading "-" is never an option and
// any other name reaches the host literally; an empty remote path is a usage
// error.
std::unique_ptr<TCliCommand> FileCommand(const QString& Command);

}  // namespace korvath::cli
