#pragma once

#include <QString>

#include "access/AccessRules.h"

namespace korvath::test {

// A server rule: its ID, whether it lets the server be seen, its pages and
// its actions.
inline TServerAccess ServerRule(const QString& ID, bool View, TServPageAccessSet Pages,
                                TServAccessSet Actions) {
    TServerAccess r;
    r.ServerID = ID;
    r.ViewServer = View;
    r.PagesAccess = Pages;
    r.SettingsAccess = Actions;
    return r;
}

inline TServerAccess ServerRule(const char* ID, bool View, TServPageAccessSet Pages,
                                TServAccessSet Actions) {
    return ServerRule(QString::fromUtf8(ID), View, Pages, Actions);
}

}  // namespace korvath::test
