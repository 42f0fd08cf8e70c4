/*
 * Maps accounts to their files on the host and back: the folder a file lies in (active or
 * inactive) gives Enabled, and the file name gives Username. Listings of both folders become
 * TAccount values. GetAccess reads an account's file through a hex transfer and parses it with the
 * password.
 */
#include "access/Accounts.h"

#include <QBuffer>

#include "host/HostPaths.h"
#include "host/SilentAbort.h"

namespace korvath {

const THostPath& AccountsFolder(bool Enabled) {
    return Enabled ? HostPaths::AccountsActive : HostPaths::AccountsInactive;
}

THostPath TAccount::GetFileName() const {
    return AccountsFolder(Enabled).Child(Username);
}

TResult<QString> TAccount::ReadFile(THexTransfer& Transfer) const {
    // One command through the runner: an account file is small.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The buffer collects the whole file in memory; a failed load returns the transfer's own error
    // text as the failure.
    if (!Transfer.LoadSmallFile(GetFileName(), buffer, -1)) return Fail(Transfer.LastError);
    return QString::fromUtf8(buffer.data());
}

TAccess TAccount::GetAccess(THexTransfer& Transfer, IPrompts& Prompts,
                            const QString& Password) const {
    TAccess access;
    TCredentials untouched;  // account files carry no connection details
    const TResult<QString> text = ReadFile(Transfer);
    // A file that cannot be read and a password that does not parse both lead to the same message,
    // so the user cannot tell the two apart.
    if (!text || !access.FromString(*text, Password, false, untouched)) {
        Prompts.MessageBox(QStringLiteral("Incorrect password"),
                           QStringLiteral("The password is incorrect."), TMsgKind::Warning,
                           TMsgButtons::Ok);
        SilentAbort();
    }
    return access;
}

QVector<TAccount> LoadAccountList(TRemoteFiles& Files, const QStringList& OnlineUsers) {
    const QStringList active = Files.ListFiles(AccountsFolder(true));
    return AccountListOf(active, Files.ListFiles(AccountsFolder(false)), OnlineUsers);
}

QVector<TAccount> AccountListOf(const QStringList& Active, const QStringList& Inactive,
                                const QStringList& OnlineUsers) {
    QVector<TAccount> accounts;
    // Active names come first, then inactive ones, each in listing order. A name in both listings
    // yields two entries, and FindAccount's Enabled test then picks the active one.
    for (const bool enabled : {true, false})
        for (const QString& name : enabled ? Active : Inactive)
            accounts.append(TAccount{name, enabled, OnlineUsers.contains(name)});
    return accounts;
}

int FindAccount(const QVector<TAccount>& Accounts, const QString& Name) {
    for (int i = 0; i < Accounts.size(); ++i)
        if (Accounts[i].Enabled && Accounts[i].Username == Name) return i;
    return -1;
}

}  // namespace korvath
