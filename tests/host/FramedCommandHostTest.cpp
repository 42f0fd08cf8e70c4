#include <gtest/gtest.h>

#include "TestHost.h"
#include "TestText.h"
#include "host/FramedCommand.h"

using korvath::test::Q;

using namespace korvath;

// Every part of a framed command comes back as that command gives alone, in
// both output forms, through the shell that stays open and through a channel
// per command.
TEST(FramedCommandHost, PartsComeBackAsAlone) {
    KORVATH_REQUIRE_TEST_HOST(h);
    const char* commands[] = {
        "true",
        "echo out; echo err >&2; exit 3",
        "printf 'no line feed'; printf 'nor here' >&2",
        "printf 'a\\n\\n\\n'; printf 'e\\n\\n' >&2",
        "printf 'h\\303\\251 \\377\\001\\r\\n'",
        "printf '%s\\n' \"$0\"",
        "no-such-command-here",
        "cd /no/such/folder",
        "echo ${x",
        "exit 127",
        "cat; echo read $?",
        "cd /; exit 5",
        "echo 'k=marker 0 5'; echo korvath-part-0 0 1",
        "tmux list-s -F \"#{session_name},#{session_created}\"",
        "xxd -g 1 -ps ~/Servers/Data/info.conf | head -c 40",
        "seq 1 20000",
    };
    for (const bool shell : {true, false}) {
        auto runner = test::ConnectTestRunner(*h);
        if (!shell) runner->SshExec = CreateChannelExec(runner->SshSession);
        for (const TOutputForm form : {TOutputForm::Text, TOutputForm::Bytes}) {
            TFramedCommand command(TFramedCommand::NewMarker());
            for (const char* c : commands) command.Add(Q(c), form);
            // A cd or an exit in one part touches no other.
            command.Add(Q("pwd"), form);
            const TFramedCommand::TResults results = command.Run(*runner, true);
            ASSERT_EQ(results.Parts.size(), std::size(commands) + 1);
            EXPECT_TRUE(results.Tail.isEmpty());
            for (qsizetype i = 0; i <= qsizetype(std::size(commands)); ++i) {
                const QString text = i < qsizetype(std::size(commands)) ? Q(commands[i]) : Q("pwd");
                SCOPED_TRACE(std::string(shell ? "shell, " : "channel, ") +
                             (form == TOutputForm::Text ? "text: " : "bytes: ") +
                             text.toStdString());
                const TCommandResult alone = runner->Execute(text, {.Silent = true, .Form = form});
                const TCommandResult& part = results.Parts[i];
                EXPECT_EQ(part.ExitCode, alone.ExitCode);
                EXPECT_EQ(part.Output, alone.Output);
                EXPECT_EQ(part.OutputBytes, alone.OutputBytes);
                EXPECT_EQ(part.ErrOutput, alone.ErrOutput);
                EXPECT_FALSE(part.TransportFailed);
            }
        }
        EXPECT_EQ(runner->ErrorCount, 0);
    }
}

// A tail prints frames of its own after the parts; non-ASCII content is
// counted in bytes whatever the host's locale.
TEST(FramedCommandHost, TailFrames) {
    KORVATH_REQUIRE_TEST_HOST(h);
    auto runner = test::ConnectTestRunner(*h);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        TFramedCommand command(TFramedCommand::NewMarker());
        command.Add(Q("export LC_ALL=") + Q(locale) + Q("; printf 'h\\303\\251'"),
                    TOutputForm::Bytes);
        command.SetTail(Q("export LC_ALL=") + Q(locale) +
                        Q("; p 0 \"$(printf 'caf\\303\\251')\"; p 4 ''"));
        const TFramedCommand::TResults results = command.Run(*runner, true);
        ASSERT_EQ(results.Parts.size(), 1);
        EXPECT_EQ(results.Parts[0].OutputBytes, QByteArray("h\xc3\xa9"));
        EXPECT_EQ(results.Tail, (QVector<TFrame>{{0, "caf\xc3\xa9"}, {4, ""}}));
    }
}

// What an earlier command left in the background, writing into its outputs,
// comes before nothing of a later framed command: every part comes back whole.
TEST(FramedCommandHost, BackgroundOutputOfAnEarlierCommandStaysOutOfTheFrames) {
    KORVATH_REQUIRE_TEST_HOST(h);
    auto runner = test::ConnectTestRunner(*h);
    const QString dir = runner->Execute(Q("mktemp -d"), {.Silent = true}).Output.trimmed();
    ASSERT_FALSE(dir.isEmpty());
    const TCommandResult first = runner->Execute(
        Q("(sleep 1; echo stray; echo stray >&2; touch %1/wrote) & echo first").arg(dir),
        {.Silent = true});
    EXPECT_EQ(first.Output, Q("first\nstray\n"));
    // The first part waits until the background part wrote.
    TFramedCommand command(TFramedCommand::NewMarker());
    command.Add(Q("until [ -e %1/wrote ]; do sleep 0.05; done; echo one").arg(dir),
                TOutputForm::Text);
    command.Add(Q("echo two >&2; exit 3"), TOutputForm::Text);
    const TFramedCommand::TResults results = command.Run(*runner, true);
    ASSERT_EQ(results.Parts.size(), 2);
    EXPECT_EQ(results.Parts[0].Output, Q("one\n"));
    EXPECT_EQ(results.Parts[0].ErrOutput, QString());
    EXPECT_EQ(results.Parts[0].ExitCode, 0);
    EXPECT_EQ(results.Parts[1].Output, QString());
    EXPECT_EQ(results.Parts[1].ErrOutput, Q("two\n"));
    EXPECT_EQ(results.Parts[1].ExitCode, 3);
    EXPECT_EQ(runner->SshExec->Transport(), TExecTransport::Shell);
    runner->Execute(Q("rm -rf %1").arg(dir), {.Silent = true});
}
