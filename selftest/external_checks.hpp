// Checks of report output by independent tools: a real JSON parser (python3)
// and a real XML parser (xmllint). Output is handed over through a temporary
// file and the tool's standard output is read back. The tools are Linux
// programs: where they cannot be started (a Windows build under Wine), a test
// runs the rest of its assertions and then ends with
// GOLDEN_SKIP_WITHOUT_EXTERNAL_CHECKERS(), so the missing check shows as a skip.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "selftest/support/test_system.hpp"

namespace golden::fixture {

using selftest::external_checkers_available;

// Ends the test as skipped, after its other assertions, when the external
// checkers could not run here.
#define GOLDEN_SKIP_WITHOUT_EXTERNAL_CHECKERS()                                                \
    if (!::golden::fixture::external_checkers_available())                                   \
    GTEST_SKIP() << "python3 and xmllint are Linux programs that this build cannot start; " \
                    "the output was not checked by them"

struct ToolAnswer {
    int exit_status = -1;
    std::string output;
};

// Runs `command` with `input` on its standard input.
inline ToolAnswer run_tool(const std::string& command, const std::string& input) {
    std::random_device random;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("golden_check_" + std::to_string(random()) + std::to_string(random()));
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << input;
        if (!file.flush()) return {};
    }
    selftest::ShellAnswer answer = selftest::run_shell_command(command + " < '" + path.string() + "'");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return ToolAnswer{answer.exit_status, std::move(answer.output)};
}

// Every line is strict UTF-8 and parses as one JSON object.
inline ::testing::AssertionResult parses_as_json_lines(const std::string& text) {
    const ToolAnswer answer = run_tool(
        "python3 -c 'import json,sys\n"
        "for l in sys.stdin.buffer:\n"
        "    assert isinstance(json.loads(l.decode(\"utf-8\")), dict)\n"
        "' 2>&1",
        text);
    if (answer.exit_status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "python3's json rejected:\n" << text << "\n" << answer.output;
}

// The text of each line, a JSON string literal, decoded by the parser and
// handed back as UTF-8 bytes in hexadecimal, one line each.
inline std::string decode_json_strings_to_hex(const std::string& lines) {
    return run_tool(
               "python3 -c 'import json,sys\n"
               "for l in sys.stdin.buffer:\n"
               "    print(json.loads(l.decode(\"utf-8\")).encode(\"utf-8\").hex())\n"
               "'",
               lines)
        .output;
}

// The member `field` of each line's JSON object, decoded by the parser and
// handed back as UTF-8 bytes in hexadecimal, one line each.
inline std::string decode_json_member_to_hex(const std::string& lines, const std::string& field) {
    return run_tool("python3 -c 'import json,sys\n"
                    "for l in sys.stdin.buffer:\n"
                    "    print(json.loads(l.decode(\"utf-8\"))[\"" + field + "\"].encode(\"utf-8\").hex())\n"
                    "'",
                    lines)
        .output;
}

inline ::testing::AssertionResult is_well_formed_xml(const std::string& document) {
    const ToolAnswer answer = run_tool("/usr/bin/xmllint --noout - 2>&1", document);
    if (answer.exit_status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xmllint rejected:\n" << document << "\n" << answer.output;
}

}  // namespace golden::fixture
