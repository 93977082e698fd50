// The golden expectation files in the suite's golden directory
// (SuiteProfile::golden_dir): <base>.exitcode holds the
// expected exit code, <base>.stdout the exact expected standard output. Read
// anew at every call. A golden file that cannot be read fails with
// "Failed to read " + its path + ": " + the error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runner/cases/check.hpp"
#include "runner/values/io_error.hpp"
#include "runner/values/result.hpp"

namespace golden::suite {

// The directory the golden files' repository paths start from: the project
// directory, unless a ScopedGoldenRoot points it elsewhere.
std::filesystem::path golden_root();

// golden_root() joined with the profile's golden_dir.
std::filesystem::path golden_dir();

// The golden file of base name `base` with `extension` (".exitcode", ".stdout").
std::filesystem::path golden_file(std::string_view base, std::string_view extension);

// The file's path under golden_root() with forward slashes, such as
// "tests/golden/tool/setup.exitcode"; the full path for a file elsewhere.
std::string repository_path(const std::filesystem::path& file);
// The same under `root`, for many files at once: golden_root() looked up once.
std::string repository_path(const std::filesystem::path& file, const std::filesystem::path& root);

// For the suite's own tests, which must never rewrite the project's golden
// files: while it lives, golden_root() is `root`. Process-wide, so only for
// tests that run no case on another thread meanwhile.
class ScopedGoldenRoot {
public:
    explicit ScopedGoldenRoot(std::filesystem::path root);
    ~ScopedGoldenRoot();
    ScopedGoldenRoot(const ScopedGoldenRoot&) = delete;
    ScopedGoldenRoot& operator=(const ScopedGoldenRoot&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

// The expected exit code of the case with golden base name `base`. An
// unreadable file or text that is not a signed 32-bit decimal fails the case
// at `where`.
std::int32_t golden_exit_code(std::string_view base, SourcePosition where = SourcePosition::current());

// The expected standard output, byte for byte. An unreadable file fails the case.
Bytes golden_stdout(std::string_view base, SourcePosition where = SourcePosition::current());

// The same two reads for a file at any path.
std::int32_t exit_code_from_file(const std::filesystem::path& file, SourcePosition where = SourcePosition::current());
Bytes bytes_from_file(const std::filesystem::path& file, SourcePosition where = SourcePosition::current());

// For explain mode, when `file` does not exist: a line that names it and says
// how to create it from what the tool does; nothing when it exists or cannot
// be looked at.
std::optional<std::string> missing_golden_advice(const std::filesystem::path& file);

// The same line with the command that creates the suite's golden file of
// base name `base` (the case golden_<base>), when the profile names the
// suite's command (SuiteProfile::suite_command).
std::optional<std::string> missing_golden_advice(const std::filesystem::path& file, std::string_view base);

// Before an approving run rewrites files in `directory`: removes the
// temporaries that an approving run killed while it wrote left there (see
// platform::remove_abandoned_temporaries), once per directory and process,
// and names each removed file, or a directory that could not be listed, on
// the calling case's output.
void clear_abandoned_temporaries(const std::filesystem::path& directory);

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
