/*
 * Unit tests for the server catalogue: reading and rewriting its comma-separated file, deriving a
 * version from the software name, reading tmux session lists, and loading and saving through a
 * scripted command runner. Most tests build a TCatalogue over a ScriptedRunner, a THexTransfer on
 * that same runner and a TServerState, queue replies, call a load or save, then compare the
 * recorded commands and the resulting state. Replies are taken in the order they were queued, so
 * each queue call must match the order in which the catalogue sends its commands. The later tests
 * put the single framed command, which reads sessions, catalogue and icons together, beside the
 * older sequence of separate commands, using runners that build their replies from the marker
 * found in the command.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTimeZone>
#include <functional>

#include "ScriptedRunner.h"
#include "TestText.h"
#include "cli/ServerCommands.h"
#include "host/HostPaths.h"
#include "host/RemoteFiles.h"
#include "host/SilentAbort.h"
#include "servers/Catalogue.h"
#include "servers/ServerPictures.h"
#include "servers/Tmux.h"
#include "ssh/Exception.h"

using korvath::test::Q;

using namespace korvath;
using test::ScriptedRunner;

namespace {

// Name, ID, folder, software and version of an entry, joined with "|".
QString Describe(const TServer& s) {
    // Version is not set by Entry but derived on load, so comparing these strings checks the
    // parsed fields and the derived version together; a placeholder reads "Server access
    // denied|unknown||unknown|unknown".
    return QStringList{s.Name, s.UXID, s.Folder, s.Software, s.Version}.join(QLatin1Char('|'));
}

// Builds a view predicate that allows every ID except the listed ones; an empty list allows all,
// which is what most cases pass.
TCatalogue::TViewAllowed Hiding(const QStringList& IDs) {
    const QSet<QString> hidden(IDs.begin(), IDs.end());
    return [hidden](const QString& ID) { return !hidden.contains(ID); };
}

// Version, StoredLine and SessionIndex keep their defaults, so the result is a visible, stopped
// entry unless the test changes them.
TServer Entry(const char* Name, const char* ID, const char* Folder, const char* Software) {
    TServer s;
    s.Name = Q(Name);
    s.UXID = Q(ID);
    s.Folder = Q(Folder);
    s.Software = Q(Software);
    return s;
}

}  // namespace

// Reading a catalogue and writing it back unchanged: the entries read, and the
// text the save makes from the same file.
TEST(Catalogue, LoadAndSaveTable) {
    // Hidden lists the IDs the view predicate refuses, Entries the Describe text of each parsed
    // entry in order, and Saved the text CatalogueText makes from the original file and those
    // entries.
    const struct {
        const char* Name;
        const char* File;
        QStringList Hidden;
        QStringList Entries;
        const char* Saved;
    } cases[] = {
        {"comment, empty line, one entry",
         "# servers\n\nSurvival,survival,surv,paper_1.20.1.jar\n",
         {},
         {Q("Survival|survival|surv|paper_1.20.1.jar|Paper 1.20.1")},
         "# servers\nSurvival,survival,surv,paper_1.20.1.jar\n"},
        {"five fields keep four",
         "Lobby,lobby,lobby-f,Fabric_Server.JAR,extra\n",
         {},
         {Q("Lobby|lobby|lobby-f|Fabric_Server.JAR|Fabric Server")},
         "Lobby,lobby,lobby-f,Fabric_Server.JAR\n"},
        {"three fields: no software",
         "Bare,bare,bare-f\n",
         {},
         {Q("Bare|bare|bare-f||")},
         "Bare,bare,bare-f,\n"},
        {"two fields are skipped",
         "Half,half\nVanilla,van,van,1.20.jar\n",
         {},
         {Q("Vanilla|van|van|1.20.jar|1.20")},
         "Vanilla,van,van,1.20.jar\n"},
        {"comments move to the top",
         "A,a,fa,x.jar\n# between\nB,b,fb,y.jar\n#last",
         {},
         {Q("A|a|fa|x.jar|X"), Q("B|b|fb|y.jar|Y")},
         "# between\n#last\nA,a,fa,x.jar\nB,b,fb,y.jar\n"},
        {"empty fields count", ",,,\n", {}, {Q("||||")}, ",,,\n"},
        {"no catalogue", "", {}, {}, ""},
        {"hidden lines come back byte for byte",
         "# c\nOpen,open,open,p.jar\nSecret Base,secret,s b,paper.jar,fifth,sixth\n"
         "Zwei,zwei,zwei,\xc3\xa4_1.jar\r\nHidden3,h3,h3\n",
         {Q("secret"), Q("zwei"), Q("h3")},
         {Q("Open|open|open|p.jar|P"), Q("Server access denied|unknown||unknown|unknown"),
          Q("Server access denied|unknown||unknown|unknown"),
          Q("Server access denied|unknown||unknown|unknown")},
         "# c\nOpen,open,open,p.jar\nSecret Base,secret,s b,paper.jar,fifth,sixth\n"
         "Zwei,zwei,zwei,\xc3\xa4_1.jar\r\nHidden3,h3,h3\n"},
    };
    // Each case parses the file, then writes it back from the same entries; the saved text shows
    // empty lines dropped, a fifth field dropped, a missing fourth field written as a trailing
    // comma, and comments gathered at the top.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Hidden IDs still give one entry each, in file order, as placeholders; the "two fields
        // are skipped" case shows that lines with fewer than three fields give no entry at all.
        const QVector<TServer> servers = TCatalogue::ParseCatalogue(Q(c.File), Hiding(c.Hidden));
        QStringList got;
        for (const TServer& s : servers) {
            got.append(Describe(s));
            // An entry is available exactly when it carries no stored line: hidden entries keep
            // their raw line and are unavailable, while visible ones keep none.
            EXPECT_EQ(s.Avalabile, s.StoredLine.isEmpty());
            // No session list has been loaded, so no entry points into one.
            EXPECT_EQ(s.SessionIndex, -1);
        }
        EXPECT_EQ(got, c.Entries);
        // CatalogueText takes the old file text as well as the entries, and writes hidden entries
        // from their stored lines; this is how "\r\n", extra fields and non-ASCII bytes come back
        // unchanged.
        EXPECT_EQ(TCatalogue::CatalogueText(Q(c.File), servers), Q(c.Saved));
    }
}

// As the cases show, the ".jar" ending goes whatever its case ("spigot.Jar.jar" loses both),
// underscores become spaces, and only a leading a to z letter is raised, so "_lead" gives " lead"
// and an empty name gives an empty version.
TEST(Catalogue, VersionFromSoftwareTable) {
    const struct {
        const char* Software;
        const char* Version;
    } cases[] = {
        {"paper_1.20.1.jar", "Paper 1.20.1"},
        {"Fabric_Server.JAR", "Fabric Server"},
        {"1.20.jar", "1.20"},
        {"spigot.Jar.jar", "Spigot"},
        {"forge_installer", "Forge installer"},
        {"_lead", " lead"},
        {"\xc3\xa4rger.jar", "\xc3\xa4rger"},  // only a to z are raised
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCatalogue::VersionFromSoftware(Q(c.Software)), Q(c.Version)) << c.Software;
}

// An entry is storable when its line would read back as the same entry: no comma or line feed in
// any of the four fields, and a name that does not begin with "#". A "#" later in the name is
// fine.
TEST(Catalogue, StorableTable) {
    // A placeholder built like a hidden entry; it passes even with "unknown" fields, because its
    // stored line is what a save writes.
    TServer placeholder = Entry("Server access denied", "unknown", "", "unknown");
    placeholder.StoredLine = Q("a,b,c,d");
    const struct {
        const char* Name;
        TServer Server;
        bool Storable;
    } cases[] = {
        {"plain", Entry("Lobby", "lobby", "lobby", "paper.jar"), true},
        {"hash inside the name", Entry("Lobby #2", "lobby2", "lobby2", ""), true},
        {"comma in the name", Entry("Lobby, the first", "lobby", "lobby", ""), false},
        {"comma in the ID", Entry("Lobby", "lob,by", "lobby", ""), false},
        {"comma in the folder", Entry("Lobby", "lobby", "lob,by", ""), false},
        {"comma in the software", Entry("Lobby", "lobby", "lobby", "a,b.jar"), false},
        {"line feed in the name", Entry("Lob\nby", "lobby", "lobby", ""), false},
        {"name reads back as a comment", Entry("#1 Survival", "one", "one", ""), false},
        {"placeholder", placeholder, true},
    };
    for (const auto& c : cases) EXPECT_EQ(TCatalogue::Storable(c.Server), c.Storable) << c.Name;
}

// Each line is "ID,seconds since the Unix epoch". The ID is everything before the last comma, a
// line without any comma is skipped, and the time comes back in local time.
TEST(Catalogue, ParseSessionsTable) {
    // Unix time 0 in UTC, used to check that local conversion keeps the instant and not just the
    // clock reading.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
    const struct {
        const char* Name;
        const char* Text;
        QStringList IDs;
        QList<qint64> Seconds;
    } cases[] = {
        {"one session at Unix time 0", "survival,0\n", {Q("survival")}, {0}},
        {"order kept, empty lines skipped", "b,20\n\na,10\n", {Q("b"), Q("a")}, {20, 10}},
        {"a line without a comma is skipped", "no server running on /tmp/tmux-0/default\n", {}, {}},
        {"the time follows the last comma", "odd,name,1700000000", {Q("odd,name")}, {1700000000}},
        {"nothing", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QVector<TSession> sessions = TCatalogue::ParseSessions(Q(c.Text));
        QStringList ids;
        QList<qint64> seconds;
        for (const TSession& s : sessions) {
            ids.append(s.ID);
            seconds.append(s.Created.toSecsSinceEpoch());
            // The parsed time is local, so it must equal the epoch converted to local time, not
            // the epoch reinterpreted under a new zone.
            EXPECT_EQ(s.Created.timeSpec(), Qt::LocalTime);
        }
        EXPECT_EQ(ids, c.IDs);
        EXPECT_EQ(seconds, c.Seconds);
    }
    const QVector<TSession> zero = TCatalogue::ParseSessions(Q("survival,0\n"));
    ASSERT_EQ(zero.size(), 1);
    // If the seconds were read as local wall time, this would be off by the machine's UTC offset.
    EXPECT_EQ(zero[0].Created, epoch.toLocalTime());
    EXPECT_EQ(zero[0].Created.toUTC().toString(Qt::ISODate), Q("1970-01-01T00:00:00Z"));

    // A comma with a time that is not a whole number throws for the whole text; one good line
    // before it ("a,1") does not save the list.
    for (const char* bad : {"survival,abc\n", "a,1\nb,\n", "c,12x"})
        EXPECT_THROW(TCatalogue::ParseSessions(Q(bad)), Exception) << bad;
}

// The session list command, and what a failing one gives.
TEST(Catalogue, LoadSessionsCommand) {
    // A stale session is set first, so a successful load visibly replaces the list instead of
    // adding to it.
    ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerState state;
    state.Sessions = {TSession{Q("stale"), {}}};
    TCatalogue catalogue(runner, transfer, state);

    // "survival" and "Survival" come back as two sessions, so IDs are compared with their case
    // kept.
    runner.QueueOk(Q("survival,0\nSurvival,5\n"));
    catalogue.LoadSessions();
    ASSERT_EQ(runner.Commands.size(), 1);
    EXPECT_EQ(runner.Commands[0], Tmux::ListSessionsCommand());
    // The runner records that the session list was run with both its error-show and silent flags
    // set.
    EXPECT_TRUE(runner.ErrShows[0]);
    EXPECT_TRUE(runner.Silents[0]);
    ASSERT_EQ(state.Sessions.size(), 2);
    EXPECT_EQ(state.Sessions[1].ID, Q("Survival"));

    // A list that cannot be read leaves no entry pointing into it.
    state.Servers = {Entry("Survival", "survival", "surv", "")};
    // Links entries to sessions by ID, so the entry reports Running before the failing load.
    state.UpdateSessionIndexes();
    ASSERT_TRUE(state.Servers[0].Running());
    // "yesterday" is no number, so parsing throws. The list is emptied, and Running turns false
    // without another UpdateSessionIndexes call, so the failing load itself clears the entries'
    // links into the old list.
    runner.QueueOk(Q("survival,yesterday\n"));
    EXPECT_THROW(catalogue.LoadSessions(), Exception);
    EXPECT_TRUE(state.Sessions.isEmpty());
    EXPECT_FALSE(state.Servers[0].Running());

    // An error text is not a session list, whatever it holds.
    runner.QueueOk(Q("survival,0\n"));
    catalogue.LoadSessions();
    // Exit code 1 with an error text that is not one of the "no server" answers counts as a
    // failure: the exception is raised and the one-session list loaded just before stays.
    runner.QueueFail(1, Q("error connecting to /tmp/tmux-0/default, retry 3\n"));
    EXPECT_THROW(catalogue.LoadSessions(), Exception);
    ASSERT_EQ(state.Sessions.size(), 1);
    EXPECT_EQ(state.Sessions[0].ID, Q("survival"));
}

// "No tmux server runs" is an answer: every server is stopped. Any other
// failure of the session list keeps the last known states and is raised.
TEST(Catalogue, LoadSessionsTellsNoServerFromAFailure) {
    // ExitCode -1 stands for a transport failure instead of an exit status; Fails tells whether
    // the load raises and keeps the last known list.
    struct Case {
        const char* Name;
        int ExitCode;
        const char* Error;
        bool Fails;
    };
    // Only exit code 1 with "no server running" or a connection error ending in "(No such file or
    // directory)" is a "no server" answer; the same text with exit code 2, a missing tmux (127) or
    // any other message fails.
    const Case cases[] = {
        {"no server", 1, "no server running on /tmp/tmux-1001/default\n", false},
        {"no socket", 1, "error connecting to /tmp/tmux-1001/default (No such file or directory)\n",
         false},
        {"tmux missing", 127, "bash: line 1: tmux: command not found\n", true},
        {"unsafe folder", 1, "directory /tmp/tmux-1001 has unsafe permissions\n", true},
        {"socket refused", 1, "error connecting to /tmp/tmux-1001/default (Permission denied)\n",
         true},
        {"no server, other exit code", 2, "no server running on /tmp/tmux-1001/default\n", true},
        {"transport", -1, "LibSSh2 error: gone (-7), on API \"libssh2_channel_open_session\"",
         true},
    };
    for (const Case& c : cases) {
        ScriptedRunner runner;
        THexTransfer transfer(runner);
        TServerState state;
        state.Servers = {Entry("Survival", "survival", "surv", "")};
        TCatalogue catalogue(runner, transfer, state);
        // Each case starts from one running server, so the outcome shows whether the load emptied
        // the list or kept it.
        runner.QueueOk(Q("survival,0\n"));
        catalogue.LoadSessions();
        state.UpdateSessionIndexes();
        ASSERT_TRUE(state.Servers[0].Running()) << c.Name;

        if (c.ExitCode == -1)
            runner.QueueTransportFailure(Q(c.Error));
        else
            runner.QueueFail(c.ExitCode, Q(c.Error));
        QString error;
        try {
            catalogue.LoadSessions();
        } catch (const Exception& e) {
            error = e.Message();
        }
        // The indexes are refreshed after the load, so Running reflects whatever list the load
        // left, failing or not.
        state.UpdateSessionIndexes();
        if (c.Fails) {
            // The raised message carries the command's error output, trimmed of its final line
            // feed.
            EXPECT_TRUE(error.contains(Q(c.Error).trimmed()))
                << c.Name << ": " << error.toStdString();
            ASSERT_EQ(state.Sessions.size(), 1) << c.Name;
            EXPECT_TRUE(state.Servers[0].Running()) << c.Name;
        } else {
            EXPECT_EQ(error, QString()) << c.Name;
            EXPECT_TRUE(state.Sessions.isEmpty()) << c.Name;
            EXPECT_FALSE(state.Servers[0].Running()) << c.Name;
        }
    }
}

// Faults on the way to the catalogue never make a save drop entries.
TEST(Catalogue, SaveRefusesWhatWouldLoseEntries) {
    // The runner answers file reads with a hexadecimal dump, so each reply to the catalogue read
    // is the file's bytes as lower-case hex.
    const QString file = Q("Lobby,lobby,lobby,paper.jar\n");
    const QString dump = Q(file.toUtf8().toHex());
    const QString readCommand = THexTransfer::ReadFileCommand(HostPaths::CatalogueFile);
    const QString existsCommand = THexTransfer::ExistsCommand(HostPaths::CatalogueFile);

    ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerState state;
    TCatalogue catalogue(runner, transfer, state);
    // With icons off, a load sends no icon command, and the queue needs only the catalogue
    // replies.
    catalogue.LoadIcons = false;

    // An entry whose line would read back as something else: nothing is sent.
    state.Servers = {Entry("Lobby, the first", "lobby", "lobby", "paper.jar")};
    // The comma would split the name into another field, so the save refuses before sending
    // anything and sets LastError.
    EXPECT_FALSE(catalogue.SaveServerCatalogue());
    EXPECT_TRUE(runner.Commands.isEmpty());
    EXPECT_FALSE(catalogue.LastError.isEmpty());

    // The current file exists but does not come through: nothing is written.
    state.Servers = {Entry("Lobby", "lobby", "lobby", "paper.jar")};
    // The read fails with status -1, then the existence check answers "present": a file that
    // exists but could not be read blocks the write, so only the read and the check are sent.
    runner.QueueFail(-1, Q("Timeout waiting for the channel"));
    runner.QueueOk(Q("present\n"));
    EXPECT_FALSE(catalogue.SaveServerCatalogue());
    EXPECT_EQ(runner.Commands, (QStringList{readCommand, existsCommand}));
    EXPECT_TRUE(catalogue.LastError.contains(Q("Timeout waiting for the channel")));

    // A load that could not read the catalogue leaves it empty, and no save
    // may follow until a load succeeds.
    runner.Commands.clear();
    // The same failure during a load leaves the list empty and marks the catalogue unread. A later
    // save sends nothing, even with an entry added, so the count stays at the load's two commands.
    runner.QueueFail(-1, Q("Timeout waiting for the channel"));
    runner.QueueOk(Q("present\n"));
    catalogue.LoadServerCatalogue();
    EXPECT_TRUE(state.Servers.isEmpty());
    EXPECT_FALSE(catalogue.LastError.isEmpty());
    state.Servers.append(Entry("New", "new", "new", "paper.jar"));
    EXPECT_FALSE(catalogue.SaveServerCatalogue());
    EXPECT_EQ(runner.Commands.size(), 2);

    // A load abandoned half-way (a sign-off) is no better.
    runner.Commands.clear();
    // The file "Lobby...\n" splits into two pieces, so its steps run "Loading Server 0/1" then
    // "1/1"; the abort at "1/1" comes after Lobby is in state, making the list look complete even
    // though the load never ended.
    runner.QueueOk(dump);
    catalogue.SetSplashStep = [](const QString& Step) {
        if (Step == Q("Loading Server 1/1")) SilentAbort();
    };
    EXPECT_THROW(catalogue.LoadServerCatalogue(), ESilentAbort);
    EXPECT_EQ(state.Servers.size(), 1);
    // The aborted load counts as unfinished, so the save refuses without a command, leaving only
    // the load's read.
    EXPECT_FALSE(catalogue.SaveServerCatalogue());
    EXPECT_EQ(runner.Commands.size(), 1);
    catalogue.SetSplashStep = nullptr;

    runner.Commands.clear();
    runner.QueueOk(dump);
    // A full load clears LastError and allows saves again.
    catalogue.LoadServerCatalogue();
    EXPECT_EQ(catalogue.LastError, QString());
    ASSERT_EQ(state.Servers.size(), 1);
    state.Servers.append(Entry("New", "new", "new", "paper.jar"));
    runner.QueueOk(dump);
    // The write is conditional: the host says it wrote the file.
    runner.QueueOk(Q("written\n"));
    // The save first reads the file again (Commands[1]), then writes the old text plus the new
    // line as upper-case hex in a command whose reply must confirm the write.
    EXPECT_TRUE(catalogue.SaveServerCatalogue());
    ASSERT_EQ(runner.Commands.size(), 3);
    EXPECT_EQ(runner.Commands[1], readCommand);
    EXPECT_TRUE(runner.Commands[2].contains(
        Q((file + Q("New,new,new,paper.jar\n")).toUtf8().toHex().toUpper())));
}

// Splash steps: one per line of the file, counted from 0 to the last index.
TEST(Catalogue, SplashSteps) {
    // Steps count the pieces of the file split at line feeds: "# c", "A,a,a,x.jar" and the empty
    // piece after the last line feed make three, numbered 0 to 2 over a total of 2, while only one
    // entry results.
    ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerState state;
    TCatalogue catalogue(runner, transfer, state);
    catalogue.LoadIcons = false;
    QStringList steps;
    catalogue.SetSplashStep = [&](const QString& Step) { steps.append(Step); };
    runner.QueueOk(Q(QByteArray("# c\nA,a,a,x.jar\n").toHex()));
    catalogue.LoadServerCatalogue();
    EXPECT_EQ(steps, (QStringList{Q("Loading Server 0/2"), Q("Loading Server 1/2"),
                                  Q("Loading Server 2/2")}));
    EXPECT_EQ(state.Servers.size(), 1);
}

// The command line shows ID, name, folder, software and state, separated by tabs; tab, carriage
// return and backslash inside a field become "\t", "\r" and "\\" so a field never splits the line.
TEST(Catalogue, CliLineTable) {
    // SessionIndex 0 makes the entry count as running without any loaded session list.
    TServer running = Entry("Lobby", "lobby", "lobby", "paper.jar");
    running.SessionIndex = 0;
    // A placeholder shows its placeholder fields, not its stored line.
    TServer hidden = Entry("Server access denied", "unknown", "", "unknown");
    hidden.StoredLine = Q("x,y,z");
    const struct {
        TServer Server;
        const char* Line;
    } cases[] = {
        {running, "lobby\tLobby\tlobby\tpaper.jar\trunning"},
        {hidden, "unknown\tServer access denied\t\tunknown\tstopped"},
        {Entry("Tab\there", "t", "C:\\x", "a\rb"), "t\tTab\\there\tC:\\\\x\ta\\rb\tstopped"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::ServerLine(c.Server), Q(c.Line));
}

// The cases show "$", "@" and "%" refused only as the first character, while ":", ".", an
// apostrophe, a line feed or a tab are refused anywhere; non-ASCII and the empty ID pass.
TEST(Catalogue, ServerIDsThatTmuxReadsOtherwiseAreRefused) {
    const struct {
        const char* ID;
        bool Valid;
    } cases[] = {
        {"lobby", true}, {"my-server_2", true}, {"a$b", true},
        {"a@b%c", true}, {"caf\xC3\xA9", true}, {"", true},
        {"$0", false},   {"@1", false},         {"%2", false},
        {"a:b", false},  {"a.b", false},        {"it's", false},
        {"a\nb", false}, {"tab\t", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidServerID(Q(c.ID)), c.Valid) << c.ID;

    // Such a line loads as a placeholder that keeps it; its folder is never read.
    ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerState state;
    TCatalogue catalogue(runner, transfer, state);
    // "$0" is an invalid ID, and "%1" is both invalid and hidden; both lines are kept whole in
    // their placeholders.
    const QString file = Q("Other,$0,other,p.jar\nSecret,%1,s,p.jar\nOk,ok,ok,p.jar\n");
    runner.QueueOk(Q(file.toUtf8().toHex()));
    // The only icon read is for "ok": placeholder folders are never read.
    runner.QueueOk();  // the icon of "ok"
    catalogue.ViewAllowed = Hiding({Q("%1")});
    catalogue.LoadServerCatalogue();
    ASSERT_EQ(state.Servers.size(), 3);
    // The hidden line shows as access denied even though its ID is also invalid.
    EXPECT_EQ(Describe(state.Servers[0]), Q("Invalid server ID|unknown||unknown|unknown"));
    EXPECT_EQ(Describe(state.Servers[1]), Q("Server access denied|unknown||unknown|unknown"));
    EXPECT_FALSE(state.Servers[0].Avalabile);
    EXPECT_TRUE(state.Servers[2].Avalabile);
    // Two commands in all: the catalogue read and one icon read.
    EXPECT_EQ(runner.Commands.size(), 2);
    // With no old text, writing the three entries gives back the original file exactly, since both
    // placeholders write their stored lines.
    EXPECT_EQ(TCatalogue::CatalogueText(QString(), state.Servers), file);
}

// The folder goes into a shell command, so each case checks the path is backslash-escaped under
// ~/Servers and passed as "$1" to a test and a length-limited xxd dump.
TEST(Catalogue, IconsAreReadEscapedAndBounded) {
    const struct {
        const char* Folder;
        const char* Path;
    } cases[] = {
        {"lobby", "~/Servers/lobby/server-icon.png"},
        {"My World", "~/Servers/My\\ World/server-icon.png"},
        {"x;touch ~/PWNED;#", "~/Servers/x\\;touch\\ \\~/PWNED\\;\\#/server-icon.png"},
    };
    for (const auto& c : cases) {
        ScriptedRunner runner;
        THexTransfer transfer(runner);
        TServerState state;
        TCatalogue catalogue(runner, transfer, state);
        // Any reply that is not a PNG dump still gives a picture, so the result is never null.
        runner.QueueOk(Q("zz"));  // not a dump: the default picture
        EXPECT_FALSE(catalogue.LoadServerIcon(Q(c.Folder)).isNull());
        ASSERT_EQ(runner.Commands.size(), 1);
        EXPECT_TRUE(
            runner.Commands[0].startsWith(Q("set -- ") + Q(c.Path) + Q("; if [ -f \"$1\" ]")))
            << runner.Commands[0].toStdString();
        EXPECT_TRUE(runner.Commands[0].contains(Q("xxd -g 1 -ps -l 1048577 \"$1\"")));
    }
}

namespace {

// Encodes an image as PNG and then as lower-case hex, the form the icon reads return.
QByteArray PngHex(const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&buffer, "PNG"));
    return bytes.toHex();
}

// The framed output of one read in an icon batch.
QByteArray Part(const QString& Marker, int Status, const QByteArray& Dump) {
    return Marker.toUtf8() + ' ' + QByteArray::number(Status) + ' ' +
           QByteArray::number(Dump.size()) + '\n' + Dump + '\n';
}

}  // namespace

// A catalogue's icons come in one command after the catalogue, whatever the
// number of servers; a failed read, a read the output lacks, and a failed
// command each give the default picture, a hidden server the lock.
TEST(Catalogue, IconsOfACatalogueInOneCommand) {
    // Four entries, one hidden, so the batch reads three icons; B's folder has a space, which must
    // be escaped in the read.
    const QString file = Q("A,a,a,p.jar\nB,b,My World,p.jar\nH,hid,h,p.jar\nC,c,c,p.jar\n");
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(qRgba(200, 10, 10, 255));
    const QImage fallback = ServerPicture(TServerPicture::DefaultServer, 64);
    const QImage lock = ServerPicture(TServerPicture::Lock, 128);
    const struct {
        const char* Name;
        // Each reply is built from the command's marker, since the frames only count under the
        // marker the catalogue chose.
        std::function<QByteArray(const QString& Marker)> Reply;  // empty: the command fails
        QImage Expected[3];                                      // A, B and C
    } cases[] = {
        {"a picture, a failed read, a read the output lacks",
         [&](const QString& M) { return Part(M, 0, PngHex(red)) + Part(M, 1, QByteArray()); },
         {red, fallback, fallback}},
        {"no PNG, an empty file, no hexadecimal dump",
         [](const QString& M) {
             return Part(M, 0, QByteArray("6e6f\n")) + Part(M, 0, QByteArray()) +
                    Part(M, 0, QByteArray("zz\n"));
         },
         {fallback, fallback, fallback}},
        {"the command fails", nullptr, {fallback, fallback, fallback}},
    };
    for (const auto& c : cases) {
        // Answers the catalogue read from its queue and the icon command from
        // the case, made with that command's marker.
        struct TMarkerReply final : ICommandRunner {
            ScriptedRunner Inner;
            std::function<QByteArray(const QString&)> Reply;
            TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
                if (Command.startsWith(Q("k="))) {
                    if (Reply)
                        Inner.Replies.push_back({true,
                                                 QString::fromUtf8(Reply(Command.mid(
                                                     2, Command.indexOf(QLatin1Char(';')) - 2))),
                                                 0});
                    else
                        Inner.QueueTransportFailure(Q("Timeout waiting for the channel"));
                }
                return Inner.Execute(Command, Options);
            }
        } runner;
        runner.Reply = c.Reply;
        THexTransfer transfer(runner);
        TServerState state;
        TCatalogue catalogue(runner, transfer, state);
        catalogue.ViewAllowed = Hiding({Q("hid")});
        runner.Inner.QueueOk(Q(file.toUtf8().toHex()));
        catalogue.LoadServerCatalogue();

        // All three icons come in a single batch after the catalogue read, not in one command per
        // server.
        ASSERT_EQ(runner.Inner.Commands.size(), 2) << c.Name;
        const QString icons = runner.Inner.Commands[1];
        EXPECT_TRUE(icons.startsWith(Q("k=korvath-part-"))) << icons.toStdString();
        EXPECT_TRUE(icons.contains(Q("xxd -g 1 -ps -l 1048577 \"$1\"")));
        // The reads follow catalogue order as "; r PATH" at the end of the command, and the hidden
        // entry's folder is not among them.
        EXPECT_TRUE(
            icons.endsWith(Q("; r ~/Servers/a/server-icon.png; r "
                             "~/Servers/My\\ World/server-icon.png; r "
                             "~/Servers/c/server-icon.png")))
            << icons.toStdString();
        ASSERT_EQ(state.Servers.size(), 4) << c.Name;
        // The hidden entry gets the lock picture at size 128 without any read.
        EXPECT_EQ(state.Servers[2].Image, lock) << c.Name;
        int k = 0;
        // Both sides are converted to one pixel format, since a decoded PNG may come back in a
        // different one.
        for (int i : {0, 1, 3})
            EXPECT_EQ(state.Servers[i].Image.convertToFormat(QImage::Format_ARGB32),
                      c.Expected[k++].convertToFormat(QImage::Format_ARGB32))
                << c.Name << " " << i;
    }
}

// The framing of an icon batch: a part counts only when its frame is whole.
TEST(Catalogue, SplitIconBatchTable) {
    // Frames are read in order, one result per expected part. A whole frame with a nonzero status
    // gives nullopt and reading goes on, while a foreign marker, a length past the end or a
    // missing line feed stops the reading, so later parts are nullopt even when well formed.
    const QString m = Q("korvath-part-00ff");
    const QByteArray good = Part(m, 0, QByteArray("89504e47\n"));
    const struct {
        const char* Name;
        QByteArray Output;
        QVector<std::optional<QByteArray>> Expected;
    } cases[] = {
        {"two parts", good + Part(m, 0, "0a"), {QByteArray("89504e47\n"), QByteArray("0a")}},
        {"a failed part", Part(m, 1, "") + good, {std::nullopt, QByteArray("89504e47\n")}},
        {"cut in the second part",
         good + good.left(good.size() - 3),
         {QByteArray("89504e47\n"), std::nullopt}},
        {"another marker",
         Part(Q("korvath-part-1111"), 0, "0a") + good,
         {std::nullopt, std::nullopt}},
        {"a length past the end", m.toUtf8() + " 0 99\n0a\n", {std::nullopt, std::nullopt}},
        {"no line feed after the dump",
         m.toUtf8() + " 0 1\n0a" + good,
         {std::nullopt, std::nullopt}},
        {"nothing", QByteArray(), {std::nullopt, std::nullopt}},
    };
    // The 2 is the number of parts expected; missing parts come back as nullopt, so the result
    // always has two elements.
    for (const auto& c : cases)
        EXPECT_EQ(TCatalogue::SplitIconBatch(c.Output, m, 2), c.Expected) << c.Name;
}

// Icon reads fill commands up to the length limit and no further; a path too
// long for any command is left out, as its single read would not be sent.
TEST(Catalogue, IconBatchesStayWithinTheCommandLimit) {
    // Two hundred paths of over 400 bytes each cannot fit in one command, so several batches are
    // needed; the path inserted at index 7 alone is as long as the whole command limit.
    QVector<THostPath> paths;
    const QString longName(400, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i)
        paths.append(HostPaths::ServerFile(longName + QString::number(i), Q("server-icon.png")));
    paths.insert(
        7, HostPaths::ServerFile(QString(MaxCommandBytes, QLatin1Char('y')), Q("server-icon.png")));
    const auto batches = TCatalogue::IconBatchCommands(paths, Q("korvath-part-1"));
    ASSERT_GT(batches.size(), 1);
    QVector<qsizetype> all;
    for (const auto& b : batches) {
        // Each batch stays within the limit counted in UTF-8 bytes, and its Indexes list the paths
        // it reads, in the order of its "; r " reads.
        EXPECT_LE(Utf8Length(b.Command), MaxCommandBytes);
        EXPECT_EQ(b.Command.count(Q("; r ")), b.Indexes.size());
        for (qsizetype i : b.Indexes) {
            EXPECT_TRUE(b.Command.contains(Q("; r ") + paths[i].Text())) << i;
            all.append(i);
        }
    }
    QVector<qsizetype> expected;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (i != 7) expected.append(i);
    // Every path but index 7 is read exactly once, in order, across the batches.
    EXPECT_EQ(all, expected);
    EXPECT_TRUE(TCatalogue::IconBatchCommands({}, Q("korvath-part-1")).isEmpty());
}

namespace {

// What one command gave, as a scripted runner answers it and as the framed
// command carries it.
struct TReply {
    // Data is standard output when Ok, or the error output otherwise; TransportFailed marks a
    // reply where the connection itself failed.
    bool Ok = true;
    QByteArray Data;  // standard output, or the error output on failure
    int ExitCode = 0;
    bool TransportFailed = false;

    // Queues this reply as what a single command returns when it runs alone.
    void QueueOn(ScriptedRunner& Runner) const {
        if (TransportFailed)
            Runner.QueueTransportFailure(QString::fromUtf8(Data));
        else if (Ok)
            Runner.QueueOk(QString::fromUtf8(Data));
        else
            Runner.QueueFail(ExitCode, QString::fromUtf8(Data));
    }
    // Gives the two frames one command adds to a framed reply: standard output first, then error
    // output, both carrying the exit status. A success sends its data in the first frame; a
    // failure sends it in the second.
    QByteArray Frames(const QString& Marker) const {
        return Ok ? Part(Marker, 0, Data) + Part(Marker, 0, QByteArray())
                  : Part(Marker, ExitCode, QByteArray()) + Part(Marker, ExitCode, Data);
    }
};

// The parts of the command that reads the server list (functions: they build
// on constants of other files, which a constant here could outrun).
QString SessionsCommand() {
    return Tmux::ListSessionsCommand();
}
QString CatalogueRead() {
    return THexTransfer::ReadFileCommand(HostPaths::CatalogueFile);
}
QString CatalogueExists() {
    return THexTransfer::ExistsCommand(HostPaths::CatalogueFile);
}
// The icon tail appended to the server list command, with the marker at %1. For every catalogue
// line with at least two commas that is neither empty nor a "#" comment, it writes a frame holding
// the third field as the folder, then r's frame with that folder's icon dump, or status 1 when the
// file is missing. Hidden entries are read too.
const QString CatalogueIcons =
    Q("(LC_ALL=C; k=%1; r() { if [ -f \"$1\" ]; then o=$(xxd -g 1 -ps -l 1048577 \"$1\" "
      "2>/dev/null); s=$?; else o=; s=1; fi; printf '%s %s %s\\n' \"$k\" \"$s\" \"${#o}\"; "
      "printf '%s\\n' \"$o\"; }; while IFS= read -r l || [ -n \"$l\" ]; do case $l in '' | "
      "\\#*) continue ;; *,*,*) ;; *) continue ;; esac; f=${l#*,}; f=${f#*,}; f=${f%%,*}; "
      "printf '%s 0 %s\\n%s\\n' \"$k\" \"${#f}\" \"$f\"; r ~/Servers/\"$f\"/server-icon.png; "
      "done) 2>/dev/null < ~/Servers/Data/info.conf");

// The marker of a framed command ("k=MARKER; ...").
QString MarkerOf(const QString& Command) {
    return Command.mid(2, Command.indexOf(QLatin1Char(';')) - 2);
}

// Answers the one framed command, and an icon batch command, from replies
// made with the command's marker; other commands from the queue of Inner.
struct TFramedReply final : ICommandRunner {
    ScriptedRunner Inner;
    std::function<TReply(const QString& Marker)> Reply;
    std::function<QByteArray(const QString& Marker)> Batch;
    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
        if (Command.startsWith(Q("k=korvath-part-"))) {
            if (Command.contains(Q("; c ")) && Reply) {
                const TReply r = Reply(MarkerOf(Command));
                Reply = nullptr;
                r.QueueOn(Inner);
            } else if (!Command.contains(Q("; c ")) && Batch) {
                Inner.QueueOk(QString::fromUtf8(Batch(MarkerOf(Command))));
            }
        }
        return Inner.Execute(Command, Options);
    }
};

}  // namespace

// The server list in one command gives what the session list and the
// catalogue read one after the other give, failures included, each reported
// the same way.
TEST(Catalogue, ServerListInOneCommandTable) {
    // Two sessions; the catalogue dump holds a comment, a line without commas that gives no entry,
    // a hidden entry and a three-field entry.
    const TReply sessions{true, "survival,1700000000\nother,5\n"};
    const TReply catalogue{true, QByteArray("# c\nSurvival,survival,surv,paper_1.20.jar\n"
                                            "Bad line\nSecret,secret,s,x.jar\nLobby,lobby,lobby")
                                     .toHex()};
    const TReply present{true, "present\n"};
    const TReply missing{true, "missing\n"};
    // A transport failure with status -1, used for the whole reply, not as frames.
    const TReply gone{false, "Timeout waiting for the channel", -1, true};
    const struct {
        const char* Name;
        TReply Sessions, Read, Exists;
        bool ExistsAsked;  // by the catalogue read alone
    } cases[] = {
        {"all well", sessions, catalogue, present, false},
        {"no tmux server",
         {false, "no server running on /tmp/tmux-1001/default\n", 1},
         catalogue,
         present,
         false},
        {"tmux fails",
         {false, "directory /tmp/tmux-1001 has unsafe permissions\n", 1},
         catalogue,
         present,
         false},
        {"tmux missing",
         {false, "bash: line 1: tmux: command not found\n", 127},
         catalogue,
         present,
         false},
        {"a creation time that is no number", {true, "survival,soon\n"}, catalogue, present, false},
        {"catalogue unreadable",
         sessions,
         {false, "xxd: /home/d/Servers/Data/info.conf: Permission denied\n", 2},
         present,
         true},
        {"no catalogue",
         sessions,
         {false, "xxd: /home/d/Servers/Data/info.conf: No such file or directory\n", 2},
         missing,
         true},
        {"a dump that is not hexadecimal", sessions, {true, "zz\n"}, present, true},
        {"an empty catalogue", sessions, {true, ""}, present, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // One after the other, as before.
        ScriptedRunner before;
        THexTransfer beforeTransfer(before);
        TServerState beforeState;
        beforeState.Sessions = {TSession{Q("stale"), {}}};
        TCatalogue beforeCatalogue(before, beforeTransfer, beforeState);
        beforeCatalogue.LoadIcons = false;
        beforeCatalogue.ViewAllowed = Hiding({Q("secret")});
        c.Sessions.QueueOn(before);
        c.Read.QueueOn(before);
        // The existence check is queued only when the separate read fails, since a reply left over
        // would be taken by the next command.
        if (c.ExistsAsked) c.Exists.QueueOn(before);
        QString beforeError;
        try {
            beforeCatalogue.LoadSessions();
        } catch (const Exception& e) {
            beforeError = e.Message();
        }
        beforeCatalogue.LoadServerCatalogue();
        // Two commands, or three when the existence check followed a failed read.
        EXPECT_EQ(before.Commands.size(), c.ExistsAsked ? 3 : 2);

        // In one command.
        TFramedReply after;
        // The single command always runs all three parts, so its reply holds frames for each, even
        // where the old sequence would not have asked.
        after.Reply = [&c](const QString& Marker) {
            return TReply{
                true, c.Sessions.Frames(Marker) + c.Read.Frames(Marker) + c.Exists.Frames(Marker)};
        };
        THexTransfer afterTransfer(after);
        TServerState afterState;
        afterState.Sessions = {TSession{Q("stale"), {}}};
        TCatalogue afterCatalogue(after, afterTransfer, afterState);
        afterCatalogue.LoadIcons = false;
        afterCatalogue.ViewAllowed = Hiding({Q("secret")});
        QString afterError;
        int reported = 0;
        afterCatalogue.LoadServerList([&](const Exception& Error) {
            afterError = Error.Message();
            ++reported;
        });
        ASSERT_EQ(after.Inner.Commands.size(), 1);
        // Rebuilt with the marker the catalogue used: the session list and existence check as
        // text, the catalogue read as bytes.
        TFramedCommand expected(MarkerOf(after.Inner.Commands[0]));
        expected.Add(SessionsCommand(), TOutputForm::Text);
        expected.Add(CatalogueRead(), TOutputForm::Bytes);
        expected.Add(CatalogueExists(), TOutputForm::Text);
        EXPECT_EQ(after.Inner.Commands[0], expected.Command());
        // Unlike a session list sent alone, which ran silent, the combined command does not.
        EXPECT_FALSE(after.Inner.Silents[0]);

        // The handler gets exactly the message the separate LoadSessions threw, once, and only
        // when it threw; LastError after the catalogue read must match too.
        EXPECT_EQ(afterError, beforeError);
        EXPECT_EQ(reported, beforeError.isEmpty() ? 0 : 1);
        EXPECT_EQ(afterCatalogue.LastError, beforeCatalogue.LastError);
        ASSERT_EQ(afterState.Sessions.size(), beforeState.Sessions.size());
        for (qsizetype i = 0; i < afterState.Sessions.size(); ++i) {
            EXPECT_EQ(afterState.Sessions[i].ID, beforeState.Sessions[i].ID);
            EXPECT_EQ(afterState.Sessions[i].Created, beforeState.Sessions[i].Created);
        }
        ASSERT_EQ(afterState.Servers.size(), beforeState.Servers.size());
        for (qsizetype i = 0; i < afterState.Servers.size(); ++i) {
            EXPECT_EQ(Describe(afterState.Servers[i]), Describe(beforeState.Servers[i]));
            EXPECT_EQ(afterState.Servers[i].Running(), beforeState.Servers[i].Running());
        }
        // A save refuses after a load that could not read the catalogue, and
        // only then; either way it first reads the file again.
        before.Commands.clear();
        after.Inner.Commands.clear();
        EXPECT_EQ(afterCatalogue.SaveServerCatalogue(), beforeCatalogue.SaveServerCatalogue());
        EXPECT_EQ(after.Inner.Commands, before.Commands);
    }

    // Without a handler a session list that cannot be read is raised, after
    // which nothing more is read.
    TFramedReply after;
    // The session list fails with "unsafe" while the catalogue frames are fine.
    after.Reply = [&](const QString& Marker) {
        return TReply{true, TReply{false, "unsafe\n", 1}.Frames(Marker) + catalogue.Frames(Marker) +
                                present.Frames(Marker)};
    };
    THexTransfer transfer(after);
    TServerState state;
    TCatalogue raising(after, transfer, state);
    raising.LoadIcons = false;
    // With no handler the session failure is thrown, and the catalogue frames that came with it
    // are not used: the list stays empty.
    EXPECT_THROW(raising.LoadServerList(nullptr), Exception);
    EXPECT_TRUE(state.Servers.isEmpty());

    // The connection fails: both report it, counted once.
    TFramedReply failing;
    // The whole command fails at the connection, so no frames arrive at all.
    failing.Reply = [&](const QString&) { return gone; };
    THexTransfer failingTransfer(failing);
    TServerState failingState;
    TCatalogue failingCatalogue(failing, failingTransfer, failingState);
    failingCatalogue.LoadIcons = false;
    QString error;
    failingCatalogue.LoadServerList([&](const Exception& Error) { error = Error.Message(); });
    // Both the handler and LastError get the transport error, each with its own prefix, and only
    // one command was sent.
    EXPECT_EQ(error, Q("cannot list the tmux sessions: Timeout waiting for the channel"));
    EXPECT_EQ(failingCatalogue.LastError,
              Q("cannot read ~/Servers/Data/info.conf: Error Code-1: Timeout waiting for the "
                "channel"));
    EXPECT_EQ(failing.Inner.Commands.size(), 1);
}

// With icons the command reads every entry's icon along with the catalogue;
// what its frames do not answer for (another folder than the entry's, a cut
// output) is read by the icon batch command.
TEST(Catalogue, ServerListIconsInOneCommand) {
    // Four entries, one hidden, and a comment line between them that the icon script skips.
    const QByteArray file = "A,a,a,p.jar\nB,b,My World,p.jar\nH,hid,h,p.jar\n# c\nC,c,c,p.jar\n";
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(qRgba(200, 10, 10, 255));
    QImage blue(64, 64, QImage::Format_ARGB32);
    blue.fill(qRgba(10, 10, 200, 255));
    const QImage fallback = ServerPicture(TServerPicture::DefaultServer, 64);
    const QImage lock = ServerPicture(TServerPicture::Lock, 128);
    // No tmux server runs, so every entry is stopped and the test looks only at icons.
    const TReply noSessions{false, "no server running on /tmp/tmux-1/default\n", 1};
    const TReply read{true, file.toHex()};
    const TReply present{true, "present\n"};
    const struct {
        const char* Name;
        std::function<QByteArray(const QString& M)> Icons;
        const char* Batch;   // the paths the icon batch command reads; empty: none runs
        QImage Expected[3];  // A, B and C
    } cases[] = {
        {"every icon answered",
         [&](const QString& M) {
             // Each entry gives a folder frame then a dump frame. A failed read and a "zz" dump
             // both count as answered and give the default picture, so no batch runs; the blue
             // dump of the hidden entry goes unused.
             return Part(M, 0, "a") + Part(M, 0, PngHex(red)) + Part(M, 0, "My World") +
                    Part(M, 1, "") + Part(M, 0, "h") + Part(M, 0, PngHex(blue)) + Part(M, 0, "c") +
                    Part(M, 0, "zz");
         },
         "",
         {red, fallback, fallback}},
        {"another folder, and cut short",
         [&](const QString& M) {
             // B's folder frame says "My Wor", not B's folder, so its red dump is ignored; C has a
             // folder frame but no dump. Both are read again by the batch and come out blue.
             return Part(M, 0, "a") + Part(M, 0, PngHex(red)) + Part(M, 0, "My Wor") +
                    Part(M, 0, PngHex(red)) + Part(M, 0, "h") + Part(M, 0, PngHex(blue)) +
                    Part(M, 0, "c");
         },
         "; r ~/Servers/My\\ World/server-icon.png; r ~/Servers/c/server-icon.png",
         {red, blue, blue}},
        {"no icon frames",
         [](const QString&) { return QByteArray(); },
         "; r ~/Servers/a/server-icon.png; r ~/Servers/My\\ World/server-icon.png; r "
         "~/Servers/c/server-icon.png",
         {blue, blue, blue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFramedReply runner;
        runner.Reply = [&](const QString& M) {
            return TReply{true,
                          noSessions.Frames(M) + read.Frames(M) + present.Frames(M) + c.Icons(M)};
        };
        // The icon batch, when one runs, answers every read with blue.
        const int batchReads = static_cast<int>(QString::fromUtf8(c.Batch).count(Q("; r ")));
        // Answers with one blue frame for each expected read, so an entry that comes out blue was
        // read by the batch.
        runner.Batch = [&](const QString& M) {
            QByteArray answer;
            for (int i = 0; i < batchReads; ++i) answer += Part(M, 0, PngHex(blue));
            return answer;
        };
        THexTransfer transfer(runner);
        TServerState state;
        TCatalogue catalogue(runner, transfer, state);
        catalogue.ViewAllowed = Hiding({Q("hid")});
        catalogue.LoadServerList(nullptr);

        const QStringList& commands = runner.Inner.Commands;
        ASSERT_EQ(commands.size(), batchReads > 0 ? 2 : 1);
        TFramedCommand expected(MarkerOf(commands[0]));
        expected.Add(SessionsCommand(), TOutputForm::Text);
        expected.Add(CatalogueRead(), TOutputForm::Bytes);
        expected.Add(CatalogueExists(), TOutputForm::Text);
        // The icon tail is part of the first command only when icons are on, with the same marker
        // as the framed parts.
        expected.SetTail(CatalogueIcons.arg(MarkerOf(commands[0])));
        EXPECT_EQ(commands[0], expected.Command());
        if (batchReads > 0) {
            EXPECT_TRUE(commands[1].startsWith(Q("k=korvath-part-")));
            // The batch ends with the definition of r, followed by one read per entry the first
            // command did not answer, in catalogue order.
            EXPECT_TRUE(commands[1].endsWith(Q("printf '%s\\n' \"$o\"; }") + Q(c.Batch)))
                << commands[1].toStdString();
        }
        ASSERT_EQ(state.Servers.size(), 4);
        EXPECT_EQ(state.Servers[2].Image, lock);
        int k = 0;
        for (int i : {0, 1, 3})
            EXPECT_EQ(state.Servers[i].Image.convertToFormat(QImage::Format_ARGB32),
                      c.Expected[k++].convertToFormat(QImage::Format_ARGB32))
                << i;
    }
}

// The background pass's command: the session list with other reads along,
// each of which comes back as if it had run alone, also when the session list
// fails.
TEST(Catalogue, SessionsWithReadsAlong) {
    TFramedReply runner;
    // The session list fails with exit status 1, the first read succeeds, and the second fails
    // with exit status 2.
    runner.Reply = [](const QString& M) {
        return TReply{true, TReply{false, "unsafe\n", 1}.Frames(M) +
                                TReply{true, "6d6f74643d41\n"}.Frames(M) +
                                TReply{false, "gone\n", 2}.Frames(M)};
    };
    THexTransfer transfer(runner);
    TServerState state;
    state.Sessions = {TSession{Q("survival"), {}}};
    TCatalogue catalogue(runner, transfer, state);
    QVector<TCommandResult> along;
    // The session failure is thrown, but the results of the reads sent along are filled in first.
    EXPECT_THROW(catalogue.LoadSessions({Q("read one"), Q("read two")}, along), Exception);
    ASSERT_EQ(runner.Inner.Commands.size(), 1);
    TFramedCommand expected(MarkerOf(runner.Inner.Commands[0]));
    expected.Add(SessionsCommand(), TOutputForm::Text);
    expected.Add(Q("read one"), TOutputForm::Bytes);
    expected.Add(Q("read two"), TOutputForm::Bytes);
    // The reads sent along are added as byte outputs after the session list, in the order given.
    EXPECT_EQ(runner.Inner.Commands[0], expected.Command());
    EXPECT_TRUE(runner.Inner.Silents[0]);
    ASSERT_EQ(along.size(), 2);
    EXPECT_EQ(along[0].OutputBytes, QByteArray("6d6f74643d41\n"));
    // A failed read sent along reports its exit status and error output as if it had run alone.
    EXPECT_EQ(along[1].ErrorText(), Q("Error Code2: gone\n"));
    // The failed session list leaves the earlier list of one session in place.
    EXPECT_EQ(state.Sessions.size(), 1);

    // A command too long for the channel: the session list alone, nothing along.
    runner.Inner.Commands.clear();
    runner.Inner.QueueOk(Q("lobby,5\n"));
    // A read as long as the command limit cannot travel with the list, so the plain session list
    // is sent alone and along is emptied, even though it held two results from the call before.
    catalogue.LoadSessions({QString(MaxCommandBytes, QLatin1Char('x'))}, along);
    EXPECT_EQ(runner.Inner.Commands, QStringList{SessionsCommand()});
    EXPECT_TRUE(along.isEmpty());
    ASSERT_EQ(state.Sessions.size(), 1);
    EXPECT_EQ(state.Sessions[0].ID, Q("lobby"));
}
