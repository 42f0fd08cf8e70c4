// Sign-in logic that needs no host: the login dialog's checks, the
// administrator re-check, the saved files' housekeeping.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "RecordingSignInHooks.h"
#include "ScriptedPrompts.h"
#include "access/AccessState.h"
#include "access/LoginFiles.h"
#include "access/SecurityLogin.h"
#include "access/SignIn.h"
#include "host/SilentAbort.h"

using namespace korvath;

namespace {

// Shorthand for QStringLiteral, used throughout these tests.
#define Q(s) QStringLiteral(s)

// Each test gets a fresh temporary data root. TSignIn is wired to a plain runner and transfer, the
// access state, scripted prompts and recording hooks. The prompts record every box shown and
// answer from a queue, and the hooks count the UI steps asked for.
class SignInTest : public ::testing::Test {
protected:
    // Folder is the settings folder under the temporary root, where WriteFile puts files and where
    // the checks on saved files look.
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        Sign.DataRoot = Root.path();
        Folder = SettingsFolder(Root.path());
    }

    // Writes Content to a file directly under Folder, failing the test if it cannot be opened.
    void WriteFile(const QString& Name, const QByteArray& Content) {
        QFile f(Folder + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Content);
    }

    QTemporaryDir Root;
    QString Folder;
    TCommandRunner Runner;
    THexTransfer Transfer{Runner};
    TAccessState Access;
    test::ScriptedPrompts Prompts;
    test::RecordingSignInHooks Hooks;
    // Members are built in declaration order, so Sign comes last because it takes the members
    // above it, and Transfer follows Runner for the same reason.
    TSignIn Sign{Runner, Transfer, Access, Prompts, Hooks};
};

// Authenticate shows the Security Login only when the last confirmation is missing, older than a
// minute, or dated in the future. A confirmation leaves LastSecurityLogin valid and a cancel
// leaves it invalid, so 59 seconds ago needs no answer while 61 seconds ago does.
TEST_F(SignInTest, AuthenticateAsksOncePerMinuteAndAgainAfterACancel) {
    Access.UserAccess.Enabled = true;
    Access.UserAccess.FPerms = {TMainPerms::Administrator};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* Name;
        QDateTime Last;            // LastSecurityLogin before the call
        std::deque<bool> Answers;  // the Security Login's results, when shown
        bool Result;
        int Shown;
    };
    const Case cases[] = {
        {"never confirmed, confirmed now", QDateTime(), {true}, true, 1},
        {"never confirmed, cancelled", QDateTime(), {false}, false, 1},
        {"59 seconds ago", now.addSecs(-59), {}, true, 0},
        {"61 seconds ago", now.addSecs(-61), {true}, true, 1},
        {"a time still to come", now.addSecs(30), {true}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sign.AdminRecheck.LastSecurityLogin = c.Last;
        Hooks.SecurityLogins = 0;
        Hooks.SecurityAnswers = c.Answers;
        // An administrator must never be refused with ESilentAbort here, hence the outer no-throw
        // check.
        EXPECT_NO_THROW(EXPECT_EQ(Sign.AdminRecheck.Authenticate(), c.Result));
        EXPECT_EQ(Hooks.SecurityLogins, c.Shown);
        EXPECT_EQ(Sign.AdminRecheck.LastSecurityLogin.isValid(), c.Result);
    }

    // Two calls in a row show the Security Login once; after a cancel the next
    // call asks again.
    Sign.AdminRecheck.LastSecurityLogin = QDateTime();
    // The first call is cancelled, the second asks again and is confirmed, and the third finds
    // that fresh confirmation, so two logins are shown and no message box appears.
    Hooks.SecurityLogins = 0;
    Hooks.SecurityAnswers = {false, true};
    EXPECT_FALSE(Sign.AdminRecheck.Authenticate());
    EXPECT_TRUE(Sign.AdminRecheck.Authenticate());
    EXPECT_TRUE(Sign.AdminRecheck.Authenticate());
    EXPECT_EQ(Hooks.SecurityLogins, 2);
    EXPECT_TRUE(Prompts.Calls.empty());
}

// A user without Administrator is refused with one Access error box and an ESilentAbort, even with
// a confirmation one second old, and no Security Login is shown.
TEST_F(SignInTest, AuthenticateRefusesAUserWithoutTheAdministratorPermission) {
    Access.UserAccess.Enabled = true;
    Access.UserAccess.FPerms = {TMainPerms::CreateServers, TMainPerms::ManageUsers};
    Sign.AdminRecheck.LastSecurityLogin = QDateTime::currentDateTimeUtc().addSecs(-1);
    Prompts.QueueOk();
    EXPECT_THROW(Sign.AdminRecheck.Authenticate(), ESilentAbort);
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Access error"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("You are not authorized to access administrator tasks."));
    EXPECT_EQ(Hooks.SecurityLogins, 0);
}

// A port that is empty, not a whole number, zero, negative or above 65535 brings one Invalid port
// box quoting the text. The saved credentials stay as they were and no SSH session is opened.
TEST_F(SignInTest, ConnectDialogRejectsAPortThatIsNotANumberAndStaysOpen) {
    const TCredentials before{Q("old.example"), 2222, Q("old"), Q("old pw")};
    for (const QString& port :
         {Q("abc"), Q(""), Q("22x"), Q("2.5"), Q("0"), Q("65536"), Q("-22")}) {
        SCOPED_TRACE(port.toStdString());
        Access.Credentials = before;
        Prompts.Calls.clear();
        Prompts.QueueOk();
        EXPECT_FALSE(Sign.ConnectDialogConnect(Q("127.0.0.1"), port, Q("dizavurez"), Q("pw")));
        ASSERT_EQ(Prompts.Calls.size(), 1u);
        EXPECT_EQ(Prompts.Calls[0].Title, Q("Invalid port"));
        EXPECT_TRUE(Prompts.Calls[0].Text.contains(QLatin1Char('"') + port + QLatin1Char('"')));
        EXPECT_EQ(Access.Credentials, before);
        EXPECT_FALSE(Runner.SshSession);
    }
}

// The key is made from the credentials with MakeLoginKey. A whole key, upper or lower case,
// restores the credentials and stores the typed text in ReadHash. An empty, foreign or cut key
// brings one Invalid key warning and leaves the credentials empty, and an empty key gets its own
// text.
TEST_F(SignInTest, NextChecksTheLoginKey) {
    const TCredentials keyed{Q("host.example"), 2200, Q("dizavurez"), Q("s3cret")};
    const QString key = MakeLoginKey(keyed);
    struct Case {
        QString Key;
        bool Accepted;
        QString Text;  // of the "Invalid key" box when refused
    };
    const Case cases[] = {
        {QString(), false,
         Q("Please enter the login key provided. It should be in full uppercase characters with "
           "numbers.")},
        {Q("NOT A KEY"), false, Q("Sorry, that key is invalid.")},
        {key.left(key.size() - 8), false, Q("Sorry, that key is invalid.")},  // port cut off
        {key, true, QString()},
        {key.toLower(), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key.toStdString());
        Access.Credentials = TCredentials();
        Prompts.Calls.clear();
        // Only a refusal shows a box, so an answer is queued only then.
        if (!c.Accepted) Prompts.QueueOk();
        EXPECT_EQ(Sign.AccountKeyNext(c.Key), c.Accepted);
        if (c.Accepted) {
            EXPECT_TRUE(Prompts.Calls.empty());
            EXPECT_EQ(Access.Credentials, keyed);
            EXPECT_EQ(Sign.ReadHash, c.Key);
        } else {
            ASSERT_EQ(Prompts.Calls.size(), 1u);
            EXPECT_EQ(Prompts.Calls[0].Title, Q("Invalid key"));
            EXPECT_EQ(Prompts.Calls[0].Text, c.Text);
            EXPECT_EQ(Prompts.Calls[0].Kind, TMsgKind::Warning);
            EXPECT_EQ(Access.Credentials, TCredentials());
        }
    }
}

// With either field blank, AccountLogin stays on the page after one box, reports no status through
// the callback and opens no session.
TEST_F(SignInTest, AccountLoginNeedsBothFieldsBeforeItConnects) {
    for (const auto& [user, password] :
         {std::pair{Q(""), Q("pw")}, std::pair{Q("carla"), Q("")}, std::pair{Q(""), Q("")}}) {
        Prompts.Calls.clear();
        Prompts.QueueOk();
        QStringList statuses;
        EXPECT_EQ(Sign.AccountLogin(user, password, [&](const QString& s) { statuses << s; }),
                  TAccountLoginResult::StayOnPage);
        ASSERT_EQ(Prompts.Calls.size(), 1u);
        EXPECT_EQ(Prompts.Calls[0].Title, Q("Invalid username/password"));
        EXPECT_EQ(Prompts.Calls[0].Text, Q("The username and password cannot be blank!"));
        EXPECT_TRUE(statuses.isEmpty());
        EXPECT_FALSE(Runner.SshSession);
    }
}

// An empty host makes Login return false with no box, no command run and no welcome text.
TEST_F(SignInTest, LoginWithoutAHostFailsQuietly) {
    Access.Credentials = TCredentials{QString(), 22, QString(), QString()};
    EXPECT_FALSE(Sign.Login(false));
    EXPECT_TRUE(Prompts.Calls.empty());
    EXPECT_FALSE(Runner.SshExec);
    EXPECT_TRUE(Hooks.WelcomeTexts.isEmpty());
}

// The help box joins its lines with carriage returns only, so splitting on \r gives exactly nine
// lines, blank at the third and the sixth.
TEST_F(SignInTest, HelpIsOneBoxOfLinesJoinedByCarriageReturns) {
    Prompts.QueueOk();
    Sign.ShowHelp();
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Help"));
    EXPECT_EQ(Prompts.Calls[0].Kind, TMsgKind::Information);
    const QString text = Prompts.Calls[0].Text;
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], Q("Help with login"));
    EXPECT_EQ(lines[1], Q("================"));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_EQ(lines[8], Q("3) Access login - use a login access file to sign in"));
}

// Each call shows one input box titled with the instruction and showing the prompt. A cancelled
// box (nullopt) returns an empty string, and the name argument is not used as the title.
TEST_F(SignInTest, KeyboardInteractivePromptAsksInAnInputBox) {
    Prompts.QueueInput(Q("typed"));
    Prompts.QueueInput(std::nullopt);
    EXPECT_EQ(Sign.KeyboardInteractivePrompt(Q("name"), Q("Instruction"), Q("Password: "), false),
              Q("typed"));
    EXPECT_EQ(Sign.KeyboardInteractivePrompt(QString(), Q("Other"), Q("Code: "), true), QString());
    ASSERT_EQ(Prompts.Calls.size(), 2u);
    EXPECT_EQ(Prompts.Calls[0].What, Q("input"));
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Instruction"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("Password: "));
    EXPECT_EQ(Prompts.Calls[1].Title, Q("Other"));
    // The host's questions are answered in clear, whatever they ask.
    EXPECT_FALSE(Prompts.Calls[0].Secret);
    EXPECT_FALSE(Prompts.Calls[1].Secret);
}

// Of the four saved files only PasswordFileName survives, and user access is switched off; a
// second call on the emptied folder changes nothing and does not fail.
TEST_F(SignInTest, ClearSavedLoginsKeepsOnlyThePasswordFile) {
    for (const QString& name : {LoginIniName, LoginAccessName, AccessLoginName, PasswordFileName})
        WriteFile(name, "x");
    Access.UserAccess.Enabled = true;
    Sign.ClearSavedLogins();
    EXPECT_FALSE(Access.UserAccess.Enabled);
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files), QStringList{PasswordFileName});
    Sign.ClearSavedLogins();  // nothing left to delete
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files), QStringList{PasswordFileName});
}

// The access file is written with the password "right"; the three runs below stop at the file
// dialog, at the password box, and at a wrong password.
TEST_F(SignInTest, AccessKeyStopsWhereTheUserCancelsOrThePasswordIsWrong) {
    TAccess rules;
    rules.UserID = Q("fileuser");
    const QString file = Root.filePath(Q("mine.access"));
    ASSERT_TRUE(
        rules.WriteToFile(file, Q("right"), true, TCredentials{Q("h"), 22, Q("u"), Q("p")}));

    // The open-file dialog cancelled.
    Prompts.QueueFiles({});
    EXPECT_FALSE(Sign.AccessKeyLogin());
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].What, Q("open"));
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Load Access key"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("Access Files|*.access"));

    // The password box cancelled.
    Prompts.Calls.clear();
    Prompts.QueueFiles({file});
    Prompts.QueueInput(std::nullopt);
    EXPECT_FALSE(Sign.AccessKeyLogin());
    ASSERT_EQ(Prompts.Calls.size(), 2u);
    EXPECT_EQ(Prompts.Calls[1].Title, Q("Enter Password"));
    EXPECT_EQ(Prompts.Calls[1].Text,
              Q("Please enter the access file password. This is only required once."));
    // What is typed there is masked.
    EXPECT_TRUE(Prompts.Calls[1].Secret);

    // A wrong password: kept in password.dat, reported, no connection tried.
    Prompts.Calls.clear();
    Prompts.QueueFiles({file});
    Prompts.QueueInput(Q("wrong"));
    Prompts.QueueOk();
    EXPECT_FALSE(Sign.AccessKeyLogin());
    ASSERT_EQ(Prompts.Calls.size(), 3u);
    EXPECT_EQ(Prompts.Calls[2].Title, Q("Incorrect Password"));
    EXPECT_EQ(Prompts.Calls[2].Text,
              Q("The password you entered is either incorrect, or the access file is corrupt"));
    EXPECT_EQ(Prompts.Calls[2].Kind, TMsgKind::Error);
    EXPECT_EQ(GetPassword(Folder), Q("wrong"));
    EXPECT_FALSE(Runner.SshSession);
    EXPECT_FALSE(QFile::exists(Folder + LoginAccessName));
}

// With no saved files, BeginLogin falls back to the login dialog even in AccessFile mode, between
// one pause and one resume. It returns the dialog's result and ends only when the dialog is
// refused. Either way it resets LoginMode to None, sets the user to unknown and points the
// settings folder at the fixture's.
TEST_F(SignInTest, WithoutSavedFilesStartUpShowsTheLoginDialog) {
    struct Case {
        bool DialogResult;
        bool Result;
        int Ended;
    };
    for (const Case c : {Case{false, false, 1}, Case{true, true, 0}}) {
        // Hooks is reset on each pass so its counts start at zero; the lambda captures c by
        // reference and so reads the current case.
        Hooks = test::RecordingSignInHooks();
        Hooks.OnLoginDialog = [&] { return c.DialogResult; };
        Sign.LoginMode = TLoginMode::AccessFile;
        EXPECT_EQ(Sign.BeginLogin(), c.Result);
        EXPECT_EQ(Hooks.LoginDialogs, 1);
        EXPECT_EQ(Hooks.Paused, 1);
        EXPECT_EQ(Hooks.Resumed, 1);
        EXPECT_EQ(Hooks.Ended, c.Ended);
        EXPECT_EQ(Sign.LoginMode, TLoginMode::None);
        EXPECT_EQ(Access.UserAccess.UserID, Q("unknown"));
        EXPECT_EQ(Access.SettingsFolder, Folder);
        EXPECT_TRUE(Prompts.Calls.empty());
    }
}

// OpenLoginUI hides the main window and shows the login dialog. A refusal ends the program. An
// acceptance shows the window again, greets the current user by ID, and reloads servers and
// software once each.
TEST_F(SignInTest, LogOffButtonSignsInAgainThroughTheDialogOrEnds) {
    for (const bool dialog : {false, true}) {
        Hooks = test::RecordingSignInHooks();
        Hooks.OnLoginDialog = [&] { return dialog; };
        Access.UserAccess.UserID = Q("someone");
        Sign.OpenLoginUI();
        EXPECT_EQ(Hooks.Hidden, 1);
        EXPECT_EQ(Hooks.LoginDialogs, 1);
        EXPECT_EQ(Hooks.Ended, dialog ? 0 : 1);
        EXPECT_EQ(Hooks.Shown, dialog ? 1 : 0);
        EXPECT_EQ(Hooks.WelcomeTexts, dialog ? QStringList{Q("Welcome, someone")} : QStringList());
        EXPECT_EQ(Hooks.ServerReloads, dialog ? 1 : 0);
        EXPECT_EQ(Hooks.SoftwareReloads, dialog ? 1 : 0);
    }
}

// The name typed must be that of the account the client is signed in with,
// in any case; only then does the dialog ask its own session, which here
// could not be opened, so that nothing passes.
TEST_F(SignInTest, SecurityLoginChecksTheFieldsBeforeTheHost) {
    TSecurityLogin login(Sign);
    const QString noSession = Q("Severe SSH autenthication error. Login disabled");
    struct Case {
        QString Account, User, Password, Error;
    };
    // A name passes only when it equals the account name, ignoring case and with no blanks added;
    // blank fields are refused before the name is checked.
    const Case cases[] = {
        {Q("dizavurez"), QString(), Q("pw"), Q("Username and password are required")},
        {Q("dizavurez"), Q("dizavurez"), QString(), Q("Username and password are required")},
        {Q("dizavurez"), Q("root"), Q("pw"), Q("Username is not supported.")},
        {Q("dizavurez"), Q("dizavurez2"), Q("pw"), Q("Username is not supported.")},
        {Q("dizavurez"), Q(" dizavurez"), Q("pw"), Q("Username is not supported.")},
        {Q("dizavurez"), Q("DIZAVUREZ"), Q("pw"), noSession},
        {Q("mc"), Q("dizavurez"), Q("pw"), Q("Username is not supported.")},
        {Q("mc"), Q("mc2"), Q("pw"), Q("Username is not supported.")},
        {Q("mc"), Q("mc"), Q("pw"), noSession},
        {Q("mc"), Q("Mc"), Q("pw"), noSession},
        {Q("Ops"), Q("ops"), Q("pw"), noSession},
        // Not signed in: no name is the account's.
        {QString(), Q("dizavurez"), Q("pw"), Q("Username is not supported.")},
    };
    for (const Case& c : cases) {
        Access.Credentials.Username = c.Account;
        QString error;
        // Submit returns false in every case and writes its reason into error.
        EXPECT_FALSE(login.Submit(c.User, c.Password, error));
        EXPECT_EQ(error, c.Error) << c.Account.toStdString() << "|" << c.User.toStdString();
    }
    // These checks report only through error and never show a message box.
    EXPECT_TRUE(Prompts.Calls.empty());
}

}  // namespace
