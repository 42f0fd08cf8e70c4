#pragma once

#include <QString>
#include <functional>

#include "access/AccessState.h"
#include "access/HostKeyCheck.h"
#include "access/OnlineList.h"
#include "access/SecurityLogin.h"
#include "host/CommandRunner.h"
#include "host/HexTransfer.h"
#include "host/Prompts.h"
#include "ssh/SshSession.h"

namespace korvath {

// What signing in needs from the windows and from the rest of the program.
// The defaults describe a program without windows.
class ISignInHooks {
public:
    virtual ~ISignInHooks() = default;
    // The sidebar's first line, "Welcome, " followed by the user's ID.
    virtual void SetWelcomeText(const QString& Text) { (void)Text; }
    // The catalogue reload and the software list reload after a sign-in.
    virtual void ReloadServers() {}
    virtual void ReloadSoftwareList() {}
    // The login dialog, modal; true when it closed with its OK result.
    virtual bool ShowLoginDialog() { return false; }
    // The Security Login dialog, modal; true when it closed with its Yes result.
    virtual bool ShowSecurityLogin() { return false; }
    virtual void ShowMainWindow() {}
    virtual void HideMainWindow() {}
    virtual void PauseBackgroundWork() {}
    virtual void ResumeBackgroundWork() {}
    // The user gave up signing in: the program ends.
    virtual void EndProgram() {}
};

// The login name of the person running the program, which names a sign-in
// with the host's own credentials: "administrator (NAME)".
QString OperatingSystemUserName();

// How the program is signed in, by the saved sign-in file that did it. Only an
// account's sign-in puts the user on the host's online list.
enum class TLoginMode {
    // Not signed in by a saved file: signed off, or signed in through the
    // login dialog.
    None,
    // "login.ini": the host's own credentials.
    HostCredentials,
    // "login.access": an access file.
    AccessFile,
    // "accesslogin.dat": an account, by login key, user name and password.
    Account,
};

// Where the login dialog goes after "Login with account".
enum class TAccountLoginResult { SignedIn, ShowKeyPage, ShowAccountPage, StayOnPage };

// Signing in and out: the saved sign-in files at start-up and the login
// dialog's three methods. The online list and the administrator re-check have
// classes of their own, which the sign-in drives.
class TSignIn final {
public:
    TSignIn(TCommandRunner& Runner, THexTransfer& Transfer, TAccessState& Access, IPrompts& Prompts,
            ISignInHooks& Hooks);

    // Folder that holds "VelmoraSoftware/Korvath/"; empty means the user's
    // generic data folder. Tests use a folder of their own.
    QString DataRoot;
    // When set, the folder of the sign-in files itself, used instead of the
    // one inside DataRoot (the command-line client's --settings-dir).
    QString FixedSettingsFolder;
    // The known-hosts file the sign-in checks host keys against.
    QString KnownHostsFile;  // default: DefaultKnownHostsFile()
    // What the known-host check does with each outcome. A changed key is
    // always refused; the command-line client may accept a new key unasked.
    TKnownHostCheckPolicy HostKeyPolicy = SignInHostKeyPolicy;
    // The administrator re-check, valid for 60 seconds after the Security
    // Login confirmed it.
    TAdminRecheck AdminRecheck;
    // The login dialog's ReadHash: the login key last accepted by "Next".
    QString ReadHash;
    // How the program is signed in; None again once signed off, also when
    // the runner gave the session up (tell SignedOff).
    TLoginMode LoginMode = TLoginMode::None;

    const TCredentials& Credentials() const { return FAccess.Credentials; }

    // Start-up sign-in: the saved files "login.ini", "login.access" and
    // "accesslogin.dat" in that order, then the login dialog. False when the
    // user gave up (the program ends).
    bool BeginLogin();
    // The saved files of BeginLogin in their order, without the login dialog.
    // True when one of them signed in. With Complete false the sign-in is not
    // completed (no LoginDone: no welcome line, online list or reloads), for a
    // client that runs one command and leaves.
    bool SignInWithSavedFiles(bool Complete = true);
    // Why the saved files did not sign in, in a few words (the last file
    // tried and its reason, also when a message box has said so).
    QString LastSavedLoginError;
    bool ReadAccessLogin(QString* Error = nullptr);
    void ReadAccountLogin();
    // Opens and authenticates the program's session with Credentials; unless
    // TempSession, completes the sign-in with LoginDone.
    bool Login(bool TempSession);
    void LoginDone();
    void LogOff();
    // The runner gave the session up: nothing is signed in any more, and a
    // later LogOff leaves the online list alone.
    void SignedOff() { LoginMode = TLoginMode::None; }
    bool ShowLogin();
    void OpenLoginUI();
    // The signed-in user's ID into and out of the host's online list; false
    // when the list could not be read or written.
    bool AddOnline();
    bool RemoveOnline();
    void ClearSavedLogins();
    // Asks through an input box titled AuthInstruction; the empty text when
    // cancelled.
    QString KeyboardInteractivePrompt(const QString& AuthName, const QString& AuthInstruction,
                                      const QString& Prompt, bool Echo);
    // A connected (not authorised) session to Credentials with the known-host
    // check on; nullptr when it could not be opened, after telling the user
    // why when a host key was refused. Used by Login and the Security Login.
    ISshSessionPtr ConnectChecked();

    // The login dialog's actions.
    bool AccountKeyNext(const QString& KeyText);
    TAccountLoginResult AccountLogin(const QString& Username, const QString& Password,
                                     const std::function<void(const QString& Status)>& OnStatus);
    // "Credentials Login": empties Credentials before the connect dialog opens,
    // and completes the sign-in when it closed with OK.
    void BeginCredentialsLogin();
    void FinishCredentialsLogin();
    // The connect dialog's "Connect": true when signed in (the dialog closes).
    bool ConnectDialogConnect(const QString& Host, const QString& PortText, const QString& Username,
                              const QString& Password);
    bool AccessKeyLogin();
    void ShowHelp();

private:
    // The settings folder, fixed at the first use.
    QString Folder();
    // A new session to Credentials, not yet connected, with the known-host
    // check and the prompts of a sign-in.
    ISshSessionPtr NewSession();
    // Connects Session over IPv4. False, with Session disconnected, when that
    // failed; a refused host key is explained in a message box.
    bool ConnectSession(const ISshSessionPtr& Session);
    void ShowHostKeyRefusal(const ISshSession& Session);

    TCommandRunner& FRunner;
    THexTransfer& FTransfer;
    TAccessState& FAccess;
    IPrompts& FPrompts;
    ISignInHooks& FHooks;
    TOnlineList FOnlineList;
    // Why the last Login or ConnectChecked failed, when it did so silently.
    QString FLoginError;
    // Why the last ReadAccountLogin left Credentials empty.
    QString FAccountLoginError;
};

}  // namespace korvath
