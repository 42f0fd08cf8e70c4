/*
 * Unit tests for the access rules and the code around them. The rule line format is
 * "S:id:view:pages:actions", with entries as ordinals and a trailing comma. The text form of a
 * whole record is a user line, host lines in host mode, a permission line, the default rule and
 * the server rules, each line ended by CR LF. That text is encrypted with a key built from a
 * password, and on disk it follows a byte-order mark. Further tests cover how a record resolves
 * the rule for a server, the permission and action tables, the access checks that prompt and
 * abort, and account file names.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <ostream>

#include "AccessFixtures.h"
#include "ScriptedPrompts.h"
#include "access/AccessChecks.h"
#include "access/AccessRules.h"
#include "access/AccessTable.h"
#include "access/Accounts.h"
#include "access/Cipher.h"
#include "host/SilentAbort.h"
#include "servers/ServerRecords.h"

namespace korvath {
// Found by GoogleTest through argument-dependent lookup, so it must sit in the korvath namespace.
// It prints rules and credentials readably in failure messages.
void PrintTo(const TServerAccess& R, std::ostream* Os) {
    *Os << R.ToString().toStdString();
}
void PrintTo(const TCredentials& C, std::ostream* Os) {
    *Os << C.Host.toStdString() << ':' << C.Port << ':' << C.Username.toStdString();
}
}  // namespace korvath

using namespace korvath;
using PA = TServPageAccess;
using SA = TServAccess;
using MP = TMainPerms;

namespace {

const QString CRLF = QStringLiteral("\r\n");

TServerAccess Rule(const QString& ID, bool View, TServPageAccessSet Pages, TServAccessSet Actions) {
    return test::ServerRule(ID, View, Pages, Actions);
}

// A user with a permission, a default rule, and two rules for one ID.
TAccess SampleAccess() {
    TAccess a;
    a.UserID = QStringLiteral("Jürgen");
    a.FPerms = {MP::Administrator, MP::ManageUsers};
    a.FDefaultAccess = Rule(QString(), false, {PA::Information}, {});
    // Two rules share the ID lobby; the resolution tests show the first one wins.
    a.AddServer(Rule(QStringLiteral("lobby"), true, {PA::Information, PA::Console, PA::Players},
                     {SA::Start, SA::Stop}));
    a.AddServer(Rule(QStringLiteral("lobby"), false, {}, {}));
    a.AddServer(Rule(QStringLiteral("Survival"), true, TServPageAccessSet::All(),
                     {SA::ToggleMods, SA::Terminate}));
    return a;
}

// Three servers at indexes 0, 1 and 2. "survival" and "Survival" differ only in case, which the
// resolution tests rely on.
TServerState Catalogue() {
    TServerState s;
    for (const char* id : {"lobby", "survival", "Survival"}) {
        TServer server;
        server.UXID = QString::fromUtf8(id);
        s.Servers.append(server);
    }
    return s;
}

}  // namespace

TEST(RuleLine, WritesFiveFieldsInOrdinalOrder) {
    // Entries come out in ascending order whatever the order they were given in, each followed by
    // a comma. {Players, Information, Console} gives "0,1,3,", and {Stop, Start} gives "0,1,".
    EXPECT_EQ(Rule(QStringLiteral("lobby"), true, {PA::Players, PA::Information, PA::Console},
                   {SA::Stop, SA::Start})
                  .ToString(),
              QStringLiteral("S:lobby:true:0,1,3,:0,1,"));
    EXPECT_EQ(Rule(QStringLiteral("lobby"), false, {}, {}).ToString(),
              QStringLiteral("S:lobby:false::"));
    EXPECT_EQ(TAccess::NoAccess().ToString(), QStringLiteral("S::false::"));
    TAccess all;
    // The full rule lists all 8 page ordinals and all 18 action ordinals.
    EXPECT_EQ(
        all.AllAccess().ToString(),
        QStringLiteral("S::true:0,1,2,3,4,5,6,7,:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,"));
}

TEST(RuleLine, ReadsEveryForm) {
    const TServerAccess preset = Rule(QStringLiteral("preset"), true, {PA::Mods}, {SA::Terminate});
    struct Case {
        const char* Line;
        bool Ok;
        TServerAccess Expected;
    };
    // The view field reads true for "TRUE", "1" and "-1", and false for "yes". Empty entries and
    // out-of-range ordinals such as 9, -1, 8 or 18 are skipped, and fields past the fifth are
    // ignored.
    const Case cases[] = {
        {"S:lobby:true:0,1,3,:0,1,", true,
         Rule("lobby", true, {PA::Information, PA::Console, PA::Players}, {SA::Start, SA::Stop})},
        {"S:lobby:false::", true, Rule("lobby", false, {}, {})},
        {"S:Lobby:TRUE:9,0:", true, Rule("Lobby", true, {PA::Information}, {})},
        {"S:a:1::", true, Rule("a", true, {}, {})},
        {"S:a:-1::", true, Rule("a", true, {}, {})},
        {"S:a:yes::", true, Rule("a", false, {}, {})},
        {"S:a:true:,,7,-1,8,:17,18,", true, Rule("a", true, {PA::Management}, {SA::ToggleMods})},
        {"S:a:true:0,:1,:ignored:too", true, Rule("a", true, {PA::Information}, {SA::Stop})},
        // The first field must be exactly "S": nothing changes.
        {"X:lobby:true:0,:0,", true, preset},
        {"s:lobby:true:0,:0,", true, preset},
        {"", true, preset},
        // Fewer than five fields: the missing ones read as empty.
        {"S:lobby:true:0,1", true, Rule("lobby", true, {PA::Information, PA::Console}, {})},
        {"S:lobby:true", true, Rule("lobby", true, {}, {})},
        {"S:lobby", true, Rule("lobby", false, {}, {})},
        {"S", true, Rule("", false, {}, {})},
        // An entry that is not a whole number fails; what came before stays
        // read, what comes after is not reached.
        {"S:a:true:0,x,:", false, Rule("a", true, {PA::Information}, {SA::Terminate})},
        {"S:a:false:2,:5, 6", false, Rule("a", false, {PA::Configuration}, {SA::BansChange})},
    };
    for (const Case& c : cases) {
        // Each case starts from the preset, so the fields a line never reaches show up unchanged.
        TServerAccess r = preset;
        QString error;
        EXPECT_EQ(r.FromString(QString::fromUtf8(c.Line), &error), c.Ok) << c.Line;
        EXPECT_EQ(r, c.Expected) << c.Line;
        // An error text is set exactly when reading fails.
        EXPECT_EQ(error.isEmpty(), c.Ok) << c.Line;
    }
}

TEST(AccessString, PlainFormInBothModes) {
    const TAccess a = SampleAccess();
    const TCredentials creds{QStringLiteral("mc.example.org"), 2222, QStringLiteral("dizavurez"),
                             QStringLiteral("host pw")};
    // Administrator and ManageUsers are ordinals 0 and 3. The default rule grants only
    // Information, and the rules keep their added order, both lobby entries included.
    const QString rules = QStringLiteral("0,3,") + CRLF + QStringLiteral("S::false:0,:") + CRLF +
                          QStringLiteral("S:lobby:true:0,1,3,:0,1,") + CRLF +
                          QStringLiteral("S:lobby:false::") + CRLF +
                          QStringLiteral("S:Survival:true:0,1,2,3,4,5,6,7,:12,17,") + CRLF;
    EXPECT_EQ(a.PlainText(false, creds), QStringLiteral("Jürgen") + CRLF + rules);
    const QString hidden = EncryptString(creds.Password, HostPasswordCipherKey);
    // Host mode puts host, user name, the encrypted host password and port between the user line
    // and the rules.
    EXPECT_EQ(a.PlainText(true, creds), QStringLiteral("Jürgen") + CRLF +
                                            QStringLiteral("mc.example.org") + CRLF +
                                            QStringLiteral("dizavurez") + CRLF + hidden + CRLF +
                                            QStringLiteral("2222") + CRLF + rules);
    EXPECT_FALSE(a.PlainText(true, creds).contains(creds.Password));
    // ToString is the plain text encrypted with the key BuildPassword derives from the file
    // password.
    for (bool host : {false, true})
        EXPECT_EQ(a.ToString(QStringLiteral("pw"), host, creds),
                  EncryptString(a.PlainText(host, creds), BuildPassword(QStringLiteral("pw"))));
}

TEST(AccessString, RoundTripsInBothModes) {
    const TAccess a = SampleAccess();
    const TCredentials creds{QStringLiteral("10.1.2.3"), 2200, QStringLiteral("dizavurez"),
                             QStringLiteral("Pässwort;=#")};
    for (bool host : {false, true}) {
        const QString text = a.ToString(QStringLiteral("geheim"), host, creds);
        TAccess b;
        TCredentials read{QStringLiteral("before"), 1, QStringLiteral("x"), QStringLiteral("y")};
        const TCredentials before = read;
        QString error;
        ASSERT_TRUE(b.FromString(text, QStringLiteral("geheim"), host, read, &error))
            << error.toStdString();
        EXPECT_TRUE(b.Enabled);
        EXPECT_EQ(b.UserID, a.UserID);
        EXPECT_EQ(b.FPerms, a.FPerms);
        EXPECT_EQ(b.FDefaultAccess, a.FDefaultAccess);
        EXPECT_EQ(b.FServers, a.FServers);
        // Credentials are only overwritten in host mode. In the other mode they keep their values
        // from before the read.
        EXPECT_EQ(read, host ? creds : before);

        // A password whose code units sum to the same value opens it too.
        TAccess c;
        // "miehge" is "geheim" reversed, so it has the same code units and opens the text.
        ASSERT_TRUE(c.FromString(text, QStringLiteral("miehge"), host, read));
        EXPECT_EQ(c.FServers, a.FServers);
    }
}

TEST(AccessString, SecondReadAppendsRules) {
    const TAccess a = SampleAccess();
    TCredentials creds;
    TAccess b;
    b.AddServer(Rule(QStringLiteral("own"), true, {}, {}));
    ASSERT_TRUE(b.FromString(a.ToString(QStringLiteral("p"), false, creds), QStringLiteral("p"),
                             false, creds));
    ASSERT_TRUE(b.FromString(a.ToString(QStringLiteral("p"), false, creds), QStringLiteral("p"),
                             false, creds));
    // FromString does not clear FServers: the own rule plus two reads of three rules gives 7.
    ASSERT_EQ(b.FServers.size(), 1 + 2 * a.FServers.size());
    EXPECT_EQ(b.FServers[0].ServerID, QStringLiteral("own"));
    EXPECT_EQ(b.FServers.mid(1, 3), a.FServers);
    EXPECT_EQ(b.FServers.mid(4), a.FServers);
}

TEST(AccessString, RejectsWrongPasswordsAndMalformedText) {
    const TCredentials keep{QStringLiteral("keep"), 22, QStringLiteral("keep"),
                            QStringLiteral("keep")};
    const auto enc = [](const QString& Plain) { return EncryptString(Plain, BuildPassword("p")); };
    const QString good = SampleAccess().ToString(QStringLiteral("p"), true, keep);
    struct Case {
        const char* Name;
        QString Text;
        QString Password;
        bool HostMode;
    };
    // Each case must fail with an error text and leave the credentials exactly as they were.
    const Case cases[] = {
        {"wrong password, host mode", good, QStringLiteral("q"), true},
        {"wrong password", SampleAccess().ToString(QStringLiteral("p"), false, keep),
         QStringLiteral("wrong"), false},
        {"empty text", QString(), QStringLiteral("p"), false},
        {"not hexadecimal", QStringLiteral("XX") + good, QStringLiteral("p"), true},
        {"no default rule line", enc(QStringLiteral("u\r\n0,\r\n")), QStringLiteral("p"), false},
        {"permission not a number", enc(QStringLiteral("u\r\n0,a,\r\nS::false::\r\n")),
         QStringLiteral("p"), false},
        {"server rule entry not a number",
         enc(QStringLiteral("u\r\n\r\nS::false::\r\nS:a:true:0,:x,\r\n")), QStringLiteral("p"),
         false},
        {"host lines missing", enc(QStringLiteral("u\r\nh\r\n")), QStringLiteral("p"), true},
        {"port not a number",
         enc(QStringLiteral("u\r\nh\r\nn\r\n00\r\n22a\r\n0,\r\nS::false::\r\n")),
         QStringLiteral("p"), true},
    };
    for (const Case& c : cases) {
        TAccess a;
        TCredentials creds = keep;
        QString error;
        EXPECT_FALSE(a.FromString(c.Text, c.Password, c.HostMode, creds, &error)) << c.Name;
        EXPECT_FALSE(error.isEmpty()) << c.Name;
        EXPECT_EQ(creds, keep) << c.Name;
    }
}

TEST(AccessString, ReadsAnyLineEndAndOddLines) {
    // LF and CR end lines as CR LF does; permission ordinals above 3 are
    // ignored; a line that is no rule line adds an empty rule.
    TAccess a;
    TCredentials creds;
    // The permissions 5, 7 and -1 are dropped, leaving Administrator and ViewUsers. "X:not:a:rule"
    // adds NoAccess, and the last line, with no line end, still reads, its action 3 being
    // WhiteListChange.
    const QString plain = QStringLiteral("u\n0,2,5,7,-1,\rS::true:1,:\r\nX:not:a:rule\nS:b:1::3,");
    ASSERT_TRUE(
        a.FromString(EncryptString(plain, BuildPassword("k")), QStringLiteral("k"), false, creds));
    EXPECT_EQ(a.UserID, QStringLiteral("u"));
    EXPECT_EQ(a.FPerms, (TMainPermsSet{MP::Administrator, MP::ViewUsers}));
    EXPECT_EQ(a.FDefaultAccess, Rule("", true, {PA::Console}, {}));
    ASSERT_EQ(a.FServers.size(), 2);
    EXPECT_EQ(a.FServers[0], TAccess::NoAccess());
    EXPECT_EQ(a.FServers[1], Rule("b", true, {}, {SA::WhiteListChange}));
}

TEST(AccessFile, IsBomThenHexOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("friend.access"));
    const TAccess a = SampleAccess();
    const TCredentials creds{QStringLiteral("h"), 22, QStringLiteral("dizavurez"),
                             QStringLiteral("x")};
    for (bool host : {true, false}) {
        ASSERT_TRUE(a.WriteToFile(path, QStringLiteral("pw"), host, creds));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // On disk: the UTF-8 byte-order mark, then the hex text as Latin-1.
        EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") +
                                   a.ToString(QStringLiteral("pw"), host, creds).toLatin1());
        f.close();

        TAccess b;
        TCredentials read;
        ASSERT_TRUE(b.LoadFromFile(path, QStringLiteral("pw"), host, read));
        EXPECT_EQ(b.FServers, a.FServers);
        if (host) {
            EXPECT_EQ(read, creds);
        }
    }

    // A file without the byte-order mark reads too; a missing one fails.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a.ToString(QStringLiteral("pw"), false, creds).toLatin1());
    }
    TAccess b;
    TCredentials read;
    EXPECT_TRUE(b.LoadFromFile(path, QStringLiteral("pw"), false, read));
    QString error;
    EXPECT_FALSE(b.LoadFromFile(dir.filePath(QStringLiteral("none.access")), QStringLiteral("pw"),
                                false, read, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Resolution, FirstCaseSensitiveMatchThenDefault) {
    TAccess a = SampleAccess();
    // Enabled must be set, or resolution grants everything, as the next test shows.
    a.Enabled = true;
    EXPECT_EQ(a.ServerPermissions(QStringLiteral("lobby")), a.FServers[0]);  // first of two
    EXPECT_EQ(a.ServerPermissions(QStringLiteral("Survival")), a.FServers[2]);
    EXPECT_EQ(a.ServerPermissions(QStringLiteral("survival")), a.FDefaultAccess);
    // Matching is exact and case-sensitive: "survival" and "LOBBY" fall back to the default rule.
    EXPECT_EQ(a.ServerPermissions(QStringLiteral("LOBBY")), a.FDefaultAccess);

    TServerState state = Catalogue();
    // Index 1 is "survival", which falls back to the default; index 2 is "Survival", which matches
    // the third rule.
    EXPECT_EQ(a.ServerPermissions(state, 1), a.FDefaultAccess);
    EXPECT_EQ(a.ServerPermissions(state, 2), a.FServers[2]);
    EXPECT_EQ(a.ThisServer(state), TAccess::NoAccess());  // nothing selected
    state.SelectedServer = 0;
    EXPECT_EQ(a.ThisServer(state), a.FServers[0]);
    EXPECT_TRUE(a.AllowAdmin());
    // Administrator is held, so admin is allowed; CreateServers is not, so creating is refused.
    EXPECT_FALSE(a.AllowCreate());
    EXPECT_EQ(a.FPerms, (TMainPermsSet{MP::Administrator, MP::ManageUsers}));  // unchanged
}

TEST(Resolution, DisabledRulesGrantEverything) {
    TAccess a = SampleAccess();
    a.FPerms = {};
    // A freshly sampled record is not enabled.
    ASSERT_FALSE(a.Enabled);
    // Every main permission from the start, before any server was resolved.
    for (const TMainPermInfo& p : MainPermTable()) EXPECT_TRUE(a.HasPerm(p.Perm)) << p.Name;
    EXPECT_TRUE(a.AllowAdmin());
    EXPECT_TRUE(a.AllowCreate());

    for (const QString& id : {QStringLiteral("lobby"), QStringLiteral("survival")}) {
        TServerAccess r = a.ServerPermissions(id);
        // A disabled record resolves every server to a rule with an empty ID that grants viewing,
        // all pages and all actions.
        EXPECT_EQ(r.ServerID, QString());
        EXPECT_TRUE(r.ViewServer);
        EXPECT_EQ(r.PagesAccess, TServPageAccessSet::All());
        EXPECT_EQ(r.SettingsAccess, TServAccessSet::All());
    }
    // Resolution stores the four main permissions in the record.
    EXPECT_EQ(a.FPerms, TMainPermsSet::All());
    TServerState state = Catalogue();
    EXPECT_TRUE(a.ThisServer(state).ViewServer);  // even with nothing selected
}

TEST(AccessTable, ListsEveryMemberInOrdinalOrderWithItsTexts) {
    // Four main permissions, 18 server actions and 8 pages. In every table an entry's index equals
    // its enum value.
    ASSERT_EQ(MainPermTable().size(), 4u);
    ASSERT_EQ(ServAccessTable().size(), 18u);
    ASSERT_EQ(PageTable().size(), 8u);
    for (size_t i = 0; i < MainPermTable().size(); ++i)
        EXPECT_EQ(static_cast<size_t>(MainPermTable()[i].Perm), i);
    for (size_t i = 0; i < ServAccessTable().size(); ++i)
        EXPECT_EQ(static_cast<size_t>(ServAccessTable()[i].Access), i);
    for (size_t i = 0; i < PageTable().size(); ++i)
        EXPECT_EQ(static_cast<size_t>(PageTable()[i].Page), i);
    for (size_t i = 0; i < ActionRuleTable().size(); ++i) {
        const TActionRule& r = ActionRuleTable()[i];
        EXPECT_EQ(static_cast<size_t>(r.Action), i);
        // An action rule has a refusal message exactly when it needs some right. Rules needing
        // none still demand authentication, and server-action rules name at least one action.
        EXPECT_EQ(QString::fromUtf8(r.Message).isEmpty(), r.Kind == TRightKind::None) << i;
        if (r.Kind == TRightKind::None) {
            EXPECT_TRUE(r.Authenticate) << i;
        }
        if (r.Kind == TRightKind::ServerAction) {
            EXPECT_FALSE(r.Actions.IsEmpty()) << i;
        }
    }
    EXPECT_EQ(ActionRule(TGuardedAction::ShowLoginKey).Action, TGuardedAction::ShowLoginKey);
    EXPECT_STREQ(Info(SA::BansChange).Label, "BANS Perms");
    EXPECT_STREQ(Info(PA::Players).Caption, "Players && Bans");
    EXPECT_STREQ(Info(MP::Administrator).Label, "Allow Administrator Login (requies account)");
}

TEST(AccessChecks, RefuseWithTheActionsSentenceThenAbort) {
    TAccess user;
    user.Enabled = true;
    user.FPerms = {MP::ViewUsers};
    // Only lobby has a rule, with the Console page and the Start and InstallMods actions.
    // ViewUsers is the only main permission.
    user.AddServer(
        Rule(QStringLiteral("lobby"), true, {PA::Console}, {SA::Start, SA::InstallMods}));
    TServerState state = Catalogue();
    state.SelectedServer = 0;

    struct Case {
        TGuardedAction Action;
        bool Granted;
    };
    const Case cases[] = {
        {TGuardedAction::StartServer, true},
        {TGuardedAction::StopServer, false},
        {TGuardedAction::CloudDownloadAddon, true},
        {TGuardedAction::BrowseAddons, false},  // needs DeleteMods as well
        {TGuardedAction::OpenUsers, true},
        {TGuardedAction::AddUser, false},
        {TGuardedAction::CreateServer, false},
        {TGuardedAction::SelectServer, true},
        {TGuardedAction::OpenServerBrowser, true},  // no right needed
    };
    for (const Case& c : cases) {
        test::ScriptedPrompts prompts;
        // A refused action shows exactly one Ok prompt and then throws ESilentAbort; a granted one
        // prompts nothing.
        if (!c.Granted) prompts.QueueOk();
        bool aborted = false;
        try {
            RequireAccess(user, state, prompts, c.Action);
        } catch (const ESilentAbort&) {
            aborted = true;
        }
        EXPECT_EQ(aborted, !c.Granted) << static_cast<int>(c.Action);
        ASSERT_EQ(prompts.Calls.size(), c.Granted ? 0u : 1u);
        if (!c.Granted) {
            EXPECT_EQ(prompts.Calls[0].Title, QStringLiteral("Access error"));
            EXPECT_EQ(prompts.Calls[0].Text, RefusalMessage(c.Action));
            EXPECT_EQ(prompts.Calls[0].Kind, TMsgKind::Error);
            EXPECT_EQ(prompts.Calls[0].Buttons, TMsgButtons::Ok);
        }
    }
    // Page checks use the selected server's rule, here lobby's, which grants Console but not
    // Information.
    EXPECT_TRUE(HasPageAccess(user, state, PA::Console));
    EXPECT_FALSE(HasPageAccess(user, state, PA::Information));
    EXPECT_TRUE(HasServerAccess(user, state, SA::Start));
    state.SelectedServer = 1;  // falls back to the empty default rule
    EXPECT_FALSE(HasServerAccess(user, state, SA::Start));
    // Selecting needs the view flag, which the default rule leaves false.
    EXPECT_FALSE(CheckAccess(user, state, TGuardedAction::SelectServer));
    EXPECT_EQ(RefusalMessage(TGuardedAction::SelectServer),
              QStringLiteral("You have not been given permission to view this server."));
}

// Listing the accounts and reading their rules are tested on the host.
TEST(Accounts, FileNamesAndLookup) {
    // The user name is one escaped name inside the folder of the account's state.
    EXPECT_EQ((TAccount{QStringLiteral("alice"), true, false}).GetFileName().Text(),
              QStringLiteral("~/Servers/Data/Accounts/Active/alice"));
    // Each space, quote, dollar sign and parenthesis in the name is escaped with a backslash, and
    // the false state puts the file in the Inactive folder.
    EXPECT_EQ((TAccount{QStringLiteral("O'Neil $(x)"), false, false}).GetFileName().Text(),
              QStringLiteral("~/Servers/Data/Accounts/Inactive/O\\'Neil\\ \\$\\(x\\)"));

    // Of the two exact "Ann" entries, index 2 (active) is returned, not index 0 (inactive); index
    // 1 differs only in case.
    EXPECT_EQ(FindAccount({TAccount{QStringLiteral("Ann"), false, false},
                           TAccount{QStringLiteral("ann"), true, false},
                           TAccount{QStringLiteral("Ann"), true, false}},
                          QStringLiteral("Ann")),
              2);
}
