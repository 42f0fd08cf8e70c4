#pragma once

#include <QDateTime>
#include <QString>

#include "access/AccessState.h"
#include "host/Prompts.h"
#include "ssh/SshSession.h"

namespace korvath {

class ISignInHooks;
class TSignIn;

// The administrator re-check: before an administrator task, the Security
// Login must have confirmed within the last 60 seconds that the person at the
// keyboard knows the host account's password.
class TAdminRecheck final {
public:
    TAdminRecheck(const TAccessState& Access, IPrompts& Prompts, ISignInHooks& Hooks)
        : FAccess(Access), FPrompts(Prompts), FHooks(Hooks) {}

    // The time of the last confirmation; invalid when there is none.
    QDateTime LastSecurityLogin;

    // True when the last confirmation is recent enough or the Security Login
    // confirms it now. A user without the administrator right is refused with
    // an access error (silent abort).
    bool Authenticate();

private:
    const TAccessState& FAccess;
    IPrompts& FPrompts;
    ISignInHooks& FHooks;
};

// The Security Login dialog's session and checks: a session of its own that
// proves the person at the keyboard knows the password of the host account
// the client is signed in with (Credentials.Username), as the host verifies it.
class TSecurityLogin final {
public:
    explicit TSecurityLogin(TSignIn& SignIn) : FSignIn(SignIn) {}
    ~TSecurityLogin() { Close(); }
    TSecurityLogin(const TSecurityLogin&) = delete;
    TSecurityLogin& operator=(const TSecurityLogin&) = delete;

    // Opens the dialog's own session; false (and ErrorLine set) when it cannot.
    bool Open(QString& ErrorLine);
    // "Login to Server": true when Username is the signed-in account's name
    // (in any case) and the host accepted the password for that account.
    bool Submit(const QString& Username, const QString& Password, QString& ErrorLine);
    void Close();

private:
    TSignIn& FSignIn;
    ISshSessionPtr FSession;
};

}  // namespace korvath
