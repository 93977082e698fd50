// Fuzzes the golden case file: its parser and the round trip of recording
// and replaying. Input: a case file, then a byte 0x01, then what its
// commands did: for each command its standard output, its standard error and
// a byte for how it ended, the three separated by bytes 0x02. A file that
// parses, approved with those results, must parse again, every command of it
// must match what it did, and approving it again must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "golden/case_files/case_file_format.hpp"

namespace {

using golden::case_files::CommandResult;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// An ending from one byte: an exit code, the old "any signal" -1, or a signal
// by name or by number.
void set_ending(CommandResult& result, std::string_view byte) {
    const int value = byte.empty() ? 0 : static_cast<unsigned char>(byte[0]);
    if (value < 200) {
        result.exit_code = value - 100;
    } else if (value < 230) {
        result.exit_code = -1;
        result.signal = value % 2 == 0 ? "SIGKILL" : "signal " + std::to_string(value - 190);
    } else {
        result.exit_code = value * 1000;
    }
}

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto divider = input.find('\x01');
    const std::string_view text = input.substr(0, divider);
    (void)golden::case_files::split_words(text);
    auto parsed = golden::case_files::parse_case_file(text);
    if (!parsed) return 0;

    std::vector<std::string_view> parts =
        divider == std::string_view::npos ? std::vector<std::string_view>{} : split(input.substr(divider + 1), '\x02');
    std::vector<CommandResult> results(parsed.value().commands.size());
    for (std::size_t c = 0; c < results.size(); ++c) {
        if (3 * c < parts.size()) results[c].stdout_bytes = std::string(parts[3 * c]);
        if (3 * c + 1 < parts.size()) results[c].stderr_bytes = std::string(parts[3 * c + 1]);
        if (3 * c + 2 < parts.size()) set_ending(results[c], parts[3 * c + 2]);
    }
    const std::string approved = golden::case_files::approved_text(parsed.value(), results);
    auto replayed = golden::case_files::parse_case_file(approved);
    require(replayed.ok());
    require(replayed.value().commands.size() == results.size());
    for (std::size_t c = 0; c < results.size(); ++c) {
        require(golden::case_files::command_matches(replayed.value().commands[c], results[c]));
    }
    require(golden::case_files::approved_text(replayed.value(), results) == approved);
    return 0;
}
