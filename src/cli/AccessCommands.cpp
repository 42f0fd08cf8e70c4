/*
 * Implements the "key" and "access" command lines of the command table, none of which connects to
 * a host. MakeKeyCommand and MakeAccessCommand take the sub-word from Args and return the matching
 * command, or a TUnknownCommand that reports a usage error. The commands get a password from the
 * password file or from a terminal prompt, and then either build or parse a login key, or decipher
 * an access file and print its rules. AccessCommands hands the table to the command-table code.
 */
#include <QFile>
#include <cstdio>

#include "access/AccessRules.h"
#include "access/AccessTable.h"
#include "access/Credentials.h"

#include "cli/CliOutput.h"
#include "cli/CommandTable.h"

namespace korvath::cli {

namespace {

// A password file always wins over the prompt. An unanswered prompt gives an empty password and
// still returns true; only a failed ReadFirstLine returns false, with its reason in Error.
bool GetPassword(const TConnectOptions& Options, const QString& Prompt, QString& Password,
                 QString& Error) {
    if (!Options.PasswordFile.isEmpty())
        return ReadFirstLine(Options.PasswordFile, Password, Error);
    Password = AskSecret(Prompt).value_or(QString());
    return true;
}

// Joins the display names of the set's members with ", ", so two members give "A, B"; an empty set
// gives "(none)".
template <typename Set>
QString Names(const Set& S) {
    QStringList names;
    for (auto m : S.Members()) names.append(QString::fromUtf8(Info(m).Name));
    return names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral(", "));
}

// Builds the heading line followed by three lines indented by two spaces, each ending in a line
// feed, for example "  View server: yes".
QString RuleText(const QString& Heading, const TServerAccess& Rule) {
    return Heading + QLatin1Char('\n') + QStringLiteral("  View server: ") +
           (Rule.ViewServer ? QStringLiteral("yes") : QStringLiteral("no")) +
           QStringLiteral("\n  Pages: ") + Names(Rule.PagesAccess) +
           QStringLiteral("\n  Actions: ") + Names(Rule.SettingsAccess) + QLatin1Char('\n');
}

class TKeyMakeCommand final : public TCliCommand {
public:
    // When the options come from ParseCommandLine, --host without --user has already been refused,
    // so only a missing host is checked here.
    int Run(const QStringList& Args, const TConnectOptions& Options) override {
        if (!Args.isEmpty()) return UsageError(QStringLiteral("key make takes no arguments"));
        if (Options.Host.isEmpty()) return UsageError(QStringLiteral("--host is required"));
        TCredentials credentials;
        credentials.Host = Options.Host;
        credentials.Port = Options.Port;
        credentials.Username = Options.User;
        QString error;
        if (!GetPassword(Options, QStringLiteral("Password of %1: ").arg(Options.User),
                         credentials.Password, error))
            return Failure(error);
        // The key is printed alone on standard output, followed by a line feed, so it can be
        // captured by a script.
        Print(stdout, MakeLoginKey(credentials) + QLatin1Char('\n'));
        return ExitOk;
    }
};

class TKeyParseCommand final : public TCliCommand {
public:
    int Run(const QStringList& Args, const TConnectOptions& Options) override {
        (void)Options;
        // Only the key itself is accepted; the connection options are not used.
        if (Args.size() != 1) return UsageError(QStringLiteral("key parse takes exactly one key"));
        // "-" reads the key from standard input, so that it never shows in
        // the process list: it deciphers to the host password.
        const QString key = Args.first() == QStringLiteral("-")
                                ? AskSecret(QStringLiteral("Login key: ")).value_or(QString())
                                : Args.first();
        TCredentials credentials;
        // A key that does not parse gets a fixed message on standard error and exit status 1, with
        // no detail of why.
        if (!ParseLoginKey(key, credentials)) {
            Print(stderr, QStringLiteral("Sorry, that key is invalid.\n"));
            return ExitFailed;
        }
        // The password stays hidden: a login key exists so that users can sign
        // in without seeing it.
        Print(stdout, QStringLiteral("Host: %1\nPort: %2\nUsername: %3\n")
                          .arg(credentials.Host)
                          .arg(credentials.Port)
                          .arg(credentials.Username));
        return ExitOk;
    }
};

class TAccessShowCommand final : public TCliCommand {
public:
    // --account may stand anywhere among the arguments. Because ParseCommandLine passes unknown
    // "--" options after the command word on to the command, they are refused here.
    int Run(const QStringList& Args, const TConnectOptions& Options) override {
        bool account = false;
        QStringList files;
        for (const QString& a : Args) {
            if (a == QStringLiteral("--account"))
                account = true;
            else if (a.startsWith(QStringLiteral("--")))
                return UsageError(QStringLiteral("unknown option ") + a);
            else
                files.append(a);
        }
        if (files.size() != 1)
            return UsageError(QStringLiteral("access show takes exactly one file"));
        const QString file = files.first();
        // The file is checked as readable before the password is asked for, so a wrong path fails
        // without a prompt. The QFile lives only inside this if.
        if (QFile f(file); !f.open(QIODevice::ReadOnly))
            return Failure(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));

        QString password;
        QString error;
        if (!GetPassword(Options, QStringLiteral("Password of %1: ").arg(file), password, error))
            return Failure(error);

        // Host mode is the default; --account switches it off. The host, port and user name are
        // printed only in host mode.
        const bool hostMode = !account;
        TAccess access;
        TCredentials credentials;
        if (!access.LoadFromFile(file, password, hostMode, credentials, &error))
            return Failure(
                QStringLiteral("%1: wrong password or damaged file (%2)").arg(file, error));

        // Prints the user ID, then the host details in host mode, then the main permissions, then
        // the default rule, then one block for each server rule in stored order.
        QString out = QStringLiteral("User ID: ") + access.UserID + QLatin1Char('\n');
        if (hostMode)
            out += QStringLiteral("Host: %1\nPort: %2\nUsername: %3\n")
                       .arg(credentials.Host)
                       .arg(credentials.Port)
                       .arg(credentials.Username);
        out += QStringLiteral("Main permissions: ") + Names(access.FPerms) + QLatin1Char('\n');
        out += RuleText(QStringLiteral("Default rule:"), access.FDefaultAccess);
        for (const TServerAccess& rule : access.FServers)
            out += RuleText(QStringLiteral("Server rule: ") + rule.ServerID, rule);
        Print(stdout, out);
        return ExitOk;
    }
};

// An unknown "key" or "access" subcommand.
class TUnknownCommand final : public TCliCommand {
public:
    // FWords holds the words as typed, for example "key frob", for the message.
    explicit TUnknownCommand(QString Words) : FWords(std::move(Words)) {}
    int Run(const QStringList& Args, const TConnectOptions& Options) override {
        (void)Args;
        (void)Options;
        // Every call reports the same usage error, whatever the arguments.
        return UsageError(QStringLiteral("unknown command ") + FWords);
    }

private:
    QString FWords;
};

// takeFirst removes the sub-word, so the command's Run sees only what follows it. With no
// sub-word, "key " is trimmed to "key", giving "unknown command key".
std::unique_ptr<TCliCommand> MakeKeyCommand(QStringList& Args) {
    const QString sub = Args.isEmpty() ? QString() : Args.takeFirst();
    if (sub == QStringLiteral("make")) return std::make_unique<TKeyMakeCommand>();
    if (sub == QStringLiteral("parse")) return std::make_unique<TKeyParseCommand>();
    return std::make_unique<TUnknownCommand>(QStringLiteral("key %1").arg(sub).trimmed());
}

std::unique_ptr<TCliCommand> MakeAccessCommand(QStringList& Args) {
    // Only "show" is known; anything else, including nothing, becomes a usage error.
    const QString sub = Args.isEmpty() ? QString() : Args.takeFirst();
    if (sub == QStringLiteral("show")) return std::make_unique<TAccessShowCommand>();
    return std::make_unique<TUnknownCommand>(QStringLiteral("access %1").arg(sub).trimmed());
}

// None of these connects. They fail (exit 1) on an invalid key or an
// unreadable or wrongly keyed file.
const TCommandInfo Commands[] = {
    {"key", "key make",
     "print the login key of the connection options (--host,\n"
     "--port, --user and the password from --password-file, or\n"
     "asked on the terminal); does not connect",
     MakeKeyCommand},
    {"key", "key parse KEY",
     "print the host, port and user name a login key holds\n"
     "(never its password)",
     MakeKeyCommand},
    {"key", "key parse -",
     "the same with the key read from standard input, which\n"
     "keeps it out of the process list",
     MakeKeyCommand},
    {"access", "access show FILE [--account]",
     "print the rules of an access file (or, with --account, of\n"
     "a copy of a host account file): user ID, main permissions,\n"
     "default rule and server rules; the password comes from\n"
     "--password-file or is asked on the terminal",
     MakeAccessCommand},
};

}  // namespace

// Returns all four table lines; the three "key" lines share MakeKeyCommand, which picks the
// command from the sub-word.
std::span<const TCommandInfo> AccessCommands() {
    return Commands;
}

}  // namespace korvath::cli
