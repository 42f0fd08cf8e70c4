/*
 * Tests drive a TRuleEditor through a fixture whose scripted prompts answer each dialog in turn,
 * then check the prompts shown, the rules in AccessItem, the entry list and the selected entry.
 * Entry 0 is always the default rule ("Server Defaults") and entry N is FServers[N-1], so
 * ServerIndex runs one ahead of the server rule list. Each case builds a fresh fixture, so queued
 * answers and recorded calls never carry over between cases. Catalogue lookups go through a lambda
 * over the fixture's own list, so only "lobby" and "survival" are known IDs.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "AccessFixtures.h"
#include "ScriptedPrompts.h"
#include "access/Cipher.h"
#include "access/RuleEditor.h"

namespace korvath {
// Declared in the namespace of the types so that gtest finds them by argument-dependent lookup
// when it prints rules or credentials in a failed comparison.
void PrintTo(const TServerAccess& R, std::ostream* Os);
void PrintTo(const TCredentials& C, std::ostream* Os);
}  // namespace korvath

using namespace korvath;
using PA = TServPageAccess;
using SA = TServAccess;
using MP = TMainPerms;

namespace {

using Answer = test::ScriptedPrompts::Answer;

// One prompt the editor is expected to show, and the answer given to it.
struct TStep {
    // Checked only through TitlesOf against the recorded titles, in order, so a missing or extra
    // prompt fails the case.
    const char* Title;
    Answer Reply;
};

QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

// Arguments in the order ID, "Allow View Server", pages, actions.
TServerAccess Rule(const char* ID, bool View, TServPageAccessSet Pages, TServAccessSet Actions) {
    return test::ServerRule(ID, View, Pages, Actions);
}

// An editor over a catalogue that holds the servers "lobby" and "survival",
// answering from a script.
struct TEditorFixture {
    // Declared before editor because members are built in declaration order, and the editor is
    // handed prompts and credentials when it is constructed.
    test::ScriptedPrompts prompts;
    TCredentials credentials{QStringLiteral("old.example"), 2200, QStringLiteral("old"),
                             QStringLiteral("oldpass")};
    QStringList catalogue{QStringLiteral("lobby"), QStringLiteral("survival")};
    // The lookup yields the ID's position in catalogue, or -1 when absent; indexOf is
    // case-sensitive, so "Lobby" counts as unknown.
    TRuleEditor editor{prompts, credentials, [this](const QString& ID) {
                           return static_cast<int>(catalogue.indexOf(ID));
                       }};

    // Server rules with these IDs, each allowing the console page only.
    void WithRules(const std::vector<const char*>& IDs) {
        // Starting from EmptyRules gives rules in force with the default rule at NoAccess, which
        // is what the tests compare against.
        TAccess rules = TRuleEditor::EmptyRules();
        for (const char* id : IDs) rules.AddServer(Rule(id, true, {PA::Console}, {}));
        editor.LoadFromAccess(rules);
    }
    void Script(const std::vector<TStep>& Steps) {
        // Only the replies are queued; the expected titles are compared afterwards with Titles().
        for (const TStep& s : Steps) prompts.Queue(s.Reply);
    }
    // The titles of the prompts shown, in order.
    QStringList Titles() const {
        QStringList titles;
        for (const auto& c : prompts.Calls) titles.append(c.Title);
        return titles;
    }
    // Static, so a case's step list can produce its expected titles without a fixture.
    static QStringList TitlesOf(const std::vector<TStep>& Steps) {
        QStringList titles;
        for (const TStep& s : Steps) titles.append(Q(s.Title));
        return titles;
    }
};

}  // namespace

TEST(RuleEditor, StartsEmptyAndItsRulesReadBackInForce) {
    TEditorFixture f;
    const TAccess& a = f.editor.AccessItem();
    EXPECT_TRUE(a.Enabled);
    EXPECT_TRUE(a.FPerms.IsEmpty());
    // A new editor starts from NoAccess as its default rule, the same value LoadFrom leaves when a
    // file is not read.
    EXPECT_EQ(a.FDefaultAccess, TAccess::NoAccess());
    EXPECT_TRUE(a.FServers.isEmpty());
    // Only the default rule's entry exists, and it is selected.
    EXPECT_EQ(f.editor.Entries(), QStringList{QStringLiteral("Server Defaults")});
    EXPECT_EQ(f.editor.ServerIndex(), 0);
    // Restricting in memory: without main permissions nothing is allowed.
    EXPECT_FALSE(a.AllowAdmin());

    // Rules handed in disabled (a record that never held rules) are edited as
    // rules in force, and written rules read back in force.
    TAccess disabled;
    // A default-constructed TAccess stands for the disabled record here; the editor must still
    // report Enabled after loading it.
    disabled.AddServer(Rule("lobby", true, {PA::World}, {SA::Start}));
    f.editor.LoadFromAccess(disabled);
    EXPECT_TRUE(f.editor.AccessItem().Enabled);
    TAccess back;
    TCredentials unused;
    // Round trip through ToString and FromString with the same password and flag; the credentials
    // argument only has to be present.
    ASSERT_TRUE(back.FromString(f.editor.AccessItem().ToString(Q("pw"), false, unused), Q("pw"),
                                false, unused));
    EXPECT_TRUE(back.Enabled);
    EXPECT_EQ(back.FServers, f.editor.AccessItem().FServers);
    // An ID with no rule of its own gets no view from these rules.
    EXPECT_FALSE(back.ServerPermissions(Q("other")).ViewServer);
}

TEST(RuleEditor, AddServerAsksAndRefusesAsTheCatalogueAndRulesSay) {
    const QStringList defaults{Q("Server Defaults")};
    struct Case {
        const char* Name;
        std::vector<const char*> Existing;
        std::vector<TStep> Steps;
        bool Added;
    };
    // Order in the tables shows the order of checks: the catalogue question comes before the taken
    // check, so "unknown ID taken" answers Yes and is then refused. "taken only in another case"
    // shows that both checks are case-sensitive: "Lobby" is missing from the catalogue yet does
    // not clash with the rule "lobby".
    const std::vector<Case> cases = {
        {"catalogue ID", {}, {{"Add new server", Q("lobby")}}, true},
        {"cancelled", {}, {{"Add new server", std::optional<QString>()}}, false},
        {"empty answer", {}, {{"Add new server", Q("")}}, false},
        {"unknown ID confirmed",
         {},
         {{"Add new server", Q("ghost")}, {"Invalid Server ID", TMsgResult::Yes}},
         true},
        {"unknown ID declined",
         {},
         {{"Add new server", Q("ghost")}, {"Invalid Server ID", TMsgResult::No}},
         false},
        {"ID taken",
         {"lobby"},
         {{"Add new server", Q("lobby")}, {"ID already taken", TMsgResult::Ok}},
         false},
        {"unknown ID taken",
         {"ghost"},
         {{"Add new server", Q("ghost")},
          {"Invalid Server ID", TMsgResult::Yes},
          {"ID already taken", TMsgResult::Ok}},
         false},
        {"taken only in another case",
         {"lobby"},
         {{"Add new server", Q("Lobby")}, {"Invalid Server ID", TMsgResult::Yes}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh fixture per case, so no queued answer or recorded call survives into the next
        // case.
        TEditorFixture f;
        f.WithRules(c.Existing);
        const QStringList before = f.editor.Entries();
        f.Script(c.Steps);
        EXPECT_EQ(f.editor.AddServer(), c.Added);
        EXPECT_EQ(f.Titles(), TEditorFixture::TitlesOf(c.Steps));
        // Every queued answer must have been consumed, so a prompt that was skipped fails here
        // too.
        EXPECT_TRUE(f.prompts.AllAnswered());
        // A refusal leaves both the entry list and the selection on the default rule.
        if (!c.Added) {
            EXPECT_EQ(f.editor.Entries(), before);
            EXPECT_EQ(f.editor.ServerIndex(), 0);
            continue;
        }
        // Only added cases get here, and each begins with a typed ID, so std::get finds the text
        // alternative.
        const QString id = *std::get<std::optional<QString>>(c.Steps.front().Reply);
        EXPECT_EQ(f.editor.Entries(), QStringList(before) << id);
        // The new rule is appended and selected; for example, with no rules before, Entries
        // becomes "Server Defaults", "lobby" and ServerIndex is 1.
        EXPECT_EQ(f.editor.ServerIndex(), f.editor.EntryCount() - 1);
        EXPECT_EQ(f.editor.CurrentServer().ServerID, id);
    }
    // The texts of the three prompts.
    TEditorFixture f;
    f.WithRules({"ghost"});
    // Titles are left empty because this run checks only the texts, kinds and buttons of the three
    // prompts.
    f.Script({{"", Q("ghost")}, {"", TMsgResult::Yes}, {"", TMsgResult::Ok}});
    f.editor.AddServer();
    ASSERT_EQ(f.prompts.Calls.size(), 3u);
    EXPECT_EQ(f.prompts.Calls[0].Text, Q("Enter server ID"));
    EXPECT_EQ(f.prompts.Calls[1].Text, Q("That server ID does not match any servers. Would you "
                                         "like to continue anyways"));
    EXPECT_EQ(f.prompts.Calls[1].Kind, TMsgKind::Warning);
    EXPECT_EQ(f.prompts.Calls[1].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(f.prompts.Calls[2].Text, Q("That server ID is already taken by a server rule!"));
    EXPECT_EQ(f.prompts.Calls[2].Kind, TMsgKind::Information);
    EXPECT_EQ(f.prompts.Calls[2].Buttons, TMsgButtons::Ok);
}

TEST(RuleEditor, NewRuleCopiesTheDefaultRuleAsItIsWhenAdded) {
    TEditorFixture f;
    // The default rule: console and world pages, start; not viewable.
    f.editor.ItemChange({{}, false, {PA::Console, PA::World}, {SA::Start}});
    f.Script({{"Add new server", Q("lobby")}});
    ASSERT_TRUE(f.editor.AddServer());
    // Pages and actions are copied from the default rule, but the added rule is viewable even
    // though the default is not.
    const TServerAccess added = Rule("lobby", true, {PA::Console, PA::World}, {SA::Start});
    EXPECT_EQ(f.editor.CurrentServer(), added);
    // Boxes shows the new rule with the still empty main permissions.
    EXPECT_EQ(f.editor.Boxes(), (TRuleBoxes{{}, true, {PA::Console, PA::World}, {SA::Start}}));
    // The default rule itself is not made viewable.
    EXPECT_FALSE(f.editor.AccessItem().FDefaultAccess.ViewServer);

    // Later changes of the default rule do not reach the added one.
    f.editor.ShowEntry(0);
    f.editor.ItemChange({{}, false, {PA::Mods}, {SA::Stop, SA::Terminate}});
    // The added rule keeps the pages and actions it had when added, so the copy does not follow
    // the default rule.
    EXPECT_EQ(f.editor.AccessItem().FServers.value(0), added);
    EXPECT_EQ(f.editor.AccessItem().FDefaultAccess,
              Rule("", false, {PA::Mods}, {SA::Stop, SA::Terminate}));
}

TEST(RuleEditor, DeleteRefusesTheDefaultRuleAndShowsTheEntryThatMovesUp) {
    struct Case {
        const char* Name;
        std::vector<const char*> Rules;
        int Selected;
        QStringList After;  // the server rules left
        int Shown;
        const char* ShownText;
    };
    // Deleting entry i removes FServers[i-1] and shows the rule that moves into its place, or the
    // one before when the last was removed. For example, "last" deletes entry 3 ("c") and shows
    // entry 2 ("b"); "only" leaves no rules and falls back to entry 0.
    const std::vector<Case> cases = {
        {"default rule", {"a", "b"}, 0, {Q("a"), Q("b")}, 0, "Server Defaults"},
        {"first", {"a", "b", "c"}, 1, {Q("b"), Q("c")}, 1, "b"},
        {"middle", {"a", "b", "c"}, 2, {Q("a"), Q("c")}, 2, "c"},
        {"last", {"a", "b", "c"}, 3, {Q("a"), Q("b")}, 2, "b"},
        {"only", {"a"}, 1, {}, 0, "Server Defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        f.WithRules(c.Rules);
        f.editor.ShowEntry(c.Selected);
        const bool refused = c.Selected == 0;
        // Only the default rule's refusal shows a prompt; any other deletion asks nothing.
        if (refused) f.Script({{"Can't delete default server.", TMsgResult::Ok}});
        EXPECT_EQ(f.editor.DeleteServer(), !refused);
        EXPECT_TRUE(f.prompts.AllAnswered());
        if (refused) {
            ASSERT_EQ(f.prompts.Calls.size(), 1u);
            EXPECT_EQ(f.prompts.Calls[0].Text,
                      Q("This server rule applies to all other servers, and so can't be deleted"));
            EXPECT_EQ(f.prompts.Calls[0].Kind, TMsgKind::Warning);
        } else {
            EXPECT_TRUE(f.prompts.Calls.empty());
        }
        QStringList left;
        for (const TServerAccess& r : f.editor.AccessItem().FServers) left.append(r.ServerID);
        EXPECT_EQ(left, c.After);
        EXPECT_EQ(f.editor.ServerIndex(), c.Shown);
        // The shown entry's text confirms that the index and the list agree after the removal.
        EXPECT_EQ(f.editor.EntryText(f.editor.ServerIndex()), Q(c.ShownText));
    }
}

TEST(RuleEditor, TickingViewOnTheDefaultRuleAsksDanger) {
    struct Case {
        const char* Name;
        int Entry;                         // 0 the default rule, 1 the rule "lobby"
        bool ViewBefore;                   // the record's "Allow View Server" before the change
        bool ViewTicked;                   // the box after the user's change
        std::optional<TMsgResult> Danger;  // the answer, when the question comes
        bool ViewStored;
    };
    // The question comes only when the default rule's view goes from unticked to ticked. Answering
    // No keeps view false while the other boxes are still stored; unticking, or ticking view on a
    // server rule, asks nothing.
    const std::vector<Case> cases = {
        {"default ticked, yes", 0, false, true, TMsgResult::Yes, true},
        {"default ticked, no", 0, false, true, TMsgResult::No, false},
        {"default unticked", 0, true, false, std::nullopt, false},
        {"default stays ticked, another box changes", 0, true, true, std::nullopt, true},
        {"server rule ticked", 1, false, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        TAccess rules = TRuleEditor::EmptyRules();
        // Only the entry under test starts with view set, so the other entry cannot set off or
        // hide the question.
        rules.FDefaultAccess.ViewServer = c.Entry == 0 && c.ViewBefore;
        rules.AddServer(Rule("lobby", c.Entry == 1 && c.ViewBefore, {}, {}));
        f.editor.LoadFromAccess(rules);
        f.editor.ShowEntry(c.Entry);
        if (c.Danger) f.Script({{"DANGER", *c.Danger}});
        const TRuleBoxes stored =
            f.editor.ItemChange({{MP::ViewUsers}, c.ViewTicked, {PA::Console}, {SA::Start}});
        EXPECT_TRUE(f.prompts.AllAnswered());
        // An ASSERT, so Calls[0] is never read when no prompt was expected.
        ASSERT_EQ(f.prompts.Calls.size(), c.Danger ? 1u : 0u);
        if (c.Danger) {
            EXPECT_EQ(f.prompts.Calls[0].Text,
                      Q("This will allow anyone to view ALL servers. Very dangerous. Continue?"));
            EXPECT_EQ(f.prompts.Calls[0].Kind, TMsgKind::Warning);
            EXPECT_EQ(f.prompts.Calls[0].Buttons, TMsgButtons::YesNo);
        }
        EXPECT_EQ(stored, (TRuleBoxes{{MP::ViewUsers}, c.ViewStored, {PA::Console}, {SA::Start}}));
        EXPECT_EQ(f.editor.CurrentServer().ViewServer, c.ViewStored);
        // The other boxes are stored whatever the answer.
        EXPECT_EQ(f.editor.Boxes(), stored);
    }
}

TEST(RuleEditor, ItemChangeStoresEachGroupIntoTheSelectedEntry) {
    // Matches the rules loaded below, so showing any entry must give exactly these boxes.
    const TRuleBoxes start{{MP::Administrator}, true, {PA::Information}, {SA::Stop}};
    struct Case {
        const char* Name;
        std::function<void(TRuleBoxes&)> Change;
    };
    const std::vector<Case> cases = {
        {"main permissions",
         [](TRuleBoxes& B) {
             B.Perms = {MP::CreateServers, MP::ManageUsers};
         }},
        {"view", [](TRuleBoxes& B) { B.ViewServer = false; }},
        {"pages",
         [](TRuleBoxes& B) {
             B.Pages = {PA::Management, PA::Players};
         }},
        {"actions",
         [](TRuleBoxes& B) {
             B.Actions = {SA::ToggleMods, SA::WorldDelete, SA::Start};
         }},
    };
    for (const Case& c : cases) {
        // Entries 0 (default) and 2 ("survival") are changed, while entry 1 ("lobby") stays as a
        // witness that nothing else is touched.
        for (const int entry : {0, 2}) {
            SCOPED_TRACE(std::string(c.Name) + " on entry " + std::to_string(entry));
            TEditorFixture f;
            TAccess rules = TRuleEditor::EmptyRules();
            // Main permissions belong to the whole record, not to an entry, so every entry shows
            // the same Perms.
            rules.FPerms = start.Perms;
            const TServerAccess other = Rule("lobby", true, {PA::Information}, {SA::Stop});
            rules.FDefaultAccess = Rule("", true, {PA::Information}, {SA::Stop});
            rules.AddServer(other);
            rules.AddServer(Rule("survival", true, {PA::Information}, {SA::Stop}));
            f.editor.LoadFromAccess(rules);
            // Showing an entry sets the boxes and changes nothing.
            f.editor.ShowEntry(entry);
            EXPECT_EQ(f.editor.Boxes(), start);
            EXPECT_EQ(f.editor.AccessItem().FServers, rules.FServers);

            TRuleBoxes boxes = start;
            c.Change(boxes);
            EXPECT_EQ(f.editor.ItemChange(boxes), boxes);
            const TAccess& a = f.editor.AccessItem();
            EXPECT_EQ(a.FPerms, boxes.Perms);
            const TServerAccess& changed =
                entry == 0 ? a.FDefaultAccess : a.FServers.value(entry - 1);
            EXPECT_EQ(changed, Rule(entry == 0 ? "" : "survival", boxes.ViewServer, boxes.Pages,
                                    boxes.Actions));
            // The rule of the entry not shown keeps its values.
            EXPECT_EQ(a.FServers.value(0), other);
            // Showing "lobby" then gives the changed main permissions but its own view, pages and
            // actions.
            f.editor.ShowEntry(1);
            EXPECT_EQ(f.editor.Boxes(),
                      (TRuleBoxes{boxes.Perms, true, {PA::Information}, {SA::Stop}}));
            // No case here ticks view on the default rule, so no question is asked.
            EXPECT_TRUE(f.prompts.Calls.empty());
        }
    }
}

TEST(RuleEditor, LoadFromAppendsRulesAndReplacesTheConnection) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TCredentials fileCredentials{QStringLiteral("host.example"), 2222, QStringLiteral("mc"),
                                       QStringLiteral("hostpass")};
    TAccess fileRules = TRuleEditor::EmptyRules();
    fileRules.FPerms = {MP::ViewUsers};
    fileRules.FDefaultAccess = Rule("", false, {PA::Information}, {});
    fileRules.AddServer(Rule("survival", true, {PA::Console}, {SA::ConsoleWrite}));
    fileRules.AddServer(Rule("creative", false, {}, {}));
    const QString file = dir.filePath(Q("rules.access"));
    // The file is written with password "filepass"; every case that reads it must enter that
    // password.
    ASSERT_TRUE(fileRules.WriteToFile(file, Q("filepass"), true, fileCredentials));

    // A file whose third server rule breaks off: what comes before it is read.
    const QString broken = dir.filePath(Q("broken.access"));
    {
        // Built by hand in the file's layout, then encrypted under the same derived password, so
        // that the reader decrypts it and stops at the third server rule.
        const QString plain = Q("\r\nhost.example\r\nmc\r\n") +
                              EncryptString(Q("hostpass"), HostPasswordCipherKey) +
                              Q("\r\n2222\r\n2,\r\nS::false:0,:\r\nS:survival:true:1,:2,\r\n"
                                "S:bad:true:x,:\r\nS:never:true::\r\n");
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("\xEF\xBB\xBF" + EncryptString(plain, BuildPassword(Q("filepass"))).toUtf8());
    }

    const TServerAccess lobby = Rule("lobby", true, {PA::Console}, {});
    struct Case {
        const char* Name;
        std::vector<TStep> Steps;
        bool Read;
        QStringList Rules;     // the server rule IDs afterwards
        bool FileConnection;   // the credentials are the file's
        bool FilePermissions;  // the main permissions and default rule are the file's
        int Shown;             // the entry shown afterwards
    };
    // "file breaking off" returns false and shows the incorrect password warning, yet the rules
    // read before the bad line ("survival") are appended and the connection and permissions are
    // replaced. A wrong password changes nothing, and only the cancelled cases keep entry 1
    // selected.
    const std::vector<Case> cases = {
        {"right password",
         {{"Load Access key", QStringList{file}}, {"Enter Password", Q("filepass")}},
         true,
         {Q("lobby"), Q("survival"), Q("creative")},
         true,
         true,
         0},
        {"wrong password",
         {{"Load Access key", QStringList{file}},
          {"Enter Password", Q("nope")},
          {"Incorrect password", TMsgResult::Ok}},
         false,
         {Q("lobby")},
         false,
         false,
         0},
        {"file breaking off",
         {{"Load Access key", QStringList{broken}},
          {"Enter Password", Q("filepass")},
          {"Incorrect password", TMsgResult::Ok}},
         false,
         {Q("lobby"), Q("survival")},
         true,
         true,
         0},
        // A cancelled action leaves the selection.
        {"no file chosen",
         {{"Load Access key", QStringList()}},
         false,
         {Q("lobby")},
         false,
         false,
         1},
        {"password cancelled",
         {{"Load Access key", QStringList{file}}, {"Enter Password", std::optional<QString>()}},
         false,
         {Q("lobby")},
         false,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f;
        // Copied before loading so the untouched credentials can be compared afterwards.
        const TCredentials before = f.credentials;
        TAccess start = TRuleEditor::EmptyRules();
        start.FPerms = {MP::Administrator};
        start.AddServer(lobby);
        f.editor.LoadFromAccess(start);
        // Entry 1 is selected so that the cases can show whether LoadFrom moves the selection back
        // to the default rule.
        f.editor.ShowEntry(1);
        f.Script(c.Steps);
        EXPECT_EQ(f.editor.LoadFrom(), c.Read);
        EXPECT_EQ(f.Titles(), TEditorFixture::TitlesOf(c.Steps));
        EXPECT_TRUE(f.prompts.AllAnswered());

        const TAccess& a = f.editor.AccessItem();
        QStringList ids;
        for (const TServerAccess& r : a.FServers) ids.append(r.ServerID);
        EXPECT_EQ(ids, c.Rules);
        // Read rules are appended after the existing "lobby" rule, which stays first and
        // unchanged.
        EXPECT_EQ(a.FServers.value(0), lobby);
        if (c.Rules.size() > 1) {
            EXPECT_EQ(a.FServers.value(1),
                      Rule("survival", true, {PA::Console}, {SA::ConsoleWrite}));
        }
        EXPECT_EQ(f.credentials, c.FileConnection ? fileCredentials : before);
        EXPECT_EQ(&f.editor.Credentials(), &f.credentials);
        EXPECT_EQ(a.FPerms, c.FilePermissions ? TMainPermsSet{MP::ViewUsers}
                                              : TMainPermsSet{MP::Administrator});
        // Without a read file, the default rule stays at the NoAccess that EmptyRules gave it.
        EXPECT_EQ(a.FDefaultAccess,
                  c.FilePermissions ? Rule("", false, {PA::Information}, {}) : TAccess::NoAccess());
        EXPECT_TRUE(a.Enabled);
        EXPECT_EQ(f.editor.ServerIndex(), c.Shown);
    }
    // The prompts' texts: the filter, the masked password box, the warning.
    TEditorFixture f;
    // Titles are empty because this run checks only the filter, the password box and the warning.
    f.Script({{"", QStringList{file}}, {"", Q("nope")}, {"", TMsgResult::Ok}});
    f.editor.LoadFrom();
    ASSERT_EQ(f.prompts.Calls.size(), 3u);
    EXPECT_EQ(f.prompts.Calls[0].Text, Q("Access Files|*.access"));
    EXPECT_EQ(f.prompts.Calls[1].Text,
              Q("Please enter the access file password. This is only required once."));
    // Secret marks the password box as masked.
    EXPECT_TRUE(f.prompts.Calls[1].Secret);
    EXPECT_EQ(f.prompts.Calls[2].Text, Q("The password you entered is incorrect."));
    EXPECT_EQ(f.prompts.Calls[2].Kind, TMsgKind::Warning);
}
