#include "access/OnlineList.h"

#include <QBuffer>

#include "host/FormatText.h"
#include "host/HostPaths.h"

namespace korvath {

namespace {

// Asked only after the list could not be read, to tell a host that has none
// yet from one whose list failed to come through.
const QString ListExistsCommand =
    QStringLiteral("if [ -e %S ]; then echo present; else echo missing; fi");
const QString ListMissing = QStringLiteral("missing\n");

}  // namespace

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

std::optional<QStringList> TOnlineList::Read() {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (FTransfer.LoadFileStream(HostPaths::OnlineLog, buffer))
        return SplitEntries(QString::fromUtf8(buffer.data()));
    QString answer;
    const QString exists = FormatS(ListExistsCommand, {HostPaths::OnlineLog.Text()});
    if (FTransfer.Files().Runner().RunCommand(exists, answer, true, false) &&
        answer == ListMissing)
        return SplitEntries(QString());
    return std::nullopt;
}

bool TOnlineList::Write(const QStringList& Entries) {
    return FTransfer.WriteFileText(HostPaths::OnlineLog, JoinEntries(Entries));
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
