// The cost of launching a tool through run_captured against the floor it
// cannot beat: posix_spawn of the same program and waiting for it, with no
// pipes. Both run in the same process with the same amount of memory
// touched, so their ratio is meaningful on a noisy machine, and the second
// argument shows that the cost does not grow with the suite's memory.
//
//   BM_SpawnFloor/MiB              posix_spawn of /bin/true and waitpid
//   BM_RunCaptured/MiB             run_captured of /bin/true: pipes, process
//                                  group, reading both outputs, the wait
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

#include "golden/child_process.hpp"

extern char** environ;

namespace golden {
namespace {

constexpr const char* kProgram = "/bin/true";

// Memory the process holds and has touched, as a suite's would be.
void hold_touched_memory(std::size_t mebibytes) {
    static std::vector<char> held;
    held.assign(mebibytes * 1024 * 1024, 0);
    std::memset(held.data(), 1, held.size());
}

void BM_SpawnFloor(benchmark::State& state) {
    hold_touched_memory(static_cast<std::size_t>(state.range(0)));
    char* argv[] = {const_cast<char*>(kProgram), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, kProgram, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    hold_touched_memory(0);
}
BENCHMARK(BM_SpawnFloor)->Arg(0)->Arg(256)->UseRealTime();

void BM_RunCaptured(benchmark::State& state) {
    hold_touched_memory(static_cast<std::size_t>(state.range(0)));
    const suite::Command command{kProgram, {}, {}};
    for (auto _ : state) {
        auto answer = suite::run_captured(command);
        if (!answer.ok()) {
            state.SkipWithError("run_captured failed");
            break;
        }
    }
    hold_touched_memory(0);
}
BENCHMARK(BM_RunCaptured)->Arg(0)->Arg(256)->UseRealTime();

}  // namespace
}  // namespace golden
