#pragma once

#include <QString>

#include "host/HostPath.h"

namespace korvath::HostPaths {

// Every path of the host's tree under the account's home. They start with "~/"
// and are always sent unquoted, so that the login shell expands "~". Parts
// taken from data (a folder name, an ID, a file name) are joined through
// THostPath, which escapes them.
//
// The folders and templates are made once by host/setup-host.sh; the client
// never creates them.

// Root of the tree and parent of every server folder.
inline const THostPath ServersRoot{"~/Servers/"};
// Folder of the service scripts, one per server ID.
inline const THostPath ServicesFolder{"~/Servers/Services/"};
inline const THostPath DataFolder{"~/Servers/Data/"};
// The server catalogue.
inline const THostPath CatalogueFile{"~/Servers/Data/info.conf"};
inline const THostPath TemplatesFolder{"~/Servers/Data/Templates/"};
// Template of the service scripts: a format text taking the ID and the folder.
inline const THostPath TemplateScript{"~/Servers/Data/Templates/template.sh"};
// Copied unchanged into each new server folder.
inline const THostPath TemplateEula{"~/Servers/Data/Templates/eula.txt"};
inline const THostPath TemplateStart{"~/Servers/Data/Templates/start.sh"};
// Store of server software: ".jar" files and folders.
inline const THostPath SoftwareFolder{"~/Servers/Data/Software/"};
// Scratch folder shared by all users: temporary hex files and zip archives.
inline const THostPath TempFolder{"~/Servers/Data/Temp/"};
// Account files, one per user, in the folder of the account's state.
inline const THostPath AccountsActive{"~/Servers/Data/Accounts/Active"};
inline const THostPath AccountsInactive{"~/Servers/Data/Accounts/Inactive"};
// Comma-separated list of the accounts signed in now.
inline const THostPath OnlineLog{"~/Servers/Data/Accounts/online.log"};

// A server's own folder, without a trailing delimiter.
inline THostPath ServerFolder(const QString& Folder) {
    return ServersRoot.Child(Folder);
}
// A file directly inside a server's folder.
inline THostPath ServerFile(const QString& Folder, const QString& Name) {
    return ServersRoot.Child(Folder).Child(Name);
}
// The service script of a server ID; running it starts the server.
inline THostPath ServiceScript(const QString& ID) {
    return ServicesFolder.Child(ID + QStringLiteral(".sh"));
}

}  // namespace korvath::HostPaths
