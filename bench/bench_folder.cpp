// Measures korvath-cli get -r and put -r of a folder of N small files (2000 by
// default, 1 to 50 KB of random bytes each, in 20 sub-folders) against tar
// through ssh and scp -r -O, all through the benchmark link with --delay MS
// each way. One run of each, checked: every copy must hold the same files with
// the same bytes as its source.
// Needs the test host (its client key for ssh and scp):
//   KORVATH_TESTHOST_ENV=/tmp/th/env build/.../bench/bench_folder [--delay MS] [--files N]
//       [--no-scp]
// Works in ~/korvath-bench on the host and removes it at the end.
#include <sys/wait.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchLink.h"
#include "CliProcess.h"
#include "TestHost.h"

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

// One line per file of a local folder: its path and SHA-256, sorted.
QString LocalSums(const QString& Folder) {
    QProcess p;
    p.setWorkingDirectory(Folder);
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum")});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString HostSums(const QString& Folder) {
    return test::HostShell(QStringLiteral("cd %1 && find . -type f -print0 | LC_ALL=C sort -z | "
                                          "xargs -0 sha256sum")
                               .arg(Folder));
}

void Row(const char* What, double Ours, const char* OtherName, double Other) {
    std::printf("%-28s korvath-cli %6.2f s   %-26s %6.2f s   ratio %5.2f\n", What, Ours, OtherName,
                Other, Ours / Other);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    const int files = bench::TakeNumberOption(args, QStringLiteral("files"), 2000);
    // scp -r -O costs a round trip per file or more: minutes at 25 ms.
    const bool withScp = !args.removeAll(QStringLiteral("--no-scp"));
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_folder [--delay MS] [--files N] [--no-scp]\n");
        return 2;
    }
    const test::TTestHost* direct = bench::TestHostOrSay();
    if (direct == nullptr) return 2;
    const bench::TBenchLink link(*direct, delay);
    const test::TTestHost& host = link.Host();
    QTemporaryDir local;
    const QString xdg = local.filePath(QStringLiteral("xdg"));
    const QStringList cli =
        test::CliConnection(host, local.filePath(QStringLiteral("known_hosts")));
    const QStringList sshOptions{
        QStringLiteral("-i"), host.KeyFile,
        QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
        QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
        QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null")};
    const QStringList scp =
        QStringList{QStringLiteral("-O"), QStringLiteral("-q"), QStringLiteral("-r"),
                    QStringLiteral("-P"), QString::number(host.Port)} +
        sshOptions;
    const QString ssh = QStringLiteral("ssh -p %1 %2 %3@%4")
                            .arg(host.Port)
                            .arg(sshOptions.join(QLatin1Char(' ')), host.User, host.Host);
    const QString korvathCli = QStringLiteral(KORVATH_CLI_PATH);
    const QString bench = QStringLiteral("~/korvath-bench");

    // The same tree on both sides, made by one script from one seed.
    const QString make =
        QStringLiteral(
            "set -e; mkdir -p \"$1\"; cd \"$1\"; RANDOM=7; for i in $(seq 1 %1); do d=d$((i % "
            "20)); "
            "mkdir -p $d; head -c $(( (RANDOM % 50 + 1) * 1024 )) /dev/urandom > $d/f$i.bin; done")
            .arg(files);
    test::HostShell(
        QStringLiteral("rm -rf %1 && mkdir %1 && bash -c '%2' x %1/tree").arg(bench, make));
    const QString tree = local.filePath(QStringLiteral("tree"));
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral("-c"), make, QStringLiteral("x"), tree});
    const QString hostTree = HostSums(bench + QStringLiteral("/tree"));
    const QString localTree = LocalSums(tree);
    const qint64 bytes = test::HostShell(QStringLiteral("du -sb %1/tree | cut -f1").arg(bench))
                             .trimmed()
                             .toLongLong();

    std::printf("delay each way: %d ms, %d files, %.1f MB\n", delay, files,
                static_cast<double>(bytes) / 1048576.0);
    const QString cliGot = local.filePath(QStringLiteral("cli-get"));
    const double cliGet = Timed(korvathCli,
                                cli + QStringList{QStringLiteral("get"), QStringLiteral("-r"),
                                                  bench + QStringLiteral("/tree"), cliGot},
                                xdg);
    const double tarGet =
        Timed(QStringLiteral("bash"),
              {QStringLiteral("-c"), QStringLiteral("%1 'tar cf - -C korvath-bench/tree .' > %2")
                                         .arg(ssh, local.filePath(QStringLiteral("x.tar")))},
              xdg);
    const QString scpGot = local.filePath(QStringLiteral("scp-get"));
    const double scpGet = !withScp
                              ? 1
                              : Timed(QStringLiteral("scp"),
                                      scp + QStringList{host.User + QLatin1Char('@') + host.Host +
                                                            QStringLiteral(":korvath-bench/tree"),
                                                        scpGot},
                                      xdg);
    const double cliPut = Timed(korvathCli,
                                cli + QStringList{QStringLiteral("put"), QStringLiteral("-r"), tree,
                                                  bench + QStringLiteral("/cli-put")},
                                xdg);
    const double tarPut =
        Timed(QStringLiteral("bash"),
              {QStringLiteral("-c"),
               QStringLiteral("tar cf - -C %1 . | %2 'mkdir korvath-bench/tar-put && tar xf - -C "
                              "korvath-bench/tar-put'")
                   .arg(tree, ssh)},
              xdg);
    Row("get -r", cliGet, "ssh tar cf - > x.tar", tarGet);
    if (withScp) Row("get -r", cliGet, "scp -r -O", scpGet);
    Row("put -r", cliPut, "tar cf - | ssh tar xf -", tarPut);
    const bool ok = cliGet >= 0 && tarGet >= 0 && scpGet >= 0 && cliPut >= 0 && tarPut >= 0 &&
                    LocalSums(cliGot) == hostTree && (!withScp || LocalSums(scpGot) == hostTree) &&
                    HostSums(bench + QStringLiteral("/cli-put")) == localTree &&
                    HostSums(bench + QStringLiteral("/tar-put")) == localTree;
    if (!ok) std::printf("  FAILED: a transfer failed or its copy differs\n");
    test::HostShell(QStringLiteral("rm -rf ") + bench);
    return ok ? 0 : 1;
}
