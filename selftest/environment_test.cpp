// Environment lookups match names the way the system does: by exact bytes on
// POSIX, without regard to case on Windows, where `Path` and `Term` are the
// variables PATH and TERM. The same table runs on both; which column applies
// is the platform's answer.
#include "runner/base/environment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/platform/process_text.hpp"
#include "selftest/support/test_system.hpp"

namespace golden {
namespace {

using Expected = std::optional<std::string>;

TEST(Environment, NamesMatchAsTheSystemMatchesThem) {
    struct Row {
        const char* title;
        std::vector<std::pair<std::string, std::string>> set;  // in this order
        const char* name;
        Expected where_case_matters;
        Expected where_case_is_ignored;
    };
    const Row rows[] = {
        {"the exact name", {{"TERM", "xterm"}}, "TERM", "xterm", "xterm"},
        {"in lower case", {{"TERM", "xterm"}}, "term", std::nullopt, "xterm"},
        {"in mixed case", {{"PATH", "/bin"}}, "Path", std::nullopt, "/bin"},
        {"set in mixed case, asked in upper case", {{"Term", "mintty"}}, "TERM", std::nullopt, "mintty"},
        {"two spellings: one variable where case is ignored, the later value wins",
         {{"Path", "first"}, {"PATH", "second"}},
         "Path",
         "first",
         "second"},
        {"two spellings, the other one asked", {{"Path", "first"}, {"PATH", "second"}}, "PATH", "second", "second"},
        {"a name that only begins the same is another variable", {{"PATHEXT", ".EXE"}}, "path", std::nullopt,
         std::nullopt},
        {"letters fold, other characters do not", {{"A_1", "x"}}, "a-1", std::nullopt, std::nullopt},
        {"case folding does not confuse letters with the characters after Z", {{"A[", "x"}}, "a{", std::nullopt,
         std::nullopt},
    };
    const bool ignore_case = platform::environment_names_ignore_case();
    for (const Row& row : rows) {
        Environment environment;
        for (const auto& [name, value] : row.set) environment.set(name, value);
        const Expected& expected = ignore_case ? row.where_case_is_ignored : row.where_case_matters;
        EXPECT_EQ(environment.get(row.name), expected) << row.title;
        EXPECT_EQ(environment.has(row.name), expected.has_value()) << row.title;
        EXPECT_EQ(environment.is_set(row.name), expected.has_value()) << row.title;
    }
}

// The snapshot of the live environment follows the same rule, for values
// that are text and for names whose value is not.
TEST(Environment, TheProcessSnapshotMatchesNamesAsTheSystemDoes) {
    const bool ignore_case = platform::environment_names_ignore_case();
    selftest::set_environment_variable("GOLDEN_CASE_PROBE", "probe");
    selftest::set_non_text_environment_variable("GOLDEN_CASE_PROBE_BAD");
    Environment environment = Environment::from_process();
    selftest::unset_environment_variable("GOLDEN_CASE_PROBE");
    selftest::unset_environment_variable("GOLDEN_CASE_PROBE_BAD");

    EXPECT_EQ(environment.get("GOLDEN_CASE_PROBE"), Expected("probe"));
    EXPECT_EQ(environment.get("Golden_Case_Probe"), ignore_case ? Expected("probe") : std::nullopt);
    EXPECT_TRUE(environment.is_set("GOLDEN_CASE_PROBE_BAD"));
    EXPECT_EQ(environment.is_set("golden_case_probe_bad"), ignore_case);
    EXPECT_FALSE(environment.has("golden_case_probe_bad"));
}

}  // namespace
}  // namespace golden
