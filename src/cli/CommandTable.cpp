/*
 * Finds a command by its word and builds the help texts from one list of command groups.
 * FindCommand, UsageText and CommandHelp all walk Groups and each group's span in the same order.
 * The first entry with a matching word is the one that makes the command, while the help texts
 * list every entry, including several entries that share a word.
 */
#include "cli/CommandTable.h"

#include <array>

namespace korvath::cli {

namespace {

const char* const UsageHead =
    "Usage: korvath-cli [connection options] COMMAND [ARGUMENTS]\n"
    "       korvath-cli help COMMAND\n"
    "       korvath-cli --version\n"
    "\n"
    "Runs one action on a Minecraft server host over SSH.\n"
    "\n"
    "Connection options:\n"
    "  --host H            host name or IPv4 address of the host (required by key\n"
    "                      make)\n"
    "  --port P            SSH port (default 22)\n"
    "  --user U            account on the host (required with --host)\n"
    "  --password-file F   file whose first line is the password: the account's\n"
    "                      password (required with --host), or with\n"
    "                      'access show' the access file's password\n"
    "  --known-hosts F     known-hosts file the host key is checked against\n"
    "                      (default ~/.ssh/known_hosts); a key not recorded there\n"
    "                      is asked about on the terminal, a changed key is refused\n"
    "  --accept-new-host-key\n"
    "                      record a host key not yet known without asking\n"
    "  --settings-dir D    folder of the saved sign-in files (default\n"
    "                      $XDG_DATA_HOME/VelmoraSoftware/Korvath)\n"
    "\n"
    "Without --host and --password-file, the commands that work on the host sign\n"
    "in with the saved sign-in file (login.ini, login.access or accesslogin.dat,\n"
    "tried in that order).\n"
    "\n"
    "Commands:\n";

const char* const UsageTail =
    "\n"
    "Exit status: 0 success, 1 the command failed, 2 usage error,\n"
    "3 could not connect or authenticate.\n";

// The column the help of a command starts in.
constexpr qsizetype HelpColumn = 22;

using TGroup = std::span<const TCommandInfo> (*)();
// The array size must match the number of group functions listed.
const std::array<TGroup, 11> Groups = {ShellCommands,  FileCommands,      ServerCommands,
                                       ConfigCommands, LifecycleCommands, ConsoleCommands,
                                       AddonCommands,  WorldCommands,     AccessCommands,
                                       UserCommands,   UpdateCommands};

// One line of the table as the usage text shows it: the synopsis, and the
// help beside it when the synopsis leaves room, else below it.
QString InfoText(const TCommandInfo& Info) {
    const QString synopsis = QStringLiteral("  ") + QString::fromUtf8(Info.Synopsis);
    const QStringList help = QString::fromUtf8(Info.Help).split(QLatin1Char('\n'));
    const QString indent(HelpColumn, QLatin1Char(' '));
    QString text;
    qsizetype first = 0;
    // The synopsis gets two spaces of indent; at most 20 characters keeps a gap of two before
    // column 22. "  config ID" (11) gets its first help line beside it; "  config ID KEY=VALUE..."
    // (24) has all its help on the lines below, indented 22 spaces.
    if (synopsis.size() <= HelpColumn - 2 && !help.isEmpty()) {
        text = synopsis.leftJustified(HelpColumn) + help.first() + QLatin1Char('\n');
        first = 1;
    } else {
        text = synopsis + QLatin1Char('\n');
    }
    for (qsizetype i = first; i < help.size(); ++i) text += indent + help[i] + QLatin1Char('\n');
    return text;
}

}  // namespace

// Make may take a sub-word out of Args. An unknown word returns nullptr without touching Args.
std::unique_ptr<TCliCommand> FindCommand(const QString& Word, QStringList& Args) {
    for (const TGroup group : Groups)
        for (const TCommandInfo& info : group())
            if (Word == QString::fromUtf8(info.Word)) return info.Make(Args);
    return nullptr;
}

QString UsageText() {
    QString text = QString::fromUtf8(UsageHead);
    for (const TGroup group : Groups)
        for (const TCommandInfo& info : group()) text += InfoText(info);
    return text + QString::fromUtf8(UsageTail);
}

// Every entry with the word is included, so "config" yields both of its lines.
QString CommandHelp(const QString& Word) {
    QString text;
    for (const TGroup group : Groups)
        for (const TCommandInfo& info : group())
            if (Word == QString::fromUtf8(info.Word)) text += InfoText(info);
    return text;
}

}  // namespace korvath::cli
