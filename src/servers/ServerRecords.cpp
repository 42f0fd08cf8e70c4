/*
 * Checks whether a text can be a server ID, and looks up the shared state by ID, folder or session
 * name; each search gives the first exact match's index, or -1.
 */
#include "servers/ServerRecords.h"

namespace korvath {

bool IsValidServerID(const QString& ID) {
    if (ID.startsWith(QLatin1Char('$')) || ID.startsWith(QLatin1Char('@')) ||
        ID.startsWith(QLatin1Char('%')))
        return false;
    // Any control character, DEL, ':', '.' or apostrophe is refused wherever it stands; an empty
    // ID passes every test.
    for (const QChar c : ID)
        if (c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char('\'') ||
            c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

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
    // Gives every entry the index of the session named by its ID, or -1 when none matches.
    for (TServer& s : Servers) s.SessionIndex = SearchSessionID(s.UXID);
}

}  // namespace korvath
