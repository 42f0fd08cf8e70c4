#pragma once

#include <QString>

#include "access/Credentials.h"

namespace korvath {

// Names of the client's local sign-in files, all in the settings folder.
inline const QString LoginIniName = QStringLiteral("login.ini");
inline const QString LoginAccessName = QStringLiteral("login.access");
inline const QString AccessLoginName = QStringLiteral("accesslogin.dat");
inline const QString PasswordFileName = QStringLiteral("password.dat");
inline const QString LoginSection = QStringLiteral("Login");

// The per-user folder of the client's local files: "VelmoraSoftware/Korvath/"
// inside DataRoot, ending with "/". Both levels are created when missing, for
// their owner alone (0700), and a folder others may enter is narrowed. An
// empty DataRoot means the user's generic data folder ($XDG_DATA_HOME, by
// default ~/.local/share); tests pass a folder of their own.
QString SettingsFolder(const QString& DataRoot = QString());

// Reads "Host", "Port", "Username" and "Password" of section "Login" of the INI
// file FilePath into Credentials. A missing file or key, or a "Port" that is
// not a port number, leaves that field as it was.
void ReadLogin(const QString& FilePath, TCredentials& Credentials);

// Writes the four fields of Credentials into section "Login" of FilePath, in
// the order Host, Port, Username, Password, creating the file when needed and
// keeping whatever else it holds, as a file of its owner's alone (0600). False
// when the file cannot be written or a field holds a line break (which a plain
// INI line cannot carry).
bool WriteLogin(const QString& FilePath, const TCredentials& Credentials);

// Writes "Hash", "Username" and "Password" into section "Login" of FilePath
// (the saved account sign-in), creating the file when needed and keeping
// whatever else it holds, as a file of its owner's alone (0600). False when the
// file cannot be written or a value holds a line break.
bool WriteAccountLogin(const QString& FilePath, const QString& Hash, const QString& Username,
                       const QString& Password);

// The whole content of "password.dat" in Folder, or the empty text when the
// file does not exist.
QString GetPassword(const QString& Folder);

// Replaces "password.dat" in Folder with Value, UTF-8 without byte-order mark
// and without line end, as a file of its owner's alone (0600).
bool SetPassword(const QString& Folder, const QString& Value);

}  // namespace korvath
