#pragma once

#include <QString>

namespace korvath::test {

// The text of host/setup-host.sh, the script that prepares a host.
QString HostSetupScript();

// Removes ~/Servers on the test host and prepares it again by running
// host/setup-host.sh there over SSH, so that a test starts from the tree of a
// freshly prepared host. Returns the script's output; a failure aborts the
// test run with the error text.
QString ResetHostTree();

}  // namespace korvath::test
