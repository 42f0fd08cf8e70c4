#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "cli/CliCommand.h"
#include "host/CommandRunner.h"
#include "servers/Catalogue.h"

namespace korvath::cli {

// "servers", or nothing when Command is not that: lists the catalogue as
// ListServers does, signed in with the connection options (the host account's
// own credentials see every server).
std::unique_ptr<TCliCommand> ServerCommand(const QString& Command);

// Prints one line per catalogue entry on standard output:
// ID, name, folder, software and "running" or "stopped", separated by tabs. A
// server hidden by ViewAllowed shows its placeholder values. A tab, carriage
// return or backslash inside a value is written as \t, \r or \\. Returns the
// exit status (0, or 1 with the reason on standard error when the catalogue or
// the session list cannot be read).
int ListServers(ICommandRunner& Runner, const TCatalogue::TViewAllowed& ViewAllowed);

// One entry as the line ListServers prints, without its line feed.
QString ServerLine(const TServer& Server);

}  // namespace korvath::cli
