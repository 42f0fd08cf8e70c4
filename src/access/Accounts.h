#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "access/AccessRules.h"
#include "host/HexTransfer.h"
#include "host/HostPath.h"
#include "host/Prompts.h"
#include "host/RemoteFiles.h"
#include "ssh/Result.h"

namespace korvath {

// One account on the host. Its file lies in HostPaths::AccountsActive or
// HostPaths::AccountsInactive, the folder saying whether the account is
// enabled; the file name is the user name, the content the user's access
// string (not host mode) enciphered with the account's password.
struct TAccount {
    QString Username;
    bool Enabled = false;  // the file lies in the Active folder
    bool Online = false;   // the name is in the online list as last read

    // The account file's path.
    THostPath GetFileName() const;
    // The account file's text, or why it could not be read.
    TResult<QString> ReadFile(THexTransfer& Transfer) const;
    // The account's rules read with Password. When they do not read (also
    // when the file cannot be read), shows "Incorrect password" and abandons
    // the calling action (silent abort).
    TAccess GetAccess(THexTransfer& Transfer, IPrompts& Prompts, const QString& Password) const;

    bool operator==(const TAccount&) const = default;
};

// The folder of the accounts that are enabled, or of those that are not.
const THostPath& AccountsFolder(bool Enabled);

// The files of the Active folder in listing order, then those of the Inactive
// folder; Online when OnlineUsers (the entries of TOnlineList::Read) holds the
// name exactly.
QVector<TAccount> LoadAccountList(TRemoteFiles& Files, const QStringList& OnlineUsers = {});
// The same from the two folders' listings read elsewhere (for example as
// parts of a command that read more at once).
QVector<TAccount> AccountListOf(const QStringList& Active, const QStringList& Inactive,
                                const QStringList& OnlineUsers);

// Index of the first enabled account named exactly Name, or -1.
int FindAccount(const QVector<TAccount>& Accounts, const QString& Name);

}  // namespace korvath
