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
