#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "host/CommandRunner.h"

namespace korvath::test {

// The real test host started by scripts/testhost (sshd on 127.0.0.1 with the
// account dizavurez). Read from the env file named by KORVATH_TESTHOST_ENV.
struct TTestHost {
    QString Host;
    uint16_t Port = 0;
    uint16_t KbdIntPort = 0;
    QString User;
    QString Home;
    QString Password;
    QString PasswordFile;
    QString KeyFile;
    QString ProtectedKeyFile;
    QString KeyPassphrase;
    QString HostKeyLine;
    QString EnvFile;

    // The host, or nullptr with the reason in Why when none was started.
    static const TTestHost* Get(QString* Why = nullptr);
};

// A connected, authenticated session on the test host (no known-host check).
ISshSessionPtr ConnectTestSession(const TTestHost& Host);

// A runner signed in to the test host.
std::unique_ptr<TCommandRunner> ConnectTestRunner(const TTestHost& Host);

// Runs a command on the host through a fresh runner and returns its output;
// a failure aborts the test with the error text.
QString HostShell(const QString& Command);

}  // namespace korvath::test

// Skips the current GoogleTest test when no test host runs. For tests that use
// the host but not its ~/Servers tree; a test that needs a freshly prepared
// tree derives from FreshHostTest (HostTree.h) instead.
#define KORVATH_REQUIRE_TEST_HOST(var)                                                     \
    QString korvathWhy_;                                                                   \
    const ::korvath::test::TTestHost* var = ::korvath::test::TTestHost::Get(&korvathWhy_); \
    if (var == nullptr) GTEST_SKIP() << korvathWhy_.toStdString()
