#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include "DemoHost.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestPath.h"
#include "TestText.h"
#include "config/ServerProperties.h"
#include "host/FormatText.h"
#include "host/HexTransfer.h"
#include "host/HostPaths.h"
#include "servers/ConsoleSend.h"
#include "servers/GameServerContract.h"
#include "servers/ServerRecords.h"

using korvath::test::P;
using korvath::test::Q;

// The stand-in game server of host/standin/ on the real test host: installed
// into the software store by its installer, copied into a server folder the way
// the client installs a folder entry, started by a service script made from the
// host's template, and driven through its tmux session.

using namespace korvath;
using test::HostShell;

namespace {

using test::StandinBundle;
using test::StandinDir;
using test::StandinEntry;

// One shell word holding Text literally.
QString Quote(QString Text) {
    return QLatin1Char('\'') + Text.replace(Q("'"), Q("'\\''")) + QLatin1Char('\'');
}

QString LocalSha256(const QString& Name) {
    QFile f(StandinDir + Name);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the stand-in");
    return QString::fromLatin1(
        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// The game's UUID of a player name in offline mode.
QString OfflineUuid(const QString& Name) {
    QByteArray md5 =
        QCryptographicHash::hash("OfflinePlayer:" + Name.toUtf8(), QCryptographicHash::Md5);
    md5[6] = static_cast<char>((md5[6] & 0x0f) | 0x30);
    md5[8] = static_cast<char>((md5[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(md5).toString(QUuid::WithoutBraces);
}

// The messages of console lines in the game's log format, without the time and
// thread prefix; other lines (typed input) are left out.
QStringList Messages(const QString& Console) {
    static const QRegularExpression logLine(Q(R"(^\[\d\d:\d\d:\d\d\] \[[^\]]+/[A-Z]+\]: (.*)$)"));
    QStringList out;
    for (const QString& line : Console.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = logLine.match(line);
        if (m.hasMatch()) out.append(m.captured(1));
    }
    return out;
}

// A JSON array of objects with one object per entry of Rows.
QJsonArray Objects(std::initializer_list<QJsonObject> Rows) {
    QJsonArray a;
    for (const QJsonObject& o : Rows) a.append(o);
    return a;
}

class StandinHost : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        HostShell(StandinBundle());
        Transfer = std::make_unique<THexTransfer>(*Runner);
        static int counter = 0;
        ID = Q("kvstandin%1n%2").arg(getpid()).arg(++counter);
        Folder = ID + Q("-files");
        Path = HostPaths::ServerFolder(Folder).Text() + QLatin1Char('/');
    }

    void TearDown() override {
        if (!ID.isEmpty()) HostShell(Q("tmux kill-session -t '=") + ID + Q("' 2>/dev/null; true"));
    }

    bool Run(const QString& Command, QString* Output = nullptr) {
        QString data;
        const bool ok = Runner->RunCommand(Command, data, true, true);
        if (Output != nullptr) *Output = data;
        return ok;
    }

    // The server folder as the client makes it: the templates' eula.txt and
    // start.sh, then the store entry copied over it, and the service script
    // filled from the template with the ID and the folder.
    void MakeServer() { ASSERT_TRUE(test::MakeStandinServer(*Transfer, ID, Folder)); }

    // Runs the stand-in in the server folder outside tmux with the given console
    // lines as its input; the end of the input stops it.
    QString RunPiped(const QStringList& Lines) {
        QString input = Q("printf '%s\\n'");
        for (const QString& l : Lines) input += QLatin1Char(' ') + Quote(l);
        return HostShell(Q("cd ") + Path + Q(" && ") + (Lines.isEmpty() ? Q(":") : input) +
                         Q(" | bash ./server.jar nogui"));
    }

    // Waits on the host, at most about 10 s, until Check succeeds.
    bool WaitFor(const QString& Check) {
        return Run(Q("for i in $(seq 100); do ") + Check +
                   Q(" && exit 0; sleep 0.1; done; exit 1"));
    }
    QString CaptureCommand() const {
        return Q("tmux capture-pane -p -J -S - -t '=") + ID + Q(":'");
    }
    // Waits until the game has printed a message holding Text (typed input,
    // echoed by the terminal, never holds the log prefix's "]: ").
    bool WaitForConsole(const QString& Text) {
        return WaitFor(CaptureCommand() + Q(" | grep -qF -- ") + Quote(Q("]: ") + Text));
    }
    void Type(const QString& Line) {
        const QString target = Q("-t '=") + ID + Q(":'");
        HostShell(Q("tmux send-keys ") + target + Q(" -l ") + Quote(Line) +
                  Q(" && tmux send-keys ") + target + Q(" C-m"));
    }

    QString ReadFile(const QString& Name) {
        return Transfer->LoadFileText(HostPaths::ServerFile(Folder, Name));
    }
    // A player list with the "created" date of each entry checked and removed.
    QJsonArray ReadList(const QString& Name) {
        static const QRegularExpression date(Q(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}$)"));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(ReadFile(Name).toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << Name.toStdString();
        QJsonArray out;
        for (const QJsonValue& v : doc.array()) {
            QJsonObject o = v.toObject();
            if (o.contains(Q("created"))) {
                EXPECT_TRUE(date.match(o.take(Q("created")).toString()).hasMatch())
                    << Name.toStdString();
            }
            out.append(o);
        }
        return out;
    }

    std::unique_ptr<THexTransfer> Transfer;
    QString ID, Folder, Path;
};

QJsonObject Player(const char* Name) {
    return {{Q("uuid"), OfflineUuid(Q(Name))}, {Q("name"), Q(Name)}};
}
QJsonObject Op(const char* Name) {
    return {{Q("uuid"), OfflineUuid(Q(Name))},
            {Q("name"), Q(Name)},
            {Q("level"), 4},
            {Q("bypassesPlayerLimit"), false}};
}
QJsonObject Ban(QJsonObject Entry, const char* Source = "Server") {
    Entry.insert(Q("source"), Q(Source));
    Entry.insert(Q("expires"), Q("forever"));
    Entry.insert(Q("reason"), Q("Banned by an operator."));
    return Entry;
}

}  // namespace

TEST_F(StandinHost, InstallerPutsOneFolderEntryIntoTheStore) {
    // Again over an entry holding a stray file: the entry is the stand-in alone.
    HostShell(Q("touch ~/Servers/Data/Software/") + StandinEntry + Q("/stray"));
    HostShell(StandinBundle());
    EXPECT_EQ(
        HostShell(Q("cd ~/Servers/Data/Software && find . -mindepth 1 -printf '%P %y %m\\n' | sort "
                    "&& sha256sum ") +
                  StandinEntry + Q("/*"))
            .toStdString(),
        (StandinEntry + Q(" d 755\n") + StandinEntry + Q("/server.jar f 755\n") + StandinEntry +
         Q("/start.sh f 755\n") + LocalSha256(Q("server.jar")) + Q("  ") + StandinEntry +
         Q("/server.jar\n") + LocalSha256(Q("start.sh")) + Q("  ") + StandinEntry +
         Q("/start.sh\n"))
            .toStdString());

    // A host without a store is refused with the reason.
    HostShell(Q("rm -r ~/Servers/Data/Software"));
    QString out;
    EXPECT_FALSE(Run(StandinBundle(), &out));
    EXPECT_TRUE(out.contains(Q("No software store"))) << out.toStdString();
}

TEST_F(StandinHost, RunsInTheSessionOfItsServiceScriptAndKeepsTheContract) {
    MakeServer();
    QString out;
    ASSERT_TRUE(Run(HostPaths::ServiceScript(ID).Text(), &out)) << out.toStdString();
    ASSERT_TRUE(WaitForConsole(Q("Done (")));
    EXPECT_TRUE(Run(Q("tmux has-session -t '=") + ID + Q("'")));
    const QStringList start = Messages(HostShell(CaptureCommand()));
    EXPECT_TRUE(start.contains(Q("Starting minecraft server version 1.20.4")));
    EXPECT_GE(
        start.indexOf(QRegularExpression(Q(R"(^Done \(\d+\.\d{3}s\)! For help, type "help"$)"))),
        0);

    // server.properties with the game's defaults, read through the client's view.
    const QString properties = ReadFile(GameServer::PropertiesFile);
    EXPECT_TRUE(properties.startsWith(Q("#Minecraft server properties\n#")));
    EXPECT_FALSE(properties.contains(QLatin1Char('\r')));
    TServerState state;
    TServer server;
    server.UXID = ID;
    server.Folder = Folder;
    state.Servers = {server};
    state.SelectedServer = 0;
    TServerProperties view(*Transfer, state);
    view.LoadServerProperties();
    const std::pair<const char*, const char*> defaults[] = {
        {"level-seed", ""},
        {"gamemode", "survival"},
        {"motd", "A Minecraft Server"},
        {"difficulty", "easy"},
        {"pvp", "true"},
        {"generate-structures", "true"},
        {"max-players", "20"},
        {"allow-flight", "false"},
        {"view-distance", "10"},
        {"simulation-distance", "10"},
        {"white-list", "false"},
        {"require-resource-pack", "false"},
        {"resource-pack", ""},
        {"server-port", "25565"},
        {"level-name", "world"},
        {"online-mode", "true"},
    };
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(view.GetServerProperty(Q(key)), Q(value)) << key;

    // The world folders and four empty player lists.
    EXPECT_EQ(HostShell(Q("cd ") + Path + Q(" && find world -maxdepth 1 -name 'DIM*' | sort")),
              Q("world/DIM-1\nworld/DIM1\n"));
    for (const auto& list : GameServer::PlayerLists) EXPECT_EQ(ReadFile(list.File), Q("[]"));

    // Console commands that change the lists, with the game's replies; a hostile
    // name reaches the file as typed and runs nothing.
    const QString hostile = Q("a\"b\\c$(touch${IFS}pwned)'x`id`");
    const struct {
        QString Line, Reply;
        const QString& File;
        QJsonArray List;
    } steps[] = {
        {Q("whitelist add Steve"), Q("Added Steve to the whitelist"), GameServer::WhitelistFile,
         Objects({Player("Steve")})},
        {Q("whitelist add ") + hostile, Q("Added ") + hostile + Q(" to the whitelist"),
         GameServer::WhitelistFile,
         Objects({Player("Steve"), {{Q("uuid"), OfflineUuid(hostile)}, {Q("name"), hostile}}})},
        {Q("op Alex"), Q("Made Alex a server operator"), GameServer::OpsFile,
         Objects({Op("Alex")})},
        {Q("ban Griefer"), Q("Banned Griefer: Banned by an operator."),
         GameServer::BannedPlayersFile, Objects({Ban(Player("Griefer"))})},
        {Q("ban-ip 10.0.0.7"), Q("Banned IP 10.0.0.7: Banned by an operator."),
         GameServer::BannedIpsFile, Objects({Ban({{Q("ip"), Q("10.0.0.7")}})})},
        {Q("pardon Griefer"), Q("Unbanned Griefer"), GameServer::BannedPlayersFile, {}},
        {Q("pardon-ip 10.0.0.7"), Q("Unbanned IP 10.0.0.7"), GameServer::BannedIpsFile, {}},
        {Q("deop Alex"), Q("Made Alex no longer a server operator"), GameServer::OpsFile, {}},
        {Q("whitelist remove Steve"), Q("Removed Steve from the whitelist"),
         GameServer::WhitelistFile,
         Objects({{{Q("uuid"), OfflineUuid(hostile)}, {Q("name"), hostile}}})},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Line.toStdString());
        Type(step.Line);
        ASSERT_TRUE(WaitForConsole(step.Reply));
        EXPECT_EQ(ReadList(step.File), step.List);
    }
    EXPECT_FALSE(Run(Q("ls ~/pwned ") + Path + Q("pwned")));
    // The game's own layout: two-space indentation, no final line feed.
    EXPECT_EQ(ReadFile(GameServer::WhitelistFile),
              Q("[\n  {\n    \"uuid\": \"") + OfflineUuid(hostile) +
                  Q("\",\n    \"name\": \"a\\\"b\\\\c$(touch${IFS}pwned)'x`id`\"\n  }\n]"));

    // A player comes and goes: the game's messages, recognised as such.
    Type(Q("korvath-test join Steve"));
    ASSERT_TRUE(WaitForConsole(Q("Steve joined the game")));
    Type(Q("korvath-test leave Steve"));
    ASSERT_TRUE(WaitForConsole(Q("Steve left the game")));
    std::vector<GameServer::TPlayerEvent> events;
    for (const QString& line : HostShell(CaptureCommand()).split(QLatin1Char('\n')))
        if (auto e = GameServer::ParsePlayerEvent(line)) events.push_back(*e);
    EXPECT_EQ(events, (std::vector<GameServer::TPlayerEvent>{
                          {GameServer::TPlayerEventKind::Joined, Q("Steve")},
                          {GameServer::TPlayerEventKind::Left, Q("Steve")}}));

    // stop ends the game and with it the session.
    Type(GameServer::StopCommand);
    EXPECT_TRUE(WaitFor(Q("! tmux has-session -t '=") + ID + Q("' 2>/dev/null")));
}

// Console lines typed through the client reach the game as typed: the host's
// shell expands nothing, tmux reads no key names and no command separator, and
// only the session named exactly gets them.
TEST_F(StandinHost, ConsoleLinesArriveVerbatimInTheExactSession) {
    MakeServer();
    QString out;
    ASSERT_TRUE(Run(HostPaths::ServiceScript(ID).Text(), &out)) << out.toStdString();
    ASSERT_TRUE(WaitForConsole(Q("Done (")));

    const QString lines[] = {
        Q("say a\"b\\c$(touch${IFS}pwned)'x`id` %s ~ *"),
        Q("say ends with;"),
        Q("say ends with\\;"),
        Q("say ;"),
        Q("say -t =other: Enter C-m"),
    };
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        ASSERT_TRUE(SendConsoleCommand(*Runner, true, ID, line).Ok());
        ASSERT_TRUE(WaitForConsole(Q("[Not Secure] [Server] ") + line.mid(4)));
    }
    // Whole lines that are key names for tmux arrive as words the game does
    // not know; C-c would have ended the game.
    for (const QString& line : {Q("Enter"), Q("C-c"), Q("-x")}) {
        ASSERT_TRUE(SendConsoleCommand(*Runner, true, ID, line).Ok());
        ASSERT_TRUE(WaitForConsole(line + Q("<--[HERE]"))) << line.toStdString();
    }
    EXPECT_TRUE(Run(Q("tmux has-session -t '=") + ID + Q("'")));
    EXPECT_FALSE(Run(Q("ls ~/pwned ") + Path + Q("pwned")));

    // A line longer than tmux takes in one command: tmux's refusal is the
    // send's failure, nothing reaches the game and nothing is captured.
    bool captured = false;
    const QString tooLong = Q("say ") + QString(20000, QLatin1Char('x'));
    const TResult<> refused =
        SendConsoleCommand(*Runner, true, ID, tooLong, [&] { captured = true; });
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), Q("command too long"));
    EXPECT_FALSE(captured);
    ASSERT_TRUE(SendConsoleCommand(*Runner, true, ID, Q("say after the long line")).Ok());
    ASSERT_TRUE(WaitForConsole(Q("[Not Secure] [Server] after the long line")));
    EXPECT_FALSE(HostShell(Q("tmux capture-pane -p -J -S - -t '=") + ID + Q(":'"))
                     .contains(Q("xxxxxxxxxx")));

    // Nothing is typed for a server that is not running.
    EXPECT_TRUE(
        SendConsoleCommand(*Runner, false, ID, Q("say not sent"), [&] { captured = true; }).Ok());
    EXPECT_FALSE(captured);

    // With the server stopped, a line for it never reaches a running session
    // whose name merely starts with its ID.
    ASSERT_TRUE(SendConsoleCommand(*Runner, true, ID, GameServer::StopCommand, [&] {
                    captured = true;
                }).Ok());
    EXPECT_TRUE(captured);
    ASSERT_TRUE(WaitFor(Q("! tmux has-session -t '=") + ID + Q("' 2>/dev/null")));
    const QString other = ID + Q("2");
    const QString received = Q("~/") + other + Q(".received");
    HostShell(Q("tmux new-session -d -s ") + other + Q(" 'stty -echo; cat > ") + received + Q("'"));
    const TResult<> gone = SendConsoleCommand(*Runner, true, ID, Q("for the stopped server"));
    EXPECT_FALSE(gone.Ok());
    EXPECT_EQ(gone.Error(), Q("can't find session: ") + ID);
    ASSERT_TRUE(SendConsoleCommand(*Runner, true, other, Q("for the other")).Ok());
    EXPECT_TRUE(WaitFor(Q("grep -q 'for the other' ") + received));
    EXPECT_EQ(HostShell(Q("cat ") + received), Q("for the other\n"));
    HostShell(Q("tmux kill-session -t '=") + other + Q("'; rm -f ") + received);
}

TEST_F(StandinHost, RefusesToRunWithoutTheLicence) {
    const struct {
        const char* Name;
        const char* Eula;  // nullptr: no eula.txt
        bool Runs;
    } cases[] = {
        {"no eula.txt", nullptr, false},
        {"not accepted", "eula=false\n", false},
        {"accepted", "#accepted by the host's owner\neula=true\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HostShell(Q("rm -rf ") + Path + Q(" && mkdir ") + Path +
                  Q(" && cp ~/Servers/Data/Software/") + StandinEntry + Q("/* ") + Path);
        if (c.Eula != nullptr) {
            ASSERT_TRUE(
                Transfer->WriteFileText(HostPaths::ServerFile(Folder, Q("eula.txt")), Q(c.Eula)));
        }
        const QStringList messages = Messages(RunPiped({}));
        EXPECT_EQ(
            messages.contains(Q("You need to agree to the EULA in order to run the server. Go to "
                                "eula.txt for more info.")),
            !c.Runs);
        EXPECT_EQ(messages.contains(Q("Starting minecraft server version 1.20.4")), c.Runs);
        EXPECT_EQ(Run(Q("test -d ") + Path + Q("world")), c.Runs);
        // Like the game, it writes server.properties before it looks at the licence.
        EXPECT_TRUE(
            ReadFile(GameServer::PropertiesFile).contains(Q("\nmotd=A Minecraft Server\n")));
        if (c.Eula == nullptr) {
            EXPECT_TRUE(messages.contains(Q("Failed to load eula.txt")));
            EXPECT_TRUE(ReadFile(Q("eula.txt")).endsWith(Q("\neula=false\n")));
        }
    }
}

TEST_F(StandinHost, TakesFilesEditedWhileStoppedAndAnswersLikeTheGame) {
    // Files as the client writes them while the server is stopped.
    HostShell(Q("mkdir ") + Path +
              Q(" && cp ~/Servers/Data/Templates/eula.txt ~/Servers/Data/Software/") +
              StandinEntry + Q("/* ") + Path);
    const std::pair<QString, QString> files[] = {
        {Q("server.properties"), Q("#edited\nlevel-name=other\nmax-players=5\nwhite-list=true\n")},
        {GameServer::WhitelistFile, Q("[\n    {\n        \"name\": \"Steve\"\n    }\n]")},
        {GameServer::BannedIpsFile,
         Q("[\n    {\n        \"ip\": \"1.2.3.4\",\n        \"expires\": \"forever\"\n    }\n]")},
        {GameServer::OpsFile, Q("not JSON")},
    };
    for (const auto& [name, text] : files) {
        ASSERT_TRUE(Transfer->WriteFileText(HostPaths::ServerFile(Folder, name), text));
    }

    const QStringList messages = Messages(RunPiped({
        Q("whitelist add Steve"),
        Q("whitelist on"),
        Q("pardon-ip 1.2.3.4"),
        Q("pardon-ip 1.2.3.4"),
        Q("pardon-ip 1.2.3"),
        Q("ban-ip nobody"),
        Q("kick Bob"),
        Q("korvath-test join Bob"),
        Q("list"),
        Q("kick Bob"),
        Q("op Bob"),
        Q("op Bob"),
        Q("frobnicate"),
        Q("stop"),
        Q("list"),
    }));
    const qsizetype done = messages.indexOf(QRegularExpression(Q("Done .*")));
    ASSERT_GE(done, 0);
    EXPECT_TRUE(messages.contains(Q("Preparing level \"other\"")));
    EXPECT_TRUE(
        messages.contains(Q("Failed to load operators: ops.json is not a JSON array of objects")));
    const QStringList replies = messages.mid(done + 1);
    const QRegularExpression login(
        Q(R"(^Bob\[/127\.0\.0\.1:\d+\] logged in with entity id \d+ at .*$)"));
    ASSERT_EQ(replies.size(), 22) << replies.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(login.match(replies[7]).hasMatch()) << replies[7].toStdString();
    EXPECT_EQ(replies.mid(0, 7) + replies.mid(8),
              (QStringList{Q("Player is already whitelisted"),
                           Q("Whitelist is already turned on"),
                           Q("Unbanned IP 1.2.3.4"),
                           Q("Nothing changed. That IP isn't banned"),
                           Q("Invalid IP address"),
                           Q("Invalid IP address or unknown player"),
                           Q("No player was found"),
                           Q("Bob joined the game"),
                           Q("There are 1 of a max of 5 players online: Bob"),
                           Q("Kicked Bob: Kicked by an operator."),
                           Q("Bob lost connection: Kicked by an operator."),
                           Q("Bob left the game"),
                           Q("Made Bob a server operator"),
                           Q("Nothing changed. The player already is an operator"),
                           Q("Unknown or incomplete command, see below for error"),
                           Q("frobnicate<--[HERE]"),
                           Q("Stopping the server"),
                           Q("Stopping server"),
                           Q("Saving players"),
                           Q("Saving worlds"),
                           Q("ThreadedAnvilChunkStorage: All dimensions are saved")}));

    // The lists were read and are written back in the game's own form.
    EXPECT_EQ(ReadList(GameServer::WhitelistFile), Objects({Player("Steve")}));
    EXPECT_EQ(ReadList(GameServer::BannedIpsFile), QJsonArray());
    EXPECT_EQ(ReadList(GameServer::OpsFile), Objects({Op("Bob")}));
    EXPECT_TRUE(Run(Q("test -d ") + Path + Q("other/DIM-1 && test -d ") + Path + Q("other/DIM1")));
}
