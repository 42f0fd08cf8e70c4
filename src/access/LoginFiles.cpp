/*
 * Stores sign-in data in the user's settings folder. Connection details and account logins go in a
 * Login section of INI files saved for the owner only, and a password goes in a file of its own.
 */
#include "access/LoginFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "access/IniFile.h"
#include "access/PrivateFile.h"

namespace korvath {

QString SettingsFolder(const QString& DataRoot) {
    // An empty DataRoot means the platform's generic data location. The returned path ends in "/",
    // so callers append file names directly.
    const QString root = DataRoot.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             : DataRoot;
    const QString folder = QDir(root).filePath(QStringLiteral("VelmoraSoftware/Korvath"));
    // It holds the host password and the keys to access files: others may
    // not even list it.
    MakePrivateFolder(folder);
    return folder + QLatin1Char('/');
}

void ReadLogin(const QString& FilePath, TCredentials& Credentials) {
    const TIniFile ini(FilePath);
    Credentials.Host = ini.ReadString(LoginSection, QStringLiteral("Host"), Credentials.Host);
    // Current values act as defaults, so missing keys keep what Credentials held. A port outside
    // 0..65535 is ignored rather than cut to 16 bits.
    const int64_t port = ini.ReadInteger(LoginSection, QStringLiteral("Port"), Credentials.Port);
    if (port >= 0 && port <= 65535) Credentials.Port = static_cast<uint16_t>(port);
    Credentials.Username =
        ini.ReadString(LoginSection, QStringLiteral("Username"), Credentials.Username);
    Credentials.Password =
        ini.ReadString(LoginSection, QStringLiteral("Password"), Credentials.Password);
}

bool WriteLogin(const QString& FilePath, const TCredentials& Credentials) {
    // All three texts are checked before anything is written, so a refused value leaves the file
    // as it was instead of half changed.
    if (!TIniFile::CanStore(Credentials.Host) || !TIniFile::CanStore(Credentials.Username) ||
        !TIniFile::CanStore(Credentials.Password))
        return false;
    TIniFile ini(FilePath);
    ini.WriteString(LoginSection, QStringLiteral("Host"), Credentials.Host);
    ini.WriteInteger(LoginSection, QStringLiteral("Port"), Credentials.Port);
    ini.WriteString(LoginSection, QStringLiteral("Username"), Credentials.Username);
    ini.WriteString(LoginSection, QStringLiteral("Password"), Credentials.Password);
    return ini.Save(TIniAccess::OwnerOnly);
}

bool WriteAccountLogin(const QString& FilePath, const QString& Hash, const QString& Username,
                       const QString& Password) {
    TIniFile ini(FilePath);
    // Each write is tried even after one fails, and the file is saved with the values that could
    // be stored; the result is false when any value was refused or the save failed.
    bool stored = ini.WriteString(LoginSection, QStringLiteral("Hash"), Hash);
    stored = ini.WriteString(LoginSection, QStringLiteral("Username"), Username) && stored;
    stored = ini.WriteString(LoginSection, QStringLiteral("Password"), Password) && stored;
    return ini.Save(TIniAccess::OwnerOnly) && stored;
}

QString GetPassword(const QString& Folder) {
    QFile f(Folder + PasswordFileName);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QByteArray bytes = f.readAll();
    // A file saved by an editor may start with a byte-order mark; it is no
    // part of the password.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

bool SetPassword(const QString& Folder, const QString& Value) {
    return WritePrivateFile(Folder + PasswordFileName, Value.toUtf8());
}

}  // namespace korvath
