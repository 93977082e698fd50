// The project's tests run the suite's cases and case files in this process,
// so they see the toolkit as golden_vesk does: with its profile installed
// before any test starts. A test of another profile installs its own for a
// while (testing::ScopedSuiteProfile).
#include "golden/suite_profile.hpp"
#include "tests/golden_vesk_profile.hpp"

namespace {

const bool vesk_profile_installed = [] {
    golden::suite::install_suite_profile(golden::suite::vesk_profile());
    return true;
}();

}  // namespace
