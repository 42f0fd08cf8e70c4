#pragma once

#include <QString>
#include <QStringList>

#include "cli/CliConnection.h"

namespace korvath::cli {

// The commands served here: "key" and "access". None of them connects.
bool IsAccessCommand(const QString& Command);

// Runs "key make", "key parse KEY" or "access show FILE [--account]" with the
// arguments that follow the command word. Returns the exit status: 0 done,
// 1 failed (invalid key, unreadable or wrongly keyed file), 2 usage error.
int RunAccessCommand(const QString& Command, const QStringList& Args,
                     const TConnectOptions& Options);

}  // namespace korvath::cli
