/*
 * Reads the selected server's server.properties from the host and turns its lines into key and
 * value pairs. A read runs either directly through the transfer (ReadPropertiesLines,
 * ReadPropertiesFile) or as part of a larger command run elsewhere: ReadCommand gives that
 * command's text and the TCommandResult overload parses its result. The overload taking a
 * TPropertiesRead chooses between the two by comparing command texts. Each LoadServerProperties
 * replaces ServerProperties as a whole, and FindProperty answers lookups on it.
 */
#include "config/ServerProperties.h"

#include <QBuffer>

#include "host/HostPaths.h"
#include "servers/GameServerContract.h"

namespace korvath {

TPropertyPairs ParsePropertiesLines(const QStringList& Lines) {
    TPropertyPairs pairs;
    for (const QString& line : Lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // The split is at every "=", so "motd=a=b" gives the pieces "motd", "a" and "b" and the
        // value "a"; "key=" gives an empty value, and a line without "=" is one piece and is
        // dropped.
        const QStringList pieces = line.split(QLatin1Char('='));
        if (pieces.size() >= 2) pairs.append({pieces.at(0), pieces.at(1)});
    }
    return pairs;
}

QString FindProperty(const TPropertyPairs& Pairs, const QString& Key) {
    for (const TPropertyPair& pair : Pairs)
        if (pair.Key == Key) return pair.Value;
    // The first pair of a key wins, so a later line repeating the key is never seen here.
    return PropertyNotFound;
}

namespace {

THostPath PropertiesPath(const TServerState& State) {
    return HostPaths::ServerFile(State.CurrentServer().Folder, GameServer::PropertiesFile);
}

// The file's lines: its text split at LF, none for an empty file.
QStringList LinesOf(const QBuffer& Buffer) {
    const QString text = QString::fromUtf8(Buffer.data());
    // Splitting an empty text would give one empty line; a file ending in LF still yields a final
    // empty line, which ParsePropertiesLines skips.
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

}  // namespace

QStringList TServerProperties::ReadPropertiesLines() {
    if (!FState.HasSelection()) return {};
    QBuffer buffer;
    // The buffer is opened before the transfer fills it, and its data is read back afterwards.
    buffer.open(QIODevice::ReadWrite);
    // Any failed load ends as no lines, so the parsed pairs are simply empty.
    if (!FTransfer.LoadSmallFile(PropertiesPath(FState), buffer, MaxFileBytes)) return {};
    return LinesOf(buffer);
}

TResult<std::optional<QByteArray>> TServerProperties::ReadPropertiesFile() {
    if (!FState.HasSelection()) return Fail(QStringLiteral("no server is selected"));
    return FTransfer.LoadOptionalSmallFile(PropertiesPath(FState), MaxFileBytes);
}

THostPath TServerProperties::Path() const {
    return PropertiesPath(FState);
}

void TServerProperties::LoadServerProperties() {
    ServerProperties = ParsePropertiesLines(ReadPropertiesLines());
}

QString TServerProperties::ReadCommand() const {
    if (!FState.HasSelection()) return {};
    return THexTransfer::ReadFileCommand(PropertiesPath(FState), MaxFileBytes);
}

void TServerProperties::LoadServerProperties(const TCommandResult& Read) {
    QStringList lines;
    if (FState.HasSelection()) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        if (FTransfer.LoadFileResult(PropertiesPath(FState), Read, buffer, MaxFileBytes))
            lines = LinesOf(buffer);
    }
    ServerProperties = ParsePropertiesLines(lines);
}

void TServerProperties::LoadServerProperties(const std::optional<TPropertiesRead>& Ahead) {
    // Comparing the command texts keeps a read made for another server, or before the selection
    // changed, from being used for this one.
    if (Ahead && Ahead->Command == ReadCommand())
        LoadServerProperties(Ahead->Result);
    else
        LoadServerProperties();
}

}  // namespace korvath
