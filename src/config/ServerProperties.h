#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "host/HexTransfer.h"
#include "servers/ServerRecords.h"

namespace korvath {

// One setting of a server.properties file as read: the text before the first
// "=" of a line and the text between it and the next "=" (or the line's end).
struct TPropertyPair {
    QString Key;
    QString Value;

    bool operator==(const TPropertyPair&) const = default;
};

using TPropertyPairs = QVector<TPropertyPair>;

// A read of a server.properties file made ahead by a command that read more
// at once: the command the read stands for (TServerProperties::ReadCommand)
// and its result.
struct TPropertiesRead {
    QString Command;
    TCommandResult Result;
};

// What GetServerProperty answers for a key the file does not set.
inline const QString PropertyNotFound = QStringLiteral("Not Found");

// The settings of the lines, in their order, duplicates kept. Empty lines and
// lines starting with "#" are skipped, and so is a line without "=". Text after
// a second "=" is not part of the value.
TPropertyPairs ParsePropertiesLines(const QStringList& Lines);

// The value of the first pair whose key is exactly Key (letter case counts), or
// PropertyNotFound.
QString FindProperty(const TPropertyPairs& Pairs, const QString& Key);

// The read-only view of the selected server's server.properties, for the
// information page.
class TServerProperties final {
public:
    TServerProperties(THexTransfer& Transfer, const TServerState& State)
        : FTransfer(Transfer), FState(State) {}

    // The selected server's file split at LF. A file that cannot be read, one
    // that is not a regular file or is larger than MaxFileBytes, and no
    // selected server, give no lines.
    QStringList ReadPropertiesLines();
    // The selected server's file as it is: its bytes; nothing when it does not
    // exist; a failure with the reason when it exists but cannot be read (not
    // a regular file, larger than MaxFileBytes, no permission, a failed
    // transfer) or no server is selected.
    TResult<std::optional<QByteArray>> ReadPropertiesFile();
    // The file's path on the host.
    THostPath Path() const;
    // Far more than the game ever writes there.
    static constexpr qint64 MaxFileBytes = qint64{1024} * 1024;
    // Rebuilds ServerProperties from the file.
    void LoadServerProperties();
    // The command ReadPropertiesLines runs; empty when no server is selected.
    QString ReadCommand() const;
    // LoadServerProperties from the result of ReadCommand run elsewhere (as a
    // part of a command that read more at once).
    void LoadServerProperties(const TCommandResult& Read);
    // From Ahead when it is the read of this server's file (its command is
    // ReadCommand's); otherwise, with none or a read of another server's file,
    // from the file itself.
    void LoadServerProperties(const std::optional<TPropertiesRead>& Ahead);
    QString GetServerProperty(const QString& Key) const {
        return FindProperty(ServerProperties, Key);
    }

    TPropertyPairs ServerProperties;

private:
    THexTransfer& FTransfer;
    const TServerState& FState;
};

}  // namespace korvath
