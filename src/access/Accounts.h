#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "access/AccessRules.h"
#include "host/CommandRunner.h"
#include "host/Prompts.h"

namespace korvath {

// Host folders of the account files: the file name is the user name, the
// content the user's access string (not host mode) enciphered with the
// account's password. The folder an account file lies in says whether the
// account is enabled.
inline const QString AccountsActiveFolder = QStringLiteral("~/Servers/Data/Accounts/Active");
inline const QString AccountsInactiveFolder = QStringLiteral("~/Servers/Data/Accounts/Inactive");
// The comma-ended IDs of the users signed in with a saved account.
inline const QString OnlineListFile = QStringLiteral("~/Servers/Data/Accounts/online.log");

// One account on the host.
struct TAccount {
    QString Username;
    bool Enabled = false;  // the file lies in the Active folder
    bool Online = false;   // the name is in the online list as last read

    // The account file's path, ready for a shell command: the fixed folder
    // stays unquoted (so "~" expands) and the user name is quoted when it
    // holds anything but ASCII letters, digits, ".", "-" and "_".
    QString GetFileName() const;
    // The account file's text; empty when it cannot be read.
    QString ReadFile(ICommandRunner& Runner) const;
    // The account's rules read with Password. When they do not read, shows
    // "Incorrect password" and abandons the calling action (silent abort).
    TAccess GetAccess(ICommandRunner& Runner, IPrompts& Prompts, const QString& Password) const;

    bool operator==(const TAccount&) const = default;
};

// The files of the Active folder in listing order, then those of the Inactive
// folder; Online when OnlineUsers holds the name exactly.
QVector<TAccount> LoadAccountList(ICommandRunner& Runner, const QStringList& OnlineUsers);

// The entries of the online list: the file with every CR and LF removed,
// split at ",".
QStringList ReadOnlineUsers(ICommandRunner& Runner);

// Index of the first enabled account named exactly Name, or -1.
int FindAccount(const QVector<TAccount>& Accounts, const QString& Name);

}  // namespace korvath
