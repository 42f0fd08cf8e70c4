#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "cli/CliCommand.h"

namespace korvath::cli {

// "key make", "key parse KEY" (KEY "-": read from standard input) and
// "access show FILE [--account]", named by Command and the first argument,
// which is taken from Args; nothing when Command is neither "key" nor
// "access". None of them connects. They fail (exit 1) on an invalid key or an
// unreadable or wrongly keyed file.
std::unique_ptr<TCliCommand> AccessCommand(const QString& Command, QStringList& Args);

}  // namespace korvath::cli
