// Errors from the standard library's error codes: a code is read in its own
// category, so that a system code on Windows is not taken for an errno value.
#include "runner/platform/system_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "selftest/support/test_system.hpp"

namespace golden {
namespace {

TEST(IoErrorOfErrorCode, ReadsEachCodeInItsOwnCategory) {
    const IoError missing = selftest::missing_file_error();
    ASSERT_TRUE(missing.os_code.has_value());
    struct Row {
        const char* name;
        std::error_code code;
        IoError expected;
    };
    const Row rows[] = {
        {"generic category", std::make_error_code(std::errc::permission_denied), IoError::from_errno(EACCES)},
        {"system category", std::error_code(*missing.os_code, std::system_category()), missing},
    };
    for (const Row& row : rows) {
        IoError error = platform::io_error_of(row.code);
        EXPECT_EQ(describe(error), describe(row.expected)) << row.name;
        EXPECT_EQ(error.kind, row.expected.kind) << row.name;
    }
}

}  // namespace
}  // namespace golden
