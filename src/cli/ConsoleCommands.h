#pragma once

#include <QString>
#include <memory>

#include "cli/CliCommand.h"

namespace korvath::cli {

// "console ID [--follow]", "send ID TEXT" and "players ID", or nothing when
// Command is none of them: the live console and the player lists of one
// server, on the core the "Console" and "Players && Bans" pages use.
std::unique_ptr<TCliCommand> ConsoleCommand(const QString& Command);

}  // namespace korvath::cli
