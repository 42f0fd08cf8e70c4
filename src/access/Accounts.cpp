#include "access/Accounts.h"

#include <QByteArray>

#include "host/SilentAbort.h"

namespace korvath {

namespace {

// A name from the host made safe as one shell word.
QString ShellWord(const QString& Name) {
    bool plain = !Name.isEmpty();
    for (QChar c : Name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'_';
        if (!ok) {
            plain = false;
            break;
        }
    }
    if (plain) return Name;
    QString quoted = Name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The entries of Folder that are not folders, one per output line.
QStringList ListFiles(ICommandRunner& Runner, const QString& Folder) {
    QString data;
    Runner.RunCommand(QStringLiteral("ls %1 -p | grep -v /").arg(Folder), data, false, false);
    return data.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A host file's text through a hexadecimal dump (robust against any byte the
// command channel might alter); empty when the file cannot be read.
QString LoadFileText(ICommandRunner& Runner, const QString& Path) {
    QString data;
    if (!Runner.RunCommand(QStringLiteral("xxd -g 1 -ps %1").arg(Path), data, true, false))
        return QString();
    data.remove(QLatin1Char(' '));
    data.remove(QLatin1Char('\r'));
    data.remove(QLatin1Char('\n'));
    QByteArray bytes;
    bytes.reserve(data.size() / 2);
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        bool ok = false;
        const uint byte = QStringView(data).mid(i, 2).toUInt(&ok, 16);
        if (!ok) return QString();  // not a dump after all
        bytes.append(static_cast<char>(byte));
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

QString TAccount::GetFileName() const {
    return (Enabled ? AccountsActiveFolder : AccountsInactiveFolder) + QLatin1Char('/') +
           ShellWord(Username);
}

QString TAccount::ReadFile(ICommandRunner& Runner) const {
    return LoadFileText(Runner, GetFileName());
}

TAccess TAccount::GetAccess(ICommandRunner& Runner, IPrompts& Prompts,
                            const QString& Password) const {
    TAccess access;
    TCredentials untouched;  // account files carry no connection details
    if (!access.FromString(ReadFile(Runner), Password, false, untouched)) {
        Prompts.MessageBox(QStringLiteral("Incorrect password"),
                           QStringLiteral("The password is incorrect."), TMsgKind::Warning,
                           TMsgButtons::Ok);
        SilentAbort();
    }
    return access;
}

QVector<TAccount> LoadAccountList(ICommandRunner& Runner, const QStringList& OnlineUsers) {
    QVector<TAccount> accounts;
    for (const bool enabled : {true, false}) {
        const QString folder = enabled ? AccountsActiveFolder : AccountsInactiveFolder;
        for (const QString& name : ListFiles(Runner, folder))
            accounts.append(TAccount{name, enabled, OnlineUsers.contains(name)});
    }
    return accounts;
}

QStringList ReadOnlineUsers(ICommandRunner& Runner) {
    QString text = LoadFileText(Runner, OnlineListFile);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.split(QLatin1Char(','));
}

int FindAccount(const QVector<TAccount>& Accounts, const QString& Name) {
    for (int i = 0; i < Accounts.size(); ++i)
        if (Accounts[i].Enabled && Accounts[i].Username == Name) return i;
    return -1;
}

}  // namespace korvath
