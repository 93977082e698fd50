// Checks of report output by independent parsers, compiled into every build:
// nlohmann's JSON parser reads the JSON lines, and the strict well-formedness
// check of selftest/support/xml_well_formed.hpp reads the JUnit documents,
// with xmllint as a second opinion where it can be started (Linux; a Windows
// build under Wine cannot start it). run_tool hands text to a program of this
// host, for the tests that need one more.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "golden_build_paths.hpp"
#include "selftest/support/test_system.hpp"

namespace golden::fixture {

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

// `bytes` in lowercase hexadecimal, two digits a byte.
std::string to_hex(std::string_view bytes);

// Every line is strict UTF-8 (no byte order mark either) and one JSON object
// whose objects name each member once. A line ends at each line feed; the
// last one needs none.
::testing::AssertionResult parses_as_json_lines(const std::string& text);

// parses_as_json_lines, and every line is an event of the JSON event stream
// or listing that docs/json-stream.schema.json describes, checked by
// scripts/check-json-stream.py (Debian's python3-jsonschema) where it can be
// started (Linux).
::testing::AssertionResult is_json_event_stream(const std::string& text);

// The text of each line, a JSON string literal, decoded by the parser and
// handed back as UTF-8 bytes in hexadecimal, one line each. A line that is
// no string literal gives a line naming the fault instead.
std::string decode_json_strings_to_hex(const std::string& lines);

// The member `field` of each line's JSON object, decoded by the parser and
// handed back as UTF-8 bytes in hexadecimal, one line each; a line naming the
// fault where there is no such string member.
std::string decode_json_member_to_hex(const std::string& lines, const std::string& field);

// `document` is well-formed XML 1.0 in UTF-8, by the project's own check and,
// where it can be started, by xmllint too.
::testing::AssertionResult is_well_formed_xml(const std::string& document);

// Validates `file` against `schema`, a file of selftest/schemas, with
// xmllint (a Linux program).
inline ::testing::AssertionResult valid_against_schema(const std::filesystem::path& file, const std::string& schema) {
    const std::string path = std::string(GOLDEN_SOURCE_DIR) + "/selftest/schemas/" + schema;
    const ToolAnswer answer = run_tool("/usr/bin/xmllint --noout --schema '" + path + "' '" + file.string() + "' 2>&1", "");
    if (answer.exit_status == 0) return ::testing::AssertionSuccess();
    std::ifstream in(file, std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ::testing::AssertionFailure() << schema << " rejects:\n" << document << "\n" << answer.output;
}

// Validates the JUnit report file `file` against the Ant schema JUnit.xsd
// as far as that schema reaches: through selftest/schemas/ant-schema-view.xsl
// (xsltproc), which leaves out the parts the schema predates (a testcase's
// `file`, the `skipped` count, the skipped testcases); junit-10.xsd checks
// those.
inline ::testing::AssertionResult valid_against_ant_schema(const std::filesystem::path& file) {
    const std::string schemas = std::string(GOLDEN_SOURCE_DIR) + "/selftest/schemas/";
    // A group, so that run_tool's input goes to the group and xmllint reads the pipe.
    const ToolAnswer answer = run_tool("{ /usr/bin/xsltproc '" + schemas + "ant-schema-view.xsl' '" + file.string() +
                                           "' | /usr/bin/xmllint --noout --schema '" + schemas + "JUnit.xsd' -; } 2>&1",
                                       "");
    if (answer.exit_status == 0) return ::testing::AssertionSuccess();
    std::ifstream in(file, std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ::testing::AssertionFailure() << "JUnit.xsd rejects the view of:\n" << document << "\n" << answer.output;
}

}  // namespace golden::fixture
