// Capability expansion: the program's own expansion of the terminfo
// parameter language (what Windows uses) and the expansion the report uses on
// this platform (the terminfo library on POSIX) give the same bytes for the
// capability texts terminals describe, and refuse what they cannot expand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runner/report/terminal/parameter_expansion.hpp"
#include "runner/report/terminal/terminfo_library.hpp"

namespace golden {
namespace {

// Runs tables of capability texts through the expansion functions and compares the exact bytes or
// the exact error. Each row of kExpansions goes through expand_with twice, once with
// expand_parameters and once with expand_capability, and both must give the same expected text.
// The rows of kRefusals go to expand_parameters alone, which must answer with InvalidData and a
// message naming the capability. A new row in either table becomes a test of its own through the
// instantiation below it.
struct Expansion {
    std::string text;
    std::vector<int> parameters;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expansion; without it a failing row would be printed as raw bytes.
void PrintTo(const Expansion& row, std::ostream* out) { *out << '"' << row.text << '"'; }

// The parameters as the initializer list the expansion takes (at most three).
IoResult<std::string> expand_with(auto expand, const Expansion& row) {
    const std::vector<int>& p = row.parameters;
    // An initializer list has its length fixed when compiled and cannot be made from a vector, so
    // each count is spelled out.
    switch (p.size()) {
        case 0: return expand("cap", row.text, {});
        case 1: return expand("cap", row.text, {p[0]});
        case 2: return expand("cap", row.text, {p[0], p[1]});
        default: return expand("cap", row.text, {p[0], p[1], p[2]});
    }
}

// An if, else-if, else chain on the colour number: below 8 it gives 3 and the number, below 16 it
// gives 9 and the number less 8, otherwise the 38;5 form. So 3 gives 33, 12 gives 94 and 200 gives
// 38;5;200.
const char* const kColour256 = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
// The first %; closes only the inner condition. With a first parameter of 0 the expansion must
// pass over the whole inner condition, its own %e included, to reach C.
const char* const kNested = "%?%p1%t%?%p2%tA%eB%;%eC%;";

// Operands are taken in the order pushed, so 3 and 10 with %- give -7, and 4 times 3, divided by
// 2, modulo 5 gives 1. %i adds one to the first two parameters, turning 4 and 9 into 5 and 10.
// Division and remainder by zero give 0, as does a parameter that was not passed.
const Expansion kExpansions[] = {
    {"\x1b[0m", {}, "\x1b[0m"},
    {"\x1b[3%p1%dm", {1}, "\x1b[31m"},
    {kColour256, {3}, "\x1b[33m"},
    {kColour256, {12}, "\x1b[94m"},
    {kColour256, {200}, "\x1b[38;5;200m"},
    {"\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", {9}, "\x1b[38;5;9m"},
    {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
    {"%p1%c", {65}, "A"},
    // The terminfo library writes a NUL character as 0x80.
    {"%p1%c", {0}, "\x80"},
    {"%p1%03d|%p1%x|%p1%X|%p1%#o", {255}, "255|ff|FF|0377"},
    {"%p1%:-4d|%p1% d|%p1%5.3d", {5}, "5   | 5|  005"},
    {"%p1%d", {-42}, "-42"},
    {"100%%", {}, "100%"},
    {"%'a'%p1%+%c", {1}, "b"},
    {"%p1%{3}%*%{2}%/%{5}%m%d", {4}, "1"},
    {"%p1%p2%-%d", {3, 10}, "-7"},
    {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d", {12, 10}, "8 14 6"},
    {"%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d", {2, 3}, "010"},
    {"%p1%p2%A%d%p1%p2%O%d", {1, 0}, "01"},
    {"%p1%!%d%p1%~%d", {0}, "1-1"},
    {"%{7}%{0}%/%d%{7}%{0}%m%d", {}, "00"},
    {"%p1%Pa%ga%ga%+%d", {21}, "42"},
    {"%p3%d%p9%d", {1, 2, 3}, "30"},
    // An empty stack gives 0.
    {"%d%c", {}, "0\x80"},
    {kNested, {1, 1}, "A"},
    {kNested, {1, 0}, "B"},
    {kNested, {0, 1}, "C"},
    {"%?%p1%tyes%;|", {0}, "|"},
    // Padding and delays go; a "$" that starts none stays.
    {"a$<5>b", {}, "ab"},
    {"a$<2.5*/>b", {}, "ab"},
    {"\x1b[H$<.5>x", {}, "\x1b[Hx"},
    {"cost $x", {}, "cost $x"},
    {"a$<x>b", {}, "a$<x>b"},
    {"a$<5b", {}, "a$<5b"},
};

class CapabilityExpansion : public ::testing::TestWithParam<Expansion> {};

TEST_P(CapabilityExpansion, GivesTheTerminalsBytes) {
    const Expansion& row = GetParam();
    auto own = expand_with(expand_parameters, row);
    ASSERT_TRUE(own.ok()) << describe(own.error());
    EXPECT_EQ(own.value(), row.expected);
    // Compared with the row's text and not with the first result, so a failure tells which of the
    // two expansions differs.
    auto platform = expand_with(expand_capability, row);
    ASSERT_TRUE(platform.ok()) << describe(platform.error());
    EXPECT_EQ(platform.value(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CapabilityExpansion, ::testing::ValuesIn(kExpansions));

struct Refusal {
    std::string text;
    std::string reason;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << '"' << row.text << '"'; }

// The last row passes its length because a string built from the bare literal would stop at the
// NUL and hold only "a".
const Refusal kRefusals[] = {
    {"%p1%s", "the text takes a string parameter"},
    {"%p1%l%d", "the text takes a string parameter"},
    {"%p1%10s", "the text takes a string parameter"},
    {"%p1%PA%gA%d", "a variable other than a to z"},
    {"%p0%d", "%p names no parameter 1 to 9"},
    {"%{12", "an integer constant without its closing brace"},
    {"%'a", "a character constant without its closing quote"},
    {"%p1%5q", "an unknown printf conversion"},
    {"%p1%:+d", "an unknown printf conversion"},
    {"%z", "an unknown % operator"},
    {"abc%", "the text ends inside a % operator"},
    {std::string("a\0b", 3), "the text holds a NUL byte"},
};

class CapabilityRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CapabilityRefusal, IsInvalidDataNamingTheCapability) {
    const Refusal& row = GetParam();
    auto expanded = expand_parameters("setaf", row.text, {1});
    ASSERT_FALSE(expanded.ok()) << expanded.value();
    EXPECT_EQ(expanded.error().kind, IoErrorKind::InvalidData);
    EXPECT_EQ(expanded.error().message, "cannot expand terminal capability setaf: " + row.reason);
}

INSTANTIATE_TEST_SUITE_P(Table, CapabilityRefusal, ::testing::ValuesIn(kRefusals));

TEST(CapabilityRefusal, MoreThanNineParametersAreRefused) {
    // The text uses only the first parameter and would expand, so it is the count of ten alone
    // that is refused.
    auto expanded = expand_parameters("cup", "%p1%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_FALSE(expanded.ok());
    EXPECT_EQ(expanded.error().message, "cannot expand terminal capability cup: more than nine parameters");
}

}  // namespace
}  // namespace golden
