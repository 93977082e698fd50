// The runner's main, for suites that bring only their cases: the arguments and
// the suite's table (suite_cases) go to run_suite, and its answer ends the
// process. It is a library of its own, so that linking the runner never adds a
// main.
#include "runner/cases/suite_cases.hpp"
#include "runner/execution/run_suite.hpp"

int main(int argc, char** argv) {
    return golden::carry_out(golden::run_suite(golden::process_arguments(argc, argv), golden::suite_cases()));
}
