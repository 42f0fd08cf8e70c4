#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace korvath::test {

// Runs Body on a thread of its own and waits at most Limit for it, so that a
// test of something that can hang fails in seconds instead of holding the
// whole test binary. When Body runs over, the current test fails with What,
// Unblock is called (it must make Body return, e.g. by cancelling it or
// closing its connection) and Body gets a few more seconds; one that still
// does not return ends the process with What. An exception Body raises is
// raised again here.
void RunWithWatchdog(std::chrono::milliseconds Limit, const std::function<void()>& Body,
                     const std::function<void()>& Unblock, const std::string& What);

}  // namespace korvath::test
