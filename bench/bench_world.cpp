// Measures the "World" page: its opening (LoadWorldInfo: every size, the
// existence checks and the datapack listing) against one command, and
// korvath-cli world download and upload of a world of SIZE MB in many region
// files against scp -O of the same archive (and, for the upload, scp -O
// followed by ssh unzip into a fresh folder), all through the benchmark link
// with --delay MS each way. One run of each transfer, checked: the download
// must hold the world's files, the replaced world the archive's.
// Needs the test host (its client key for ssh and scp):
//   KORVATH_TESTHOST_ENV=/tmp/th/env build/.../bench/bench_world [--delay MS] [--size MB]
//       [--rounds R]
// Resets ~/Servers (the demo servers; the world is lobby's) and removes what
// it made at the end.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchLink.h"
#include "CliProcess.h"
#include "DemoHost.h"
#include "HostTree.h"
#include "ScriptedPrompts.h"
#include "TestHost.h"
#include "files/WorldManager.h"
#include "session/ClientSession.h"
#include "ssh/SshExec.h"

using namespace korvath;

namespace {

// Runs Program with Args to its end; the seconds it took, negative when it
// failed.
double Timed(const QString& Program, const QStringList& Args, const QString& XdgDataHome) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), XdgDataHome);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(Program, Args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(Program));
        return -1;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

double Ms(const QElapsedTimer& T) {
    return static_cast<double>(T.nsecsElapsed()) / 1e6;
}

// One line per file of the world: its path and SHA-256, sorted.
QString WorldSums(const QString& Folder) {
    return test::HostShell(QStringLiteral("cd %1 && find . -type f -print0 | LC_ALL=C sort -z | "
                                          "xargs -0 sha256sum")
                               .arg(Folder));
}

void Row(const char* What, double Ours, const char* OtherName, double Other) {
    std::printf("%-24s korvath-cli %6.2f s   %-28s %6.2f s   ratio %5.2f\n", What, Ours, OtherName,
                Other, Ours / Other);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    const int size = bench::TakeNumberOption(args, QStringLiteral("size"), 100);
    const int rounds = bench::TakeNumberOption(args, QStringLiteral("rounds"), 7);
    if (!args.isEmpty() || size <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_world [--delay MS] [--size MB] [--rounds R]\n");
        return 2;
    }
    QString why;
    const test::TTestHost* direct = test::TTestHost::Get(&why);
    if (direct == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    test::ResetHostTree();
    test::InstallStandin();
    test::MakeDemoServers();
    // A world of SIZE MB: region files of 1 MB (random, as compressed chunks
    // are) in the three dimensions, level data, players and datapacks.
    test::HostShell(
        QStringLiteral(
            "cd ~/Servers/lobby && rm -rf world && mkdir -p world/region world/DIM-1/region "
            "world/DIM1/region world/playerdata world/datapacks && cd world && "
            "for i in $(seq 1 %1); do d=region; [ $((i % 5)) = 0 ] && d=DIM-1/region; "
            "[ $((i % 11)) = 0 ] && d=DIM1/region; head -c 1048576 /dev/urandom > "
            "$d/r.$i.0.mca; done && head -c 4000 /dev/urandom > level.dat && "
            "for i in $(seq 1 20); do head -c 3000 /dev/urandom > playerdata/p$i.dat; done && "
            "touch datapacks/a.zip datapacks/b.zip")
            .arg(size));
    const QString worldSums = WorldSums(QStringLiteral("~/Servers/lobby/world"));

    const bench::TBenchLink link(*direct, delay);
    const test::TTestHost& host = link.Host();

    // The page's opening against one command, on one session.
    TClientSession session;
    session.Runner.SshSession = test::ConnectTestSession(host);
    session.Runner.SshExec = CreateSshExec(session.Runner.SshSession);
    TServer lobby;
    lobby.Name = QStringLiteral("Lobby");
    lobby.UXID = QStringLiteral("lobby");
    lobby.Folder = QStringLiteral("lobby");
    lobby.Avalabile = true;
    session.Servers.Servers.append(lobby);
    session.Servers.SelectedServer = 0;
    test::ScriptedPrompts prompts;
    TWorldManager world(session, prompts);
    std::vector<double> one, open;
    QString data;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        session.Runner.RunCommand(QStringLiteral("true"), data, true, false);
        one.push_back(Ms(t));
        t.start();
        if (!world.LoadWorldInfo()) {
            std::fprintf(stderr, "LoadWorldInfo failed: %s\n", qPrintable(world.LoadError()));
            return 1;
        }
        open.push_back(Ms(t));
    }
    std::printf("delay each way: %d ms, world %.1f MB\n", delay,
                static_cast<double>(world.Sizes().Total) / 1048576.0);
    std::printf("one command:            %.1f ms (median of %d)\n", Median(one), rounds);
    std::printf("open (LoadWorldInfo):   %.1f ms, %.2f commands' time\n", Median(open),
                Median(open) / Median(one));
    if (session.Runner.SshSession) session.Runner.SshSession->Disconnect();

    QTemporaryDir local;
    const QString xdg = local.filePath(QStringLiteral("xdg"));
    const QStringList cli =
        test::CliConnection(host, local.filePath(QStringLiteral("known_hosts")));
    const QStringList sshOptions{
        QStringLiteral("-i"), host.KeyFile,
        QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
        QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
        QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null")};
    const QStringList scp = QStringList{QStringLiteral("-O"), QStringLiteral("-q"),
                                        QStringLiteral("-P"), QString::number(host.Port)} +
                            sshOptions;
    const QString remote = host.User + QLatin1Char('@') + host.Host + QLatin1Char(':');
    const QString ssh = QStringLiteral("ssh -p %1 %2 %3@%4")
                            .arg(host.Port)
                            .arg(sshOptions.join(QLatin1Char(' ')), host.User, host.Host);
    const QString korvathCli = QStringLiteral(KORVATH_CLI_PATH);

    // The archive scp fetches is the one the download makes on the host:
    // the world zipped, stored.
    test::HostShell(
        QStringLiteral("cd ~/Servers/lobby/world && zip -r -q -0 ~/korvath-bench-world.zip ."));
    const QString got = local.filePath(QStringLiteral("got.zip"));
    const double cliGet = Timed(korvathCli,
                                cli + QStringList{QStringLiteral("world"), QStringLiteral("lobby"),
                                                  QStringLiteral("download"), got},
                                xdg);
    const QString scpGot = local.filePath(QStringLiteral("scp.zip"));
    const double scpGet =
        Timed(QStringLiteral("scp"),
              scp + QStringList{remote + QStringLiteral("korvath-bench-world.zip"), scpGot}, xdg);
    const double cliPut = Timed(korvathCli,
                                cli + QStringList{QStringLiteral("world"), QStringLiteral("lobby"),
                                                  QStringLiteral("upload"), got},
                                xdg);
    const bool replaced = WorldSums(QStringLiteral("~/Servers/lobby/world")) == worldSums;
    const double scpPut =
        Timed(QStringLiteral("scp"),
              scp + QStringList{scpGot, remote + QStringLiteral("korvath-bench-up.zip")}, xdg);
    const double scpUnzip =
        Timed(QStringLiteral("bash"),
              {QStringLiteral("-c"),
               QStringLiteral("%1 'rm -rf korvath-bench-up && mkdir korvath-bench-up && unzip -q "
                              "korvath-bench-up.zip -d korvath-bench-up'")
                   .arg(ssh)},
              xdg);
    const bool unzipped = WorldSums(QStringLiteral("~/korvath-bench-up")) == worldSums;
    Row("world download", cliGet, "scp -O", scpGet);
    Row("world upload (replace)", cliPut, "scp -O", scpPut);
    Row("world upload (replace)", cliPut, "scp -O + ssh unzip", scpPut + scpUnzip);
    const bool ok = cliGet >= 0 && scpGet >= 0 && cliPut >= 0 && scpPut >= 0 && scpUnzip >= 0 &&
                    replaced && unzipped && QFile(got).size() > 0;
    if (!ok) std::printf("  FAILED: a transfer failed or its copy differs\n");
    test::HostShell(QStringLiteral(
        "rm -rf ~/korvath-bench-world.zip ~/korvath-bench-up.zip ~/korvath-bench-up"));
    test::StopAllServers();
    test::ResetHostTree();
    return ok ? 0 : 1;
}
