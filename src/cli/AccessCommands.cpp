#include "cli/AccessCommands.h"

#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <iostream>
#include <string>

#include "access/AccessRules.h"
#include "access/AccessTable.h"
#include "access/Credentials.h"

#include "cli/CliOutput.h"

namespace korvath::cli {

namespace {

// Reads a password from standard input; on a terminal it asks and does not
// echo what is typed.
QString AskPassword(const QString& Prompt) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        Print(stderr, Prompt);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        Print(stderr, QStringLiteral("\n"));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

bool GetPassword(const TConnectOptions& Options, const QString& Prompt, QString& Password,
                 QString& Error) {
    if (!Options.PasswordFile.isEmpty())
        return ReadFirstLine(Options.PasswordFile, Password, Error);
    Password = AskPassword(Prompt);
    return true;
}

template <typename Set>
QString Names(const Set& S) {
    QStringList names;
    for (auto m : S.Members()) names.append(QString::fromUtf8(Info(m).Name));
    return names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral(", "));
}

QString RuleText(const QString& Heading, const TServerAccess& Rule) {
    return Heading + QLatin1Char('\n') + QStringLiteral("  View server: ") +
           (Rule.ViewServer ? QStringLiteral("yes") : QStringLiteral("no")) +
           QStringLiteral("\n  Pages: ") + Names(Rule.PagesAccess) +
           QStringLiteral("\n  Actions: ") + Names(Rule.SettingsAccess) + QLatin1Char('\n');
}

int KeyMake(const QStringList& Args, const TConnectOptions& Options) {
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
    Print(stdout, MakeLoginKey(credentials) + QLatin1Char('\n'));
    return ExitOk;
}

int KeyParse(const QStringList& Args) {
    if (Args.size() != 1) return UsageError(QStringLiteral("key parse takes exactly one key"));
    TCredentials credentials;
    if (!ParseLoginKey(Args.first(), credentials)) {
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

int AccessShow(const QStringList& Args, const TConnectOptions& Options) {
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
    if (files.size() != 1) return UsageError(QStringLiteral("access show takes exactly one file"));
    const QString file = files.first();
    if (QFile f(file); !f.open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));

    QString password;
    QString error;
    if (!GetPassword(Options, QStringLiteral("Password of %1: ").arg(file), password, error))
        return Failure(error);

    const bool hostMode = !account;
    TAccess access;
    TCredentials credentials;
    if (!access.LoadFromFile(file, password, hostMode, credentials, &error))
        return Failure(QStringLiteral("%1: wrong password or damaged file (%2)").arg(file, error));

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

}  // namespace

bool IsAccessCommand(const QString& Command) {
    return Command == QStringLiteral("key") || Command == QStringLiteral("access");
}

int RunAccessCommand(const QString& Command, const QStringList& Args,
                     const TConnectOptions& Options) {
    const QString sub = Args.value(0);
    const QStringList rest = Args.mid(1);
    if (Command == QStringLiteral("key") && sub == QStringLiteral("make"))
        return KeyMake(rest, Options);
    if (Command == QStringLiteral("key") && sub == QStringLiteral("parse")) return KeyParse(rest);
    if (Command == QStringLiteral("access") && sub == QStringLiteral("show"))
        return AccessShow(rest, Options);
    return UsageError(QStringLiteral("unknown command %1 %2").arg(Command, sub).trimmed());
}

}  // namespace korvath::cli
