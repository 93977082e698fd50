// Checks of report output by independent tools: a real JSON parser (python3)
// and a real XML parser (xmllint). Output is handed over through a temporary
// file and the tool's standard output is read back.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace golden::fixture {

struct ToolAnswer {
    int exit_status = -1;
    std::string output;
};

// Runs `command` with `input` on its standard input.
inline ToolAnswer run_tool(const std::string& command, const std::string& input) {
    std::string path = (std::filesystem::temp_directory_path() / "golden_check_XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    ToolAnswer answer;
    if (::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size())) {
        if (FILE* pipe = popen((command + " < '" + path + "'").c_str(), "r")) {
            char buffer[4096];
            std::size_t got = 0;
            while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.output.append(buffer, got);
            const int status = pclose(pipe);
            answer.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    ::close(fd);
    std::filesystem::remove(path);
    return answer;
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
