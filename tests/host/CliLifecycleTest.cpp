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

}  // namespace
