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

bool TOnlineList::Change(const std::function<void(QStringList& Entries)>& Edit) {
    // Another client may write the list between this read and the write: the
    // write happens only over the bytes read, and otherwise the list is read
    // and edited again, so that no one's entry is lost.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const TResult<std::optional<QByteArray>> read =
            FTransfer.LoadOptionalFile(HostPaths::OnlineLog);
        if (!read) return false;
        QStringList entries = SplitEntries(QString::fromUtf8(read->value_or(QByteArray())));
        Edit(entries);
        const TResult<TWriteOutcome> written = FTransfer.WriteFileIfUnchanged(
            HostPaths::OnlineLog, *read, JoinEntries(entries).toUtf8());
        if (!written) return false;
        if (*written == TWriteOutcome::Written) return true;
    }
    FTransfer.LastError = QStringLiteral("the online list kept changing while it was written");
    return false;
}

bool TOnlineList::Add(const QString& UserID) {
    return Change([&UserID](QStringList& Entries) {
        if (!Entries.contains(UserID)) Entries.append(UserID);
    });
}

bool TOnlineList::Remove(const QString& UserID) {
    return Change([&UserID](QStringList& Entries) { Entries.removeOne(UserID); });
}

}  // namespace korvath
