// Process liveness against real processes: a child that runs, one that has
// ended and been waited for, and ids that no process can have.
#include "runner/platform/process_liveness.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace golden::platform {
namespace {

TEST(ProcessLiveness, FollowsAChildFromRunningToEnded) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(process_is_running(static_cast<std::uint64_t>(child)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(process_is_running(static_cast<std::uint64_t>(child)));
}

TEST(ProcessLiveness, ThisProcessRunsAndImpossibleIdsDoNot) {
    EXPECT_TRUE(process_is_running(current_process_id()));
    EXPECT_EQ(current_process_id(), static_cast<std::uint64_t>(::getpid()));
    // 0 would ask about this process group, not one process.
    EXPECT_FALSE(process_is_running(0));
    EXPECT_FALSE(process_is_running(std::uint64_t{1} << 40));
}

}  // namespace
}  // namespace golden::platform
