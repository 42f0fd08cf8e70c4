/*
 * Builds the texts of the host-key check: the question with the key's fingerprint, and the refusal
 * message that matches the check's outcome. It also makes the known-hosts folder the session needs
 * before it can write the file.
 */
#include "access/HostKeyCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvath {

QString HostKeyQuestionWithFingerprint(const ISshSession& Session, const QString& Prompt) {
    const QString fingerprint = Session.HostKeyFingerprint();
    // Without a fingerprint the plain prompt is kept, so no empty first line appears.
    if (fingerprint.isEmpty()) return Prompt;
    return fingerprint + QStringLiteral(".\n") + Prompt;
}

void EnsureKnownHostsFolder(const QString& KnownHostsFile) {
    const QString folder = QFileInfo(KnownHostsFile).absolutePath();
    // An existing folder is left with the permissions it has. The owner-only permissions are set
    // only on a folder just made, and a failed mkpath is passed over silently.
    if (QFileInfo::exists(folder)) return;
    if (QDir().mkpath(folder))
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

THostKeyRefusal DescribeHostKeyRefusal(TKnownHostCheckState State, const QString& Host,
                                       uint16_t Port, const QString& KnownHostsFile) {
    // For host example.org and port 2222 this gives "example.org" (port 2222) in quotes, the form
    // every message uses.
    const QString host = QStringLiteral("\"%1\" (port %2)").arg(Host).arg(Port);
    if (State == khcsMisMatch)
        return {QStringLiteral("Host key changed"),
                QStringLiteral("The host key of %1 does not match the key recorded for it in %2.\n"
                               "Someone may be intercepting the connection, or the host's key was "
                               "replaced. The connection was refused; if the key was changed on "
                               "purpose, remove the host's old line from that file and sign in "
                               "again.")
                    .arg(host, KnownHostsFile)};
    if (State == khcsRevoked)
        return {QStringLiteral("Host key revoked"),
                QStringLiteral("The host key of %1 is marked as revoked (\"@revoked\") in %2.\n"
                               "A revoked key is never accepted. The connection was refused.")
                    .arg(host, KnownHostsFile)};
    if (State == khcsFailure)
        return {QStringLiteral("Host key refused"),
                QStringLiteral("The known-hosts file %1 could not be used, and the host key of %2 "
                               "was not accepted, so the connection was closed.")
                    .arg(KnownHostsFile, host)};
    // Any other state gets the general message, which names no file.
    return {QStringLiteral("Host key refused"),
            QStringLiteral("The host key of %1 was not accepted, so the connection was closed.")
                .arg(host)};
}

}  // namespace korvath
