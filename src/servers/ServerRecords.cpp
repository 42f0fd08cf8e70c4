#include "servers/ServerRecords.h"

namespace korvath {

int TServerState::SearchServerID(const QString& AName) const {
    for (int i = 0; i < Servers.size(); ++i)
        if (Servers[i].UXID == AName) return i;
    return -1;
}

int TServerState::SearchServerFolder(const QString& AName) const {
    for (int i = 0; i < Servers.size(); ++i)
        if (Servers[i].Folder == AName) return i;
    return -1;
}

int TServerState::SearchSessionID(const QString& Name) const {
    for (int i = 0; i < Sessions.size(); ++i)
        if (Sessions[i].ID == Name) return i;
    return -1;
}

void TServerState::UpdateSessionIndexes() {
    for (TServer& s : Servers) s.SessionIndex = SearchSessionID(s.UXID);
}

}  // namespace korvath
