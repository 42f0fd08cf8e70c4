/*
 * Host tests for the account lists. SetUp moves the host's ~/Servers/Data/Accounts aside and
 * writes one rules file per entry of Accounts into Active or Inactive. It also writes an
 * online.log and connects a TCommandRunner and THexTransfer to the test host. The tests check
 * listing order and online flags, reading rules with each password, empty folders, and keeping an
 * online-list entry another writer adds mid-update. TearDown restores the saved folder only when
 * SetUp got as far as moving it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "access/AccessRules.h"
#include "access/Accounts.h"
#include "access/OnlineList.h"
#include "host/SilentAbort.h"

using namespace korvath;

namespace {

// Sets the host's account folders and online list aside and fills them with
// accounts of this test; puts the originals back afterwards.
class AccountsOnHost : public ::testing::Test {
protected:
    // Active picks the folder its file is written to. Password is what the rules are written with
    // and later read back with.
    struct Account {
        QString Name;
        bool Active;
        QString Password;
    };

    void SetUp() override {
        Host = test::TTestHost::Get(&Why);
        // Without a configured test host the test is skipped, with Why as the reason.
        if (Host == nullptr) GTEST_SKIP() << Why.toStdString();
        // The leftover backup of an earlier run is removed first, because mv onto an existing
        // folder would move Accounts inside it instead of renaming it.
        test::HostShell(QStringLiteral(
            "mkdir -p ~/Servers/Data && rm -rf ~/Servers/Data/Accounts.saved-by-test && "
            "if [ -e ~/Servers/Data/Accounts ]; then "
            "mv ~/Servers/Data/Accounts ~/Servers/Data/Accounts.saved-by-test; fi && "
            "mkdir -p ~/Servers/Data/Accounts/Active ~/Servers/Data/Accounts/Inactive"));
        // Set only after the move command ran, so TearDown never deletes the Accounts folder of a
        // set-up that stopped before saving it.
        Saved = true;
        for (const Account& a : Accounts) {
            TAccess rules;
            rules.UserID = a.Name;
            rules.FPerms = {TMainPerms::ViewUsers};
            TServerAccess lobby;
            lobby.ServerID = QStringLiteral("lobby");
            lobby.ViewServer = true;
            lobby.SettingsAccess = {TServAccess::Start};
            rules.AddServer(lobby);
            // The path comes from TAccount's own naming, so the file lies exactly where
            // LoadAccountList will look for it.
            const QString file = TAccount{a.Name, a.Active, false}.GetFileName().Text();
            test::HostShell(QStringLiteral("printf '%s' %1 > %2")
                                .arg(rules.ToString(a.Password, false, TCredentials()), file));
        }
        // Comma-separated with a trailing comma. "Alice" is capitalised while the account is
        // "alice", to check how names are matched.
        test::HostShell(
            QStringLiteral("printf '%s' 'zoë,Alice,dave,' > ~/Servers/Data/Accounts/online.log"));
        Runner = test::ConnectTestRunner(*Host);
        Transfer = std::make_unique<THexTransfer>(*Runner);
    }

    void TearDown() override {
        if (!Saved) return;
        test::HostShell(
            QStringLiteral("rm -rf ~/Servers/Data/Accounts && "
                           "if [ -e ~/Servers/Data/Accounts.saved-by-test ]; then "
                           "mv ~/Servers/Data/Accounts.saved-by-test ~/Servers/Data/Accounts; fi"));
    }

    // Names whose listing order is the same in every locale.
    const QVector<Account> Accounts{
        {QStringLiteral("alice"), true, QStringLiteral("a-pw")},
        {QStringLiteral("bob smith"), true, QStringLiteral("b pw")},
        {QStringLiteral("zoë"), true, QStringLiteral("zö")},
        {QStringLiteral("carol"), false, QStringLiteral("c")},
        {QStringLiteral("dave"), false, QString()},
        {QStringLiteral("o'neil $(touch pwned)"), false, QStringLiteral("o'pw")},
    };
    QString Why;
    const test::TTestHost* Host = nullptr;
    bool Saved = false;
    std::unique_ptr<TCommandRunner> Runner;
    std::unique_ptr<THexTransfer> Transfer;
};

}  // namespace

TEST_F(AccountsOnHost, ListsActiveThenInactiveWithOnlineFlags) {
    const TResult<QStringList> online = TOnlineList(*Transfer).Read();
    ASSERT_TRUE(online) << online.Error().toStdString();
    // The trailing comma yields an empty last entry, which Read keeps.
    EXPECT_EQ(*online, (QStringList{QStringLiteral("zoë"), QStringLiteral("Alice"),
                                    QStringLiteral("dave"), QString()}));
    // Active accounts come first, then inactive ones. Online is set only where the spelling
    // matches exactly, so zoë and dave are online and alice is not.
    const QVector<TAccount> list = LoadAccountList(Transfer->Files(), *online);
    const QVector<TAccount> expected{
        {QStringLiteral("alice"), true, false},  // the list holds "Alice", not "alice"
        {QStringLiteral("bob smith"), true, false},
        {QStringLiteral("zoë"), true, true},
        {QStringLiteral("carol"), false, false},
        {QStringLiteral("dave"), false, true},
        {QStringLiteral("o'neil $(touch pwned)"), false, false},
    };
    EXPECT_EQ(list, expected);
    // FindAccount gives -1 for an inactive account even though it is listed. zoë, active and
    // third, is at index 2.
    EXPECT_EQ(FindAccount(list, QStringLiteral("dave")), -1);  // disabled
    EXPECT_EQ(FindAccount(list, QStringLiteral("zoë")), 2);
}

TEST_F(AccountsOnHost, ReadsEachAccountsRulesWithItsPassword) {
    const QVector<TAccount> list = LoadAccountList(Transfer->Files());
    ASSERT_EQ(list.size(), Accounts.size());
    // Relies on the loaded list holding the accounts in the same order as Accounts, index for
    // index.
    for (int i = 0; i < list.size(); ++i) {
        test::ScriptedPrompts prompts;
        const TAccess rules = list[i].GetAccess(*Transfer, prompts, Accounts[i].Password);
        EXPECT_TRUE(rules.Enabled);
        EXPECT_EQ(rules.UserID, Accounts[i].Name);
        ASSERT_EQ(rules.FServers.size(), 1);
        EXPECT_TRUE(rules.FServers[0].Has(TServAccess::Start));
    }
    // The names reached the commands literally: nothing ran.
    EXPECT_EQ(test::HostShell(QStringLiteral("ls -A ~ | grep -c pwned || true")),
              QStringLiteral("0\n"));

    test::ScriptedPrompts prompts;
    // A wrong password shows one message, answered by the queued OK, and then GetAccess throws
    // ESilentAbort.
    prompts.QueueOk();
    EXPECT_THROW(list[0].GetAccess(*Transfer, prompts, QStringLiteral("wrong")), ESilentAbort);
    ASSERT_EQ(prompts.Calls.size(), 1u);
    EXPECT_EQ(prompts.Calls[0].Title, QStringLiteral("Incorrect password"));

    // An account whose file has gone reads as a wrong password.
    test::HostShell(QStringLiteral("rm ~/Servers/Data/Accounts/Active/alice"));
    test::ScriptedPrompts gone;
    gone.QueueOk();
    // With the right password but no file, GetAccess fails the same way.
    EXPECT_THROW(list[0].GetAccess(*Transfer, gone, QStringLiteral("a-pw")), ESilentAbort);
}

TEST_F(AccountsOnHost, EmptyFoldersListNothing) {
    test::HostShell(
        QStringLiteral("rm -f ~/Servers/Data/Accounts/Active/* ~/Servers/Data/Accounts/Inactive/* "
                       "&& mkdir ~/Servers/Data/Accounts/Active/subfolder"));
    EXPECT_TRUE(LoadAccountList(Transfer->Files()).isEmpty());
    test::HostShell(QStringLiteral("rm -rf ~/Servers/Data/Accounts/Inactive"));
    EXPECT_TRUE(LoadAccountList(Transfer->Files()).isEmpty());
}

// Another client signs in while this one adds itself to the online list: its
// entry lands after this client read the list and before it writes (held back
// by the host's lock until this client waits for it). Both entries stay.
TEST_F(AccountsOnHost, OnlineListKeepsAnEntryWrittenInBetween) {
    // The append runs while the client waits for the host's lock, so it lands after this client
    // read the list and before it writes.
    test::ChangeWhenTheClientWaitsForTheLock(
        QStringLiteral("printf 'erin,' >> ~/Servers/Data/Accounts/online.log"));
    TOnlineList list(*Transfer);
    ASSERT_TRUE(list.Add(QStringLiteral("frank"))) << Transfer->LastError.toStdString();
    EXPECT_EQ(test::HostShell(QStringLiteral("cat ~/Servers/Data/Accounts/online.log")),
              QStringLiteral("zoë,Alice,dave,erin,frank,"));
    // Remove takes out exactly the given spelling, "Alice", and leaves the other entries in order.
    ASSERT_TRUE(list.Remove(QStringLiteral("Alice"))) << Transfer->LastError.toStdString();
    EXPECT_EQ(test::HostShell(QStringLiteral("cat ~/Servers/Data/Accounts/online.log")),
              QStringLiteral("zoë,dave,erin,frank,"));
}
