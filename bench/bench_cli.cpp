// Measures korvath-cli get and put against scp -O for files of --size MB
// (10 by default; --size may be given more than once), both through the
// benchmark link with --delay MS each way. One run of each, checked: the
// downloads must equal the host's file and the uploads the local one. Each
// row also gives the peak resident memory of each process.
// Needs the test host (its client key for scp):
//   KORVATH_TESTHOST_ENV=/tmp/th/env build/.../bench/bench_cli [--delay MS] [--size MB]...
// Works in ~/korvath-bench on the host and removes it at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <vector>

#include "BenchLink.h"
#include "CliProcess.h"
#include "TestHost.h"

using namespace korvath;

namespace {

constexpr qint64 MB = 1024 * 1024;

// What one run of a program took.
struct TRun {
    // Seconds; negative when the program failed.
    double Seconds = -1;
    // Peak resident memory in MB.
    double PeakMB = 0;
};

// The peak resident memory (VmHWM) of the process Pid in KB; 0 when gone.
qint64 PeakKilobytes(const QString& Pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Runs Program with Args to its end (standard input from /dev/null, its
// error output on ours) and measures it.
TRun Timed(const QString& Program, const QStringList& Args, const QString& XdgDataHome) {
    std::vector<QByteArray> argBytes{Program.toLocal8Bit()};
    for (const QString& a : Args) argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes) argv.push_back(a.data());
    argv.push_back(nullptr);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), XdgDataHome);
    std::vector<QByteArray> envBytes;
    for (const QString& e : env.toStringList()) envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    TRun run;
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(Program));
        return run;
    }
    // The peak of each process of the run (the program and its children,
    // scp's ssh), watched every few milliseconds: the rusage of a child
    // counts the memory of the process that started it as well.
    std::map<QString, qint64> peaks;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        QStringList pids{QString::number(pid)};
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly))
            pids +=
                QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& p : pids) {
            const qint64 kb = PeakKilobytes(p);
            if (kb > peaks[p]) peaks[p] = kb;
        }
        QThread::msleep(5);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(Program), status);
        return run;
    }
    run.Seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    qint64 total = 0;
    for (const auto& [p, kb] : peaks) total += kb;
    run.PeakMB = static_cast<double>(total) / 1024.0;
    return run;
}

QByteArray FileHash(const QString& Path) {
    QFile f(Path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f)) return {};
    return h.result().toHex();
}

QByteArray HostHash(const QString& Path) {
    return test::HostShell(QStringLiteral("sha256sum ") + Path)
        .section(QLatin1Char(' '), 0, 0)
        .toLatin1();
}

bool WriteRandomFile(const QString& Path, qint64 Size) {
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    std::vector<quint32> block(MB / 4);
    for (qint64 done = 0; done < Size; done += MB) {
        QRandomGenerator::global()->fillRange(block.data(), block.size());
        if (f.write(reinterpret_cast<const char*>(block.data()), MB) != MB) return false;
    }
    return true;
}

void Row(const char* What, qint64 Size, const TRun& Ours, const TRun& Scp) {
    std::printf(
        "%s %3lld MB:  korvath-cli %7.2f s %6.1f MB peak   scp -O %6.2f s %5.1f MB peak   "
        "ratio %5.2f\n",
        What, static_cast<long long>(Size / MB), Ours.Seconds, Ours.PeakMB, Scp.Seconds, Scp.PeakMB,
        Ours.Seconds / Scp.Seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args = bench::Arguments(argc, argv);
    const int delay = bench::TakeNumberOption(args, QStringLiteral("delay"), 0);
    std::vector<qint64> sizes;
    while (args.contains(QStringLiteral("--size")))
        sizes.push_back(bench::TakeNumberOption(args, QStringLiteral("size"), 0) * MB);
    if (sizes.empty()) sizes.push_back(10 * MB);
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_cli [--delay MS] [--size MB]...\n");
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
    const QStringList scp{QStringLiteral("-O"), QStringLiteral("-q"),
                          QStringLiteral("-P"), QString::number(host.Port),
                          QStringLiteral("-i"), host.KeyFile,
                          QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                          QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                          QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null")};
    const QString korvathCli = QStringLiteral(KORVATH_CLI_PATH);
    const QString scpProgram = QStringLiteral("scp");
    const QString remote =
        host.User + QLatin1Char('@') + host.Host + QStringLiteral(":korvath-bench/");

    std::printf("delay each way: %d ms\n", delay);
    bool allOk = true;
    for (const qint64 size : sizes) {
        const QString name = QStringLiteral("f%1").arg(size / MB);
        const QString up = local.filePath(name);
        test::HostShell(
            QStringLiteral("rm -rf ~/korvath-bench && mkdir ~/korvath-bench && head -c %1 "
                           "/dev/urandom > ~/korvath-bench/%2")
                .arg(size)
                .arg(name));
        if (!WriteRandomFile(up, size)) return 1;
        const QByteArray hostHash = HostHash(QStringLiteral("~/korvath-bench/") + name);
        const QByteArray localHash = FileHash(up);

        const QString scpGot = local.filePath(QStringLiteral("scp-get"));
        const QString cliGot = local.filePath(QStringLiteral("cli-get"));
        const TRun scpGet = Timed(scpProgram, scp + QStringList{remote + name, scpGot}, xdg);
        const TRun cliGet =
            Timed(korvathCli,
                  cli + QStringList{QStringLiteral("get"),
                                    QStringLiteral("~/korvath-bench/") + name, cliGot},
                  xdg);
        const TRun scpPut =
            Timed(scpProgram, scp + QStringList{up, remote + QStringLiteral("scp-put")}, xdg);
        const TRun cliPut = Timed(
            korvathCli,
            cli + QStringList{QStringLiteral("put"), up, QStringLiteral("~/korvath-bench/cli-put")},
            xdg);
        const bool ok = scpGet.Seconds >= 0 && cliGet.Seconds >= 0 && scpPut.Seconds >= 0 &&
                        cliPut.Seconds >= 0 && FileHash(scpGot) == hostHash &&
                        FileHash(cliGot) == hostHash &&
                        HostHash(QStringLiteral("~/korvath-bench/scp-put")) == localHash &&
                        HostHash(QStringLiteral("~/korvath-bench/cli-put")) == localHash;
        Row("get", size, cliGet, scpGet);
        Row("put", size, cliPut, scpPut);
        if (!ok) std::printf("  FAILED: a transfer failed or its copy differs\n");
        allOk = allOk && ok;
        QFile::remove(up);
        QFile::remove(scpGot);
        QFile::remove(cliGot);
    }
    test::HostShell(QStringLiteral("rm -rf ~/korvath-bench"));
    return allOk ? 0 : 1;
}
