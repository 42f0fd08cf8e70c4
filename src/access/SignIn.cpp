/*
 * Signs the client in to the host by one of three saved routes or through the login dialog.
 * SignInWithSavedFiles tries login.ini credentials, then an access file with its saved password,
 * then a saved account key, moving on to the next file when a route fails. Each route fills
 * FAccess.Credentials and then calls Login, which replaces the runner's session and command
 * channel with a freshly connected and authenticated one. LoginDone then shows the welcome text,
 * puts account users on the host's online list and reloads the server and software lists. Each
 * finished dialog route clears the saved files before writing its own.
 */
#include "access/SignIn.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "access/PrivateFile.h"
#include "host/SilentAbort.h"
#include "ssh/Exception.h"

namespace korvath {

namespace {

const QString InvalidKeyTitle = QStringLiteral("Invalid key");
const QString InvalidKeyText = QStringLiteral("Sorry, that key is invalid.");
const QString DidNotWorkTitle = QStringLiteral("That didn't work");

// Empty host, user name and password, port 22: a sign-in with these fails.
void EmptyCredentials(TCredentials& Credentials) {
    Credentials.Host.clear();
    Credentials.Username.clear();
    Credentials.Password.clear();
    Credentials.Port = 22;
}

}  // namespace

QString OperatingSystemUserName() {
    // The effective user's account name from the password database; $USER is read only when
    // getpwuid finds no entry or no name.
    const passwd* pw = getpwuid(geteuid());
    if (pw != nullptr && pw->pw_name != nullptr) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

TSignIn::TSignIn(TCommandRunner& Runner, THexTransfer& Transfer, TAccessState& Access,
                 IPrompts& Prompts, ISignInHooks& Hooks)
    : AdminRecheck(Access, Prompts, Hooks),
      FRunner(Runner),
      FTransfer(Transfer),
      FAccess(Access),
      FPrompts(Prompts),
      FHooks(Hooks),
      FOnlineList(Transfer) {
    // Large transfers name their temporary file after the signed-in user.
    if (!FTransfer.UserID) FTransfer.UserID = [this] { return FAccess.UserAccess.UserID; };
}

QString TSignIn::Folder() {
    // The folder is worked out once and cached in FAccess.SettingsFolder; clearing that field, as
    // SignInWithSavedFiles does, makes the next call work it out again from DataRoot or
    // FixedSettingsFolder.
    if (FAccess.SettingsFolder.isEmpty()) {
        if (FixedSettingsFolder.isEmpty()) {
            FAccess.SettingsFolder = SettingsFolder(DataRoot);
        } else {
            // A fixed folder is only cleaned and given a trailing "/"; it is used as given, unlike
            // the folder SettingsFolder creates.
            FAccess.SettingsFolder = QDir::cleanPath(FixedSettingsFolder) + QLatin1Char('/');
        }
    }
    return FAccess.SettingsFolder;
}

// ---------------------------------------------------------------------------
// Start-up sign-in

bool TSignIn::BeginLogin() {
    // Saved files first, then the dialog; when both fail, the program is asked to end and false is
    // returned.
    if (SignInWithSavedFiles(true)) return true;
    if (ShowLogin()) return true;
    FHooks.EndProgram();
    return false;
}

bool TSignIn::SignInWithSavedFiles(bool Complete) {
    LastSavedLoginError.clear();
    FAccess.SettingsFolder.clear();
    const QString folder = Folder();
    LoginMode = TLoginMode::None;
    // The ID shown until a route sets a real one.
    FAccess.UserAccess.UserID = QStringLiteral("unknown");
    // Complete=false makes this a trial: each Login is made as a temporary one, so LoginDone
    // (welcome text, online list, reloads) does not run.
    const bool temp = !Complete;
    // Each failing route overwrites the reason, so LastSavedLoginError names the last file that
    // was tried.
    auto failed = [this](const QString& Reason) {
        LoginMode = TLoginMode::None;
        LastSavedLoginError = FAccess.LoginFilePath + QStringLiteral(": ") + Reason;
    };

    if (QFileInfo::exists(folder + LoginIniName)) {
        FAccess.LoginFilePath = folder + LoginIniName;
        // Keys missing from login.ini leave the credentials already held.
        ReadLogin(FAccess.LoginFilePath, FAccess.Credentials);
        LoginMode = TLoginMode::HostCredentials;
        if (Login(temp)) {
            // A credentials sign-in has no account or access file behind it, so the ID shown is
            // built from the local user's name.
            FAccess.UserAccess.UserID =
                QStringLiteral("administrator (%1)").arg(OperatingSystemUserName());
            if (Complete)
                FHooks.SetWelcomeText(QStringLiteral("Welcome, ") + FAccess.UserAccess.UserID);
            return true;
        }
        failed(FLoginError);
    }

    if (QFileInfo::exists(folder + LoginAccessName)) {
        FAccess.LoginFilePath = folder + LoginAccessName;
        QString error;
        if (ReadAccessLogin(&error)) {
            LoginMode = TLoginMode::AccessFile;
            if (Login(temp)) return true;
            failed(FLoginError);
        } else {
            failed(QStringLiteral("cannot read the access file: ") + error);
        }
    }

    if (QFileInfo::exists(folder + AccessLoginName)) {
        FAccess.LoginFilePath = folder + AccessLoginName;
        ReadAccountLogin();
        const QString accountError = FAccountLoginError;
        LoginMode = TLoginMode::Account;
        if (Login(temp)) return true;
        // When reading the account failed, its reason is reported instead of Login's: after
        // EmptyCredentials the Login above can only fail with "no host to connect to", which would
        // hide the real cause.
        failed(accountError.isEmpty() ? FLoginError : accountError);
    }

    // The error is still empty here only when none of the three files exists.
    if (LastSavedLoginError.isEmpty())
        LastSavedLoginError = QStringLiteral("no saved sign-in in %1").arg(folder);
    return false;
}

bool TSignIn::ReadAccessLogin(QString* Error) {
    TAccess access;
    // The read works on local copies, so only a read that succeeds replaces UserAccess and
    // Credentials.
    TCredentials credentials = FAccess.Credentials;
    QString error;
    // The password comes from password.dat in the settings folder, which AccessKeyLogin writes
    // when the file is chosen.
    if (!access.LoadFromFile(FAccess.LoginFilePath, GetPassword(Folder()), true, credentials,
                             &error)) {
        if (Error != nullptr) *Error = error;
        return false;
    }
    FAccess.UserAccess = access;
    FAccess.Credentials = credentials;
    return true;
}

void TSignIn::ReadAccountLogin() {
    FAccountLoginError.clear();
    const TIniFile ini(FAccess.LoginFilePath);
    const QString hash = ini.ReadString(LoginSection, QStringLiteral("Hash"), QString());
    const QString username = ini.ReadString(LoginSection, QStringLiteral("Username"), QString());
    const QString password = ini.ReadString(LoginSection, QStringLiteral("Password"), QString());

    // ParseLoginKey fills the credentials from the key; an invalid key empties them, so the Login
    // that follows in SignInWithSavedFiles fails at once.
    if (!ParseLoginKey(hash, FAccess.Credentials)) {
        FPrompts.MessageBox(InvalidKeyTitle, InvalidKeyText, TMsgKind::Warning, TMsgButtons::Ok);
        EmptyCredentials(FAccess.Credentials);
        FAccountLoginError = QStringLiteral("the saved login key is invalid");
        return;
    }
    // A session of its own to read the account; the sign-in that follows opens
    // the program's session with the same credentials.
    if (!Login(true)) {
        FAccountLoginError = FLoginError;
        return;
    }
    FAccess.Accounts = LoadAccountList(FTransfer.Files());
    const int index = FindAccount(FAccess.Accounts, username);
    // FindAccount gives a negative index for a name that matches no account in the list.
    if (index < 0) {
        EmptyCredentials(FAccess.Credentials);
        FAccountLoginError =
            QStringLiteral("no enabled account named \"%1\" on the host").arg(username);
        return;
    }
    // GetAccess signals a wrong password with ESilentAbort after telling the user; catching it
    // lets this saved route fail and SignInWithSavedFiles go on.
    try {
        FAccess.UserAccess = FAccess.Accounts[index].GetAccess(FTransfer, FPrompts, password);
    } catch (const ESilentAbort&) {
        EmptyCredentials(FAccess.Credentials);
        FAccountLoginError =
            QStringLiteral("the saved password of account \"%1\" is incorrect").arg(username);
    }
}

// ---------------------------------------------------------------------------
// The program's session

ISshSessionPtr TSignIn::NewSession() {
    ISshSessionPtr session = CreateSshSession(FAccess.Credentials.Host, FAccess.Credentials.Port);
    // An empty KnownHostsFile means the default known-hosts file.
    const QString file = KnownHostsFile.isEmpty() ? DefaultKnownHostsFile() : KnownHostsFile;
    session->SetKnownHostCheck(true, HostKeyPolicy, file);
    // The session calls this only while it runs, so the plain pointer stays
    // valid; a shared one would keep the session alive through itself.
    ISshSession* raw = session.get();
    session->SetPromptCallback([this, raw](const QString& AuthName, const QString& AuthInstruction,
                                           const QString& Prompt, bool Echo) {
        return KeyboardInteractivePrompt(
            AuthName, AuthInstruction,
            IsHostKeyQuestion(Prompt) ? HostKeyQuestionWithFingerprint(*raw, Prompt) : Prompt,
            Echo);
    });
    return session;
}

bool TSignIn::ConnectSession(const ISshSessionPtr& Session) {
    EnsureKnownHostsFolder(Session->GetKnownHostCheck().KnownHostsFile);
    try {
        // AF_INET asks for an IPv4 connection.
        Session->Connect(AF_INET);
        return true;
    } catch (const ESocketError& e) {
        FLoginError = e.Message();
    } catch (const ESshError& e) {
        FLoginError = e.Message();
    } catch (const Exception& e) {
        // Only the known-host check raises the base type: the key was refused.
        FLoginError = e.Message();
        ShowHostKeyRefusal(*Session);
    }
    // Each failure path ends here, so a session that did not connect is disconnected and the
    // caller gets false with the reason in FLoginError.
    Session->Disconnect();
    return false;
}

void TSignIn::ShowHostKeyRefusal(const ISshSession& Session) {
    const TKnownHostCheckState state = Session.LastKnownHostCheck();
    const THostKeyRefusal refusal =
        DescribeHostKeyRefusal(state, FAccess.Credentials.Host, FAccess.Credentials.Port,
                               Session.GetKnownHostCheck().KnownHostsFile);
    // A changed or revoked host key is shown as an error; any other refusal is shown as a warning.
    FPrompts.MessageBox(
        refusal.Title, refusal.Text,
        state == khcsMisMatch || state == khcsRevoked ? TMsgKind::Error : TMsgKind::Warning,
        TMsgButtons::Ok);
}

ISshSessionPtr TSignIn::ConnectChecked() {
    FLoginError.clear();
    // Unlike Login, the host is checked before a session is made and the runner's session and
    // channel are left alone; the returned session belongs to the caller.
    if (FAccess.Credentials.Host.isEmpty()) {
        FLoginError = QStringLiteral("no host to connect to");
        return nullptr;
    }
    ISshSessionPtr session;
    try {
        session = NewSession();
    } catch (const Exception& e) {
        FLoginError = e.Message();
        return nullptr;
    }
    return ConnectSession(session) ? session : nullptr;
}

bool TSignIn::Login(bool TempSession) {
    FLoginError.clear();
    // Whatever happens, the program's session and channel are the ones of this
    // attempt: no command goes on through an earlier sign-in.
    FRunner.SshExec.reset();
    FRunner.SshSession.reset();
    ISshSessionPtr session;
    try {
        session = NewSession();
    } catch (const Exception& e) {
        FLoginError = e.Message();
        return false;
    }
    // The runner holds the new session before it connects, so any failure below leaves the runner
    // with this attempt's session and no channel, never the earlier sign-in's.
    FRunner.SshSession = session;
    if (FAccess.Credentials.Host.isEmpty()) {
        FLoginError = QStringLiteral("no host to connect to");
        return false;
    }
    if (!ConnectSession(session)) return false;
    try {
        // The command channel is made before authentication; if making it fails, the session is
        // disconnected just as ConnectSession does for its own failures.
        FRunner.SshExec = CreateSshExec(session);
    } catch (const Exception& e) {
        FLoginError = e.Message();
        session->Disconnect();
        return false;
    }
    bool authorised = false;
    // A link that fails while signing in is not a wrong password: keep its own text.
    QString transportError;
    try {
        authorised = session->AuthenticatePassword(FAccess.Credentials.Username,
                                                   FAccess.Credentials.Password);
    } catch (const Exception& e) {
        transportError = e.Message();
    }
    // A link that drops during authentication keeps its exception text; a plain refusal gets the
    // fixed text.
    if (!authorised) {
        FLoginError = transportError.isEmpty()
                          ? QStringLiteral("the host refused the user name or password")
                          : transportError;
        // The user sees only a generic "Server Error" box; the detail stays in FLoginError for the
        // caller.
        FPrompts.MessageBox(QString(), QStringLiteral("Server Error"), TMsgKind::Information,
                            TMsgButtons::Ok);
        return false;
    }
    // A temporary sign-in (a trial, or the account read in ReadAccountLogin) skips LoginDone.
    if (!TempSession) LoginDone();
    return true;
}

QString TSignIn::KeyboardInteractivePrompt(const QString& AuthName, const QString& AuthInstruction,
                                           const QString& Prompt, bool Echo) {
    (void)AuthName;
    (void)Echo;  // the answer is typed in clear whatever the host asks
    // A cancelled box answers with empty text.
    return FPrompts.InputBox(AuthInstruction, Prompt, QString(), false).value_or(QString());
}

// ---------------------------------------------------------------------------
// Signed in and out

void TSignIn::LoginDone() {
    FHooks.SetWelcomeText(QStringLiteral("Welcome, ") + FAccess.UserAccess.UserID);
    // A new sign-in starts the runner's error count from zero.
    FRunner.ErrorCount = 0;
    // Only account sign-ins are put on the host's online list, under the account's user ID.
    if (LoginMode == TLoginMode::Account) {
        try {
            AddOnline();
        } catch (const Exception&) {
            // the online list is a courtesy; it never stops a sign-in
        }
    }
    FHooks.ReloadServers();
    FHooks.ReloadSoftwareList();
}

void TSignIn::LogOff() {
    // The entry is removed while LoginMode still says Account, since the test reads the mode that
    // the next line clears.
    if (LoginMode == TLoginMode::Account) RemoveOnline();
    LoginMode = TLoginMode::None;
}

bool TSignIn::ShowLogin() {
    // Background work is paused while the dialog is open and resumed whatever the dialog returned.
    FHooks.PauseBackgroundWork();
    const bool ok = FHooks.ShowLoginDialog();
    FHooks.ResumeBackgroundWork();
    return ok;
}

void TSignIn::OpenLoginUI() {
    // The current sign-in ends first, so an account user leaves the online list before another
    // sign-in begins.
    LogOff();
    FHooks.HideMainWindow();
    if (!ShowLogin()) {
        FHooks.EndProgram();
        return;
    }
    LoginDone();
    FHooks.ShowMainWindow();
}

bool TSignIn::AddOnline() {
    return FOnlineList.Add(FAccess.UserAccess.UserID);
}

bool TSignIn::RemoveOnline() {
    return FOnlineList.Remove(FAccess.UserAccess.UserID);
}

void TSignIn::ClearSavedLogins() {
    FAccess.UserAccess.Enabled = false;
    const QString folder = Folder();
    // Removes the three saved sign-in files, so the next start tries none of the old routes.
    for (const QString& name : {LoginAccessName, LoginIniName, AccessLoginName})
        if (QFileInfo::exists(folder + name)) QFile::remove(folder + name);
}

// ---------------------------------------------------------------------------
// The login dialog

bool TSignIn::AccountKeyNext(const QString& KeyText) {
    if (KeyText.isEmpty()) {
        FPrompts.MessageBox(InvalidKeyTitle,
                            QStringLiteral("Please enter the login key provided. It should be in "
                                           "full uppercase characters with numbers."),
                            TMsgKind::Warning, TMsgButtons::Ok);
        return false;
    }
    // The key is kept in ReadHash so AccountLogin can save it with the user name and password.
    ReadHash = KeyText;
    // A key that parses fills FAccess.Credentials, which the Login in AccountLogin then uses.
    if (!ParseLoginKey(ReadHash, FAccess.Credentials)) {
        FPrompts.MessageBox(InvalidKeyTitle, InvalidKeyText, TMsgKind::Warning, TMsgButtons::Ok);
        return false;
    }
    return true;
}

TAccountLoginResult TSignIn::AccountLogin(
    const QString& Username, const QString& Password,
    const std::function<void(const QString& Status)>& OnStatus) {
    auto status = [&](const QString& Text) {
        if (OnStatus) OnStatus(Text);
    };
    if (Username.isEmpty() || Password.isEmpty()) {
        FPrompts.MessageBox(QStringLiteral("Invalid username/password"),
                            QStringLiteral("The username and password cannot be blank!"),
                            TMsgKind::Warning, TMsgButtons::Ok);
        // StayOnPage keeps the dialog on the user name and password for correction; a failed Login
        // means the key's host details were wrong, so the key page is shown again.
        return TAccountLoginResult::StayOnPage;
    }
    status(QStringLiteral("Logging in..."));
    if (!Login(false)) {
        FPrompts.MessageBox(DidNotWorkTitle, QStringLiteral("The login access key is incorrect"),
                            TMsgKind::Warning, TMsgButtons::Ok);
        return TAccountLoginResult::ShowKeyPage;
    }
    status(QStringLiteral("Checking password..."));
    FAccess.Accounts = LoadAccountList(FTransfer.Files());
    const int index = FindAccount(FAccess.Accounts, Username);
    if (index < 0) {
        status(QStringLiteral("Error encountered"));
        // The message does not say whether the name or the password was wrong.
        FPrompts.MessageBox(DidNotWorkTitle, QStringLiteral("Incorrect username or password"),
                            TMsgKind::Warning, TMsgButtons::Ok);
        return TAccountLoginResult::ShowAccountPage;
    }
    status(QStringLiteral("Reading access..."));
    TAccess access;
    try {
        access = FAccess.Accounts[index].GetAccess(FTransfer, FPrompts, Password);
    } catch (const ESilentAbort&) {
        // GetAccess has said the password is wrong; the user may type it again.
        return TAccountLoginResult::ShowAccountPage;
    }
    // The saved files are cleared before the new one is written, so this account key becomes the
    // one saved sign-in.
    ClearSavedLogins();
    FAccess.UserAccess = access;
    FAccess.UserAccess.Enabled = true;
    WriteAccountLogin(Folder() + AccessLoginName, ReadHash, Username, Password);
    LoginDone();
    return TAccountLoginResult::SignedIn;
}

void TSignIn::BeginCredentialsLogin() {
    // The credentials dialog starts from empty fields and port 22.
    EmptyCredentials(FAccess.Credentials);
}

void TSignIn::FinishCredentialsLogin() {
    ClearSavedLogins();
    // The current credentials are saved as login.ini, the file SignInWithSavedFiles tries first.
    FAccess.LoginFilePath = Folder() + LoginIniName;
    WriteLogin(FAccess.LoginFilePath, FAccess.Credentials);
    LoginDone();
}

bool TSignIn::ConnectDialogConnect(const QString& Host, const QString& PortText,
                                   const QString& Username, const QString& Password) {
    bool ok = false;
    // Example: " 8022 " is trimmed and read as 8022; "80a", "0" and "70000" are refused before any
    // field changes.
    const int port = PortText.trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535) {
        FPrompts.MessageBox(QStringLiteral("Invalid port"),
                            QStringLiteral("\"%1\" is not a port number. Enter a whole number "
                                           "from 1 to 65535.")
                                .arg(PortText),
                            TMsgKind::Error, TMsgButtons::Ok);
        return false;
    }
    // The fields are stored only after the port is valid, so a refused entry leaves the previous
    // credentials as they were.
    FAccess.Credentials.Host = Host;
    FAccess.Credentials.Port = static_cast<uint16_t>(port);
    FAccess.Credentials.Username = Username;
    FAccess.Credentials.Password = Password;
    return Login(false);
}

bool TSignIn::AccessKeyLogin() {
    const QStringList files = FPrompts.OpenFiles(QStringLiteral("Load Access key"),
                                                 QStringLiteral("Access Files|*.access"), false);
    if (files.isEmpty() || files.first().isEmpty()) return false;
    FAccess.LoginFilePath = files.first();
    const std::optional<QString> password = FPrompts.InputBox(
        QStringLiteral("Enter Password"),
        QStringLiteral("Please enter the access file password. This is only required once."),
        QString(), true);
    if (!password) return false;
    // The password is saved before the file is read, since ReadAccessLogin reads it back from
    // password.dat.
    SetPassword(Folder(), *password);
    if (!ReadAccessLogin()) {
        FPrompts.MessageBox(
            QStringLiteral("Incorrect Password"),
            QStringLiteral("The password you entered is either incorrect, or the access file is "
                           "corrupt"),
            TMsgKind::Error, TMsgButtons::Ok);
        return false;
    }
    if (!Login(false)) return false;
    // Read before the saved files go: the chosen file may be the saved copy.
    QFile chosen(FAccess.LoginFilePath);
    // A file that cannot be opened gives empty content, and the saved copy is then empty.
    const QByteArray content = chosen.open(QIODevice::ReadOnly) ? chosen.readAll() : QByteArray();
    ClearSavedLogins();
    FAccess.UserAccess.Enabled = true;
    // The copy holds the host's credentials, enciphered: it is the user's alone.
    WritePrivateFile(Folder() + LoginAccessName, content);
    LoginDone();
    return true;
}

void TSignIn::ShowHelp() {
    const QStringList lines{
        QStringLiteral("Help with login"),
        QStringLiteral("================"),
        QString(),
        QStringLiteral("There are multiple ways to log in. Here is how to use each:"),
        QStringLiteral("1) Account login - the default login method. Enter your provided login "
                       "key and than authenticate with your username and password"),
        QString(),
        QStringLiteral("Other login methods"),
        QStringLiteral("2) Credential login - login as a guest using only the server username "
                       "and password"),
        QStringLiteral("3) Access login - use a login access file to sign in"),
    };
    FPrompts.MessageBox(QStringLiteral("Help"), lines.join(QLatin1Char('\r')),
                        TMsgKind::Information, TMsgButtons::Ok);
}

}  // namespace korvath
