// Measures a reload of the server list: LoadSessions and LoadServerCatalogue
// with a catalogue of N servers (default 200) on the test host, a tenth of
// them with an icon and a few running. Needs the test host:
//   scripts/testhost start /tmp/th && KORVATH_TESTHOST_ENV=/tmp/th/env
//   build/.../bench/bench_catalogue [N]
// It replaces ~/Servers/Data/info.conf for the run and puts the old one back.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchIcon.h"
#include "ScriptedRunner.h"
#include "TestHost.h"
#include "servers/Catalogue.h"

using namespace korvath;

namespace {

// Timed rounds per variant; with five values Median picks index 2, the middle one.
constexpr int Rounds = 5;
// Servers benchcat0 to benchcat4 get a tmux session named like their catalogue entry.
constexpr int Running = 5;

// Folder of server i under ~/Servers, e.g. 12 gives bench-cat-12.
QString Folder(int i) {
    return QStringLiteral("bench-cat-%1").arg(i);
}

// Sorts a copy and takes the element at size / 2; needs a non-empty vector.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One reload's wall time and the number of commands it sent.
struct TRound {
    double Ms = 0;
    qsizetype Commands = 0;
};

// Builds fresh catalogue objects on every call over a ScriptedRunner wrapping Real, so
// counter.Commands holds only this reload's commands. The server count comes back through Servers,
// overwritten on each call.
TRound Reload(ICommandRunner& Real, bool Icons, qsizetype& Servers) {
    test::ScriptedRunner counter;
    counter.Forward = &Real;
    THexTransfer transfer(counter);
    TServerState state;
    TCatalogue catalogue(counter, transfer, state);
    // False gives the figure for the same reload without icons.
    catalogue.LoadIcons = Icons;
    QElapsedTimer t;
    // The timer covers only the two load calls, not building the objects.
    t.start();
    catalogue.LoadSessions();
    catalogue.LoadServerCatalogue();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    Servers = state.Servers.size();
    return {ms, counter.Commands.size()};
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0.
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    QString why;
    const test::TTestHost* host = test::TTestHost::Get(&why);
    if (host == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }

    // The catalogue: every tenth server has an icon, the first few run.
    QString catalogue = QStringLiteral("# bench catalogue\n");
    QStringList folders;
    for (int i = 0; i < n; ++i) {
        // E.g. i = 12 gives "Bench Server 12,benchcat12,bench-cat-12,paper_1.20.5.jar", since 12 %
        // 7 = 5.
        catalogue += QStringLiteral("Bench Server %1,benchcat%1,%2,paper_1.20.%3.jar\n")
                         .arg(i)
                         .arg(Folder(i))
                         .arg(i % 7);
        // Every tenth server gets an icon folder: with n = 200 that is 20 folders, 0, 10, ... 190.
        if (i % 10 == 0) folders.append(QStringLiteral("~/Servers/") + Folder(i));
    }
    // Base64 lets the PNG bytes pass through echo in a shell command; the host decodes it into
    // each folder.
    const QString icon = QString::fromLatin1(bench::IconPng().toBase64());
    // Keeps the host's catalogue aside; the cleanup below moves it back.
    test::HostShell(
        QStringLiteral("cp -p ~/Servers/Data/info.conf ~/Servers/Data/info.conf.bench"));
    test::HostShell(QStringLiteral("mkdir -p ") + folders.join(QLatin1Char(' ')) +
                    QStringLiteral(" && for d in ") + folders.join(QLatin1Char(' ')) +
                    QStringLiteral("; do echo ") + icon +
                    QStringLiteral(" | base64 -d > $d/server-icon.png; done"));
    // The catalogue also goes as base64, so its newlines and commas need no shell quoting.
    test::HostShell(QStringLiteral("echo ") + QString::fromLatin1(catalogue.toUtf8().toBase64()) +
                    QStringLiteral(" | base64 -d > ~/Servers/Data/info.conf"));
    for (int i = 0; i < Running; ++i)
        test::HostShell(QStringLiteral("tmux new-session -d -s benchcat%1 'sleep 600'").arg(i));

    auto runner = test::ConnectTestRunner(*host);
    qsizetype servers = 0;
    // The warm-up's time is discarded.
    Reload(*runner, true, servers);  // warm up
    std::vector<double> full, bare;
    qsizetype fullCommands = 0, bareCommands = 0;
    for (int r = 0; r < Rounds; ++r) {
        TRound a = Reload(*runner, true, servers);
        TRound b = Reload(*runner, false, servers);
        full.push_back(a.Ms);
        bare.push_back(b.Ms);
        // Only the last round's command counts are reported.
        fullCommands = a.Commands;
        bareCommands = b.Commands;
    }

    // Parsing alone, on the texts the host sends.
    QString sessionText;
    // Fetches the session listing once, so the loop below times parsing with no host round trip.
    runner->RunCommand(QStringLiteral("tmux list-s -F \"#{session_name},#{session_created}\""),
                       sessionText, true, true);
    // Accepts every entry, so parsing is measured without filtering anything out.
    const auto allowed = [](const QString&) { return true; };
    constexpr int ParseRepeats = 200;
    QElapsedTimer t;
    t.start();
    qsizetype parsed = 0;
    for (int i = 0; i < ParseRepeats; ++i) {
        // parsed adds up both result sizes, so parsed / ParseRepeats gives the entries per pass.
        parsed += TCatalogue::ParseSessions(sessionText).size();
        parsed += TCatalogue::ParseCatalogue(catalogue, allowed).size();
    }
    // Average per pass: total milliseconds divided by 200.
    const double parseMs = static_cast<double>(t.nsecsElapsed()) / 1e6 / ParseRepeats;

    // What one command reading every icon at once would cost instead.
    QStringList all;
    for (int i = 0; i < n; ++i) all.append(Folder(i));
    // One shell loop over all n folders, printing "=folder" before each hex dump; folders without
    // an icon have their error discarded.
    const QString batch = QStringLiteral("for d in ") + all.join(QLatin1Char(' ')) +
                          QStringLiteral(
                              "; do echo \"=$d\"; xxd -g 1 -ps ~/Servers/$d/server-icon.png "
                              "2>/dev/null; done");
    std::vector<double> batchMs;
    for (int r = 0; r < Rounds; ++r) {
        QString out;
        t.restart();
        runner->RunCommand(batch, out, true, false);
        batchMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    // The "=" prefix makes tmux match the session name exactly; "; true" ignores a session already
    // gone.
    for (int i = 0; i < Running; ++i)
        test::HostShell(
            QStringLiteral("tmux kill-session -t '=benchcat%1' 2>/dev/null; true").arg(i));
    // Other runs share the host and may have reset its tree meanwhile.
    test::HostShell(
        QStringLiteral("mv -f ~/Servers/Data/info.conf.bench ~/Servers/Data/info.conf; rm -rf ") +
        folders.join(QLatin1Char(' ')) + QStringLiteral("; true"));

    // servers is the count from the last Reload.
    std::printf("servers in the catalogue:             %lld (%lld with an icon, %d running)\n",
                static_cast<long long>(servers), static_cast<long long>(folders.size()), Running);
    std::printf("LoadSessions + LoadServerCatalogue:   %.1f ms median of %d, %lld commands\n",
                Median(full), Rounds, static_cast<long long>(fullCommands));
    std::printf("  the same without icons:             %.1f ms median, %lld commands\n",
                Median(bare), static_cast<long long>(bareCommands));
    std::printf(
        "  parsing only (sessions + catalogue): %.3f ms (%lld sessions and servers per pass)\n",
        parseMs, static_cast<long long>(parsed / ParseRepeats));
    std::printf("one command reading all %d icons:     %.1f ms median\n", n, Median(batchMs));
    return 0;
}
