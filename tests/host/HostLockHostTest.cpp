#include <gtest/gtest.h>

#include "HostTree.h"
#include "TestText.h"
#include "host/HostLock.h"

using korvath::test::Q;

using namespace korvath;
using test::HostShell;

namespace {

class HostLockHost : public test::FreshHostTest {};

}  // namespace

// The command runs with the lock held and its exit status and output pass
// through; two locked steps started together follow each other whole.
TEST_F(HostLockHost, StepsHoldingTheLockNeverInterleave) {
    TCommandResult r = Runner->Execute(HostLock::Locked(Q("echo hi; exit 3")), {});
    EXPECT_EQ(r.Output, Q("hi\n"));
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_FALSE(HostLock::Busy(r));

    const QString step = HostLock::Locked(
        Q("echo a >> ~/Servers/lock-order; sleep 0.5; echo b >> ~/Servers/lock-order"));
    r = Runner->Execute(Q("for i in 1 2 3; do (") + step + Q(") & done; wait"), {});
    ASSERT_TRUE(r.Succeeded()) << r.ErrOutput.toStdString();
    EXPECT_EQ(HostShell(Q("tr -d '\\n' < ~/Servers/lock-order")), Q("ababab"));
}

// A lock held elsewhere (another client's step, or one that hangs) is waited
// for a bounded time; then the step does not run and says why.
TEST_F(HostLockHost, ALockHeldTooLongRefusesTheStep) {
    HostShell(Q("nohup flock ~/Servers/Data/.lock sleep 3 >/dev/null 2>&1 &"));
    // The holder has the lock once a non-blocking attempt fails.
    HostShell(
        Q("for i in $(seq 50); do flock -n ~/Servers/Data/.lock true || break; sleep 0.1; "
          "done"));
    const TCommandResult r = Runner->Execute(HostLock::Locked(Q("touch ~/Servers/ran"), 1), {});
    EXPECT_TRUE(HostLock::Busy(r)) << r.ErrOutput.toStdString();
    EXPECT_EQ(r.ErrOutput.trimmed(), HostLock::BusyText);
    EXPECT_EQ(HostShell(Q("test -e ~/Servers/ran && echo ran || echo not")), Q("not\n"));
}
