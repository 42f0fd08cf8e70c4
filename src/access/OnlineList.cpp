#include "access/OnlineList.h"

#include "host/HostPaths.h"

namespace korvath {

QStringList TOnlineList::SplitEntries(QString ListText) {
    ListText.remove(QLatin1Char('\r'));
    ListText.remove(QLatin1Char('\n'));
    return ListText.split(QLatin1Char(','));
}

QString TOnlineList::JoinEntries(const QStringList& Entries) {
    QString text;
    for (const QString& e : Entries)
        if (!e.isEmpty()) text += e + QLatin1Char(',');
    return text;
}

TResult<QStringList> TOnlineList::Read() {
    const TResult<std::optional<QByteArray>> read =
        FTransfer.LoadOptionalFile(HostPaths::OnlineLog);
    if (!read) return Fail(read.Error());
    return SplitEntries(QString::fromUtf8(read->value_or(QByteArray())));
}

bool TOnlineList::Write(const QStringList& Entries) {
    return FTransfer.WriteFileText(HostPaths::OnlineLog, JoinEntries(Entries));
}

bool TOnlineList::Add(const QString& UserID) {
    TResult<QStringList> entries = Read();
    if (!entries) return false;
    if (!entries->contains(UserID)) entries->append(UserID);
    return Write(*entries);
}

bool TOnlineList::Remove(const QString& UserID) {
    TResult<QStringList> entries = Read();
    if (!entries) return false;
    entries->removeOne(UserID);
    return Write(*entries);
}

}  // namespace korvath
