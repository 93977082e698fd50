// Whether this process is running a suite's cases (run_suite, from the
// start of the run to its end). The toolkit starts what cleans up after a
// runner that is killed (the guard, the adoption of its tools' orphans) only
// for a run, with its first tool or sandbox: a program that uses the toolkit
// outside a run (a test of the toolkit itself) gets no process it did not ask
// for.
#pragma once

namespace golden {

bool run_under_way() noexcept;

// Marks the run for as long as it lives; runs do not nest.
class RunUnderWay {
public:
    RunUnderWay() noexcept;
    ~RunUnderWay();
    RunUnderWay(const RunUnderWay&) = delete;
    RunUnderWay& operator=(const RunUnderWay&) = delete;
};

}  // namespace golden
