// The golden case file: a transcript of commands and what each must do, that
// a person writes and reads without C++. One file is one case; its commands
// run one after another in one sandbox home.
//
//   # A comment.                      '#' lines and blank lines are kept as written
//   $ tool setup alpha                a command (words split as below, no shell)
//   $ LANG=C tool list --all          leading NAME=value words: extra environment
//   < a line of standard input        '<' lines right after their '$' line
//   > a line of standard output       expected standard output, line by line
//   ! a line of standard error        expected standard error, line by line
//   ? 0                               expected exit code
//
// A line is its marker, one blank and its text; the marker alone is an empty
// line. A command's '<', '>', '!' and '?' lines follow its '$' line with no
// other line between. No '>' (or '!') line means the stream must be empty;
// a command without its '?' line has not been recorded yet.
//
// Line suffixes: " (no-eol)" marks a last line without a line feed; " (esc)"
// says the text uses escapes: \\ \t \r and \xHH for any byte. "[..]" in a '>'
// or '!' line stands for any text within that line (a path, a time).
//
// Words of a '$' line: blanks separate them; 'single quotes' keep everything
// literally; "double quotes" keep everything but \" and \\; outside quotes a
// backslash keeps the next character literally; quoted parts and plain text
// next to each other make one word, and '' is an empty word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/values/result.hpp"

namespace golden::case_files {

// What is wrong with a case file, at a 1-based line.
struct FormatError {
    std::size_t line = 0;
    std::string message;
};

// One expected line of a stream: the literal pieces between its wildcards,
// already unescaped, and whether a line feed ends it.
struct PatternLine {
    std::vector<std::string> pieces;
    bool has_line_feed = true;
    std::string source;  // the file's line as written, for keeping it
};

enum class Expectation { Stdout, Stderr, ExitCode };

struct EnvironmentSetting {
    std::string name;
    std::string value;
};

struct CaseCommand {
    std::size_t line = 0;      // 1-based line of the '$'
    std::string command_text;  // the text after "$ "
    std::vector<EnvironmentSetting> environment;
    std::string program;
    std::vector<std::string> args;
    std::string input;
    std::vector<PatternLine> stdout_lines;
    std::vector<PatternLine> stderr_lines;
    std::optional<std::int32_t> exit_code;
    std::string exit_code_source;  // the '?' line as written
    // The file's lines [first, last) that hold the expectations (0-based); an
    // empty range where the command has none yet.
    std::size_t expectations_first = 0;
    std::size_t expectations_last = 0;
    // The kinds of expectation lines in the order they first stand.
    std::vector<Expectation> order;
};

struct CaseFile {
    std::vector<std::string> lines;  // without line feeds or a carriage return before them
    std::string line_ending = "\n";  // "\r\n" when the file's first line ends so
    bool ends_with_line_ending = true;
    std::vector<CaseCommand> commands;
};

[[nodiscard]] Result<CaseFile, FormatError> parse_case_file(std::string_view text);

// The words of a command line, by the quoting rules above.
[[nodiscard]] Result<std::vector<std::string>, std::string> split_words(std::string_view text);

// One line of actual output: its bytes without the line feed.
struct OutputLine {
    std::string_view text;
    bool has_line_feed = true;
};

// The lines of a stream; nothing for an empty stream.
std::vector<OutputLine> output_lines(std::string_view bytes);

bool line_matches(const PatternLine& pattern, const OutputLine& actual);

bool stream_matches(std::span<const PatternLine> patterns, std::string_view bytes);

// The file line that records `actual` after `marker`, escaped where needed.
std::string render_line(char marker, const OutputLine& actual);

// The lines that record `bytes` after `marker`, keeping every pattern line
// (as written) that still matches its line of the output in order.
std::vector<std::string> rerecord_stream(char marker, std::span<const PatternLine> patterns, std::string_view bytes);

// The expected text for a diff against `bytes`: lines whose pattern matched
// show the actual line, so only the differences stand out.
std::string expected_text(std::span<const PatternLine> patterns, std::string_view bytes);

// What one command did.
struct CommandResult {
    std::int32_t exit_code = 0;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

bool command_matches(const CaseCommand& command, const CommandResult& result);

// The file's text with every command of `results` recorded: commands whose
// expectations hold keep their lines, the others get their lines re-recorded
// (rerecord_stream). `results` may cover fewer commands than the file has.
std::string approved_text(const CaseFile& file, std::span<const CommandResult> results);

}  // namespace golden::case_files
