// Measures the text editor's open (LoadFile) and save (SaveFile) of a 1 MB
// text file against one command (RunCommand("true")), through the benchmark
// link with --delay MS each way, and counts the commands and streams each
// takes. Needs the test host:
//   KORVATH_TESTHOST_ENV=/tmp/th/env build/.../bench/bench_editor [--delay MS] [--rounds R]
#include <QBuffer>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchLink.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "files/EditedFile.h"
#include "host/HexTransfer.h"

using namespace korvath;

namespace {

// Passes everything on and counts what went to the host.
class TCountingRunner final : public ICommandRunner {
public:
    // Keeps a reference, so Inner must outlive this runner.
    explicit TCountingRunner(ICommandRunner& Inner) : FInner(Inner) {}
    // Counts one command per call before handing it on unchanged.
    TCommandResult Execute(const QString& Command, const TRunOptions& Options) override {
        ++Commands;
        return FInner.Execute(Command, Options);
    }
    // Streamed transfers are counted apart from plain commands.
    TStreamResult ExecuteStream(const QString& Command, const TStreamIo& Io) override {
        ++Streams;
        return FInner.ExecuteStream(Command, Io);
    }
    // Public so main can reset them to zero before each timed step.
    int Commands = 0;
    int Streams = 0;

private:
    ICommandRunner& FInner;
};

// Sorts a copy and returns the element at size / 2; needs a non-empty vector.
double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

double Ms(const QElapsedTimer& T) {
    return static_cast<double>(T.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    const int rounds = bench::TakeNumberOption(args, QStringLiteral("rounds"), 5);
    if (!args.isEmpty() || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_editor [--delay MS] [--rounds R]\n");
        return 2;
    }
    const test::TTestHost* direct = bench::TestHostOrSay();
    if (direct == nullptr) return 2;
    const bench::TBenchLink link(*direct, delay);
    auto inner = test::ConnectTestRunner(link.Host());
    TCountingRunner runner(*inner);
    // The transfer runs over the counting runner, so its commands and streams are counted too.
    THexTransfer transfer(runner);

    // 1 MB of text lines, 64 bytes each.
    QByteArray text;
    // Each line is 10 digits + 53 x's + a newline = 64 bytes; 1 048 576 / 64 = 16 384 lines, so
    // the loop stops at exactly 1 MB.
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QByteArray::number(i).rightJustified(10, '0') + QByteArray(53, 'x') + '\n';
    text.truncate(1024 * 1024);
    text.back() = '\n';
    QString data;
    runner.RunCommand(QStringLiteral("mkdir -p ~/korvath-bench"), data, true, false);
    const THostPath path("~/korvath-bench/editor.txt");
    QBuffer content(&text);
    content.open(QIODevice::ReadOnly);
    // Puts the file on the host once, before any round.
    if (!transfer.WriteFileStream(path, content)) {
        std::fprintf(stderr, "cannot write the file: %s\n", qPrintable(transfer.LastError));
        return 1;
    }

    std::vector<double> one, load, save;
    int loadCommands = 0, loadStreams = 0, saveCommands = 0, saveStreams = 0;
    test::ScriptedPrompts prompts;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // One plain command per round gives the baseline the ratios below divide by.
        runner.RunCommand(QStringLiteral("true"), data, true, false);
        one.push_back(Ms(t));

        // A fresh TEditedFile each round, so every load starts from the host's copy.
        TEditedFile file(transfer, path);
        // Zeroed after the baseline command, so only the load's traffic is counted.
        runner.Commands = runner.Streams = 0;
        t.start();
        if (!file.LoadFile()) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(file.LoadError()));
            return 1;
        }
        load.push_back(Ms(t));
        // Only the last round's counts are reported.
        loadCommands = runner.Commands;
        loadStreams = runner.Streams;

        QStringList lines = SplitEditorLines(file.Text());
        // Replaces the first line with the round number, e.g. round 3 gives 0000000003, so each
        // save differs from the file on the host.
        lines[0] = QString::number(r).rightJustified(10, QLatin1Char('0'));
        runner.Commands = runner.Streams = 0;
        t.start();
        // The scripted prompts answer any question the save asks, with no user needed.
        if (!file.SaveFile(lines, prompts)) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        save.push_back(Ms(t));
        saveCommands = runner.Commands;
        saveStreams = runner.Streams;
    }
    // Removes the folder the file lives in.
    runner.RunCommand(QStringLiteral("rm -rf ~/korvath-bench"), data, true, false);

    const double rt = Median(one);
    std::printf("delay each way:               %d ms\n", delay);
    std::printf("one command:                  %.1f ms (median of %d)\n", rt, rounds);
    std::printf(
        "open 1 MB (LoadFile):         %.1f ms, %.2f commands' time; %d commands, %d "
        "streams\n",
        Median(load), Median(load) / rt, loadCommands, loadStreams);
    std::printf(
        "save 1 MB (SaveFile):         %.1f ms, %.2f commands' time; %d commands, %d "
        "streams\n",
        Median(save), Median(save) / rt, saveCommands, saveStreams);
    return 0;
}
