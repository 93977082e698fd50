// The golden expectation files in tests/golden/vesk: <base>.exitcode holds the
// expected exit code, <base>.stdout the exact expected standard output. Read
// anew at every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runner/cases/check.hpp"
#include "runner/base/result.hpp"

namespace golden::suite {

std::filesystem::path golden_dir();

// The expected exit code of the case with golden base name `base`. An
// unreadable file or text that is not a signed 32-bit decimal fails the case.
std::int32_t golden_exit_code(std::string_view base);

// The expected standard output, byte for byte. An unreadable file fails the case.
Bytes golden_stdout(std::string_view base);

// The same two reads for a file at any path.
std::int32_t exit_code_from_file(const std::filesystem::path& file);
Bytes bytes_from_file(const std::filesystem::path& file);

enum class ParseIntErrorKind { Empty, InvalidDigit, PosOverflow, NegOverflow };

struct ParseIntError {
    ParseIntErrorKind kind;
};

// "Empty", "InvalidDigit", "PosOverflow" or "NegOverflow".
std::string kind_name(ParseIntErrorKind kind);

// Names the kind, e.g. "ParseIntError(InvalidDigit)".
std::string describe(const ParseIntError& error);

// `text` without leading and trailing Unicode White_Space characters.
std::string_view trim_white_space(std::string_view text);

// The exit-code text as a signed 32-bit decimal: white space around it is
// dropped, then an optional single + or - and one or more ASCII digits.
Result<std::int32_t, ParseIntError> parse_exit_code(std::string_view text);

}  // namespace golden::suite
