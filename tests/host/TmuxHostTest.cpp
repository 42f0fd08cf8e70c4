// Every tmux command of the client against the host's tmux: each reaches the
// session named exactly by its ID, never one whose name merely starts so, and
// a hostile name or text stays literal.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "TestText.h"
#include "servers/Tmux.h"

using korvath::test::Q;

using namespace korvath;

namespace {

class TmuxHost : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        Host = test::TTestHost::Get(&why);
        if (Host == nullptr) GTEST_SKIP() << why.toStdString();
        Runner = test::ConnectTestRunner(*Host);
        TearDown();
    }
    void TearDown() override {
        if (Runner == nullptr) return;
        for (const QString& name : {Near, Hostile}) (void)Run(Tmux::KillSessionCommand(name));
        (void)Run(Q("rm -f ~/kv-tmux.received ~/pwned"));
    }

    bool Run(const QString& Command) { return Runner->Execute(Command, {}).Succeeded(); }
    QString Output(const QString& Command) { return Runner->Execute(Command, {}).Output; }
    // Whether the session list has a line of the session Name.
    bool Listed(const QString& Name) {
        return (QLatin1Char('\n') + Output(Tmux::ListSessionsCommand()))
            .contains(QLatin1Char('\n') + Name + QLatin1Char(','));
    }
    // Whether a command ran something it should have taken literally.
    bool Pwned() { return Output(Q("ls -A ~ | grep -cx pwned || true")) != Q("0\n"); }
    // Runs Check on the host until it succeeds, for at most ten seconds.
    bool WaitFor(const QString& Check) {
        return Run(Q("for i in $(seq 100); do ") + Check +
                   Q(" && exit 0; sleep 0.1; done; exit 1"));
    }

    // The sessions of the test: no session is named Target itself.
    const QString Target = Q("kv-tmux");
    const QString Near = Q("kv-tmux2");
    const QString Hostile = Q("kv-tmux it's $(touch pwned)");
    const test::TTestHost* Host = nullptr;
    std::unique_ptr<TCommandRunner> Runner;
};

}  // namespace

TEST_F(TmuxHost, CommandsReachOnlyTheSessionNamedExactly) {
    // A session that writes what is typed into it to a file.
    const QString receiver = Q("stty -echo; cat > ~/kv-tmux.received");
    ASSERT_TRUE(Run(Tmux::NewSessionCommand(Near, receiver)));
    EXPECT_TRUE(Run(Tmux::HasSessionCommand(Near)));
    EXPECT_TRUE(Listed(Near));

    // Nothing named Target: every command for it fails and leaves Near alone.
    EXPECT_FALSE(Run(Tmux::HasSessionCommand(Target)));
    EXPECT_FALSE(Run(Tmux::SendKeysCommand(Target, Q("for the missing one"))));
    EXPECT_FALSE(Run(Tmux::CaptureCommand(Target)));
    EXPECT_FALSE(Run(Tmux::KillSessionCommand(Target)));
    EXPECT_TRUE(Run(Tmux::HasSessionCommand(Near)));

    const QString text = Q("say $(touch pwned) 'it''s' \"x\" Enter C-c;");
    EXPECT_TRUE(Run(Tmux::SendKeysCommand(Near, text)));
    ASSERT_TRUE(WaitFor(Q("grep -q pwned ~/kv-tmux.received")));
    EXPECT_EQ(Output(Q("cat ~/kv-tmux.received")), text + Q("\n"));
    EXPECT_FALSE(Pwned());
    EXPECT_TRUE(Run(Tmux::KillSessionCommand(Near)));
    EXPECT_FALSE(Run(Tmux::HasSessionCommand(Near)));
}

TEST_F(TmuxHost, AHostileSessionNameStaysLiteral) {
    ASSERT_TRUE(Run(Tmux::NewSessionCommand(Hostile, Q("echo ready; exec cat"))));
    EXPECT_TRUE(Run(Tmux::HasSessionCommand(Hostile)));
    EXPECT_TRUE(Listed(Hostile));
    EXPECT_TRUE(Run(Tmux::SendKeysCommand(Hostile, Q("typed line"))));
    EXPECT_TRUE(WaitFor(Tmux::CaptureCommand(Hostile) + Q(" | grep -qx 'typed line'")));
    EXPECT_TRUE(Run(Tmux::KillSessionCommand(Hostile)));
    EXPECT_FALSE(Run(Tmux::HasSessionCommand(Hostile)));
    EXPECT_FALSE(Pwned());
}
