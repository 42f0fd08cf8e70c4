/*
 * Tests korvath-cli's users and user commands on a freshly prepared test host. The fixture keeps a
 * temporary local folder for known_hosts and for input files written by LocalFile, along with the
 * connection options. The first test runs a table of steps in order, each relying on the host
 * state the earlier ones left, such as accounts added, disabled and deleted. It then checks that
 * printed rules read back the same, that account files are private and what the access file holds.
 * The second test covers usage errors, an unreadable rules file, refusals to an account without
 * rights and a wrong password.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"
#include "access/AccessRules.h"
#include "access/Accounts.h"
#include "access/Credentials.h"
#include "access/RulesText.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

// korvath-cli users and user on a freshly prepared test host.

namespace {

class CliUsers : public test::FreshHostTest {
protected:
    void SetUp() override {
        test::FreshHostTest::SetUp();
        // Without a test host, nothing is set up and Connection stays empty.
        if (Host == nullptr) return;
        Connection = test::CliConnection(*Host, Local.filePath(Q("known_hosts")));
    }

    QString LocalFile(const char* Name, const QByteArray& Content) {
        const QString path = Local.filePath(Q(Name));
        QFile f(path);
        // EXPECT rather than ASSERT, so the path is returned even when the file could not be
        // written.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Content);
        return path;
    }

    QTemporaryDir Local;
    QStringList Connection;
};

// Rules as a user would write them: a comment line, the page name in lower case and "server
// my%20server view" on one line.
const QByteArray RulesFileText =
    "# the console of lobby, and looking at every server\n"
    "perm ViewUsers\n"
    "default view\n"
    "server lobby\n"
    "server lobby page console\n"
    "server lobby action ConsoleWrite\n"
    "server my%20server view\n";
// How the CLI prints those rules: the comment is gone, the page is spelled Console, and
// my%20server gets a bare server line before its view line.
const QString PrintedRules =
    Q("perm ViewUsers\n"
      "default view\n"
      "server lobby\n"
      "server lobby page Console\n"
      "server lobby action ConsoleWrite\n"
      "server my%20server\n"
      "server my%20server view\n");

}  // namespace

TEST_F(CliUsers, ManagesAccountsAndTheirRules) {
    const QString pw = LocalFile("pw", "b-pw\n");
    const QString rules = LocalFile("rules", RulesFileText);
    // With "bob," in online.log, the listing shows bob online and carol offline.
    HostShell(Q("printf 'bob,' > ~/Servers/Data/Accounts/online.log"));
    // Commands without this option read passwords from standard input. A new account takes the
    // password twice, so dave's differing pair is refused.
    const QStringList withPw{Q("--account-password-file"), pw};
    const QString accessFile = Local.filePath(Q("handout"));

    // Steps share host state in order. Disabling bob shows "bob\tdisabled\tonline" in the next
    // listing, and the final listing holds only bob once carol is deleted. Reading an account's
    // rules needs that account's password; carol was added without --rules, so hers print empty.
    const struct {
        QStringList Args;
        QByteArray Input;
        int Code;
        QString Out;  // exactly, unless null
        const char* Err;
    } steps[] = {
        {{Q("users")}, {}, 0, QString(Q("")), ""},
        {QStringList{Q("user"), Q("add"), Q("bob"), Q("--rules"), rules} + withPw,
         {},
         0,
         Q(""),
         ""},
        {{Q("user"), Q("add"), Q("carol")}, "c-pw\nc-pw\n", 0, Q(""), ""},
        {{Q("user"), Q("add"), Q("dave")}, "d-pw\nother\n", 1, Q(""), "the two passwords differ"},
        {QStringList{Q("user"), Q("add"), Q("bob")} + withPw,
         {},
         1,
         Q(""),
         "This username already exists."},
        {QStringList{Q("user"), Q("add"), Q("a,b")} + withPw, {}, 1, Q(""), "holds a comma"},
        {{Q("user"), Q("disable"), Q("bob")}, {}, 0, Q(""), ""},
        {{Q("users")}, {}, 0, Q("carol\tenabled\toffline\nbob\tdisabled\tonline\n"), ""},
        {QStringList{Q("user"), Q("rules"), Q("bob")} + withPw, {}, 0, PrintedRules, ""},
        {{Q("user"), Q("rules"), Q("carol")}, "c-pw\n", 0, Q(""), ""},
        {{Q("user"), Q("rules"), Q("carol")}, "wrong\n", 1, Q(""), "The password is incorrect."},
        {{Q("user"), Q("enable"), Q("bob")}, {}, 0, Q(""), ""},
        {{Q("user"), Q("enable"), Q("nobody")}, {}, 1, Q(""), "There is no account named nobody."},
        {{Q("user"), Q("delete"), Q("carol")}, "n\n", 1, Q(""), "not deleted"},
        {{Q("user"), Q("delete"), Q("carol"), Q("--yes")}, {}, 0, Q(""), ""},
        {{Q("users")}, {}, 0, Q("bob\tenabled\tonline\n"), ""},
        {{Q("user"), Q("key")},
         {},
         0,
         MakeLoginKey({Host->Host, Host->Port, Host->User, Host->Password}) + Q("\n"),
         ""},
        {QStringList{Q("user"), Q("access-file"), accessFile, Q("--rules"), rules} + withPw,
         {},
         0,
         accessFile + Q(".access\n"),
         ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Args.join(Q(" ")).toStdString());
        const test::TCliResult r = test::RunCli(Connection + s.Args, s.Input);
        EXPECT_EQ(r.Code, s.Code) << r.Err.toStdString();
        EXPECT_EQ(r.Out, s.Out);
        // An empty Err matches any standard error.
        EXPECT_TRUE(r.Err.contains(Q(s.Err))) << r.Err.toStdString();
    }

    // The printed rules read back as the same rules.
    const QString again = LocalFile("again", PrintedRules.toUtf8());
    // Adding erin from the printed text and printing her rules must give the same text, so
    // printing and reading agree.
    ASSERT_EQ(
        test::RunCli(Connection + QStringList{Q("user"), Q("add"), Q("erin"), Q("--rules"), again} +
                     withPw)
            .Code,
        0);
    EXPECT_EQ(test::RunCli(Connection + QStringList{Q("user"), Q("rules"), Q("erin")} + withPw).Out,
              PrintedRules);
    // The account files are private; the access file signs in to the host
    // with the connection's details and the rules given.
    EXPECT_EQ(HostShell(Q("cd ~/Servers/Data/Accounts && stat -c '%n %a' Active/*")),
              Q("Active/bob 600\nActive/erin 600\n"));
    TAccess handed;
    TCredentials carried;
    // The access file is opened with bob's password from the pw file, and the host credentials it
    // carries are compared below.
    ASSERT_TRUE(handed.LoadFromFile(accessFile + Q(".access"), Q("b-pw"), true, carried));
    EXPECT_EQ(carried, (TCredentials{Host->Host, Host->Port, Host->User, Host->Password}));
    EXPECT_EQ(RulesToText(handed), PrintedRules);
    EXPECT_TRUE(handed.UserID.isEmpty());
}

TEST_F(CliUsers, UsageErrorsRefusalsAndSignInFailures) {
    // Each of these exits 2: missing or extra arguments, an unknown subcommand or option, or an
    // option that the subcommand does not take (--yes on enable, --rules on rules).
    const QStringList usage[] = {
        {Q("user")},
        {Q("user"), Q("rename"), Q("x")},
        {Q("users"), Q("extra")},
        {Q("user"), Q("add")},
        {Q("user"), Q("add"), Q("a"), Q("b")},
        {Q("user"), Q("add"), Q("a"), Q("--rules")},
        {Q("user"), Q("add"), Q("a"), Q("--bogus")},
        {Q("user"), Q("delete")},
        {Q("user"), Q("enable"), Q("a"), Q("--yes")},
        {Q("user"), Q("rules"), Q("a"), Q("--rules"), Q("f")},
        {Q("user"), Q("key"), Q("extra")},
        {Q("user"), Q("access-file")},
    };
    for (const QStringList& args : usage) {
        const test::TCliResult r = test::RunCli(Connection + args);
        EXPECT_EQ(r.Code, 2) << args.join(Q(" ")).toStdString() << r.Err.toStdString();
    }
    // A rules file that does not read fails before signing in.
    const QString bad = LocalFile("bad", "perm ViewUsers\nserver lobby page Nowhere\n");
    const test::TCliResult badRules =
        test::RunCli(Connection + QStringList{Q("user"), Q("add"), Q("a"), Q("--rules"), bad});
    EXPECT_EQ(badRules.Code, 1);
    EXPECT_TRUE(badRules.Err.contains(Q("line 2: no page is named Nowhere")))
        << badRules.Err.toStdString();

    // An account without the users manager's rights.
    TServerAccess none;
    test::WriteHostAccount(Q("viewer"), Q("v-pw"), none);
    QTemporaryDir data;
    const QStringList viewer =
        test::CliAccessConnection(*Host, data.path(), Q("viewer"), Q("v-pw"));
    ASSERT_FALSE(viewer.isEmpty());
    // A snapshot of the account files, compared after the refusals to show nothing changed.
    const QString before = HostShell(Q("cd ~/Servers/Data/Accounts && find . | sort"));
    const struct {
        QStringList Args;
        const char* Message;
    } refused[] = {
        {{Q("users")}, "You are not allowed to view/manage users."},
        {{Q("user"), Q("add"), Q("x")}, "You are not allowed to create users."},
        {{Q("user"), Q("disable"), Q("viewer")}, "You are not allowed to manage users."},
        {{Q("user"), Q("delete"), Q("viewer"), Q("--yes")}, "You are not allowed to manage users."},
        {{Q("user"), Q("rules"), Q("viewer")}, "You are not allowed to manage users."},
        {{Q("user"), Q("key")}, "You are not allowed to view this."},
        {{Q("user"), Q("access-file"), data.filePath(Q("f"))},
         "You are not allowed to manage users."},
    };
    for (const auto& c : refused) {
        // Refused before anything is asked: nothing comes from standard input.
        const test::TCliResult r = test::RunCli(viewer + c.Args, "secret\nsecret\n");
        EXPECT_EQ(r.Code, 1) << c.Args.join(Q(" ")).toStdString();
        EXPECT_EQ(r.Out, QString());
        EXPECT_EQ(r.Err, Q("korvath-cli: Access error: ") + Q(c.Message) + Q("\n"))
            << c.Args.join(Q(" ")).toStdString();
    }
    EXPECT_EQ(HostShell(Q("cd ~/Servers/Data/Accounts && find . | sort")), before);
    // A refused access-file writes no local file.
    EXPECT_FALSE(QFile::exists(data.filePath(Q("f.access"))));

    const QString wrong = LocalFile("wrong", "not the password\n");
    const test::TCliResult signIn =
        test::RunCli(test::CliConnection(*Host, Local.filePath(Q("known_hosts")), wrong) +
                     QStringList{Q("users")});
    // A wrong password file exits 3, as a failed sign-in does for run.
    EXPECT_EQ(signIn.Code, 3) << signIn.Err.toStdString();
}
