#include <gtest/gtest.h>

#include <QStringList>

#include "TestText.h"
#include "cli/CommandTable.h"
#include "session/ClientSession.h"

using korvath::test::Q;

using namespace korvath;

namespace {

// A session whose user may see every server but "secret", with the catalogue
// "lobby", "secret" (a placeholder for this user) and "survival" loaded.
void LoadCatalogue(TClientSession& Session) {
    TAccess& rules = Session.Access.UserAccess;
    rules.Enabled = true;
    rules.UserID = Q("erin");
    TServerAccess open;
    open.ViewServer = true;
    rules.FDefaultAccess = open;
    TServerAccess hidden;
    hidden.ServerID = Q("secret");
    rules.AddServer(hidden);
    Session.Servers.Servers = TCatalogue::ParseCatalogue(
        Q("Lobby,lobby,Lobby\nSecret,secret,Secret\nSurvival,survival,Survival\n"),
        Session.Catalogue.ViewAllowed);
}

}  // namespace

// The rules set at sign-in, after the session was made, decide what the
// catalogue shows and whose name the transfer's temporary files carry.
TEST(ClientSession, ViewRightsFollowTheSignedInUser) {
    TClientSession session;
    EXPECT_TRUE(session.Catalogue.ViewAllowed(Q("secret")));
    LoadCatalogue(session);
    EXPECT_FALSE(session.Catalogue.ViewAllowed(Q("secret")));
    EXPECT_TRUE(session.Catalogue.ViewAllowed(Q("lobby")));
    ASSERT_EQ(session.Servers.Servers.size(), 3);
    EXPECT_FALSE(session.Servers.Servers[1].Avalabile);
    EXPECT_EQ(session.Transfer.UserID(), Q("erin"));
}

// Selecting by row (the window) and by ID (the command line) is one check:
// a placeholder is refused and leaves the selection as it was; an ID that
// names no server the user may see is "no such server", one text for all.
TEST(ClientSession, SelectsAServerTheUserMaySee) {
    TClientSession session;
    LoadCatalogue(session);
    struct Case {
        const char* ID;  // by ID, or by row when null
        int Row;
        bool Ok;
        int Selected;
        const char* Error;
    };
    const Case cases[] = {
        {"survival", 0, true, 2, ""},
        {nullptr, 0, true, 0, ""},
        {nullptr, 1, false, 0, "You have not been given permission to view this server."},
        {nullptr, 7, false, 0, "no server selected"},
        {"secret", 0, false, 0, "there is no server with the ID secret"},
        {"Unknown", 0, false, 0, "there is no server with the ID Unknown"},
        {"Lobby", 0, false, 0, "there is no server with the ID Lobby"},
        {"lobby", 0, true, 0, ""},
    };
    for (const Case& c : cases) {
        const QString what = c.ID ? Q(c.ID) : QStringLiteral("row %1").arg(c.Row);
        const TResult<> result =
            c.ID ? session.SelectServerID(Q(c.ID)) : session.SelectServer(c.Row);
        EXPECT_EQ(result.Ok(), c.Ok) << what.toStdString();
        EXPECT_EQ(result.Error(), Q(c.Error)) << what.toStdString();
        EXPECT_EQ(session.Servers.SelectedServer, c.Selected) << what.toStdString();
    }
}

// The usage text and "help COMMAND" come from the one command table: every
// command word is found, its help lists each of its synopses, and every line
// fits a terminal of 80 columns.
TEST(CliCommandTable, FindsEveryCommandAndItsHelp) {
    const QString usage = cli::UsageText();
    for (const auto group :
         {cli::ShellCommands, cli::FileCommands, cli::ServerCommands, cli::ConfigCommands,
          cli::LifecycleCommands, cli::ConsoleCommands, cli::AccessCommands}) {
        for (const cli::TCommandInfo& info : group()) {
            const QString word = QString::fromUtf8(info.Word);
            QStringList args{Q("make")};
            EXPECT_NE(cli::FindCommand(word, args), nullptr) << info.Word;
            const QString synopsis = QString::fromUtf8(info.Synopsis);
            EXPECT_TRUE(synopsis.startsWith(word)) << info.Synopsis;
            EXPECT_TRUE(cli::CommandHelp(word).contains(QStringLiteral("  ") + synopsis))
                << info.Synopsis;
            EXPECT_TRUE(usage.contains(QStringLiteral("  ") + synopsis)) << info.Synopsis;
        }
    }
    for (const QString& line : usage.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();
    QStringList none;
    EXPECT_EQ(cli::FindCommand(Q("frob"), none), nullptr);
    EXPECT_TRUE(cli::CommandHelp(Q("frob")).isEmpty());
    EXPECT_EQ(cli::CommandHelp(Q("config")).count(QStringLiteral("  config ID")), 2);
}
