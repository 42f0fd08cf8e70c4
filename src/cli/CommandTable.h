#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <span>

#include "cli/CliCommand.h"

namespace korvath::cli {

// The commands of each group, in the order the usage text lists them. A new
// command of a group is one more line in its group's file.
std::span<const TCommandInfo> ShellCommands();      // run
std::span<const TCommandInfo> FileCommands();       // get, put, ls
std::span<const TCommandInfo> ServerCommands();     // servers
std::span<const TCommandInfo> ConfigCommands();     // config
std::span<const TCommandInfo> LifecycleCommands();  // software, start, stop, ...
std::span<const TCommandInfo> ConsoleCommands();    // console, send, players
std::span<const TCommandInfo> AddonCommands();      // addons, addon
std::span<const TCommandInfo> WorldCommands();      // world
std::span<const TCommandInfo> AccessCommands();     // key, access
std::span<const TCommandInfo> UserCommands();       // users, user
std::span<const TCommandInfo> UpdateCommands();     // update

// The Make of a command that takes no sub-word.
template <class TCommand>
std::unique_ptr<TCliCommand> MakeCommand(QStringList& Args) {
    (void)Args;
    return std::make_unique<TCommand>();
}

// The command Word names, made with Args (from which it may take a sub-word);
// nothing for a word no command has.
std::unique_ptr<TCliCommand> FindCommand(const QString& Word, QStringList& Args);

// The text of --help: the connection options, every command and the exit
// statuses.
QString UsageText();
// The synopsis and help of the command Word, as the usage text lists it;
// empty for a word no command has.
QString CommandHelp(const QString& Word);

}  // namespace korvath::cli
