#pragma once

#include <QString>

namespace korvath::HostPaths {

// Every path of the host's tree under the account's home. They start with "~/"
// and are always sent unquoted, so that the login shell expands "~". Parts
// taken from data (a folder name, an ID, a file name) are appended as they are;
// callers that take them from a user make them safe with FixFileName first.
//
// The folders and templates are made once by host/setup-host.sh; the client
// never creates them.

// Root of the tree and parent of every server folder.
inline const QString ServersRoot = QStringLiteral("~/Servers/");
// Folder of the service scripts, one per server ID.
inline const QString ServicesFolder = QStringLiteral("~/Servers/Services/");
inline const QString DataFolder = QStringLiteral("~/Servers/Data/");
// The server catalogue.
inline const QString CatalogueFile = QStringLiteral("~/Servers/Data/info.conf");
inline const QString TemplatesFolder = QStringLiteral("~/Servers/Data/Templates/");
// Template of the service scripts: a format text taking the ID and the folder.
inline const QString TemplateScript = QStringLiteral("~/Servers/Data/Templates/template.sh");
// Copied unchanged into each new server folder.
inline const QString TemplateEula = QStringLiteral("~/Servers/Data/Templates/eula.txt");
inline const QString TemplateStart = QStringLiteral("~/Servers/Data/Templates/start.sh");
// Store of server software: ".jar" files and folders.
inline const QString SoftwareFolder = QStringLiteral("~/Servers/Data/Software/");
// The same store in the form used to build "%S/%S" paths into it.
inline const QString SoftwareFolderNoSlash = QStringLiteral("~/Servers/Data/Software");
// Scratch folder shared by all users: temporary hex files and zip archives.
inline const QString TempFolder = QStringLiteral("~/Servers/Data/Temp/");
// The same folder in the form used to build "%S/%S.zip" archive paths.
inline const QString TempFolderNoSlash = QStringLiteral("~/Servers/Data/Temp");
// Account files, one per user, in the folder of the account's state.
inline const QString AccountsActive = QStringLiteral("~/Servers/Data/Accounts/Active");
inline const QString AccountsInactive = QStringLiteral("~/Servers/Data/Accounts/Inactive");
// Comma-separated list of the accounts signed in now.
inline const QString OnlineLog = QStringLiteral("~/Servers/Data/Accounts/online.log");

// A server's own folder, without a trailing delimiter.
inline QString ServerFolder(const QString& Folder) {
    return ServersRoot + Folder;
}
// A file directly inside a server's folder.
inline QString ServerFile(const QString& Folder, const QString& Name) {
    return ServersRoot + Folder + QLatin1Char('/') + Name;
}
// The service script of a server ID; running it starts the server.
inline QString ServiceScript(const QString& ID) {
    return ServicesFolder + ID + QStringLiteral(".sh");
}

}  // namespace korvath::HostPaths
