// The head-and-tail view of long streams: the limit's variable, where the
// cuts fall, the renderings of check values and the piecewise collector that
// long diffs are written through.
#include "runner/base/output_limit.hpp"

#include <gtest/gtest.h>

#include "golden_build_paths.hpp"
#include "runner/cases/check.hpp"
#include "golden/child_process.hpp"

namespace golden {
namespace {

TEST(OutputLimit, TheVariableIsAPositiveNumberOfBytes) {
    struct Row {
        std::optional<std::string_view> value;
        std::optional<std::size_t> limit;  // nothing: refused
    };
    const Row rows[] = {
        {std::nullopt, kDefaultOutputLimit},
        {"", kDefaultOutputLimit},
        {"1", 1},
        {"+4096", 4096},
        {"1048576", 1048576},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"1k", std::nullopt},
        {" 10", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Row& row : rows) {
        auto limit = parse_output_limit(row.value);
        SCOPED_TRACE(std::string(row.value.value_or("<unset>")));
        ASSERT_EQ(limit.ok(), row.limit.has_value());
        if (row.limit) {
            EXPECT_EQ(limit.value(), *row.limit);
        } else {
            EXPECT_EQ(limit.error(), "GOLDEN_OUTPUT_LIMIT is `" + std::string(*row.value) +
                                         "`, should be a positive integer (bytes shown of each output stream).");
        }
    }
}

TEST(OutputLimit, LongTextIsShownAsHeadAndTail) {
    struct Row {
        const char* title;
        std::string bytes;
        std::size_t limit;
        std::string expected;
    };
    const Row rows[] = {
        {"text within the limit is shown whole", "one\ntwo\n", 8, "one\ntwo\n"},
        {"ill-formed bytes within the limit become replacement characters", "a\xFF", 8, "a\xEF\xBF\xBD"},
        {"the count stands on a line of its own", "abcdefghij", 4, "ab\n[... 6 bytes left out ...]\nij"},
        {"a head that ends a line gets no second line feed", "a\nbcdefgh\n", 4, "a\n[... 6 bytes left out ...]\nh\n"},
        {"one byte left out", "abcde", 4, "ab\n[... 1 byte left out ...]\nde"},
        {"an odd limit gives the tail the larger half", "abcdefghij", 5, "ab\n[... 5 bytes left out ...]\nhij"},
        {"the head is never cut inside a character", "a\xC3\xA9xxxxxxxx", 4, "a\n[... 8 bytes left out ...]\nxx"},
        {"the tail never starts inside a character", "xxxxxxxx\xC3\xA9z", 4, "xx\n[... 8 bytes left out ...]\nz"},
        {"a limit of one byte shows only the last", "abc", 1, "[... 2 bytes left out ...]\nc"},
    };
    for (const Row& row : rows) EXPECT_EQ(shown_text(row.bytes, row.limit), row.expected) << row.title;
}

TEST(OutputLimit, CheckValuesBeyondTheLimitShowHeadAndTail) {
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(render_bytes(bytes, 7), "[1, 2, 3, 4, 5, 6, 7]");
    EXPECT_EQ(render_bytes(bytes, 4), "[1, 2, [... 3 bytes left out ...], 6, 7]");
    EXPECT_EQ(render_bytes(bytes, 1), "[[... 6 bytes left out ...], 7]");
    EXPECT_EQ(render_bytes(Bytes{}, 1), "[]");
    EXPECT_EQ(render_text("ab\"cdef\n", 8), "\"ab\\\"cdef\\n\"");
    EXPECT_EQ(render_text("ab\"cdef\n", 4), "\"ab\" [... 4 bytes left out ...] \"f\\n\"");
    EXPECT_EQ(render_text("abc", 1), "[... 2 bytes left out ...] \"c\"");
}

// A failed check_eq of two long outputs renders only what it shows: the
// message stays near the limit whatever the size of the values.
TEST(OutputLimit, ACheckEqMessageOfLongValuesStaysWithinTheLimit) {
    const Bytes actual(3'000'000, 'x');
    const Bytes expected(5, 'y');
    std::string message;
    try {
        check_eq(actual, expected);
    } catch (const CheckFailure& failure) {
        message = failure.message;
    }
    // Up to five characters ("120, ") per byte shown, of a limit of 1 MiB.
    EXPECT_LT(message.size(), 5 * kDefaultOutputLimit + 200);
    EXPECT_NE(message.find(", [... " + std::to_string(3'000'000 - kDefaultOutputLimit) + " bytes left out ...], "),
              std::string::npos);
    EXPECT_NE(message.find("\n right: [121, 121, 121, 121, 121]"), std::string::npos);
}

// Whatever the pieces, the collector gives what shown_text gives for the
// whole text, keeping no more than the limit meanwhile.
TEST(OutputLimit, TextCollectedPieceByPieceMatchesTheWholeTextsView) {
    std::string whole;
    for (int line = 0; line < 200; ++line) whole += "line " + std::to_string(line) + " caf\xC3\xA9\n";
    for (std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, std::size_t{1000},
                              whole.size(), whole.size() + 1}) {
        for (std::size_t piece : {1, 3, 16, 500}) {
            BoundedText text(limit);
            // Pieces end on character boundaries, as the diff's lines do.
            for (std::size_t at = 0; at < whole.size();) {
                std::size_t length = std::min(piece, whole.size() - at);
                while (at + length < whole.size() && (static_cast<unsigned char>(whole[at + length]) & 0xC0) == 0x80) {
                    ++length;
                }
                text.append(std::string_view(whole).substr(at, length));
                at += length;
            }
            EXPECT_EQ(text.take(), shown_text(whole, limit)) << "limit " << limit << ", pieces of " << piece;
        }
    }
}

// An unusable value stops the run before any case, naming the variable.
TEST(OutputLimit, ARunRefusesAnUnusableValue) {
    for (const char* value : {"0", "x", "-5"}) {
        auto ran = suite::run_captured(
            suite::Command{std::string(GOLDEN_BINARY_DIR) + "/golden_fixture" + GOLDEN_EXECUTABLE_SUFFIX,
                           {"--exact", "passing::quiet"},
                           {{"GOLDEN_OUTPUT_LIMIT", value}, {"TEST_BACKTRACE", "0"}}});
        ASSERT_TRUE(ran.ok());
        EXPECT_EQ(suite::exit_code_of(ran.value()), 101) << value;
        EXPECT_EQ(suite::bytes_text(ran.value().stdout_bytes), "") << value;
        EXPECT_NE(
            suite::bytes_text(ran.value().stderr_bytes).find("GOLDEN_OUTPUT_LIMIT is `" + std::string(value) + "`"),
            std::string_view::npos)
            << suite::bytes_text(ran.value().stderr_bytes);
    }
}

}  // namespace
}  // namespace golden
