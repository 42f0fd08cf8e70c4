#include "access/OnlineList.h"

#include "host/HostPaths.h"

namespace korvath {

QStringList TOnlineList::Entries(QString Text) {
    Text.remove(QLatin1Char('\r'));
    Text.remove(QLatin1Char('\n'));
    return Text.split(QLatin1Char(','));
}

QString TOnlineList::Text(const QStringList& Entries) {
    QString text;
    for (const QString& e : Entries)
        if (!e.isEmpty()) text += e + QLatin1Char(',');
    return text;
}

std::optional<QStringList> TOnlineList::Read() {
    return Entries(FTransfer.LoadFileText(HostPaths::OnlineLog));
}

bool TOnlineList::Write(const QStringList& Entries) {
    return FTransfer.WriteFileText(HostPaths::OnlineLog, Text(Entries));
}

bool TOnlineList::Add(const QString& UserID) {
    std::optional<QStringList> entries = Read();
    if (!entries) return false;
    if (!entries->contains(UserID)) entries->append(UserID);
    return Write(*entries);
}

bool TOnlineList::Remove(const QString& UserID) {
    std::optional<QStringList> entries = Read();
    if (!entries) return false;
    entries->removeOne(UserID);
    return Write(*entries);
}

}  // namespace korvath
