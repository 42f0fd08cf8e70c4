#pragma once

#include <QString>

#include "TestHost.h"
#include "servers/ServerRecords.h"
#include "session/ClientSession.h"
#include "ssh/SshExec.h"

namespace korvath::test {

// Signs Session in to the test host and gives it one server, selected: Name,
// ID and Folder (below ~/Servers), which the test makes on the host itself.
inline void UseTestHostServer(TClientSession& Session, const TTestHost& Host, const QString& Name,
                              const QString& ID, const QString& Folder) {
    Session.Runner.SshSession = ConnectTestSession(Host);
    Session.Runner.SshExec = CreateSshExec(Session.Runner.SshSession);
    TServer server;
    server.Name = Name;
    server.UXID = ID;
    server.Folder = Folder;
    server.Avalabile = true;
    Session.Servers.Servers.append(server);
    Session.Servers.SelectedServer = 0;
}

}  // namespace korvath::test
