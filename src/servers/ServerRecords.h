#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVector>

#include "host/HostPaths.h"

namespace korvath {

// Whether ID can name a server: its tmux session and its service script. tmux
// reads a target starting with "$", "@" or "%" as the number of a session,
// window or pane (even after "="), and ":" and "." separate a target's parts,
// so such IDs could reach another server's session. The service script
// template puts the ID between apostrophes, so an apostrophe or a control
// character is refused too.
bool IsValidServerID(const QString& ID);

// One game server as the catalogue knows it.
struct TServer {
    QString Name;
    QString Version;         // display text made from Software; never stored on the host
    QString Software;        // file or folder name in the host's software store
    bool Avalabile = false;  // the signed-in user may view this server; never stored
    QString UXID;            // server ID: names its tmux session and its service script
    QString Folder;          // folder name under ~/Servers/
    QImage Image;            // server icon
    int SessionIndex = -1;   // index into Sessions of the session named UXID, or -1
    // The catalogue line of a server hidden from the signed-in user, exactly as
    // read; empty for every other entry. Saving writes it back unchanged.
    QString StoredLine;

    bool Running() const { return SessionIndex != -1; }
    // The folder's path as the user reads it (unescaped: never for a command).
    QString GetPath() const { return HostPaths::ServersRoot.Text() + Folder; }
    // The folder's path for a command.
    THostPath FolderPath() const { return HostPaths::ServerFolder(Folder); }
};

// One tmux session on the host.
struct TSession {
    QString ID;
    QDateTime Created;  // local time
};

// The server records and the selected server, shared by every page.
class TServerState {
public:
    QVector<TServer> Servers;
    int SelectedServer = -1;
    QVector<TSession> Sessions;

    bool HasSelection() const { return SelectedServer >= 0 && SelectedServer < Servers.size(); }
    // A copy of the selected server; changing it leaves Servers untouched.
    TServer CurrentServer() const { return Servers.at(SelectedServer); }
    int SearchServerID(const QString& AName) const;
    int SearchServerFolder(const QString& AName) const;
    int SearchSessionID(const QString& Name) const;
    void UpdateSessionIndexes();
};

}  // namespace korvath
