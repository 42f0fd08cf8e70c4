// Signing in against the real host: the saved files at start-up, the login
// dialog's three methods, the online list, the Security Login, the host-key
// check, and the command-line client's saved sign-in and host-key options.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "CliProcess.h"
#include "RecordingSignInHooks.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "access/AccessState.h"
#include "access/Accounts.h"
#include "access/IniFile.h"
#include "access/LoginFiles.h"
#include "access/SignIn.h"

using namespace korvath;

namespace {

// A short name for QStringLiteral, used for the file's many literal strings.
#define Q(s) QStringLiteral(s)

// A path on the host; it is always put into shell commands unquoted, so the host's shell expands
// the tilde.
const QString OnlineLog = Q("~/Servers/Data/Accounts/online.log");
// The last line of the unknown-host-key question, looked for both in the dialog prompt and on the
// command-line client's standard error.
const QString Question = Q("Do you want to continue connecting (yes/no)?");

// Everything one sign-in needs, with a settings folder and known-hosts file
// of the test's own.
struct TRig {
    // The constructor body runs after Sign is built, so the two paths are set on a TSignIn that
    // already holds its references.
    TRig(const QString& DataRoot, const QString& KnownHosts) {
        Sign.DataRoot = DataRoot;
        Sign.KnownHostsFile = KnownHosts;
    }
    // Members are built in the order declared, so Runner, Transfer, Access, Prompts and Hooks all
    // exist before Sign takes references to them; moving Sign above them would hand it unbuilt
    // objects.
    TCommandRunner Runner;
    THexTransfer Transfer{Runner};
    TAccessState Access;
    test::ScriptedPrompts Prompts;
    test::RecordingSignInHooks Hooks;
    TSignIn Sign{Runner, Transfer, Access, Prompts, Hooks};

    // True only when the runner still has a session that answers a command with exactly "signed"
    // and a line end, which is how the tests tell a live sign-in from a failed or closed one.
    bool Signed() {
        QString data;
        return Runner.RunCommand(Q("echo signed"), data, false, false) && data == Q("signed\n");
    }
    // Keeps only prompts of kind message, each as title, " / ", text; a message with an empty
    // title reads " / Server Error", as several tests expect.
    QStringList Messages() const {
        QStringList m;
        for (const auto& c : Prompts.Calls)
            if (c.What == Q("message")) m << c.Title + Q(" / ") + c.Text;
        return m;
    }
};

using test::TCliResult;

TCliResult Cli(const QStringList& Args, const QByteArray& Input = QByteArray(),
               const QString& XdgDataHome = QString()) {
    return test::RunCli(Args, Input, XdgDataHome);
}

// An SSH public key blob of the given type: the type name and the key bytes,
// each preceded by its length.
QByteArray KeyBlob(const QByteArray& Type, const QByteArray& Key) {
    // Each part gets a four-byte big-endian length before it: a type of 11 bytes such as
    // "ssh-ed25519" is preceded by 00 00 00 0B, a 32-byte key by 00 00 00 20.
    QByteArray blob;
    for (const QByteArray& part : {Type, Key}) {
        const auto n = static_cast<quint32>(part.size());
        // The shifts take the length's bytes from most to least significant; the char cast keeps
        // the low 8 bits of each.
        blob.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
        blob.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
        blob.append(part);
    }
    return blob;
}

class SignInHost : public ::testing::Test {
protected:
    // Moves any existing Accounts folder on the host aside and makes an empty one, so each test
    // starts with no accounts and an empty online list; TearDown puts the original back.
    void SetUp() override {
        Host = test::TTestHost::Get(&Why);
        // Without a test host the test is skipped; TearDown still runs, but Saved is false, so the
        // host is left alone.
        if (Host == nullptr) GTEST_SKIP() << Why.toStdString();
        ASSERT_TRUE(Root.isValid());
        // The usual umask, which leaves new files readable by everyone.
        SavedUmask = umask(022);
        // A leftover saved copy is removed first because mv into an existing folder would put
        // Accounts inside it instead of renaming it; the && chain stops at the first failing step.
        test::HostShell(
            Q("mkdir -p ~/Servers/Data && rm -rf ~/Servers/Data/Accounts.saved-by-signin && "
              "if [ -e ~/Servers/Data/Accounts ]; then "
              "mv ~/Servers/Data/Accounts ~/Servers/Data/Accounts.saved-by-signin; fi && "
              "mkdir -p ~/Servers/Data/Accounts/Active ~/Servers/Data/Accounts/Inactive && "
              "printf '' > ~/Servers/Data/Accounts/online.log"));
        Saved = true;
        HostCreds = TCredentials{Host->Host, Host->Port, Host->User, Host->Password};
        // A host key line is the key type, a space and the base64 key; fewer than two fields ends
        // the test here.
        const QStringList key = Host->HostKeyLine.split(QLatin1Char(' '));
        ASSERT_GE(key.size(), 2);
        KeyType = key[0];
        KeyBase64 = key[1];
        // The bracketed host:port form that known-hosts files use for a host on its own port.
        HostName = QStringLiteral("[%1]:%2").arg(Host->Host).arg(Host->Port);
        KnownHosts = Root.filePath(Q("known_hosts"));
        // Holds the host's real key, so tests that do not look at host keys connect without the
        // question.
        WriteKnownHosts(KnownHosts, HostName + QLatin1Char(' ') + KeyType + QLatin1Char(' ') +
                                        KeyBase64 + QLatin1Char('\n'));
        DataRoot = Root.filePath(Q("data"));
        Folder = SettingsFolder(DataRoot);
    }

    void TearDown() override {
        if (SavedUmask) umask(*SavedUmask);
        if (!Saved) return;
        test::HostShell(
            Q("rm -rf ~/Servers/Data/Accounts && "
              "if [ -e ~/Servers/Data/Accounts.saved-by-signin ]; then "
              "mv ~/Servers/Data/Accounts.saved-by-signin ~/Servers/Data/Accounts; fi"));
    }

    std::unique_ptr<TRig> NewRig() { return std::make_unique<TRig>(DataRoot, KnownHosts); }

    // Truncate drops what an earlier case wrote; the ASSERT only leaves this helper, not the test.
    static void WriteKnownHosts(const QString& File, const QString& Text) {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text.toUtf8());
    }
    // A missing or unreadable file reads as an empty string, which the tests use to check that
    // nothing was recorded.
    static QString ReadLocal(const QString& File) {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Puts an account on the host, with the ViewUsers permission and the given password, at the
    // file name TAccount gives for its name and active flag.
    void AddAccount(const QString& Name, bool Active, const QString& Password) {
        TAccess rules;
        rules.UserID = Name;
        rules.FPerms = {TMainPerms::ViewUsers};
        test::HostShell(QStringLiteral("printf '%s' %1 > %2")
                            .arg(rules.ToString(Password, false, TCredentials()),
                                 TAccount{Name, Active, false}.GetFileName().Text()));
    }
    static QString OnlineList() {
        // || true makes a missing list read the same as an empty one.
        return test::HostShell(QStringLiteral("cat %1 2>/dev/null || true").arg(OnlineLog));
    }
    static void SetOnlineList(const QString& Text) {
        // The text is printf's format, so that \r and \n in it become line ends.
        test::HostShell(QStringLiteral("printf '%1' > %2").arg(Text, OnlineLog));
    }

    void ClearSavedFiles() {
        // All four saved-file names are removed, so each case starts from only the file it saves.
        for (const QString& name :
             {LoginIniName, LoginAccessName, AccessLoginName, PasswordFileName})
            QFile::remove(Folder + name);
    }
    void SaveLoginIni(const TCredentials& Creds) {
        ASSERT_TRUE(WriteLogin(Folder + LoginIniName, Creds));
    }
    // The access file is written with FilePassword while SetPassword stores SavedPassword, so
    // passing two different values leaves a saved password that differs from the file's.
    void SaveAccessFile(const QString& UserID, const QString& FilePassword,
                        const QString& SavedPassword) {
        TAccess rules;
        rules.UserID = UserID;
        rules.FPerms = {TMainPerms::ViewUsers};
        ASSERT_TRUE(rules.WriteToFile(Folder + LoginAccessName, FilePassword, true, HostCreds));
        ASSERT_TRUE(SetPassword(Folder, SavedPassword));
    }
    void SaveAccountLogin(const QString& Key, const QString& User, const QString& Password) {
        // Writes the saved account sign-in: the login key, user name and password under
        // LoginSection.
        TIniFile ini(Folder + AccessLoginName);
        ini.WriteString(LoginSection, Q("Hash"), Key);
        ini.WriteString(LoginSection, Q("Username"), User);
        ini.WriteString(LoginSection, Q("Password"), Password);
        ASSERT_TRUE(ini.Save());
    }

    // What the session shows of the host's key: "SHA256:" and the unpadded
    // base64 of the hash of the key blob.
    QString HostFingerprint() const {
        // The SHA-256 digest is 32 bytes, which is 44 base64 characters ending in one '='; without
        // the padding that leaves 43.
        const QByteArray blob = QByteArray::fromBase64(KeyBase64.toLatin1());
        return Q("SHA256:") +
               QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                                       .toBase64(QByteArray::OmitTrailingEquals));
    }
    // A known-hosts line for the test host with another key of the same type.
    QString OtherKeyLine() const {
        // Same type and host name but 32 'Z' bytes as the key, so the host is known and its key
        // differs.
        const QByteArray blob = KeyBlob(KeyType.toLatin1(), QByteArray(32, 'Z'));
        return HostName + QLatin1Char(' ') + KeyType + QLatin1Char(' ') +
               QString::fromLatin1(blob.toBase64()) + QLatin1Char('\n');
    }

    // The permission bits of a local file or folder in octal, or "missing".
    static std::string Mode(const QString& Path) {
        struct stat st {};
        // lstat does not follow a symlink; the mask keeps the permission, setuid, setgid and
        // sticky bits, so a plain 0600 file gives "0" plus "600".
        if (lstat(QFile::encodeName(Path).constData(), &st) != 0) return "missing";
        return "0" + QString::number(st.st_mode & 07777, 8).toStdString();
    }

    static QString OsUser() {
        // The effective user's name, which a host-credentials sign-in shows as "administrator
        // (name)".
        const passwd* pw = getpwuid(geteuid());
        return pw != nullptr ? QString::fromLocal8Bit(pw->pw_name) : QString();
    }

    // Filled by TTestHost::Get with the reason there is no test host.
    QString Why;
    const test::TTestHost* Host = nullptr;
    // Set only once SetUp has moved the host's Accounts folder aside, so TearDown restores only
    // what it moved.
    bool Saved = false;
    std::optional<mode_t> SavedUmask;
    // Local temporary folder holding the known-hosts file, the settings root and test files;
    // removed with the fixture.
    QTemporaryDir Root;
    TCredentials HostCreds;
    QString KeyType, KeyBase64, HostName;
    QString KnownHosts, DataRoot, Folder;
};

TEST_F(SignInHost, EachSavedFileSignsInAtStartUp) {
    AddAccount(Q("carla"), true, Q("c-pw"));
    struct Case {
        const char* Name;
        std::function<void()> Save;
        TLoginMode Mode;
        QString UserID;
        QString Online;  // the online list afterwards
    };
    // Only the account sign-in puts the user on the online list; host credentials show the OS user
    // as administrator.
    const Case cases[] = {
        {"login.ini", [&] { SaveLoginIni(HostCreds); }, TLoginMode::HostCredentials,
         QStringLiteral("administrator (%1)").arg(OsUser()), QString()},
        {"login.access", [&] { SaveAccessFile(Q("fileuser"), Q("file pw"), Q("file pw")); },
         TLoginMode::AccessFile, Q("fileuser"), QString()},
        {"accesslogin.dat",
         [&] { SaveAccountLogin(MakeLoginKey(HostCreds), Q("carla"), Q("c-pw")); },
         TLoginMode::Account, Q("carla"), Q("carla,")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case clears the saved files and the online list first, so nothing from the previous
        // case can sign in or show on the list.
        ClearSavedFiles();
        SetOnlineList(QString());
        c.Save();
        auto rig = NewRig();
        // BeginLogin must neither throw nor return false.
        ASSERT_NO_THROW(EXPECT_TRUE(rig->Sign.BeginLogin()));
        EXPECT_EQ(rig->Sign.LoginMode, c.Mode);
        EXPECT_EQ(rig->Access.UserAccess.UserID, c.UserID);
        ASSERT_FALSE(rig->Hooks.WelcomeTexts.isEmpty());
        EXPECT_EQ(rig->Hooks.WelcomeTexts.last(), Q("Welcome, ") + c.UserID);
        EXPECT_GE(rig->Hooks.ServerReloads, 1);
        EXPECT_GE(rig->Hooks.SoftwareReloads, 1);
        // A saved file that works signs in without opening the login dialog or asking anything.
        EXPECT_EQ(rig->Hooks.LoginDialogs, 0);
        EXPECT_TRUE(rig->Prompts.Calls.empty());
        EXPECT_TRUE(rig->Signed());
        // The account rules are in force for the access file and the account, not for a
        // host-credentials sign-in.
        EXPECT_EQ(rig->Access.UserAccess.Enabled, c.Mode != TLoginMode::HostCredentials);
        EXPECT_EQ(OnlineList(), c.Online);
        // Signing off takes the account off the online list again.
        rig->Sign.LogOff();
        EXPECT_EQ(rig->Sign.LoginMode, TLoginMode::None);
        EXPECT_EQ(OnlineList(), QString());
    }
}

TEST_F(SignInHost, AFailingSavedFileLeadsToTheLoginDialog) {
    AddAccount(Q("carla"), true, Q("c-pw"));
    AddAccount(Q("dora"), false, Q("d-pw"));
    const QString key = MakeLoginKey(HostCreds);
    TCredentials wrongHostPassword = HostCreds;
    wrongHostPassword.Password = Q("not the password");
    // What a failed account sign-in leaves in the credentials: empty host, user and password, and
    // port 22.
    const TCredentials emptied{QString(), 22, QString(), QString()};
    struct Case {
        const char* Name;
        std::function<void()> Save;
        QStringList Messages;
        bool CredentialsEmptied;
    };
    // Only three cases show a message; the others fail silently, yet every one opens the login
    // dialog once.
    const Case cases[] = {
        {"wrong host password in login.ini",
         [&] { SaveLoginIni(wrongHostPassword); },
         {Q(" / Server Error")},
         false},
        {"access file with another password saved",
         [&] { SaveAccessFile(Q("fileuser"), Q("file pw"), Q("other")); },
         {},
         false},
        {"invalid key",
         [&] { SaveAccountLogin(Q("0123ABCD"), Q("carla"), Q("c-pw")); },
         {Q("Invalid key / Sorry, that key is invalid.")},
         true},
        {"no such account", [&] { SaveAccountLogin(key, Q("nobody"), Q("c-pw")); }, {}, true},
        {"disabled account", [&] { SaveAccountLogin(key, Q("dora"), Q("d-pw")); }, {}, true},
        {"name in other letter case",
         [&] { SaveAccountLogin(key, Q("Carla"), Q("c-pw")); },
         {},
         true},
        {"wrong account password",
         [&] { SaveAccountLogin(key, Q("carla"), Q("wrong")); },
         {Q("Incorrect password / The password is incorrect.")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearSavedFiles();
        c.Save();
        auto rig = NewRig();
        // One Ok is queued for each message the case expects, to answer its message box.
        for (qsizetype i = 0; i < c.Messages.size(); ++i) rig->Prompts.QueueOk();
        ASSERT_NO_THROW(EXPECT_FALSE(rig->Sign.BeginLogin()));
        EXPECT_EQ(rig->Messages(), c.Messages);
        EXPECT_EQ(rig->Hooks.LoginDialogs, 1);
        EXPECT_EQ(rig->Hooks.Ended, 1);
        EXPECT_EQ(rig->Sign.LoginMode, TLoginMode::None);
        EXPECT_TRUE(rig->Hooks.WelcomeTexts.isEmpty());
        // Even a silent failure leaves its reason in LastSavedLoginError.
        EXPECT_FALSE(rig->Sign.LastSavedLoginError.isEmpty());
        // Only the account-login cases empty the credentials; the others are not checked here.
        if (c.CredentialsEmptied) {
            EXPECT_EQ(rig->Access.Credentials, emptied);
        }
        // No session of a failed attempt is left to run commands.
        EXPECT_FALSE(rig->Signed());
        EXPECT_EQ(OnlineList(), QString());
    }
}

TEST_F(SignInHost, OnlineListAddsAndRemovesOneIDEach) {
    auto rig = NewRig();
    rig->Access.Credentials = HostCreds;
    // Signs in with the host credentials first, so AddOnline and RemoveOnline have a session on
    // the host to work through.
    ASSERT_TRUE(rig->Sign.Login(true));
    struct Case {
        QString Before, UserID;
        bool Add;
        QString After;
    };
    // Worked through: removing a from "a,a,b," drops only the first a; adding b to "b," adds no
    // second copy; the CR LF in "x,\r\ny," is gone once z is added; removing an absent a changes
    // nothing; "Alice" and "alice" are different IDs.
    const Case cases[] = {
        {Q("a,b,"), Q("a"), false, Q("b,")},
        {Q("b,"), Q("b"), true, Q("b,")},
        {QString(), Q("c"), true, Q("c,")},
        {Q("x,\\r\\ny,"), Q("z"), true, Q("x,y,z,")},
        {Q("a,a,b,"), Q("a"), false, Q("a,b,")},
        {Q("b,"), Q("a"), false, Q("b,")},
        {Q("Alice,"), Q("alice"), true, Q("Alice,alice,")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Before + Q(" ") + c.UserID).toStdString());
        SetOnlineList(c.Before);
        // AddOnline and RemoveOnline take the ID from UserAccess, so it is set per case.
        rig->Access.UserAccess.UserID = c.UserID;
        if (c.Add)
            rig->Sign.AddOnline();
        else
            rig->Sign.RemoveOnline();
        EXPECT_EQ(OnlineList(), c.After);
    }
    // A list that is not there yet is made; one that cannot be read (here:
    // writable but not readable) is left as it is, whoever signs in or off.
    test::HostShell(QStringLiteral("rm -f %1").arg(OnlineLog));
    rig->Access.UserAccess.UserID = Q("first");
    EXPECT_TRUE(rig->Sign.AddOnline());
    EXPECT_EQ(OnlineList(), Q("first,"));
    SetOnlineList(Q("a,b,"));
    // Mode 200 lets the owner write but not read the list; both calls then report failure, and
    // once it is readable again the list is still "a,b,".
    test::HostShell(QStringLiteral("chmod 200 %1").arg(OnlineLog));
    for (const bool add : {true, false}) {
        rig->Access.UserAccess.UserID = add ? Q("c") : Q("a");
        EXPECT_FALSE(add ? rig->Sign.AddOnline() : rig->Sign.RemoveOnline());
    }
    test::HostShell(QStringLiteral("chmod 644 %1").arg(OnlineLog));
    EXPECT_EQ(OnlineList(), Q("a,b,"));

    // Only a saved account sign-in touches the list when signing off, and
    // not once the runner has given the session up.
    for (const bool accountGivenUp : {false, true}) {
        SetOnlineList(Q("a,b,"));
        rig->Access.UserAccess.UserID = Q("a");
        // In both rounds a is the signed-in ID and on the list, so any removal by LogOff would
        // show: host credentials never remove it, and an account whose runner called SignedOff no
        // longer does.
        rig->Sign.LoginMode = accountGivenUp ? TLoginMode::Account : TLoginMode::HostCredentials;
        if (accountGivenUp) rig->Sign.SignedOff();
        rig->Sign.LogOff();
        EXPECT_EQ(OnlineList(), Q("a,b,"));
        EXPECT_EQ(rig->Sign.LoginMode, TLoginMode::None);
    }
    EXPECT_TRUE(rig->Prompts.Calls.empty());
}

TEST_F(SignInHost, LoginDialogAccountLogin) {
    AddAccount(Q("carla"), true, Q("c-pw"));
    AddAccount(Q("dora"), false, Q("d-pw"));
    SaveLoginIni(HostCreds);  // replaced by the account sign-in
    // The two statuses every attempt reports before the account is looked up.
    const QStringList upToAccount{Q("Logging in..."), Q("Checking password...")};
    struct Case {
        QString User, Password;
        TAccountLoginResult Result;
        QStringList Statuses;
        QStringList Messages;
    };
    // Worked through: "Carla" in other case and the disabled dora fail at the look-up with "Error
    // encountered"; a wrong password gets as far as "Reading access..." and then shows its
    // message; the right one signs in.
    const Case cases[] = {
        {Q("Carla"),
         Q("c-pw"),
         TAccountLoginResult::ShowAccountPage,
         upToAccount + QStringList{Q("Error encountered")},
         {Q("That didn't work / Incorrect username or password")}},
        {Q("dora"),
         Q("d-pw"),
         TAccountLoginResult::ShowAccountPage,
         upToAccount + QStringList{Q("Error encountered")},
         {Q("That didn't work / Incorrect username or password")}},
        {Q("carla"),
         Q("wrong"),
         TAccountLoginResult::ShowAccountPage,
         upToAccount + QStringList{Q("Reading access...")},
         {Q("Incorrect password / The password is incorrect.")}},
        {Q("carla"),
         Q("c-pw"),
         TAccountLoginResult::SignedIn,
         upToAccount + QStringList{Q("Reading access...")},
         {}},
    };
    const QString key = MakeLoginKey(HostCreds);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.User + Q("/") + c.Password).toStdString());
        auto rig = NewRig();
        // The key made from the host credentials must pass the key page before AccountLogin is
        // tried.
        ASSERT_TRUE(rig->Sign.AccountKeyNext(key));
        for (qsizetype i = 0; i < c.Messages.size(); ++i) rig->Prompts.QueueOk();
        QStringList statuses;
        EXPECT_EQ(
            rig->Sign.AccountLogin(c.User, c.Password, [&](const QString& s) { statuses << s; }),
            c.Result);
        EXPECT_EQ(statuses, c.Statuses);
        EXPECT_EQ(rig->Messages(), c.Messages);
        // A failed attempt keeps the saved host sign-in in place.
        if (c.Result != TAccountLoginResult::SignedIn) {
            EXPECT_TRUE(QFile::exists(Folder + LoginIniName));
            continue;
        }
        // A dialog sign-in leaves LoginMode at None, unlike a start-up from the saved account
        // file, which sets Account.
        EXPECT_EQ(rig->Sign.LoginMode, TLoginMode::None);
        EXPECT_EQ(rig->Access.UserAccess.UserID, Q("carla"));
        EXPECT_TRUE(rig->Access.UserAccess.Enabled);
        EXPECT_EQ(rig->Hooks.WelcomeTexts.last(), Q("Welcome, carla"));
        EXPECT_FALSE(QFile::exists(Folder + LoginIniName));
        // The saved password is for the user's eyes only.
        EXPECT_EQ(Mode(Folder + AccessLoginName), "0600");
        // 0700 although the umask of 022 would give 0755 to a new folder.
        EXPECT_EQ(Mode(Folder), "0700");
        const TIniFile saved(Folder + AccessLoginName);
        EXPECT_EQ(saved.Value(LoginSection, Q("Hash")), key);
        EXPECT_EQ(saved.Value(LoginSection, Q("Username")), Q("carla"));
        EXPECT_EQ(saved.Value(LoginSection, Q("Password")), Q("c-pw"));
        EXPECT_EQ(OnlineList(), QString());  // not until a start-up signs in with the file
    }

    // A key whose host password is wrong sends the user back to the key page.
    TCredentials wrong = HostCreds;
    wrong.Password = Q("nope");
    auto rig = NewRig();
    // A key built from a wrong host password still passes the key page; the password only fails
    // when AccountLogin connects.
    ASSERT_TRUE(rig->Sign.AccountKeyNext(MakeLoginKey(wrong)));
    // Two Oks, one for each of the two messages below.
    rig->Prompts.QueueOk();
    rig->Prompts.QueueOk();
    EXPECT_EQ(rig->Sign.AccountLogin(Q("carla"), Q("c-pw"), {}), TAccountLoginResult::ShowKeyPage);
    EXPECT_EQ(rig->Messages(),
              (QStringList{Q(" / Server Error"),
                           Q("That didn't work / The login access key is incorrect")}));
}

TEST_F(SignInHost, LoginDialogCredentialsAndAccessKey) {
    // A saved account sign-in with placeholder values; the credentials sign-in must remove it, as
    // checked further down.
    SaveAccountLogin(Q("X"), Q("x"), Q("x"));
    auto rig = NewRig();
    rig->Access.Credentials = HostCreds;
    rig->Access.UserAccess.UserID = Q("unknown");  // as start-up leaves it
    // BeginCredentialsLogin empties the credentials down to port 22 before the dialog fills them.
    rig->Sign.BeginCredentialsLogin();
    EXPECT_EQ(rig->Access.Credentials, (TCredentials{QString(), 22, QString(), QString()}));
    // One Ok for the " / Server Error" message the wrong password brings.
    rig->Prompts.QueueOk();
    EXPECT_FALSE(rig->Sign.ConnectDialogConnect(Host->Host, QString::number(Host->Port), Host->User,
                                                Q("wrong")));
    EXPECT_EQ(rig->Messages(), QStringList{Q(" / Server Error")});
    EXPECT_TRUE(rig->Sign.ConnectDialogConnect(Host->Host, QString::number(Host->Port), Host->User,
                                               Host->Password));
    // Finishing saves the host credentials to the login file, mode 0600, and leaves no account
    // file behind.
    rig->Sign.FinishCredentialsLogin();
    EXPECT_TRUE(rig->Signed());
    EXPECT_FALSE(QFile::exists(Folder + AccessLoginName));
    // Seeded with values unlike every field, so the check only passes if ReadLogin overwrites all
    // four.
    TCredentials saved{Q("-"), 1, Q("-"), Q("-")};
    ReadLogin(Folder + LoginIniName, saved);
    EXPECT_EQ(saved, HostCreds);
    EXPECT_EQ(Mode(Folder + LoginIniName), "0600");
    EXPECT_EQ(rig->Hooks.WelcomeTexts.last(), Q("Welcome, unknown"));
    EXPECT_EQ(rig->Sign.LoginMode, TLoginMode::None);

    // Access Key: the chosen file is copied, its password kept.
    const QString file = Root.filePath(Q("given.access"));
    TAccess rules;
    rules.UserID = Q("fileuser");
    ASSERT_TRUE(rules.WriteToFile(file, Q("file pw"), true, HostCreds));
    auto access = NewRig();
    // The first answer goes to the file chooser, the second to the password prompt.
    access->Prompts.QueueFiles({file});
    access->Prompts.QueueInput(Q("file pw"));
    EXPECT_TRUE(access->Sign.AccessKeyLogin());
    EXPECT_TRUE(access->Signed());
    EXPECT_EQ(access->Access.UserAccess.UserID, Q("fileuser"));
    EXPECT_TRUE(access->Access.UserAccess.Enabled);
    // The host credentials come out of the access file, which was written with them.
    EXPECT_EQ(access->Access.Credentials, HostCreds);
    EXPECT_EQ(ReadLocal(Folder + LoginAccessName), ReadLocal(file));
    EXPECT_FALSE(QFile::exists(Folder + LoginIniName));
    EXPECT_EQ(GetPassword(Folder), Q("file pw"));
    EXPECT_EQ(access->Hooks.WelcomeTexts.last(), Q("Welcome, fileuser"));
    EXPECT_EQ(Mode(Folder + LoginAccessName), "0600");
    EXPECT_EQ(Mode(Folder + PasswordFileName), "0600");
}

// The Security Login proves the password of the account the client is signed
// in with, its name typed in any case; the host itself checks the password.
// Signed in as an account the host does not have, the name of the host's own
// account is refused even with its right password, and the signed-in name is
// what the host is asked about.
TEST_F(SignInHost, SecurityLoginProvesTheSignedInAccount) {
    // Upper-cases every second character from the first, so "tester" becomes "TeStEr".
    QString mixedCase = Host->User;
    for (qsizetype i = 0; i < mixedCase.size(); i += 2) mixedCase[i] = mixedCase[i].toUpper();
    // A name the host has no account for, built from the host user's.
    const QString other = Q("mc-") + Host->User;
    struct Case {
        QString Account, User, Password;
        bool Ok;
        QString Error;
    };
    // Worked through: "root" and the other name are refused by name; the host user typed in mixed
    // case reaches the host and fails only on the wrong password; signed in as the other name, the
    // host's own user is refused, while the other name in upper case passes the name check and
    // fails at the host.
    const Case cases[] = {
        {Host->User, Q("root"), Host->Password, false, Q("Username is not supported.")},
        {Host->User, other, Host->Password, false, Q("Username is not supported.")},
        {Host->User, mixedCase, Q("wrong"), false, Q("Authentication has failed.")},
        {Host->User, mixedCase, Host->Password, true, QString()},
        {other, Host->User, Host->Password, false, Q("Username is not supported.")},
        {other, other.toUpper(), Host->Password, false, Q("Authentication has failed.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Account + Q(" types ") + c.User).toStdString());
        auto rig = NewRig();
        rig->Access.Credentials = HostCreds;
        // Only the user name differs from the host credentials, which makes the case's account the
        // signed-in one.
        rig->Access.Credentials.Username = c.Account;
        TSecurityLogin login(rig->Sign);
        QString error;
        // Opening must succeed in every case, so each failure comes from Submit.
        ASSERT_TRUE(login.Open(error)) << error.toStdString();
        EXPECT_EQ(login.Submit(c.User, c.Password, error), c.Ok);
        EXPECT_EQ(error, c.Error);
        // Results come back through the error text; no prompt is shown.
        EXPECT_TRUE(rig->Prompts.Calls.empty());
    }
}

TEST_F(SignInHost, AskedAboutAnUnknownHostKeyWithItsFingerprint) {
    struct Case {
        std::optional<QString> Answer;
        bool Accepted;
    };
    // Only the exact "yes" accepts; "Yes", "no" and a cancelled prompt all refuse.
    const Case cases[] = {
        {Q("no"), false}, {Q("Yes"), false}, {std::nullopt, false}, {Q("yes"), true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer.value_or(Q("(cancelled)")).toStdString());
        // A folder that does not exist yet, as ~/.ssh may not.
        const QString folder = Root.filePath(QStringLiteral("ssh%1").arg(++n));
        auto rig = NewRig();
        // A known-hosts file in a folder that does not exist yet, so the host's key is unknown.
        rig->Sign.KnownHostsFile = folder + Q("/known_hosts");
        rig->Access.Credentials = HostCreds;
        rig->Prompts.QueueInput(c.Answer);
        // A refusal also shows a warning, which needs its own Ok.
        if (!c.Accepted) rig->Prompts.QueueOk();
        EXPECT_EQ(rig->Sign.Login(true), c.Accepted);
        ASSERT_GE(rig->Prompts.Calls.size(), 1u);
        const auto& asked = rig->Prompts.Calls[0];
        EXPECT_EQ(asked.What, Q("input"));
        EXPECT_EQ(asked.Title,
                  QStringLiteral("The authenticity of host \"%1\" can't be established.")
                      .arg(Host->Host));
        // The question has two lines: one holding the fingerprint, then the yes/no question.
        const QStringList lines = asked.Text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].contains(HostFingerprint())) << lines[0].toStdString();
        EXPECT_EQ(lines[1], Question);
        // The folder is made for its owner alone: the exact flag set, with nothing for group or
        // others, means mode 0700.
        EXPECT_EQ(QFileInfo(folder).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        const QString recorded = ReadLocal(rig->Sign.KnownHostsFile);
        EXPECT_EQ(rig->Signed(), c.Accepted);
        if (!c.Accepted) {
            // The warning's text is taken from the recorded prompt itself, so only its title is
            // fixed here.
            EXPECT_EQ(rig->Messages(),
                      QStringList{Q("Host key refused / ") + rig->Prompts.Calls[1].Text});
            EXPECT_EQ(rig->Prompts.Calls[1].Kind, TMsgKind::Warning);
            EXPECT_EQ(recorded, QString());
            continue;
        }
        EXPECT_TRUE(recorded.startsWith(HostName + QLatin1Char(' ') + KeyType + QLatin1Char(' ') +
                                        KeyBase64))
            << recorded.toStdString();
        // The recorded key is accepted without a question.
        auto again = NewRig();
        again->Sign.KnownHostsFile = rig->Sign.KnownHostsFile;
        again->Access.Credentials = HostCreds;
        EXPECT_TRUE(again->Sign.Login(true));
        EXPECT_TRUE(again->Prompts.Calls.empty());
    }
}

TEST_F(SignInHost, AChangedHostKeyIsRefusedWithoutAQuestion) {
    // The file holds another key for this very host, so the host's key counts as changed rather
    // than unknown.
    WriteKnownHosts(KnownHosts, OtherKeyLine());
    auto rig = NewRig();
    rig->Access.Credentials = HostCreds;
    rig->Prompts.QueueOk();
    EXPECT_FALSE(rig->Sign.Login(false));
    ASSERT_EQ(rig->Prompts.Calls.size(), 1u);
    EXPECT_EQ(rig->Prompts.Calls[0].Title, Q("Host key changed"));
    // Error kind, where the refused unknown key gave a Warning.
    EXPECT_EQ(rig->Prompts.Calls[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(rig->Prompts.Calls[0].Text.contains(KnownHosts));
    EXPECT_FALSE(rig->Signed());
    EXPECT_TRUE(rig->Hooks.WelcomeTexts.isEmpty());
    // The file keeps the other key; nothing is overwritten.
    EXPECT_EQ(ReadLocal(KnownHosts), OtherKeyLine());

    // The Security Login's own session is refused the same way.
    rig->Prompts.QueueOk();
    TSecurityLogin login(rig->Sign);
    QString error;
    // Open fails with a fixed error text and a second "Host key changed" prompt.
    EXPECT_FALSE(login.Open(error));
    EXPECT_EQ(error, Q("Severe SSH autenthication error. Login disabled"));
    EXPECT_EQ(rig->Prompts.Calls.size(), 2u);
    EXPECT_EQ(rig->Prompts.Calls[1].Title, Q("Host key changed"));
}

TEST_F(SignInHost, CliSignsInWithTheSavedFiles) {
    AddAccount(Q("carla"), true, Q("c-pw"));
    const QString key = MakeLoginKey(HostCreds);
    const QStringList run{Q("run"), Q("echo hi")};
    struct Case {
        const char* Name;
        std::function<void()> Save;
        bool ByEnvironment;  // the folder from XDG_DATA_HOME instead of --settings-dir
        int Code;
        QString ErrorPart;  // of the one line on standard error
    };
    // The failing cases all exit with 3 and print one line: the dialog's title and text joined by
    // ": " rather than " / ", so "Invalid key / Sorry, that key is invalid." becomes "Invalid key:
    // Sorry, that key is invalid.".
    const Case cases[] = {
        {"login.ini", [&] { SaveLoginIni(HostCreds); }, false, 0, QString()},
        {"login.ini by XDG_DATA_HOME", [&] { SaveLoginIni(HostCreds); }, true, 0, QString()},
        {"login.access", [&] { SaveAccessFile(Q("fileuser"), Q("pw"), Q("pw")); }, false, 0,
         QString()},
        {"accesslogin.dat", [&] { SaveAccountLogin(key, Q("carla"), Q("c-pw")); }, false, 0,
         QString()},
        {"nothing saved", [] {}, false, 3, Q("no saved sign-in")},
        {"invalid key", [&] { SaveAccountLogin(Q("ABCD"), Q("carla"), Q("c-pw")); }, false, 3,
         Q("Invalid key: Sorry, that key is invalid.")},
        {"no such account", [&] { SaveAccountLogin(key, Q("nobody"), Q("c-pw")); }, false, 3,
         Q("no enabled account named \"nobody\"")},
        {"wrong account password", [&] { SaveAccountLogin(key, Q("carla"), Q("bad")); }, false, 3,
         Q("Incorrect password: The password is incorrect.")},
        {"wrong host password",
         [&] {
             TCredentials c = HostCreds;
             c.Password = Q("bad");
             SaveLoginIni(c);
         },
         false, 3, Q("Server Error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearSavedFiles();
        c.Save();
        // The known-hosts file is always given; the settings folder comes from --settings-dir or,
        // in the environment case, from DataRoot passed as XDG_DATA_HOME, the same root SetUp
        // derived Folder from.
        QStringList args{Q("--known-hosts"), KnownHosts};
        if (!c.ByEnvironment) args << Q("--settings-dir") << Folder;
        const TCliResult r = Cli(args + run, QByteArray(), c.ByEnvironment ? DataRoot : QString());
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        if (c.Code == 0) {
            EXPECT_EQ(r.Out, Q("hi\n"));
            EXPECT_EQ(r.Err, QString());
        } else {
            // Exactly one line end: one error line and nothing else.
            EXPECT_EQ(r.Err.count(QLatin1Char('\n')), 1) << r.Err.toStdString();
            EXPECT_TRUE(r.Err.startsWith(Q("korvath-cli: ")));
            EXPECT_TRUE(r.Err.contains(c.ErrorPart)) << r.Err.toStdString();
        }
        // A one-off command is no session: the online list stays as it was.
        EXPECT_EQ(OnlineList(), QString());
    }
}

TEST_F(SignInHost, CliListsServersWithTheSavedAccountsRules) {
    // dana's rules let her view only the server with ID vis.
    TAccess rules;
    rules.UserID = Q("dana");
    TServerAccess visible;
    visible.ServerID = Q("vis");
    visible.ViewServer = true;
    rules.AddServer(visible);
    test::HostShell(QStringLiteral("printf '%s' %1 > %2")
                        .arg(rules.ToString(Q("d-pw"), false, TCredentials()),
                             TAccount{Q("dana"), true, false}.GetFileName().Text()));
    // Backs up info.conf and writes a comment line and two servers of four comma-separated fields
    // each.
    test::HostShell(
        Q("cp ~/Servers/Data/info.conf ~/Servers/Data/info.conf.saved-by-signin 2>/dev/null; "
          "printf '# c\nVisible,vis,visf,soft.jar\nHidden,hid,hidf,x.jar\n' > "
          "~/Servers/Data/info.conf"));
    ClearSavedFiles();
    SaveAccountLogin(MakeLoginKey(HostCreds), Q("dana"), Q("d-pw"));
    const TCliResult r =
        Cli({Q("--known-hosts"), KnownHosts, Q("--settings-dir"), Folder, Q("servers")});
    // info.conf is put back right after the run, before any check, so a failing check cannot leave
    // the test's copy in place.
    test::HostShell(
        Q("if [ -e ~/Servers/Data/info.conf.saved-by-signin ]; then "
          "mv ~/Servers/Data/info.conf.saved-by-signin ~/Servers/Data/info.conf; "
          "else rm -f ~/Servers/Data/info.conf; fi"));
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    // The visible server prints its ID, name, third and fourth fields and stopped; the hidden one
    // prints unknown, "Server access denied", an empty field, unknown and stopped.
    EXPECT_EQ(r.Out, Q("vis\tVisible\tvisf\tsoft.jar\tstopped\n"
                       "unknown\tServer access denied\t\tunknown\tstopped\n"));
}

TEST_F(SignInHost, CliChecksTheHostKey) {
    // Connection by options, with the host password read from a file.
    const QStringList conn{
        Q("--host"), Host->Host, Q("--port"),          QString::number(Host->Port),
        Q("--user"), Host->User, Q("--password-file"), Host->PasswordFile};
    const QStringList run{Q("run"), Q("echo hi")};
    const QString fresh = Root.filePath(Q("fresh_known_hosts"));
    const QString changed = Root.filePath(Q("changed_known_hosts"));
    struct Case {
        const char* Name;
        QStringList Options;
        QByteArray Input;
        QString File;  // the known-hosts file, emptied (or given the other key) first
        bool OtherKey;
        int Code;
        bool Asked;
        bool Recorded;
    };
    // No input counts as a no; the option records a new key without asking; a changed key is
    // refused and never asked about, with or without the option or a yes.
    const Case cases[] = {
        {"answered no", {}, "no\n", fresh, false, 3, true, false},
        {"no answer", {}, QByteArray(), fresh, false, 3, true, false},
        {"answered yes", {}, "yes\n", fresh, false, 0, true, true},
        {"accepted by option",
         {Q("--accept-new-host-key")},
         QByteArray(),
         fresh,
         false,
         0,
         false,
         true},
        {"changed key, option given",
         {Q("--accept-new-host-key")},
         "yes\n",
         changed,
         true,
         3,
         false,
         false},
        {"changed key", {}, "yes\n", changed, true, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case resets its file: empty for the fresh one, the other key for the changed one.
        WriteKnownHosts(c.File, c.OtherKey ? OtherKeyLine() : QString());
        const TCliResult r =
            Cli(conn + c.Options + QStringList{Q("--known-hosts"), c.File} + run, c.Input);
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        EXPECT_EQ(r.Out, c.Code == 0 ? Q("hi\n") : QString());
        // The question and the fingerprint appear on standard error only when the client asks.
        EXPECT_EQ(r.Err.contains(Question), c.Asked) << r.Err.toStdString();
        EXPECT_EQ(r.Err.contains(HostFingerprint()), c.Asked);
        const QString recorded = ReadLocal(c.File);
        EXPECT_EQ(recorded.contains(KeyBase64), c.Recorded);
        if (c.OtherKey) {
            EXPECT_EQ(recorded, OtherKeyLine());
            EXPECT_EQ(r.Err.count(QLatin1Char('\n')), 1) << r.Err.toStdString();
            EXPECT_TRUE(r.Err.startsWith(Q("korvath-cli: Host key changed: ")));
        }
    }

    // A key the file revokes is refused even with the option, and not recorded.
    {
        // A revoked line for any host name, holding the host's key.
        const QString revoked = Q("@revoked * ssh-ed25519 ") + KeyBase64 + QLatin1Char('\n');
        WriteKnownHosts(fresh, revoked);
        const TCliResult r =
            Cli(conn + QStringList{Q("--accept-new-host-key"), Q("--known-hosts"), fresh} + run);
        EXPECT_EQ(r.Code, 3);
        EXPECT_TRUE(r.Err.startsWith(Q("korvath-cli: Host key revoked: "))) << r.Err.toStdString();
        EXPECT_EQ(ReadLocal(fresh), revoked);
    }

    // The saved sign-in refuses a changed key the same way.
    WriteKnownHosts(changed, OtherKeyLine());
    ClearSavedFiles();
    SaveLoginIni(HostCreds);
    // Here too --accept-new-host-key does not get past a changed key.
    const TCliResult r = Cli(QStringList{Q("--settings-dir"), Folder, Q("--known-hosts"), changed,
                                         Q("--accept-new-host-key")} +
                             run);
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(r.Err.count(QLatin1Char('\n')), 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(Q("Host key changed: "))) << r.Err.toStdString();
}

}  // namespace
