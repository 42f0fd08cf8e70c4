#pragma once

#include <QStringList>
#include <memory>

#include "TcpProxy.h"
#include "TestHost.h"

namespace korvath::bench {

// The link a benchmark runs over: the test host reached through a proxy of
// our own that holds every chunk DelayMs in each direction. Every client of a
// benchmark (ours, scp, a bare libssh2 channel) goes through the same proxy,
// at 0 ms too, so that the figures of one run compare alike.
class TBenchLink final {
public:
    TBenchLink(const test::TTestHost& Direct, int DelayMs);

    // The test host as seen through the proxy: its port is the proxy's.
    const test::TTestHost& Host() const { return FHost; }
    int DelayMs() const { return FDelayMs; }

private:
    test::TTestHost FHost;
    int FDelayMs;
    std::unique_ptr<test::TTcpProxy> FProxy;
};

// The test host the benchmarks run against, or null after saying on standard
// error why there is none.
const test::TTestHost* TestHostOrSay();

// Takes "--Name VALUE" out of Args and returns VALUE as a number, or Default
// when it is not there. A value that is not a number ends the program.
int TakeNumberOption(QStringList& Args, const QString& Name, int Default);

// The arguments of the program after its name.
QStringList Arguments(int Argc, char** Argv);

}  // namespace korvath::bench
