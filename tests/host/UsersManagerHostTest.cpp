/*
 * Tests of the users manager against a freshly prepared host: each test writes account files with
 * HostShell, loads the manager, queues the prompt answers an action needs, runs it, then checks
 * the prompts it showed, the manager's account list, and the host files through their digests,
 * modes and whether they still open with a password. The fixture builds one hex transfer over the
 * runner and one manager over it that shares Prompts, UserAccess and Credentials. The tests rely
 * on the manager seeing later changes to Prompts and UserAccess, so Script must run before each
 * action and the rights can be narrowed per case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "TestText.h"
#include "access/AccessRules.h"
#include "access/Accounts.h"
#include "access/Credentials.h"
#include "access/UsersManager.h"
#include "host/HexTransfer.h"
#include "host/SilentAbort.h"

using korvath::test::HostShell;
using korvath::test::Q;

using namespace korvath;

namespace {

using Answer = test::ScriptedPrompts::Answer;

// The users manager on a freshly prepared host, signed in with the host
// account's own credentials (every right) unless a test narrows UserAccess.
class UsersManagerOnHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        test::FreshHostTest::SetUp();
        // With no host the fixture builds nothing, so Transfer and Manager stay null.
        if (Host == nullptr) return;
        // Made before Manager, which is handed the transfer it works through.
        Transfer = std::make_unique<THexTransfer>(*Runner);
        // The host's own login; the editor checks it is given exactly these, and ToFile and the
        // login key carry them.
        Credentials = {Host->Host, Host->Port, Host->User, Host->Password};
        Manager =
            std::make_unique<TUsersManager>(*Runner, *Transfer, Prompts, UserAccess, Credentials);
    }

    // An account written as another client would, readable by everyone (as
    // a host prepared before account files were private has them).
    static void MakeAccount(const QString& Name, const QString& Password, bool Enabled) {
        TAccess rules;
        rules.UserID = Name;
        TServerAccess lobby;
        lobby.ServerID = Q("lobby");
        lobby.ViewServer = true;
        lobby.SettingsAccess = {TServAccess::Start};
        rules.AddServer(lobby);
        // The rules are encrypted with Password and no credentials, and the file is made
        // world-readable, so Modes() shows 644 for a file the manager never rewrote or moved and
        // 600 for one it did.
        HostShell(Q("printf '%s' %1 > %2 && chmod 644 %2")
                      .arg(rules.ToString(Password, false, TCredentials()),
                           TAccount{Name, Enabled, false}.GetFileName().Text()));
    }

    // The rules of an account file on the host read with Password; nothing
    // when it does not open.
    std::optional<TAccess> RulesOnHost(const TAccount& Account, const QString& Password) {
        const QString text = Transfer->LoadFileText(Account.GetFileName());
        TAccess rules;
        TCredentials untouched;
        // An empty text covers a missing file; a failed FromString covers a wrong password, so
        // either gives nothing.
        if (text.isEmpty() || !rules.FromString(text, Password, false, untouched))
            return std::nullopt;
        return rules;
    }

    // The accounts tree with each entry's mode, and each file's digest.
    static QString AccountsTree() {
        // The listing with modes and the digests together let one comparison prove that no file
        // was added, removed, re-moded or altered.
        return HostShell(
            Q("cd ~/Servers/Data/Accounts && find . -printf '%p %m\\n' | sort && "
              "find . -type f -exec sha256sum {} + | sort"));
    }
    // The folders' modes, then the account files'.
    static QString Modes() {
        // Folders come first, then files without online.log, so a test can compare against
        // PrivateFolders followed by its account files.
        return HostShell(
            Q("cd ~/Servers/Data/Accounts && find . -type d -printf '%p %m\\n' | "
              "sort && find . -type f ! -name online.log -printf '%p %m\\n' | sort"));
    }

    // A rule editor that checks what it was given and grants the console of
    // lobby2 (when Accept).
    TEditRules Editor(bool Accept, std::optional<TAccess> Expected = std::nullopt) {
        return [this, Accept, Expected](TAccess& Rules, TCredentials& Given) {
            ++EditorCalls;
            // Every editor call must receive the host credentials, whatever the action.
            EXPECT_EQ(Given, Credentials);
            // Only perms, default access and servers are compared; UserID is left out because a
            // new or overridden rule set has none yet.
            if (Expected) {
                EXPECT_EQ(Rules.FPerms, Expected->FPerms);
                EXPECT_EQ(Rules.FDefaultAccess, Expected->FDefaultAccess);
                EXPECT_EQ(Rules.FServers, Expected->FServers);
            }
            TServerAccess console;
            console.ServerID = Q("lobby2");
            console.ViewServer = true;
            console.PagesAccess = {TServPageAccess::Console};
            // lobby2 is added whether or not Accept is set, so a refused edit proves the manager
            // discards the edited rules.
            Rules.AddServer(console);
            // The return value tells the manager whether to save.
            return Accept;
        };
    }

    // Replacing Prompts also clears its recorded Calls, so each check sees only the prompts of the
    // action that follows.
    void Script(const std::vector<test::ScriptedPrompts::Answer>& Answers) {
        Prompts = test::ScriptedPrompts();
        for (const auto& a : Answers) Prompts.Queue(a);
    }

    std::unique_ptr<THexTransfer> Transfer;
    TCredentials Credentials;
    // The last test sets Enabled and FPerms here to narrow the rights.
    TAccess UserAccess;  // disabled rules: every right
    test::ScriptedPrompts Prompts;
    std::unique_ptr<TUsersManager> Manager;
    // Counts editor invocations; reset before each case that checks it.
    int EditorCalls = 0;
};

// The accounts root and both folders stay private (700) after every manager action.
const QString PrivateFolders = Q(". 700\n./Active 700\n./Inactive 700\n");

TEST_F(UsersManagerOnHost, LoadsBothFoldersAndTheOnlineListInOneCommand) {
    MakeAccount(Q("alice"), Q("a"), true);
    MakeAccount(Q("carol"), Q("c"), false);
    // One line of the online list; split on commas it gives three names, the last empty.
    HostShell(Q("printf 'carol,x,\\n' > ~/Servers/Data/Accounts/online.log"));
    ASSERT_TRUE(Manager->Load()) << Manager->LoadError().toStdString();
    // carol's third field is true and alice's false, matching the online list just written.
    EXPECT_EQ(Manager->Accounts(),
              (QVector<TAccount>{{Q("alice"), true, false}, {Q("carol"), false, true}}));
    EXPECT_EQ(Manager->OnlineUsers(), (QStringList{Q("carol"), Q("x"), QString()}));
    // A folder that cannot be listed is a failure with the host's reason.
    HostShell(Q("rm -r ~/Servers/Data/Accounts/Inactive"));
    EXPECT_FALSE(Manager->Load());
    EXPECT_TRUE(Manager->LoadError().contains(Q("Inactive"))) << Manager->LoadError().toStdString();
    // A failed load leaves the list empty rather than keeping the old one.
    EXPECT_TRUE(Manager->Accounts().isEmpty());
}

TEST_F(UsersManagerOnHost, AddsAUserAndRefusesNamesThatCannotBeOne) {
    MakeAccount(Q("carol"), Q("c"), false);
    ASSERT_TRUE(Manager->Load());
    // Snapshot to prove that refused and cancelled adds write nothing.
    const QString before = AccountsTree();
    // U+00E9 takes two bytes in UTF-8: 33 × 2 = 66, over the 64-byte limit.
    const QString tooLong = QString(33, QChar(0xE9));  // 66 bytes in UTF-8
    const struct {
        QString Name;
        QString Title;  // the message shown; none for an empty name
    } refused[] = {
        {QString(), QString()},
        {Q("a/b"), Q("Invalid username")},
        {Q(".hidden"), Q("Invalid username")},
        {Q(".."), Q("Invalid username")},
        {Q("tab\there"), Q("Invalid username")},
        {Q("line\nbreak"), Q("Invalid username")},
        {Q("a,b"), Q("Invalid username")},
        {tooLong, Q("Invalid username")},
        {Q("carol"), Q("Username exists")},  // taken in the Inactive folder
    };
    // An empty name ends the add after the username prompt (one call); every other refused name
    // also shows a message, dismissed by the queued Ok (two calls).
    for (const auto& c : refused) {
        Script({std::optional<QString>(c.Name), TMsgResult::Ok});
        EXPECT_FALSE(Manager->AddUser(Editor(true))) << c.Name.toStdString();
        ASSERT_EQ(Prompts.Calls.size(), c.Title.isEmpty() ? 1u : 2u) << c.Name.toStdString();
        EXPECT_EQ(Prompts.Calls[0].Title, Q("Enter username"));
        EXPECT_EQ(Prompts.Calls[0].Text, Q("Please enter a username"));
        if (c.Title.isEmpty()) continue;
        EXPECT_EQ(Prompts.Calls[1].Title, c.Title);
        if (c.Title == Q("Username exists")) {
            EXPECT_EQ(Prompts.Calls[1].Text, Q("This username already exists."));
        } else {
            // Every invalid-name message states the 64-byte limit.
            EXPECT_TRUE(Prompts.Calls[1].Text.contains(Q("at most 64 bytes")))
                << Prompts.Calls[1].Text.toStdString();
        }
    }
    // 32 × 2 + 1 = 65 bytes is refused while exactly 64 is accepted, so the limit is inclusive.
    EXPECT_EQ(UserNameProblem(QString(32, QChar(0xE9)) + Q("x")).isEmpty(), false);  // 65 bytes
    EXPECT_TRUE(UserNameProblem(QString(32, QChar(0xE9))).isEmpty());                // 64 bytes
    // Spaces, hyphens and non-ASCII letters are allowed.
    EXPECT_TRUE(UserNameProblem(Q("bob smith-2 ö")).isEmpty());

    // Cancelled at the password, or in the editor: nothing is written.
    Script({std::optional<QString>(Q("dave")), std::optional<QString>()});
    EXPECT_FALSE(Manager->AddUser(Editor(true)));
    Script({std::optional<QString>(Q("dave")), std::optional<QString>(Q("d-pw"))});
    EXPECT_FALSE(Manager->AddUser(Editor(false)));
    // The tree, carol's file included, is unchanged by the refusals and both cancellations.
    EXPECT_EQ(AccountsTree(), before);

    // The editor starts from an empty rule set; the account is enabled,
    // private, and opens with its password to the edited rules.
    Script({std::optional<QString>(Q("dave")), std::optional<QString>(Q("d-pw"))});
    // The expected empty TAccess checks that a new account's editor starts from no rules.
    EXPECT_TRUE(Manager->AddUser(Editor(true, TAccess())));
    EXPECT_TRUE(Prompts.AllAnswered());
    EXPECT_EQ(Prompts.Calls[1].Title, Q("Enter password"));
    EXPECT_EQ(Prompts.Calls[1].Text, Q("Please enter the password"));
    EXPECT_TRUE(Prompts.Calls[1].Secret);
    // The new enabled account comes before the disabled carol.
    EXPECT_EQ(Manager->IndexOf(Q("dave")), 0);
    EXPECT_TRUE(Manager->Accounts()[0].Enabled);
    const std::optional<TAccess> rules = RulesOnHost(Manager->Accounts()[0], Q("d-pw"));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->UserID, Q("dave"));
    EXPECT_TRUE(rules->FPerms.IsEmpty());
    ASSERT_EQ(rules->FServers.size(), 1);
    EXPECT_EQ(rules->FServers[0].ServerID, Q("lobby2"));
    EXPECT_EQ(rules->FServers[0].PagesAccess, TServPageAccessSet{TServPageAccess::Console});
    // dave's new file is private while carol's untouched file keeps 644.
    EXPECT_EQ(Modes(), PrivateFolders + Q("./Active/dave 600\n./Inactive/carol 644\n"));
}

TEST_F(UsersManagerOnHost, EditsWithItsPasswordOrOverridesItAfterTheQuestion) {
    const QString wrongTitle = Q("Incorrect Password");
    const QString wrongText =
        Q("The password was incorrect. Would you like to override the settings with a new config?");
    // The rules MakeAccount writes, which the editor must be given when the file opens with its
    // password.
    TAccess stored;  // what MakeAccount writes
    TServerAccess lobby;
    lobby.ServerID = Q("lobby");
    lobby.ViewServer = true;
    lobby.SettingsAccess = {TServAccess::Start};
    stored.AddServer(lobby);
    // Wraps a text as the answer to an input prompt.
    const auto in = [](const char* Text) { return Answer(std::optional<QString>(Q(Text))); };

    const struct {
        const char* What;
        std::vector<test::ScriptedPrompts::Answer> Answers;
        bool Editor;                   // the editor is shown
        std::optional<TAccess> Given;  // what it is given
        const char* OpensWith;         // the password of the file afterwards
        // Also what EditAccess must return.
        bool Changed;                  // the file was written
    } cases[] = {
        {"right password", {in("e-pw")}, true, stored, "e-pw", true},
        {"cancelled", {Answer(std::optional<QString>())}, false, std::nullopt, "e-pw", false},
        {"wrong, Cancel", {in("bad"), TMsgResult::Cancel}, false, std::nullopt, "e-pw", false},
        {"wrong, No, right", {in("bad"), TMsgResult::No, in("e-pw")}, true, stored, "e-pw", true},
        {"wrong, Yes, new",
         {in("bad"), TMsgResult::Yes, in("new-pw")},
         true,
         TAccess(),
         "new-pw",
         true},
        {"wrong, Yes, cancelled",
         {in("bad"), TMsgResult::Yes, Answer(std::optional<QString>())},
         false,
         std::nullopt,
         "e-pw",
         false},
    };
    // Each case runs on an enabled and on a disabled account, both made afresh.
    for (const bool enabled : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (enabled ? " enabled" : " disabled"));
            // Removes erin from whichever folder the last case left her in.
            HostShell(Q("rm -f ~/Servers/Data/Accounts/*/erin"));
            MakeAccount(Q("erin"), Q("e-pw"), enabled);
            // Reloaded so index 0 is the new erin.
            ASSERT_TRUE(Manager->Load());
            const TAccount erin{Q("erin"), enabled, false};
            const QString before = HostShell(Q("sha256sum ") + erin.GetFileName().Text());
            Script(c.Answers);
            EditorCalls = 0;
            // The editor always accepts, so whether it runs and what it receives is decided by the
            // answers alone.
            EXPECT_EQ(Manager->EditAccess(0, Editor(true, c.Given)), c.Changed);
            EXPECT_TRUE(Prompts.AllAnswered());
            EXPECT_EQ(EditorCalls, c.Editor ? 1 : 0);
            EXPECT_EQ(Prompts.Calls[0].Title, Q("Enter password"));
            // Every path starts with the password that loads the file.
            EXPECT_EQ(Prompts.Calls[0].Text, Q("Enter the password to load this item"));
            // Any text input in any case, whether the retried or the new password, is secret.
            for (const auto& call : Prompts.Calls) {
                if (call.What == Q("input")) {
                    EXPECT_TRUE(call.Secret) << call.Title.toStdString();
                }
                if (call.Title == wrongTitle) {
                    EXPECT_EQ(call.Text, wrongText);
                    EXPECT_EQ(call.Buttons, TMsgButtons::YesNoCancel);
                    EXPECT_EQ(call.Kind, TMsgKind::Warning);
                }
                if (call.Title == Q("New password")) {
                    EXPECT_EQ(call.Text, Q("Enter the new password for the file."));
                }
            }
            // The account keeps its folder: a disabled one stays disabled.
            EXPECT_EQ(Manager->Accounts(), (QVector<TAccount>{erin}));
            const std::optional<TAccess> rules = RulesOnHost(erin, Q(c.OpensWith));
            ASSERT_TRUE(rules);
            EXPECT_EQ(rules->UserID, Q("erin"));
            // A written file holds the given servers plus the lobby2 the editor adds (1 + 1 for
            // the right password, 0 + 1 after an override); an unwritten one keeps MakeAccount's
            // single server.
            EXPECT_EQ(rules->FServers.size(), c.Changed ? (c.Given->FServers.size() + 1) : 1);
            if (!c.Changed) {
                EXPECT_EQ(HostShell(Q("sha256sum ") + erin.GetFileName().Text()), before);
            }
            const QString file = enabled ? Q("./Active/erin") : Q("./Inactive/erin");
            // A written file becomes 600; an unwritten one keeps 644.
            EXPECT_EQ(Modes(), PrivateFolders + file + (c.Changed ? Q(" 600\n") : Q(" 644\n")));
        }
}

TEST_F(UsersManagerOnHost, TogglesAndDeletesKeepingEveryByte) {
    MakeAccount(Q("alice"), Q("a-pw"), true);
    MakeAccount(Q("bob"), Q("b-pw"), false);
    ASSERT_TRUE(Manager->Load());
    // One digest over all files in glob order, alice then bob; the checks below read them in the
    // same order.
    const QString digests = HostShell(Q("cat ~/Servers/Data/Accounts/*/* | sha256sum"));

    Script({});
    // A toggled account moves to the other folder; the list puts enabled accounts first, so after
    // the next toggle bob leads.
    ASSERT_TRUE(Manager->ToggleAccount(0));  // alice off
    EXPECT_EQ(Manager->Accounts(),
              (QVector<TAccount>{{Q("alice"), false, false}, {Q("bob"), false, false}}));
    ASSERT_TRUE(Manager->ToggleAccount(1));  // bob on
    EXPECT_EQ(Manager->Accounts(),
              (QVector<TAccount>{{Q("bob"), true, false}, {Q("alice"), false, false}}));
    // Toggling asks nothing.
    EXPECT_TRUE(Prompts.Calls.empty());
    // The moved files hold the same bytes as before.
    EXPECT_EQ(HostShell(Q("cat ~/Servers/Data/Accounts/Inactive/alice "
                          "~/Servers/Data/Accounts/Active/bob | sha256sum")),
              digests);
    // alice is now at index 1 and still opens with her password.
    EXPECT_TRUE(RulesOnHost(Manager->Accounts()[1], Q("a-pw")));
    // Moved files come out private even though their bytes are unchanged.
    EXPECT_EQ(Modes(), PrivateFolders + Q("./Active/bob 600\n./Inactive/alice 600\n"));
    // The command line's steps do the same by name.
    ASSERT_TRUE(Manager->SetEnabled(Q("alice"), true));
    ASSERT_TRUE(Manager->SetEnabled(Q("bob"), false));
    // Setting the state an account already has succeeds.
    EXPECT_TRUE(Manager->SetEnabled(Q("bob"), false));  // already so
    // An unknown name fails.
    EXPECT_FALSE(Manager->SetEnabled(Q("nobody"), true));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/Data/Accounts/Active/alice "
                          "~/Servers/Data/Accounts/Inactive/bob | sha256sum")),
              digests);

    // New rules over a disabled account: it stays disabled.
    TAccess granted;
    granted.FPerms = {TMainPerms::ViewUsers};
    // Writes new rules under a new password without touching the folder.
    ASSERT_TRUE(Manager->WriteRules(Q("bob"), Q("new-pw"), granted));
    // Read from the Inactive folder: bob stays disabled.
    const std::optional<TAccess> rewritten = RulesOnHost({Q("bob"), false, false}, Q("new-pw"));
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->FPerms, granted.FPerms);
    // The stored rules carry bob's name though the granted set had none.
    EXPECT_EQ(rewritten->UserID, Q("bob"));
    const TResult<TAccess> read = Manager->ReadRules(Q("bob"), Q("new-pw"));
    ASSERT_TRUE(read) << read.Error().toStdString();
    EXPECT_EQ(read->FPerms, granted.FPerms);
    const TResult<TAccess> wrong = Manager->ReadRules(Q("bob"), Q("b-pw"));
    ASSERT_FALSE(wrong);
    // A wrong password gives this exact error text.
    EXPECT_EQ(wrong.Error(), TUsersManager::IncorrectPasswordText);

    // Delete: only after Yes.
    Script({TMsgResult::No});
    // No keeps the account; exactly one confirmation was asked.
    EXPECT_FALSE(Manager->DeleteAccount(0));
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Are you sure?"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("Are you sure you want to delete this account?"));
    EXPECT_EQ(Prompts.Calls[0].Kind, TMsgKind::Question);
    EXPECT_EQ(Manager->Accounts().size(), 2);
    Script({TMsgResult::Yes});
    // alice, enabled, is at index 0, so deleting it leaves only bob.
    EXPECT_TRUE(Manager->DeleteAccount(0));
    EXPECT_EQ(Manager->Accounts(), (QVector<TAccount>{{Q("bob"), false, false}}));
    EXPECT_TRUE(Manager->RemoveAccount(Q("bob")));
    EXPECT_TRUE(Manager->Accounts().isEmpty());
    // Only the private folders remain.
    EXPECT_EQ(Modes(), PrivateFolders);
}

TEST_F(UsersManagerOnHost, FailuresAreShownWithTheHostsReasonAndTheListIsReadAgain) {
    MakeAccount(Q("alice"), Q("a-pw"), true);
    ASSERT_TRUE(Manager->Load());
    // Checks that the last prompt is an error with this title whose text holds the host's reason.
    const auto failed = [&](const char* Title, const char* Reason) {
        // The assertion returns only from the lambda, not from the test.
        ASSERT_EQ(Prompts.Calls.size() >= 1, true);
        const auto& last = Prompts.Calls.back();
        EXPECT_EQ(last.Title, Q(Title));
        EXPECT_EQ(last.Kind, TMsgKind::Error);
        EXPECT_TRUE(last.Text.contains(Q(Reason))) << last.Text.toStdString();
    };

    // A move whose target name is taken in the other folder is refused;
    // both files stay, and the list shows what the host holds now.
    MakeAccount(Q("alice"), Q("other"), false);
    Script({TMsgResult::Ok});
    // Moving alice to Inactive collides with the other alice there.
    EXPECT_FALSE(Manager->ToggleAccount(0));
    failed("Account not moved", "an account of this name exists there already");
    // The list was read again and shows both files.
    EXPECT_EQ(Manager->Accounts(),
              (QVector<TAccount>{{Q("alice"), true, false}, {Q("alice"), false, false}}));
    EXPECT_TRUE(RulesOnHost({Q("alice"), true, false}, Q("a-pw")));
    EXPECT_TRUE(RulesOnHost({Q("alice"), false, false}, Q("other")));
    // Drops the second alice so the rest of the test has one account.
    HostShell(Q("rm ~/Servers/Data/Accounts/Inactive/alice"));

    // A folder the account may not write: delete, write and move fail with
    // the host's reason.
    struct Writable {
        // Restores write access even when a failed assertion ends the test early.
        ~Writable() { HostShell(Q("chmod 700 ~/Servers/Data/Accounts/Active")); }
    } restore;
    ASSERT_TRUE(Manager->Load());
    // 500 lets the account list Active but not create, remove or rename files in it.
    HostShell(Q("chmod 500 ~/Servers/Data/Accounts/Active"));
    // Yes confirms the delete; Ok dismisses the error that follows.
    Script({TMsgResult::Yes, TMsgResult::Ok});
    EXPECT_FALSE(Manager->DeleteAccount(0));
    failed("Account not deleted", "Permission denied");
    Script({TMsgResult::Ok});
    EXPECT_FALSE(Manager->ToggleAccount(0));
    failed("Account not moved", "Permission denied");
    // The password opens the file; Ok dismisses the save error.
    Script({std::optional<QString>(Q("a-pw")), TMsgResult::Ok});
    EXPECT_FALSE(Manager->EditAccess(0, Editor(true)));
    failed("Account not saved", "Permission denied");
    // Name, password, then Ok for the error.
    Script({std::optional<QString>(Q("zed")), std::optional<QString>(Q("z")), TMsgResult::Ok});
    EXPECT_FALSE(Manager->AddUser(Editor(true)));
    // A new account's failure names the write, not the permission.
    failed("Account not saved", "could not be written");
    // alice is unchanged and still opens.
    EXPECT_EQ(Manager->Accounts(), (QVector<TAccount>{{Q("alice"), true, false}}));
    EXPECT_TRUE(RulesOnHost({Q("alice"), true, false}, Q("a-pw")));

    // The list was read again after each failure: an account another
    // client added meanwhile shows.
    HostShell(Q("chmod 700 ~/Servers/Data/Accounts/Active"));
    // Added behind the manager's back while its list still shows alice.
    MakeAccount(Q("newcomer"), Q("n"), false);
    Script({TMsgResult::Yes, TMsgResult::Ok});
    // Removed behind the manager's back, so deleting index 0 targets a file already gone.
    HostShell(Q("rm ~/Servers/Data/Accounts/Active/alice"));
    EXPECT_FALSE(Manager->DeleteAccount(0));
    failed("Account not deleted", "No such file");
    // After the failure the list shows what the host holds: only newcomer.
    EXPECT_EQ(Manager->Accounts(), (QVector<TAccount>{{Q("newcomer"), false, false}}));
}

// Another client writes the account file (or makes the new account) after
// this one read it and before it writes: held back by the host's lock until
// this client waits for it. Its change stays; this client says so.
TEST_F(UsersManagerOnHost, AWriteNeverGoesOverAnotherClientsChange) {
    MakeAccount(Q("alice"), Q("a-pw"), true);
    ASSERT_TRUE(Manager->Load());
    const QString theirs = Q("printf OTHER > ~/Servers/Data/Accounts/Active/alice");
    // Runs the other client's write at the moment this client waits for the host's lock.
    test::ChangeWhenTheClientWaitsForTheLock(theirs);
    Script({std::optional<QString>(Q("a-pw")), TMsgResult::Ok});
    EXPECT_FALSE(Manager->EditAccess(0, Editor(true)));
    EXPECT_EQ(Prompts.Calls.back().Title, Q("Account not saved"));
    // The message names the account whose file changed.
    EXPECT_EQ(Prompts.Calls.back().Text, TUsersManager::ChangedSinceReadText.arg(Q("alice")));
    // The other client's bytes stay.
    EXPECT_EQ(HostShell(Q("cat ~/Servers/Data/Accounts/Active/alice")), Q("OTHER"));

    // The same race for a new account: the other client creates dave first.
    test::ChangeWhenTheClientWaitsForTheLock(
        Q("printf MINE > ~/Servers/Data/Accounts/Active/dave"));
    Script({std::optional<QString>(Q("dave")), std::optional<QString>(Q("d")), TMsgResult::Ok});
    EXPECT_FALSE(Manager->AddUser(Editor(true)));
    // The taken name is reported as it is for an existing account.
    EXPECT_EQ(Prompts.Calls.back().Title, Q("Username exists"));
    EXPECT_EQ(Prompts.Calls.back().Text, Q("This username already exists."));
    EXPECT_EQ(HostShell(Q("cat ~/Servers/Data/Accounts/Active/dave")), Q("MINE"));
    // The manager's list now holds dave, after alice.
    EXPECT_EQ(Manager->IndexOf(Q("dave")), 1);
}

TEST_F(UsersManagerOnHost, WritesAccessFilesAndShowsTheLoginKey) {
    QTemporaryDir local;
    // The suffix .access is added unless the chosen name already ends in it, in any letter case;
    // key.txt becomes key.txt.access.
    const struct {
        const char* Chosen;
        const char* Written;
    } names[] = {
        {"key", "key.access"},    {"key.access", "key.access"},  {"KEY2.ACCESS", "KEY2.ACCESS"},
        {"k.Access", "k.Access"}, {"key.txt", "key.txt.access"},
    };
    for (const auto& n : names) {
        const QString chosen = local.filePath(Q(n.Chosen));
        // Answers for the save dialog and then the key's password.
        Script({std::optional<QString>(chosen), std::optional<QString>(Q("f-pw"))});
        // An access key's editor starts from an empty rule set.
        EXPECT_TRUE(Manager->ToFile(Editor(true, TAccess()))) << n.Chosen;
        ASSERT_EQ(Prompts.Calls.size(), 2u);
        EXPECT_EQ(Prompts.Calls[0].What, Q("save"));
        EXPECT_EQ(Prompts.Calls[0].Title, Q("Save Access Key"));
        EXPECT_EQ(Prompts.Calls[0].Text, Q("Access Files|*.access"));
        EXPECT_EQ(Prompts.Calls[1].Title, Q("Create a password"));
        EXPECT_EQ(Prompts.Calls[1].Text, Q("Create a password for the access key"));
        EXPECT_TRUE(Prompts.Calls[1].Secret);
        TAccess read;
        TCredentials carried;
        // Loaded with credentials, so carried receives what the file holds.
        ASSERT_TRUE(read.LoadFromFile(local.filePath(Q(n.Written)), Q("f-pw"), true, carried))
            << n.Written;
        // The key carries the host credentials the manager was built with.
        EXPECT_EQ(carried, Credentials);
        // A key file names no user.
        EXPECT_TRUE(read.UserID.isEmpty());
        ASSERT_EQ(read.FServers.size(), 1);
        EXPECT_EQ(read.FServers[0].ServerID, Q("lobby2"));
        // When a suffix was added, nothing is written at the chosen path itself.
        if (QString::fromUtf8(n.Chosen) != QString::fromUtf8(n.Written)) {
            EXPECT_FALSE(QFile::exists(chosen));
        }
    }
    // Cancelled in the editor or the save dialog: no file.
    Script({});
    EXPECT_FALSE(Manager->ToFile(Editor(false)));
    // The editor accepts and the save dialog is cancelled.
    Script({std::optional<QString>()});
    EXPECT_FALSE(Manager->ToFile(Editor(true)));

    Script({std::optional<QString>()});
    // The key is shown as the default text of an input prompt; the null answer closes it.
    Manager->ShowLoginKey();
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0].Title, Q("Access Key"));
    EXPECT_EQ(Prompts.Calls[0].Text, Q("Here is the login access key:"));
    // The shown key parses back to the same credentials.
    EXPECT_EQ(Prompts.Calls[0].Default, MakeLoginKey(Credentials));
    TCredentials parsed;
    ASSERT_TRUE(ParseLoginKey(Prompts.Calls[0].Default, parsed));
    EXPECT_EQ(parsed, Credentials);
}

TEST_F(UsersManagerOnHost, EveryActionIsRefusedWithoutItsRight) {
    MakeAccount(Q("alice"), Q("a-pw"), true);
    ASSERT_TRUE(Manager->Load());
    const QString before = AccountsTree();
    QTemporaryDir local;
    const struct {
        const char* What;
        // The rights the user holds for the case.
        TMainPermsSet Held;
        std::function<void()> Act;
        const char* Message;
    } cases[] = {
        {"open",
         {},
         [&] { Manager->RequireOpenRight(); },
         "You are not allowed to view/manage users."},
        {"add",
         {TMainPerms::ViewUsers},
         [&] { Manager->AddUser(Editor(true)); },
         "You are not allowed to create users."},
        {"toggle",
         {TMainPerms::ViewUsers},
         [&] { Manager->ToggleAccount(0); },
         "You are not allowed to manage users."},
        {"edit",
         {TMainPerms::ViewUsers},
         [&] { Manager->EditAccess(0, Editor(true)); },
         "You are not allowed to manage users."},
        {"delete",
         {TMainPerms::ViewUsers},
         [&] { Manager->DeleteAccount(0); },
         "You are not allowed to manage users."},
        {"to file",
         {TMainPerms::ViewUsers},
         [&] { Manager->ToFile(Editor(true)); },
         "You are not allowed to manage users."},
        {"login key",
         {TMainPerms::ViewUsers, TMainPerms::Administrator},
         [&] { Manager->ShowLoginKey(); },
         "You are not allowed to view this."},
        {"add account",
         {TMainPerms::ViewUsers},
         [&] { (void)Manager->AddAccount(Q("x"), Q("x"), TAccess()); },
         "You are not allowed to create users."},
        {"set enabled",
         {},
         [&] { (void)Manager->SetEnabled(Q("alice"), false); },
         "You are not allowed to manage users."},
        {"remove",
         {},
         [&] { (void)Manager->RemoveAccount(Q("alice")); },
         "You are not allowed to manage users."},
        {"read rules",
         {},
         [&] { (void)Manager->ReadRules(Q("alice"), Q("a-pw")); },
         "You are not allowed to manage users."},
        {"write rules",
         {},
         [&] { (void)Manager->WriteRules(Q("alice"), Q("a-pw"), TAccess()); },
         "You are not allowed to manage users."},
        {"access file",
         {},
         [&] {
             (void)Manager->WriteAccessFile(local.filePath(Q("f.access")), Q("p"), TAccess(),
                                            Credentials);
         },
         "You are not allowed to manage users."},
        {"key", {}, [&] { (void)Manager->LoginKey(); }, "You are not allowed to view this."},
    };
    // Each case starts from enabled rules holding only its rights, which the existing manager
    // sees.
    for (const auto& c : cases) {
        UserAccess = TAccess();
        UserAccess.Enabled = true;
        UserAccess.FPerms = c.Held;
        // Ok dismisses the access error.
        Script({TMsgResult::Ok});
        // A refusal shows one error and then aborts silently instead of returning.
        EXPECT_THROW(c.Act(), ESilentAbort) << c.What;
        ASSERT_EQ(Prompts.Calls.size(), 1u) << c.What;
        EXPECT_EQ(Prompts.Calls[0].Title, Q("Access error"));
        EXPECT_EQ(Prompts.Calls[0].Text, Q(c.Message)) << c.What;
        EXPECT_EQ(Prompts.Calls[0].Kind, TMsgKind::Error);
    }
    // No refused action touched the host.
    EXPECT_EQ(AccountsTree(), before);
    // Nor wrote a local file.
    EXPECT_TRUE(QDir(local.path()).isEmpty());
    // With the right, the same user goes on.
    UserAccess.FPerms = {TMainPerms::ViewUsers, TMainPerms::ManageUsers};
    // No prompt is expected, so none is queued.
    Script({});
    Manager->RequireOpenRight();
    EXPECT_TRUE(Manager->SetEnabled(Q("alice"), false));
}

}  // namespace
