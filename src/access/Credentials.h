#pragma once

#include <QString>
#include <cstdint>

namespace korvath {

// The SSH connection details every command runs under. No account name is
// assumed: the sign-in fills it with the account the host knows the user by.
struct TCredentials {
    QString Host;
    uint16_t Port = 22;
    QString Username;
    QString Password;

    bool operator==(const TCredentials&) const = default;
};

// Cipher key of login keys; only its low 16 bits matter.
inline constexpr int64_t LoginKeyCipherKey = 0x6B3D;

// The login key of Credentials: Host, Username, Password and Port, joined by
// single CR characters and enciphered with LoginKeyCipherKey.
QString MakeLoginKey(const TCredentials& Credentials);

// Decodes a login key into Credentials. False, with Credentials untouched,
// when the key does not decipher to at least four CR-separated fields whose
// fourth is a port number; fields after the fourth are ignored.
bool ParseLoginKey(const QString& Key, TCredentials& Credentials);

}  // namespace korvath
