/*
 * Runs a test body through a packaged_task on a worker thread, so one future both reports that the
 * body finished and carries back any exception it raised.
 */
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <thread>

namespace korvath::test {

namespace {
constexpr std::chrono::seconds GraceAfterUnblock{10};
}

void RunWithWatchdog(std::chrono::milliseconds Limit, const std::function<void()>& Body,
                     const std::function<void()>& Unblock, const std::string& What) {
    std::packaged_task<void()> task(Body);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(Limit) != std::future_status::ready) {
        ADD_FAILURE() << "Still running after " << Limit.count() << " ms: " << What;
        Unblock();
        if (done.wait_for(GraceAfterUnblock) != std::future_status::ready) {
            std::fprintf(stderr, "Hung, and could not be stopped: %s\n", What.c_str());
            std::fflush(stderr);
            // _Exit skips destructors; otherwise the still-joinable worker would make
            // std::thread's destructor call terminate.
            std::_Exit(EXIT_FAILURE);
        }
    }
    // Reached only after the future is ready, so the join waits just for the thread to finish.
    worker.join();
    done.get();  // raises what Body raised
}

}  // namespace korvath::test
