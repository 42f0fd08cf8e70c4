/*
 * Tests RulesToText and RulesFromText, the plain text form of a TAccess with one right a line
 * under "perm", "default" or "server ID". A full record with every permission, page and action
 * over awkward IDs must read back unchanged, apart from a repeated ID that is never written. A
 * second test checks that the reader accepts comments, blank lines, CRLF and any case, and that
 * each error message names the line it failed on.
 */
#include <gtest/gtest.h>

#include "TestText.h"
#include "access/AccessTable.h"
#include "access/RulesText.h"

using korvath::test::Q;

using namespace korvath;

TEST(RulesText, EveryRightAndAwkwardIDsReadBack) {
    TAccess rules;
    rules.Enabled = true;
    // Every right is taken from the tables, so a right added to a table is covered here too.
    for (const TMainPermInfo& p : MainPermTable()) rules.FPerms.Include(p.Perm);
    rules.FDefaultAccess.PagesAccess = {TServPageAccess::Information};
    const QString ids[] = {Q("lobby"),   Q("two words"), Q("100%"), QString(),
                           Q("quo\"te"), Q("zoë\ttab"),  Q("#hash")};
    for (const QString& id : ids) {
        TServerAccess rule;
        rule.ServerID = id;
        // View follows the length of the ID: "100%" (4), the empty ID (0) and "quo\"te" (6) are
        // even, which gives the three view lines counted below.
        rule.ViewServer = id.size() % 2 == 0;
        for (const TPageInfo& p : PageTable()) rule.PagesAccess.Include(p.Page);
        for (const TServAccessInfo& a : ServAccessTable()) rule.SettingsAccess.Include(a.Access);
        rules.AddServer(rule);
    }
    // A second rule of an ID never applies: it is not written.
    TServerAccess shadowed;
    shadowed.ServerID = Q("lobby");
    rules.AddServer(shadowed);

    const QString text = RulesToText(rules);
    // One right a line: 4 perms, 1 default page, per server its line, view
    // when set, 8 pages and 18 actions.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 4 + 1 + 7 * (1 + 8 + 18) + 3);
    EXPECT_TRUE(
        text.startsWith(Q("perm Administrator\nperm CreateServers\nperm ViewUsers\n"
                          "perm ManageUsers\ndefault page Information\nserver lobby\n")));
    // A percent sign in an ID is written as "%25", and the empty ID as a pair of quotes.
    EXPECT_TRUE(text.contains(Q("server 100%25 view\n")));
    EXPECT_TRUE(text.contains(Q("server \"\" page Console\n")));
    const TResult<TAccess> read = RulesFromText(text);
    ASSERT_TRUE(read) << read.Error().toStdString();
    EXPECT_TRUE(read->Enabled);
    EXPECT_EQ(read->FPerms, rules.FPerms);
    EXPECT_EQ(read->FDefaultAccess, rules.FDefaultAccess);
    // The shadowed second "lobby" rule is dropped from the expectation, since it was never
    // written.
    rules.FServers.removeLast();
    EXPECT_EQ(read->FServers, rules.FServers);
    // An empty record yields empty text.
    EXPECT_EQ(RulesToText(TAccess()), QString());
}

TEST(RulesText, ReadsCommentsAnyCaseAndSaysWhichLineIsWrong) {
    // Leading spaces, upper case keywords, lower case names and CRLF are all accepted, and the
    // comment and blank line are skipped. The two "server b" lines merge into one rule in
    // first-seen order, and "server a" alone makes a rule with no rights.
    const TResult<TAccess> read =
        RulesFromText(Q("# made by hand\n\n  PERM manageusers\r\nserver b action start\nserver a\n"
                        "server b page WORLD\ndefault VIEW\n"));
    ASSERT_TRUE(read) << read.Error().toStdString();
    EXPECT_EQ(read->FPerms, TMainPermsSet{TMainPerms::ManageUsers});
    EXPECT_TRUE(read->FDefaultAccess.ViewServer);
    ASSERT_EQ(read->FServers.size(), 2);
    EXPECT_EQ(read->FServers[0].ServerID, Q("b"));
    EXPECT_EQ(read->FServers[0].SettingsAccess, TServAccessSet{TServAccess::Start});
    EXPECT_EQ(read->FServers[0].PagesAccess, TServPageAccessSet{TServPageAccess::World});
    EXPECT_EQ(read->FServers[1].ServerID, Q("a"));
    EXPECT_FALSE(read->FServers[1].ViewServer);

    const struct {
        const char* Text;
        const char* Error;
    } wrong[] = {
        {"perm Boss", "line 1: no main permission is named Boss"},
        {"perm", "line 1: expected perm NAME"},
        {"\ndefault page Lobby", "line 2: no page is named Lobby"},
        {"default action Fly", "line 1: no action is named Fly"},
        {"default", "line 1: expected view, page NAME or action NAME"},
        {"server lobby view now", "line 1: expected view, page NAME or action NAME"},
        {"server", "line 1: expected perm, default or server ID"},
        {"allow everything", "line 1: expected perm, default or server ID"},
    };
    for (const auto& w : wrong) {
        const TResult<TAccess> r = RulesFromText(Q(w.Text));
        ASSERT_FALSE(r) << w.Text;
        EXPECT_TRUE(r.Error().startsWith(Q(w.Error))) << r.Error().toStdString();
    }
}
