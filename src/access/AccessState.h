#pragma once

#include <QString>
#include <QVector>

#include "access/AccessRules.h"
#include "access/Accounts.h"
#include "access/Credentials.h"

namespace korvath {

// The sign-in and access state of one run, owned by the application and
// passed by reference to whatever reads or changes it.
struct TAccessState {
    TCredentials Credentials;
    QString SettingsFolder;  // ends with "/"; set once at start-up
    QString LoginFilePath;   // the sign-in file in use
    TAccess UserAccess;      // the signed-in user's rules
    QVector<TAccount> Accounts;
};

}  // namespace korvath
