#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "HostTree.h"
#include "TestHost.h"
#include "TestText.h"

// korvath-cli's software, create, start, stop, terminate and delete against
// the real test host with the stand-in game server.

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& Text, std::ostream* Os) {
    *Os << '"' << Text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace korvath;
using test::HostShell;
using test::Q;
using test::TCliResult;

namespace {

class CliLifecycle : public test::FreshHostTest {
protected:
    void SetUp() override {
        FreshHostTest::SetUp();
        if (Host == nullptr) return;
        QProcess p;
        p.start(Q("bash"),
                {Q(KORVATH_SOURCE_DIR "/host/standin/install-standin.sh"), Q("--bundle")});
        ASSERT_TRUE(p.waitForFinished(-1));
        HostShell(QString::fromUtf8(p.readAllStandardOutput()));
        Connection = test::CliConnection(*Host, Known.filePath(Q("known_hosts")));
        ID = Q("cli%1").arg(getpid());
    }
    void TearDown() override {
        if (!ID.isEmpty()) HostShell(Q("tmux kill-session -t '=") + ID + Q("' 2>/dev/null; true"));
    }

    TCliResult Cli(const QStringList& Args) { return test::RunCli(Connection + Args); }
    bool Runs() {
        return HostShell(Q("tmux has-session -t '=") + ID + Q("' 2>/dev/null && echo yes; true")) ==
               Q("yes\n");
    }
    bool WaitRunning(bool Running) {
        const QString test = Q("tmux has-session -t '=") + ID + Q("' 2>/dev/null");
        return HostShell(Q("for i in $(seq 100); do ") + (Running ? test : Q("! ") + test) +
                         Q(" && echo ok && break; sleep 0.1; done; true")) == Q("ok\n");
    }

    // Runs the clients of Runs together, each with the connection options,
    // and gives their results in order. The host's lock is held while they
    // start, until every one of them waits for it in its locked step (at most
    // about 30 s), so that their steps meet at the lock whatever each did
    // before.
    QVector<TCliResult> Together(const QVector<QStringList>& Runs) {
        HostShell(
            Q("rm -f ~/Servers/release; nohup flock ~/Servers/Data/.lock sh -c 'while [ ! -e "
              "~/Servers/release ]; do sleep 0.05; done' >/dev/null 2>&1 &"));
        HostShell(
            Q("for i in $(seq 100); do flock -n ~/Servers/Data/.lock true || break; sleep "
              "0.05; done"));
        std::vector<std::unique_ptr<QProcess>> clients;
        for (const QStringList& args : Runs) {
            clients.push_back(std::make_unique<QProcess>());
            clients.back()->start(Q(KORVATH_CLI_PATH), Connection + args);
            clients.back()->closeWriteChannel();
        }
        HostShell(Q("for i in $(seq 600); do [ \"$(pgrep -c -u \"$(id -u)\" -f '^flock -w ')\" "
                    "-ge %1 ] && break; sleep 0.05; done; touch ~/Servers/release")
                      .arg(Runs.size()));
        QVector<TCliResult> results;
        for (auto& c : clients) {
            const bool finished = c->waitForFinished(120000);
            results.append(
                {finished && c->exitStatus() == QProcess::NormalExit ? c->exitCode() : -1,
                 QString::fromUtf8(c->readAllStandardOutput()),
                 QString::fromUtf8(c->readAllStandardError())});
        }
        return results;
    }
    QString Catalogue() { return HostShell(Q("grep -v '^#' ~/Servers/Data/info.conf; true")); }
    QStringList CreateArgs(const QString& Id, const QString& Folder) {
        return {Q("create"), Q("S"), Id, Folder, Q("korvath-standin-1.20.4")};
    }

    QTemporaryDir Known;
    QStringList Connection;
    QString ID;
};

TEST_F(CliLifecycle, SoftwareCreateStartStopTerminateDelete) {
    TCliResult r = Cli({Q("software")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, Q("korvath-standin-1.20.4\n"));

    // The ID and folder cleaned as the dialog cleans them.
    const QString typedID = ID.toUpper().insert(3, QLatin1Char(' '));
    const QString id = ID.left(3) + Q("-") + ID.mid(3);
    ID = id;
    r = Cli({Q("create"), Q("My Lobby"), typedID, Q("My Lobby"), Q("korvath-standin-1.20.4")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(HostShell(Q("grep -v '^#' ~/Servers/Data/info.conf")),
              Q("My Lobby,") + id + Q(",My-Lobby,korvath-standin-1.20.4\n"));
    EXPECT_EQ(HostShell(Q("ls ~/Servers/My-Lobby")), Q("eula.txt\nserver.jar\nstart.sh\n"));

    // What the dialog would pass over in silence exits 1 with a message.
    const struct {
        QStringList Args;
        int Code;
        const char* Err;
    } refusals[] = {
        {{Q("create"), Q("X"), id, Q("other"), Q("korvath-standin-1.20.4")},
         1,
         "korvath-cli: The ID %1 is already used by another server.\n"},
        {{Q("create"), Q("X"), Q("other"), Q("My Lobby"), Q("korvath-standin-1.20.4")},
         1,
         "korvath-cli: The folder My-Lobby is already used by another server.\n"},
        {{Q("create"), Q("X"), Q("a'b"), Q("f"), Q("korvath-standin-1.20.4")},
         1,
         "korvath-cli: Could not create server: A server ID may hold only the letters a to z, the "
         "digits 0 to 9, \"-\" and \"_\".\n"},
        {{Q("create"), Q("X"), Q("x"), Q("x"), Q("nothing.jar")},
         1,
         "korvath-cli: there is no software nothing.jar in the store (see korvath-cli software)\n"},
        {{Q("start"), Q("nosuch")}, 1, "korvath-cli: there is no server with the ID nosuch\n"},
        {{Q("stop"), id}, 1, "korvath-cli: The server %1 is not running.\n"},
        {{Q("start")}, 2, ""},
        {{Q("create"), Q("X")}, 2, ""},
    };
    for (const auto& c : refusals) {
        r = Cli(c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args.join(Q(" ")).toStdString();
        if (c.Code == 1) {
            EXPECT_EQ(r.Err, Q(c.Err).replace(Q("%1"), id));
        }
        EXPECT_EQ(r.Out, QString());
    }

    r = Cli({Q("start"), id});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    ASSERT_TRUE(WaitRunning(true));
    r = Cli({Q("start"), id});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.startsWith(
        Q("korvath-cli: Could not start server: There was an error starting the server\n")))
        << r.Err.toStdString();
    // Deleting a running server is refused.
    r = Cli({Q("delete"), id, Q("--yes")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err,
              Q("korvath-cli: The server %1 is running: stop it before deleting it.\n").arg(id));

    // The game reads its console once it has started ("Done (...)!").
    HostShell(Q("for i in $(seq 100); do tmux capture-pane -p -t '=") + ID +
              Q(":' | grep -qF ']: Done (' && break; sleep 0.1; done"));
    r = Cli({Q("stop"), id});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(WaitRunning(false));

    ASSERT_EQ(Cli({Q("start"), id}).Code, 0);
    ASSERT_TRUE(WaitRunning(true));
    // Without --yes the question is asked; end of input answers no.
    r = Cli({Q("terminate"), id});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(
        r.Err.contains(Q("Are you sure you wish to terminate this server? Data could be "
                         "corrupted [y/N]")))
        << r.Err.toStdString();
    EXPECT_TRUE(Runs());
    r = test::RunCli(Connection + QStringList{Q("terminate"), id}, "yes\n");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_FALSE(Runs());
    r = Cli({Q("terminate"), id, Q("--yes")});
    EXPECT_EQ(r.Code, 1);  // no session left to end

    r = Cli({Q("delete"), id});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(HostShell(Q("ls ~/Servers")).contains(Q("My-Lobby")));
    r = Cli({Q("delete"), id, Q("--yes")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(HostShell(Q("grep -v '^#' ~/Servers/Data/info.conf; true")), QString());
    EXPECT_FALSE(HostShell(Q("ls ~/Servers")).contains(Q("My-Lobby")));
    EXPECT_EQ(HostShell(Q("ls ~/Servers/Services")), QString());
}

// Two creations of one ID meet at the host's lock: one makes the server, the
// other finds the ID taken and leaves everything of the winner's (the script
// above all) and nothing of its own. Two creations of different IDs both
// succeed.
TEST_F(CliLifecycle, CreationsAtOnce) {
    const QString standin = Q(",korvath-standin-1.20.4\n");
    for (int round = 0; round < 2; ++round) {
        HostShell(Q("tmux kill-session -t '=") + ID +
                  Q("' 2>/dev/null; rm -rf ~/Servers/f1 "
                    "~/Servers/f2 ~/Servers/Services/*; sed "
                    "-i '/^[^#]/d' ~/Servers/Data/info.conf"));
        const QVector<TCliResult> r = Together({CreateArgs(ID, Q("f1")), CreateArgs(ID, Q("f2"))});
        ASSERT_EQ(r.size(), 2);
        const int winner = r[0].Code == 0 ? 0 : 1;
        const int loser = 1 - winner;
        EXPECT_EQ(r[winner].Code, 0) << r[winner].Err.toStdString();
        EXPECT_EQ(r[loser].Code, 1);
        EXPECT_EQ(r[loser].Err,
                  Q("korvath-cli: The ID %1 is already used by another server.\n").arg(ID));
        const QString folder = winner == 0 ? Q("f1") : Q("f2");
        EXPECT_EQ(Catalogue(), Q("S,") + ID + Q(",") + folder + standin);
        EXPECT_EQ(HostShell(Q("cd ~/Servers && ls -d f1 f2 2>/dev/null; ls Services")),
                  folder + Q("\n") + ID + Q(".sh\n"));
        const TCliResult started = Cli({Q("start"), ID});
        EXPECT_EQ(started.Code, 0) << started.Err.toStdString();
        EXPECT_TRUE(WaitRunning(true));
    }

    const QString other = ID + Q("b");
    HostShell(Q("tmux kill-session -t '=") + ID +
              Q("' 2>/dev/null; rm -rf ~/Servers/f1 "
                "~/Servers/f2 ~/Servers/Services/*; sed "
                "-i '/^[^#]/d' ~/Servers/Data/info.conf"));
    const QVector<TCliResult> r = Together({CreateArgs(ID, Q("f1")), CreateArgs(other, Q("f2"))});
    for (const TCliResult& c : r) EXPECT_EQ(c.Code, 0) << c.Err.toStdString();
    QStringList lines = Catalogue().split(Q("\n"), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{Q("S,") + ID + Q(",f1") + standin.trimmed(),
                                  Q("S,") + other + Q(",f2") + standin.trimmed()}));
    EXPECT_EQ(HostShell(Q("ls ~/Servers/Services")), ID + Q(".sh\n") + other + Q(".sh\n"));
}

// Two deletions of one server and one of another at once: the server goes
// once (the second deletion finds it gone and says so), both lines stay gone,
// and every other line keeps its bytes (a comment, one that is not UTF-8, a
// last line without a line feed).
TEST_F(CliLifecycle, DeletionsAtOnce) {
    const QString other = ID + Q("b");
    ASSERT_EQ(Cli(CreateArgs(ID, Q("f1"))).Code, 0);
    ASSERT_EQ(Cli(CreateArgs(other, Q("f2"))).Code, 0);
    HostShell(
        Q("printf 'Caf\\351,keep,keep,x\\n#note\\nLast,last,last,x' >> "
          "~/Servers/Data/info.conf"));
    // sed keeps a missing last line feed as it is.
    const QString before = HostShell(
        Q("sed -e '/,%1,/d' -e '/,%2,/d' ~/Servers/Data/info.conf | od -c").arg(ID, other));
    const QVector<TCliResult> r = Together({{Q("delete"), ID, Q("--yes")},
                                            {Q("delete"), ID, Q("--yes")},
                                            {Q("delete"), other, Q("--yes")}});
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[2].Code, 0) << r[2].Err.toStdString();
    EXPECT_EQ(r[0].Code + r[1].Code, 1) << r[0].Err.toStdString() << r[1].Err.toStdString();
    const TCliResult& second = r[0].Code == 0 ? r[1] : r[0];
    EXPECT_TRUE(second.Err.contains(Q("There is no server ") + ID)) << second.Err.toStdString();
    EXPECT_EQ(HostShell(Q("od -c ~/Servers/Data/info.conf")), before);
    EXPECT_EQ(HostShell(Q("cd ~/Servers && ls -d f1 f2 2>/dev/null; ls Services")), QString());
}

// A deletion and a start of one server at once are ordered by the lock:
// either the start comes first and the deletion refuses a running server,
// or the deletion comes first and there is nothing left to start; never a
// server deleted and still running.
TEST_F(CliLifecycle, DeletionAndStartAtOnce) {
    for (int round = 0; round < 3; ++round) {
        HostShell(Q("tmux kill-session -t '=") + ID + Q("' 2>/dev/null; true"));
        if (!Catalogue().contains(ID)) {
            ASSERT_EQ(Cli(CreateArgs(ID, Q("f1"))).Code, 0);
        }
        const QVector<TCliResult> r = Together({{Q("delete"), ID, Q("--yes")}, {Q("start"), ID}});
        ASSERT_EQ(r.size(), 2);
        const bool deleted = r[0].Code == 0;
        EXPECT_NE(deleted, r[1].Code == 0) << r[0].Err.toStdString() << r[1].Err.toStdString();
        EXPECT_EQ(Catalogue().contains(ID), !deleted);
        EXPECT_EQ(Runs(), !deleted);
        if (deleted) {
            EXPECT_TRUE(r[1].Err.contains(Q("There is no server ") + ID)) << r[1].Err.toStdString();
        } else {
            EXPECT_TRUE(r[0].Err.contains(Q("is running"))) << r[0].Err.toStdString();
            EXPECT_TRUE(WaitRunning(true));
        }
    }
}

}  // namespace

// Two administrators adding to one player list of a stopped server at once:
// each writes only over the file it read, so a name reported added is in the
// file, and the other is refused and told to make the change again.
TEST_F(CliLifecycle, PlayerListEditsAtOnceLoseNothing) {
    ASSERT_EQ(Cli(CreateArgs(ID, Q("f1"))).Code, 0);
    HostShell(Q("printf '[]' > ~/Servers/f1/whitelist.json"));
    const QVector<TCliResult> r = Together({{Q("player"), ID, Q("add"), Q("whitelist"), Q("alice")},
                                            {Q("player"), ID, Q("add"), Q("whitelist"), Q("bob")}});
    ASSERT_EQ(r.size(), 2);
    const QString list = HostShell(Q("cat ~/Servers/f1/whitelist.json"));
    EXPECT_EQ(r[0].Code + r[1].Code, 1) << r[0].Err.toStdString() << r[1].Err.toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString name = i == 0 ? Q("alice") : Q("bob");
        EXPECT_EQ(list.contains(name), r[i].Code == 0) << list.toStdString();
        if (r[i].Code != 0) {
            EXPECT_TRUE(r[i].Err.contains(Q("changed on the host since it was read")))
                << r[i].Err.toStdString();
        }
    }
}
