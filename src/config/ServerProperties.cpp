#include "config/ServerProperties.h"

#include <QBuffer>

#include "host/HostPaths.h"
#include "servers/GameServerContract.h"

namespace korvath {

TPropertyPairs ParsePropertiesLines(const QStringList& Lines) {
    TPropertyPairs pairs;
    for (const QString& line : Lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList pieces = line.split(QLatin1Char('='));
        if (pieces.size() >= 2) pairs.append({pieces.at(0), pieces.at(1)});
    }
    return pairs;
}

QString FindProperty(const TPropertyPairs& Pairs, const QString& Key) {
    for (const TPropertyPair& pair : Pairs)
        if (pair.Key == Key) return pair.Value;
    return PropertyNotFound;
}

QStringList TServerProperties::ReadPropertiesLines() {
    if (!FState.HasSelection()) return {};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!FTransfer.LoadFileStream(
            HostPaths::ServerFile(FState.CurrentServer().Folder, GameServer::PropertiesFile),
            buffer, MaxFileBytes))
        return {};
    const QString text = QString::fromUtf8(buffer.data());
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

void TServerProperties::LoadServerProperties() {
    ServerProperties = ParsePropertiesLines(ReadPropertiesLines());
}

}  // namespace korvath
