#pragma once

#include <QString>
#include <memory>

#include "cli/CliCommand.h"

namespace korvath::cli {

// "start", "stop", "terminate", "create", "delete" and "software", or nothing
// when Command is none of them. Each runs the windows' action on the same
// core with the rights of the signed-in user; a confirmation is asked on the
// terminal unless --yes (after the command word) answers it.
std::unique_ptr<TCliCommand> LifecycleCommand(const QString& Command);

}  // namespace korvath::cli
