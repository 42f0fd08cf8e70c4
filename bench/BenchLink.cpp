/*
 * Holds the benchmark link and small command-line helpers. The link copies the direct host, starts
 * a delaying proxy towards it, then points its copy's port at the proxy, so every client built
 * from Host() goes through the delay.
 */
#include "BenchLink.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korvath::bench {

TBenchLink::TBenchLink(const test::TTestHost& Direct, int DelayMs)
    : FHost(Direct),
      FDelayMs(DelayMs),
      FProxy(std::make_unique<test::TTcpProxy>(Direct.Host, Direct.Port)) {
    FProxy->SetDelay(std::chrono::milliseconds(DelayMs));
    FHost.Port = FProxy->Port();
}

int TakeNumberOption(QStringList& Args, const QString& Name, int Default) {
    const qsizetype at = Args.indexOf(QStringLiteral("--") + Name);
    if (at < 0) return Default;
    bool ok = false;
    // A missing value after the option leaves ok false, so it ends the program like a non-number.
    const int value = at + 1 < Args.size() ? Args[at + 1].toInt(&ok) : 0;
    if (!ok || value < 0) {
        std::fprintf(stderr, "--%s takes a number\n", qPrintable(Name));
        std::exit(2);
    }
    // Removes the option and its value, e.g. {"--delay", "50", "x"} becomes {"x"} and returns 50;
    // only the first occurrence goes per call.
    Args.remove(at, 2);
    return value;
}

QStringList Arguments(int Argc, char** Argv) {
    QStringList args;
    for (int i = 1; i < Argc; ++i) args.append(QString::fromLocal8Bit(Argv[i]));
    return args;
}

const test::TTestHost* TestHostOrSay() {
    QString why;
    const test::TTestHost* host = test::TTestHost::Get(&why);
    if (host == nullptr) std::fprintf(stderr, "%s\n", qPrintable(why));
    return host;
}

}  // namespace korvath::bench
