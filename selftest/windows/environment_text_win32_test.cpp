// The environment as the runner reads it on Windows: wide values become UTF-8,
// and a value that is not valid UTF-16 (an unpaired surrogate) stays invalid
// as UTF-8, so the rules for values that are not text apply to it as on POSIX.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runner/base/environment.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/platform/process_text.hpp"

namespace golden {
namespace {

// One table drives the whole test: each row is written to the process environment as wide text,
// then read back along two kinds of path. The platform functions must return the converted bytes
// even when they are ill-formed, while read_environment_variable and Environment must withhold a
// value that is not valid UTF-8. Every row reuses the same variable, which is removed after the
// last one.
constexpr const wchar_t* kName = L"GOLDEN_ENVIRONMENT_TEXT_TEST";
constexpr const char* kNarrowName = "GOLDEN_ENVIRONMENT_TEXT_TEST";

struct Row {
    const char* title;
    std::wstring wide;
    std::string bytes;
    bool valid;
};

TEST(EnvironmentText, UnpairedSurrogatesStayIllFormedAndPairsBecomeOneCharacter) {
    // A lone surrogate is expected in the plain three-byte pattern, so 0xD800 becomes ED A0 80. A
    // proper pair is joined first: 0xD83D 0xDE00 gives U+1F600, the four bytes F0 9F 98 80.
    const Row rows[] = {
        {"plain ASCII", L"/first/vesk", "/first/vesk", true},
        {"two- and three-byte characters", L"gr\u00FCn \u20AC", "gr\xC3\xBCn \xE2\x82\xAC", true},
        {"a surrogate pair is one four-byte character", std::wstring(L"a") + wchar_t(0xD83D) + wchar_t(0xDE00),
         "a\xF0\x9F\x98\x80", true},
        {"a lone high surrogate", std::wstring(L"/bad") + wchar_t(0xD800) + L"/vesk", "/bad\xED\xA0\x80/vesk", false},
        {"a high surrogate at the end", std::wstring(L"x") + wchar_t(0xDBFF), "x\xED\xAF\xBF", false},
        {"a lone low surrogate", std::wstring(1, wchar_t(0xDC00)) + L"y", "\xED\xB0\x80y", false},
        {"a pair in the wrong order is two lone surrogates", std::wstring(1, wchar_t(0xDFFF)) + wchar_t(0xD800),
         "\xED\xBF\xBF\xED\xA0\x80", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // A failed set ends the test, since the reads below would otherwise see the previous row's
        // value.
        ASSERT_TRUE(SetEnvironmentVariableW(kName, row.wide.c_str()));
        EXPECT_EQ(platform::environment_value(kNarrowName), std::optional<std::string>(row.bytes));
        const std::vector<std::string> entries = platform::environment_entries();
        const std::string entry = std::string(kNarrowName) + "=" + row.bytes;
        EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end());

        EXPECT_EQ(is_valid_utf8(row.bytes), row.valid);
        EXPECT_EQ(read_environment_variable(kNarrowName),
                  row.valid ? std::optional<std::string>(row.bytes) : std::nullopt);
        const Environment snapshot = Environment::from_process();
        // get answers nullopt both for an unset variable and for an ill-formed value; is_set must
        // still tell them apart.
        EXPECT_TRUE(snapshot.is_set(kNarrowName));
        EXPECT_EQ(snapshot.get(kNarrowName), row.valid ? std::optional<std::string>(row.bytes) : std::nullopt);
    }
    // A null value deletes the variable.
    SetEnvironmentVariableW(kName, nullptr);
}

}  // namespace
}  // namespace golden
