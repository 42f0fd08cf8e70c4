#pragma once

#include <QString>
#include <QStringList>

#include "servers/Catalogue.h"
#include "cli/CliConnection.h"
#include "host/CommandRunner.h"

namespace korvath::cli {

// The commands served here: "servers".
bool IsServerCommand(const QString& Command);

// Runs "servers" with the arguments that follow the command word, signed in
// with the connection options (host credentials: every server is visible).
// Returns the exit status: 0 done, 1 failed, 2 usage error, 3 could not connect
// or authenticate.
int RunServerCommand(const QString& Command, const QStringList& Args,
                     const TConnectOptions& Options);

// Prints one line per catalogue entry on standard output:
// ID, name, folder, software and "running" or "stopped", separated by tabs. A
// server hidden by ViewAllowed shows its placeholder values. A tab, carriage
// return or backslash inside a value is written as \t, \r or \\. Returns the
// exit status (0, or 1 when the catalogue or the session list cannot be read).
int ListServers(ICommandRunner& Runner, const TCatalogue::TViewAllowed& ViewAllowed);

// One entry as the line ListServers prints, without its line feed.
QString ServerLine(const TServer& Server);

}  // namespace korvath::cli
