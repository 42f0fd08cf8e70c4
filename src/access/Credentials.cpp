#include "access/Credentials.h"

#include <QStringList>

#include "access/Cipher.h"
#include "access/DecimalText.h"

namespace korvath {

namespace {
constexpr QChar CR(u'\r');
}

QString MakeLoginKey(const TCredentials& Credentials) {
    const QString joined = Credentials.Host + CR + Credentials.Username + CR +
                           Credentials.Password + CR + QString::number(Credentials.Port);
    return EncryptString(joined, LoginKeyCipherKey);
}

bool ParseLoginKey(const QString& Key, TCredentials& Credentials) {
    const QStringList parts = DecryptString(Key, LoginKeyCipherKey).split(CR);
    if (parts.size() < 4) return false;
    // A port outside 0..65535 would not survive the 16-bit field unchanged, so
    // such a key counts as invalid like any other malformed port.
    const std::optional<uint16_t> port = ParsePort(parts[3]);
    if (!port) return false;
    Credentials.Host = parts[0];
    Credentials.Username = parts[1];
    Credentials.Password = parts[2];
    Credentials.Port = *port;
    return true;
}

}  // namespace korvath
