// The tmux commands as they must reach the host: the exact targets and the
// quoting of hostile names and text. What tmux makes of them is tested on the
// host.
#include <gtest/gtest.h>

#include "TestText.h"
#include "servers/Tmux.h"

using korvath::test::Q;

using namespace korvath;

// Each target names its session exactly ("=ID", its pane "=ID:") as one word.
TEST(Tmux, CommandsNameTheirSessionExactly) {
    const struct {
        const char* ID;
        const char* Session;
        const char* Pane;
    } cases[] = {
        {"lobby", "'=lobby'", "'=lobby:'"},
        {"my server", "'=my server'", "'=my server:'"},
        {"it's $(x)", "'=it'\\''s $(x)'", "'=it'\\''s $(x):'"},
    };
    for (const auto& c : cases) {
        const QString id = Q(c.ID);
        const QString session = Q(c.Session);
        const QString pane = Q(c.Pane);
        EXPECT_EQ(Tmux::HasSessionCommand(id), Q("tmux has-session -t ") + session);
        EXPECT_EQ(Tmux::KillSessionCommand(id), Q("tmux kill-session -t ") + session);
        EXPECT_EQ(Tmux::CaptureCommand(id), Q("tmux capture-pane -p -J -t ") + pane + Q(" -S -"));
        EXPECT_EQ(Tmux::SendKeysCommand(id, Q("stop")), Q("tmux send-keys -t ") + pane +
                                                            Q(" -l -- stop && tmux send-keys -t ") +
                                                            pane + Q(" Enter"));
    }
    EXPECT_EQ(Tmux::NewSessionCommand(Q("my server"), Q("sleep 600")),
              Q("tmux new-session -d -s 'my server' 'sleep 600'"));
}

// The typed text is one word of literal characters; a final ";" is escaped
// for tmux.
TEST(Tmux, TypedTextIsOneLiteralWord) {
    const struct {
        const char* Text;
        const char* Word;
    } cases[] = {
        {"say hi", "'say hi'"},
        {"Enter", "Enter"},  // after -l: characters, not the key
        {"-x", "'-x'"},
        {"a;", "'a\\;'"},
        {"a\\;", "'a\\\\;'"},  // tmux reads the last "\;" as ";"
        {"", "''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tmux::SendKeysCommand(Q("lobby"), Q(c.Text)),
                  Q("tmux send-keys -t '=lobby:' -l -- ") + Q(c.Word) +
                      Q(" && tmux send-keys -t '=lobby:' Enter"))
            << c.Text;
}
