/*
 * Checks how server.properties text is split into key/value pairs and looked up, and how
 * TServerProperties reads the selected server's file on the host through a THexTransfer driven by
 * a scripted runner. The runner records each command sent and answers from a queue. Each test
 * therefore queues the hex dump or failure the host would give before the call that reads. It then
 * checks the recorded command, the parsed pairs and LastError. Reads made ahead are compared with
 * ordinary reads, and a read ahead is taken only when it belongs to the selected server.
 */
#include <gtest/gtest.h>

#include "ScriptedRunner.h"
#include "TestText.h"
#include "config/ServerProperties.h"

using korvath::test::Q;

using namespace korvath;

// Each case parses its Lines, checks how many pairs survive and what FindProperty returns for Key;
// a missing key gives the text "Not Found". The cases set the parse rules: a line starting with #
// or holding no = is dropped, the key runs up to the first = and the value stops at the next one
// ("motd=a=b" gives "a"), blanks are kept on both sides, matching is case-sensitive, and the first
// duplicate wins.
TEST(ServerProperties, ParsesLinesAndLooksUpKeys) {
    const struct {
        const char* Name;
        QStringList Lines;
        qsizetype Pairs;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"empty value",
         {Q("pvp=true"), Q("motd=Hello there"), Q("level-seed=")},
         3,
         "level-seed",
         ""},
        {"missing key",
         {Q("pvp=true"), Q("motd=Hello there"), Q("level-seed=")},
         3,
         "hardcore",
         "Not Found"},
        {"value with blanks", {Q("pvp=true"), Q("motd=Hello there")}, 2, "motd", "Hello there"},
        {"second = ends the value", {Q("motd=a=b")}, 1, "motd", "a"},
        {"first of duplicates", {Q("pvp=true"), Q("pvp=false")}, 2, "pvp", "true"},
        {"letter case counts", {Q("pvp=true")}, 1, "PVP", "Not Found"},
        {"comments and lines without =",
         {Q("#pvp=false"), Q(""), Q("pvp"), Q("pvp=true")},
         1,
         "pvp",
         "true"},
        {"# only at the start makes a comment", {Q(" #pvp=false")}, 1, " #pvp", "false"},
        {"empty key", {Q("=x")}, 1, "", "x"},
        {"blanks belong to key and value", {Q("pvp = true")}, 1, "pvp ", " true"},
        {"no lines", {}, 0, "pvp", "Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPropertyPairs pairs = ParsePropertiesLines(c.Lines);
        EXPECT_EQ(pairs.size(), c.Pairs);
        EXPECT_EQ(FindProperty(pairs, Q(c.Key)), Q(c.Value));
    }
    // Duplicates stay as separate pairs in file order, and the comment line leaves no pair behind;
    // only the lookup prefers the first of two equal keys.
    EXPECT_EQ(ParsePropertiesLines({Q("pvp=true"), Q("#x"), Q("pvp=false"), Q("motd=a=b")}),
              (TPropertyPairs{{Q("pvp"), Q("true")}, {Q("pvp"), Q("false")}, {Q("motd"), Q("a")}}));
}

// Nothing goes through the runner until a server is selected; then the command names the server's
// folder under ~/Servers, and the answer is the file's bytes as hex.
TEST(ServerProperties, ReadsTheSelectedServersFile) {
    TServerState state;
    TServer lobby;
    lobby.UXID = Q("lobby-id");
    lobby.Folder = Q("lobby");
    state.Servers = {lobby};
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerProperties file(transfer, state);

    // No server selected: nothing is read.
    file.LoadServerProperties();
    EXPECT_TRUE(runner.Commands.isEmpty());
    EXPECT_EQ(file.GetServerProperty(Q("pvp")), PropertyNotFound);

    // Index 0 selects lobby; the queued answer is the dump of a three-line file whose comment line
    // is dropped, leaving two pairs.
    state.SelectedServer = 0;
    runner.QueueOk(QString::fromLatin1(
        QByteArray("#Minecraft server properties\npvp=true\nmotd=Hi\n").toHex()));
    file.LoadServerProperties();
    ASSERT_EQ(runner.Commands.size(), 1);
    EXPECT_TRUE(runner.Commands[0].startsWith(Q("set -- ~/Servers/lobby/server.properties; ")))
        << runner.Commands[0].toStdString();
    EXPECT_EQ(file.ServerProperties, (TPropertyPairs{{Q("pvp"), Q("true")}, {Q("motd"), Q("Hi")}}));

    // A file that cannot be read (a server never started) empties the view.
    runner.QueueFail(1, Q("xxd: ~/Servers/lobby/server.properties: No such file or directory"));
    EXPECT_TRUE(file.ReadPropertiesLines().isEmpty());
    runner.QueueFail(1, Q("xxd: ~/Servers/lobby/server.properties: No such file or directory"));
    file.LoadServerProperties();
    EXPECT_TRUE(file.ServerProperties.isEmpty());
    EXPECT_EQ(file.GetServerProperty(Q("motd")), PropertyNotFound);
}

// Folder names reach the shell with each special character backslash-escaped, blanks, ;, ~ and #
// included, while a leading - stays bare because the path starts with ~/Servers/. The command asks
// for 1048577 bytes, one more than MaxFileBytes, so a file over the bound can be seen as such, as
// the last block shows.
TEST(ServerProperties, TheFolderIsEscapedAndTheReadBounded) {
    const struct {
        const char* Folder;
        const char* Path;
    } cases[] = {
        {"My World", "~/Servers/My\\ World/server.properties"},
        {"x;touch ~/PWNED;#", "~/Servers/x\\;touch\\ \\~/PWNED\\;\\#/server.properties"},
        {"-a", "~/Servers/-a/server.properties"},
    };
    for (const auto& c : cases) {
        TServerState state;
        TServer server;
        server.Folder = Q(c.Folder);
        state.Servers = {server};
        state.SelectedServer = 0;
        test::ScriptedRunner runner;
        THexTransfer transfer(runner);
        TServerProperties file(transfer, state);
        runner.QueueOk(QString::fromLatin1(QByteArray("a=b\n").toHex()));
        file.LoadServerProperties();
        ASSERT_EQ(runner.Commands.size(), 1);
        EXPECT_TRUE(runner.Commands[0].startsWith(Q("set -- ") + Q(c.Path) + Q("; ")))
            << runner.Commands[0].toStdString();
        EXPECT_TRUE(runner.Commands[0].contains(Q(" -l 1048577 ")));
        EXPECT_EQ(file.ServerProperties, (TPropertyPairs{{Q("a"), Q("b")}}));
    }

    // More than the bound: nothing of it counts.
    TServerState state;
    state.Servers = {TServer{}};
    state.SelectedServer = 0;
    test::ScriptedRunner runner;
    THexTransfer transfer(runner);
    TServerProperties file(transfer, state);
    runner.QueueOk(
        QString::fromLatin1(QByteArray(TServerProperties::MaxFileBytes + 1, 'a').toHex()));
    EXPECT_TRUE(file.ReadPropertiesLines().isEmpty());
    EXPECT_TRUE(transfer.LastError.contains(Q("larger than 1048576 bytes")))
        << transfer.LastError.toStdString();
}

// A read made ahead (by the background pass's command) gives what reading the
// file then would have given; its command is the one the read runs.
TEST(ServerProperties, ReadAheadGivesWhatTheReadGives) {
    // Each TCommandResult is one possible answer from the host: a hex dump with a trailing
    // newline, a non-zero exit with its error text, a transport failure with exit -1, output that
    // is not hex, a dump one byte over the bound, and a default empty result.
    TCommandResult ok;
    ok.OutputBytes = QByteArray("#c\npvp=true\nmotd=Hi\n").toHex() + '\n';
    TCommandResult failed;
    failed.ExitCode = 1;
    failed.ErrOutput = Q("~/Servers/lobby/server.properties: not a regular file\n");
    TCommandResult gone;
    gone.ExitCode = -1;
    gone.ErrOutput = Q("Timeout waiting for the channel");
    gone.TransportFailed = true;
    TCommandResult notHex;
    notHex.OutputBytes = "zz\n";
    TCommandResult tooLarge;
    tooLarge.OutputBytes = QByteArray(TServerProperties::MaxFileBytes + 1, 'a').toHex();
    TCommandResult empty;
    const struct {
        const char* Name;
        TCommandResult Read;
        bool Selected;
    } cases[] = {
        {"a file", ok, true},
        {"not a regular file", failed, true},
        {"no connection", gone, true},
        {"no dump", notHex, true},
        {"too large", tooLarge, true},
        {"empty", empty, true},
        {"no server selected", ok, false},
    };
    // For each case one object reads through the runner and a second is handed the same result
    // directly. The second must send no command, yet end with the same pairs and the same
    // LastError, and the stale pair set on it beforehand must not survive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TServerState state;
        TServer lobby;
        lobby.Folder = Q("lobby");
        state.Servers = {lobby};
        state.SelectedServer = c.Selected ? 0 : -1;

        test::ScriptedRunner runner;
        THexTransfer transfer(runner);
        TServerProperties read(transfer, state);
        // The result is replayed through the runner in the same form: a transport failure, a
        // failed exit with its text, or success with the dump as output.
        if (c.Read.TransportFailed)
            runner.QueueTransportFailure(c.Read.ErrOutput);
        else if (c.Read.ExitCode != 0)
            runner.QueueFail(c.Read.ExitCode, c.Read.ErrOutput);
        else
            runner.QueueOk(QString::fromLatin1(c.Read.OutputBytes));
        read.LoadServerProperties();
        // With no server selected no command is sent and value(0) gives an empty QString, so
        // ReadCommand must then be empty as well.
        EXPECT_EQ(read.ReadCommand(), runner.Commands.value(0));

        test::ScriptedRunner none;
        THexTransfer aheadTransfer(none);
        TServerProperties ahead(aheadTransfer, state);
        ahead.ServerProperties = {{Q("stale"), Q("1")}};
        ahead.LoadServerProperties(c.Read);
        EXPECT_TRUE(none.Commands.isEmpty());
        EXPECT_EQ(ahead.ServerProperties, read.ServerProperties);
        EXPECT_EQ(aheadTransfer.LastError, transfer.LastError);
    }
}

// The information page takes a read made ahead only when it is the read of the
// file it shows; a read of the server selected before, or none, reads the file.
TEST(ServerProperties, ReadAheadTakenOnlyForTheSelectedServersFile) {
    TServerState state;
    TServer lobby;
    lobby.Folder = Q("lobby");
    TServer survival;
    survival.Folder = Q("survival");
    state.Servers = {lobby, survival};
    test::ScriptedRunner none;
    THexTransfer noTransfer(none);
    state.SelectedServer = 1;
    // The two servers' read commands are taken by switching SelectedServer; they must differ, or
    // the cases below could not tell the two reads apart.
    const QString survivalRead = TServerProperties(noTransfer, state).ReadCommand();
    state.SelectedServer = 0;
    const QString lobbyRead = TServerProperties(noTransfer, state).ReadCommand();
    ASSERT_NE(survivalRead, lobbyRead);

    TCommandResult ahead;
    ahead.OutputBytes = QByteArray("motd=ahead\n").toHex() + '\n';
    const struct {
        const char* Name;
        std::optional<TPropertiesRead> Ahead;
        bool Reads;  // the file is read by a command of its own
    } cases[] = {
        {"the read of the selected server's file", TPropertiesRead{lobbyRead, ahead}, false},
        {"the read of the server selected before", TPropertiesRead{survivalRead, ahead}, true},
        {"no read ahead", std::nullopt, true},
    };
    // SelectedServer is now 0, so only a read ahead carrying lobby's command is taken; any other,
    // or none, makes the object send lobby's read itself, and motd then comes from that read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScriptedRunner runner;
        THexTransfer transfer(runner);
        TServerProperties file(transfer, state);
        if (c.Reads) runner.QueueOk(QString::fromLatin1(QByteArray("motd=file\n").toHex()));
        file.LoadServerProperties(c.Ahead);
        EXPECT_EQ(runner.Commands, c.Reads ? QStringList{lobbyRead} : QStringList());
        EXPECT_EQ(file.GetServerProperty(Q("motd")), c.Reads ? Q("file") : Q("ahead"));
    }
}
