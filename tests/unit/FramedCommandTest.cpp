#include <gtest/gtest.h>

#include "ScriptedRunner.h"
#include "TestText.h"
#include "host/FramedCommand.h"
#include "host/RemoteFiles.h"

using korvath::test::Q;

using namespace korvath;
using test::ScriptedRunner;

namespace {

QByteArray Frame(const QString& Marker, int Status, const QByteArray& Content) {
    return Marker.toUtf8() + ' ' + QByteArray::number(Status) + ' ' +
           QByteArray::number(Content.size()) + '\n' + Content + '\n';
}

TCommandResult Output(const QByteArray& Bytes, int ExitCode = 0) {
    TCommandResult result;
    result.ExitCode = ExitCode;
    result.OutputBytes = Bytes;
    return result;
}

}  // namespace

// The command: the framing functions, one call per part with the part's text
// as one shell word, then the tail.
TEST(FramedCommand, CommandText) {
    TFramedCommand command(Q("korvath-part-1"));
    EXPECT_EQ(command.Add(Q("tmux list-s -F \"#{session_name}\""), TOutputForm::Text), 0);
    EXPECT_EQ(command.Add(Q("echo 'it''s'"), TOutputForm::Bytes), 1);
    command.SetTail(Q("p 0 tail"));
    EXPECT_EQ(command.Size(), 2);
    EXPECT_EQ(
        command.Command(),
        Q("k=korvath-part-1; exec 4>&1; "
          "p() { local LC_ALL=C; printf '%s %s %s\\n%s\\n' \"$k\" \"$1\" \"${#2}\" \"$2\"; }; "
          "c() { e=$( { o=$(bash -c \"$1\"; s=$?; printf x; exit \"$s\"); s=$?; p \"$s\" "
          "\"${o%x}\" >&4; } 2>&1; printf x%s \"$s\"); p \"${e##*x}\" \"${e%x*}\"; }; "
          "c 'tmux list-s -F \"#{session_name}\"'; c 'echo '\\''it'\\'''\\''s'\\'''; p 0 tail"));
    EXPECT_TRUE(TFramedCommand::NewMarker().startsWith(Q("korvath-part-")));
    EXPECT_NE(TFramedCommand::NewMarker(), TFramedCommand::NewMarker());
}

// Frames count from the start up to the first one that is not whole.
TEST(FramedCommand, SplitFramesTable) {
    const QString m = Q("korvath-part-00ff");
    const QByteArray one = Frame(m, 0, "a\n\nb");
    const QByteArray two = Frame(m, 7, "");
    const struct {
        const char* Name;
        QByteArray Output;
        QVector<TFrame> Expected;
    } cases[] = {
        {"two frames", one + two, {{0, "a\n\nb"}, {7, ""}}},
        {"content that looks like a frame", Frame(m, 0, Frame(m, 1, "x")), {{0, Frame(m, 1, "x")}}},
        {"cut short", one + two.left(two.size() - 1), {{0, "a\n\nb"}}},
        {"another marker", Frame(Q("korvath-part-1111"), 0, "x") + one, {}},
        {"a length past the end", m.toUtf8() + " 0 99\nab\n", {}},
        {"no line feed after the content", m.toUtf8() + " 0 1\nab" + one, {}},
        {"a negative length", m.toUtf8() + " 0 -1\n\n", {}},
        {"a status that is no number", m.toUtf8() + " x 1\na\n", {}},
        {"three fields", m.toUtf8() + " 0 1 2\na\n", {}},
        {"stray output after the frames", one + "junk\n" + two, {{0, "a\n\nb"}}},
        {"nothing", QByteArray(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitFrames(c.Output, m), c.Expected) << c.Name;
}

// Each part comes back as the result of its own command; a failure of the
// whole command reaches every part it left without an answer.
TEST(FramedCommand, SplitTable) {
    const QString m = Q("korvath-part-2");
    TFramedCommand command(m);
    command.Add(Q("first"), TOutputForm::Text);
    command.Add(Q("second"), TOutputForm::Bytes);
    const QByteArray both = Frame(m, 0, "h\xc3\xa9\n") + Frame(m, 0, "") + Frame(m, 3, "\x01raw") +
                            Frame(m, 3, "why\n");

    TFramedCommand::TResults r = command.Split(Output(both + Frame(m, 0, "t")));
    ASSERT_EQ(r.Parts.size(), 2);
    EXPECT_EQ(r.Parts[0].ExitCode, 0);
    EXPECT_EQ(r.Parts[0].Output, Q("hé\n"));
    EXPECT_TRUE(r.Parts[0].OutputBytes.isEmpty());
    EXPECT_EQ(r.Parts[0].ErrOutput, QString());
    EXPECT_EQ(r.Parts[1].ExitCode, 3);
    EXPECT_EQ(r.Parts[1].OutputBytes, QByteArray("\x01raw"));
    EXPECT_EQ(r.Parts[1].Output, QString());
    EXPECT_EQ(r.Parts[1].ErrOutput, Q("why\n"));
    EXPECT_EQ(r.Parts[1].ErrorText(), Q("Error Code3: why\n"));
    EXPECT_FALSE(r.Parts[1].TransportFailed);
    EXPECT_EQ(r.Tail, (QVector<TFrame>{{0, "t"}}));

    // The connection failed: every part failed so.
    TCommandResult gone;
    gone.ExitCode = -1;
    gone.ErrOutput = Q("Timeout waiting for the channel");
    gone.TransportFailed = true;
    r = command.Split(gone);
    ASSERT_EQ(r.Parts.size(), 2);
    for (const TCommandResult& part : r.Parts) {
        EXPECT_TRUE(part.TransportFailed);
        EXPECT_EQ(part.ErrorText(), Q("Error Code-1: Timeout waiting for the channel"));
    }
    EXPECT_TRUE(r.Tail.isEmpty());

    // Cancelled after the first part: the second has the whole command's end.
    TCommandResult cut = Output(both.left(both.size() / 2 + 20), 130);
    cut.ErrOutput = Q("cancelled");
    r = command.Split(cut);
    EXPECT_EQ(r.Parts[0].Output, Q("hé\n"));
    EXPECT_EQ(r.Parts[1].ExitCode, 130);
    EXPECT_EQ(r.Parts[1].ErrOutput, Q("cancelled"));
    EXPECT_FALSE(r.Parts[1].TransportFailed);

    // Ended well yet without the frames: a failure all the same, never an empty output.
    r = command.Split(Output(QByteArray("oops\n")));
    for (const TCommandResult& part : r.Parts) {
        EXPECT_FALSE(part.Succeeded());
        EXPECT_EQ(part.ExitCode, -1);
        EXPECT_FALSE(part.ErrOutput.isEmpty());
    }
}

// Run sends the command once in the byte form; one too long for the channel
// is not sent.
TEST(FramedCommand, Run) {
    const QString m = Q("korvath-part-3");
    TFramedCommand command(m);
    command.Add(Q("true"), TOutputForm::Text);
    ScriptedRunner runner;
    runner.QueueOk(QString::fromUtf8(Frame(m, 0, "ok") + Frame(m, 0, "")));
    TFramedCommand::TResults r = command.Run(runner, true);
    ASSERT_EQ(runner.Commands, QStringList{command.Command()});
    EXPECT_TRUE(runner.Silents[0]);
    EXPECT_EQ(r.Parts[0].Output, Q("ok"));

    runner.Commands.clear();
    command.Add(QString(MaxCommandBytes, QLatin1Char('x')), TOutputForm::Text);
    r = command.Run(runner, false);
    EXPECT_TRUE(runner.Commands.isEmpty());
    ASSERT_EQ(r.Parts.size(), 2);
    for (const TCommandResult& part : r.Parts) {
        EXPECT_EQ(part.ExitCode, -1);
        EXPECT_FALSE(part.TransportFailed);
        EXPECT_TRUE(part.ErrOutput.contains(Q("bytes the SSH channel accepts")))
            << part.ErrOutput.toStdString();
    }
}
