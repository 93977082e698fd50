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
// Matchers of a '>' or '!' line, chosen by a suffix before " (esc)" and
// " (no-eol)" (as in "> \\d+\tok (esc) (re)"), so that no line written before
// them changes meaning:
//   > took [0-9]+ ms (re)     a regular expression (Perl-compatible, PCRE2)
//                             for the whole line; a build without PCRE2
//                             refuses the line with a message
//   > file-??.txt * (glob)    '*' any text, '?' any one character, '\' keeps
//                             the next character literally; "[..]" is text here
//   > [...]                   exactly this: any number of lines, none included
// A recorded line that would read as one of these is written with " (esc)".
//
// A stream matches when its lines match the pattern lines in order ("[...]"
// taking as many lines as needed). When it does not, the lines are paired
// for the failure's diff and for re-recording by one edit script
// (golden/edit_script): literal lines first, then the lines between them,
// each pattern with the output line at the same place when as many stand on
// both sides. Re-recording keeps every pattern line that matches its line as
// written and writes exactly the others from the output.
//
// Words of a '$' line: blanks separate them; 'single quotes' keep everything
// literally; "double quotes" keep everything but \" and \\; outside quotes a
// backslash keeps the next character literally; quoted parts and plain text
// next to each other make one word, and '' is an empty word.
// No shell runs: a |, &, ;, <, > or a file name pattern character (*, ?, [)
// outside quotes is refused with what to write instead (quote it, or
// `$ sh -c '...'`); $NAME is passed on as it is. " (esc)" at the end of a
// '$' line reads the escapes above, and \n, in each word after its quotes,
// for an argument holding a line feed. NUL bytes are refused.
//
//   $ cd DIR                          later commands start in DIR (relative,
//                                     inside the sandbox)
//   $ export NAME=value               later commands get the variable
//   ? SIGKILL                         the command was ended by that signal
//                                     ("? signal 40" where it has no name;
//                                     the old "? -1" takes any signal)
//
// The commands run in <sandbox>/work, a directory of their own that starts
// as a copy of <stem>.in/ beside the file when there is one. In their output
// the working directory reads [CWD] and the sandbox home [HOME], in what is
// compared and what is recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

struct LineRegex;  // a compiled " (re)" line (golden/case_files/line_regex.hpp)

enum class PatternKind : std::uint8_t {
    Text,      // literal pieces with "[..]" between them
    Glob,      // " (glob)": pieces[0] is the glob
    Regex,     // " (re)": pieces[0] is the expression, `regex` its compiled form
    AnyLines,  // "[...]": any number of lines
};

// One expected line of a stream: the literal pieces between its wildcards
// (or its glob or expression), already unescaped, and whether a line feed
// ends it.
struct PatternLine {
    PatternKind kind = PatternKind::Text;
    std::vector<std::string> pieces;
    std::shared_ptr<const LineRegex> regex;
    bool has_line_feed = true;
    std::string source;  // the file's line as written, for keeping it
};

enum class Expectation { Stdout, Stderr, ExitCode };

struct EnvironmentSetting {
    std::string name;
    std::string value;
};

// A '$ cd DIR' or '$ export NAME=value...' line: no program runs; the
// commands after it start in DIR, or get the variables.
struct StateChange {
    enum class Kind { ChangeDirectory, Export };
    std::size_t line = 0;  // 1-based line of the '$'
    Kind kind = Kind::ChangeDirectory;
    std::string directory;                     // for cd: relative to the working directory
    std::vector<EnvironmentSetting> settings;  // for export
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
    // The signal the '?' line names ("SIGKILL", or "signal 40" where the
    // system has no name for it); then exit_code is -1. Empty: an exit code.
    // "? -1" (a signal named no other way) accepts any signal.
    std::string exit_signal;
    std::string exit_code_source;  // the '?' line as written
    // The cd and export lines between the previous command and this one.
    std::vector<StateChange> state_before;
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
    // Each line's own ending ("\n" or "\r\n"; "" for a last line without
    // one), which approving keeps.
    std::vector<std::string> line_endings;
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

// The lines of a stream, as views into `bytes`; nothing for an empty stream.
std::vector<OutputLine> output_lines(std::string_view bytes);

// Whether one output line matches one pattern line; "[...]" matches any line.
bool line_matches(const PatternLine& pattern, const OutputLine& actual);

// Whether the stream's lines match the pattern lines in order, "[...]"
// standing for any number of lines.
bool stream_matches(std::span<const PatternLine> patterns, std::string_view bytes);

// The file line that records `actual` after `marker`, escaped where needed.
std::string render_line(char marker, const OutputLine& actual);

// The lines that record `bytes` after `marker`, keeping every pattern line
// (as written) that still matches its line of the output in order.
std::vector<std::string> rerecord_stream(char marker, std::span<const PatternLine> patterns, std::string_view bytes);

// The expected text for a diff against `bytes`: lines whose pattern matched
// show the actual line, so only the differences stand out.
std::string expected_text(std::span<const PatternLine> patterns, std::string_view bytes);

// For each pair of a literal line and the output line that stands in its
// place where either is long: where they first differ (the 1-based byte
// column) with a short excerpt of both around it, one line each, indented by
// two blanks; empty when there is nothing to say. A diff of two long lines
// shows little of where they part.
std::string long_line_differences(std::span<const PatternLine> patterns, std::string_view bytes);

// What one command did.
struct CommandResult {
    std::int32_t exit_code = 0;  // -1 when a signal ended the command
    std::string stdout_bytes;
    std::string stderr_bytes;
    std::string signal = {};  // the signal that ended it, as a '?' line names it; empty: it exited
};

bool command_matches(const CaseCommand& command, const CommandResult& result);

// The file's text with every command of `results` recorded: commands whose
// expectations hold keep their lines, the others get their lines re-recorded
// (rerecord_stream). `results` may cover fewer commands than the file has.
std::string approved_text(const CaseFile& file, std::span<const CommandResult> results);

}  // namespace golden::case_files
