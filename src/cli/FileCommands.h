#pragma once

#include <QString>
#include <QStringList>

#include "cli/CliConnection.h"

namespace korvath::cli {

// The commands served here: "get", "put" and "ls".
bool IsFileCommand(const QString& Command);

// Runs "get REMOTE LOCAL", "put LOCAL REMOTE" or "ls REMOTE" with the arguments
// that follow the command word. Remote paths pass through FixFileName, so a
// leading "~/" expands and any other name reaches the host literally. Returns
// the exit status: 0 done, 1 failed, 2 usage error, 3 could not connect or
// authenticate.
int RunFileCommand(const QString& Command, const QStringList& Args, const TConnectOptions& Options);

}  // namespace korvath::cli
