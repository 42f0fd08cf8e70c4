#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "TestHost.h"

namespace korvath::test {

// The text of host/setup-host.sh, the script that prepares a host.
QString HostSetupScript();

// Removes ~/Servers on the test host and prepares it again by running
// host/setup-host.sh there over SSH, so that a test starts from the tree of a
// freshly prepared host. Returns the script's output; a failure aborts the
// test run with the error text.
QString ResetHostTree();

// Runs the shell command Change on the test host as another administrator
// would, at the moment that matters for a conditional write: it takes the
// host's lock first, waits until a client waits for that lock (an "flock -w"
// of the account runs), makes its change and lets go. Returns once the lock is
// held, so the client's next locked step is the one that waits; the client's
// read before it sees the file without the change.
void ChangeWhenTheClientWaitsForTheLock(const QString& Change);

// A test against the test host that starts from a freshly prepared tree, with
// a runner signed in to the host. Skipped when no test host runs; a derived
// SetUp calls this one first and returns when Host is null.
class FreshHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        Host = TTestHost::Get(&why);
        if (Host == nullptr) GTEST_SKIP() << why.toStdString();
        ResetHostTree();
        Runner = ConnectTestRunner(*Host);
    }

    const TTestHost* Host = nullptr;
    std::unique_ptr<TCommandRunner> Runner;
};

}  // namespace korvath::test
