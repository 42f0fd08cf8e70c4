// korvath-cli: the command-line client on the same core as the windows.
#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/CommandTable.h"
#include "update/AppVersion.h"

using namespace korvath;
using namespace korvath::cli;

namespace {

// "help" alone prints the usage text, "help COMMAND" that command's help.
int PrintHelp(const QStringList& Args) {
    // With no word, help prints the full usage text, the same as --help.
    if (Args.isEmpty()) {
        PrintOut(UsageText());
        return ExitOk;
    }
    // More than one word is a usage error, not help for the first word.
    if (Args.size() > 1) return UsageError(QStringLiteral("help takes one command word"));
    const QString help = CommandHelp(Args.first());
    if (help.isEmpty()) return UsageError(QStringLiteral("unknown command ") + Args.first());
    PrintOut(help);
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TCommandLine line;
    // The program name is dropped. A returned value means the line was malformed, and that value
    // is the exit code.
    if (const std::optional<int> usage =
            ParseCommandLine(QCoreApplication::arguments().mid(1), line))
        return *usage;
    // --help and --version are served before any command is looked up.
    if (line.Help) {
        PrintOut(UsageText());
        return ExitOk;
    }
    if (line.Version) {
        PrintOut(QStringLiteral("korvath-cli ") + VersionText(AppVersion) + QLatin1Char('\n'));
        return ExitOk;
    }
    // help is handled here rather than through FindCommand.
    if (line.Command == QStringLiteral("help")) return PrintHelp(line.Args);
    const std::unique_ptr<TCliCommand> command = FindCommand(line.Command, line.Args);
    if (!command) return UsageError(QStringLiteral("unknown command ") + line.Command);
    // The command receives both its words and the parsed options.
    return command->Run(line.Args, line.Options);
}
