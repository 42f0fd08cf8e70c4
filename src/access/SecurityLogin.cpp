#include "access/SecurityLogin.h"

#include "access/AccessChecks.h"
#include "access/SignIn.h"
#include "ssh/Exception.h"

namespace korvath {

namespace {

const QString SecurityLoginDisabled =
    QStringLiteral("Severe SSH autenthication error. Login disabled");
constexpr qint64 SecurityLoginValidMs = qint64{60} * 1000;

}  // namespace

bool TAdminRecheck::Authenticate() {
    if (!FAccess.UserAccess.AllowAdmin())
        AccessError(FPrompts,
                    QStringLiteral("You are not authorized to access administrator tasks."));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A confirmation from the future (the clock was set back) counts for nothing;
    // one from this very millisecond counts.
    if (LastSecurityLogin.isValid() && LastSecurityLogin <= now &&
        LastSecurityLogin.msecsTo(now) < SecurityLoginValidMs)
        return true;
    LastSecurityLogin = QDateTime();
    if (!FHooks.ShowSecurityLogin()) return false;
    LastSecurityLogin = QDateTime::currentDateTimeUtc();
    return true;
}

bool TSecurityLogin::Open(QString& ErrorLine) {
    Close();
    FSession = FSignIn.ConnectChecked();
    if (FSession) return true;
    ErrorLine = SecurityLoginDisabled;
    return false;
}

bool TSecurityLogin::Submit(const QString& Username, const QString& Password, QString& ErrorLine) {
    if (Username.isEmpty() || Password.isEmpty()) {
        ErrorLine = QStringLiteral("Username and password are required");
        return false;
    }
    // The host account whose password this proves is the one the client is
    // signed in with; the name typed is compared with it in lower case.
    const QString account = FSignIn.Credentials().Username;
    if (Username.toLower() != account.toLower()) {
        ErrorLine = QStringLiteral("Username is not supported.");
        return false;
    }
    if (!FSession) {
        ErrorLine = SecurityLoginDisabled;
        return false;
    }
    // Host account names are case-sensitive: the name typed in any case is
    // passed as the account's own name, which the check above has matched.
    bool ok = false;
    try {
        ok = FSession->AuthenticatePassword(account, Password);
    } catch (const Exception&) {
        ok = false;
    }
    if (!ok) ErrorLine = QStringLiteral("Authentication has failed.");
    return ok;
}

void TSecurityLogin::Close() {
    if (!FSession) return;
    FSession->Disconnect();
    FSession.reset();
}

}  // namespace korvath
