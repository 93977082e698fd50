// Entry point of the golden suite: hands the arguments and the case registry
// to the runner.
#include "runner/execution/run_suite.hpp"
#include "tests/golden_vesk.hpp"

int main(int argc, char** argv) {
    auto args = golden::process_arguments(argc, argv);
    golden::run_suite(args, golden::suite::CaseRegistry);
    return 0;
}
