// Reading, matching and re-recording golden case files.
#include "golden/case_files/case_file_format.hpp"

#include <algorithm>
#include <charconv>

#include "golden/case_files/line_regex.hpp"
#include "golden/edit_script.hpp"
#include "golden/line_index.hpp"
#include "runner/base/lossy_text.hpp"

namespace golden::case_files {

namespace {

constexpr std::string_view kWildcard = "[..]";
constexpr std::string_view kAnyLines = "[...]";
constexpr std::string_view kNoEol = " (no-eol)";
constexpr std::string_view kEscaped = " (esc)";
constexpr std::string_view kRegex = " (re)";
constexpr std::string_view kGlob = " (glob)";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// `line_feeds`: \n stands for a line feed too (in the words of a '$' line;
// a '<', '>' or '!' line is one line already).
Result<std::string, std::string> unescape(std::string_view text, bool line_feeds = false) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) return Err{std::string("a backslash ends the text; write \\\\ for a backslash")};
        char next = text[++i];
        if (next == '\\') out += '\\';
        else if (next == 't') out += '\t';
        else if (next == 'r') out += '\r';
        else if (line_feeds && next == 'n') out += '\n';
        else if (next == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) && hex_digit(text[i + 2])) {
            out += static_cast<char>(*hex_digit(text[i + 1]) * 16 + *hex_digit(text[i + 2]));
            i += 2;
        } else {
            return Err{"unknown escape \\" + std::string(1, next) + "; the escapes are \\\\, \\t, \\r" +
                       (line_feeds ? ", \\n" : "") + " and \\xHH"};
        }
    }
    return out;
}

// The text of a '<', '>' or '!' line after its marker, with its suffixes.
struct LineText {
    std::string_view text;
    bool escaped = false;
    bool has_line_feed = true;
};

LineText line_text(std::string_view content) {
    LineText line{content};
    if (line.text.ends_with(kNoEol)) {
        line.text.remove_suffix(kNoEol.size());
        line.has_line_feed = false;
    }
    if (line.text.ends_with(kEscaped)) {
        line.text.remove_suffix(kEscaped.size());
        line.escaped = true;
    }
    return line;
}

// Whether a glob's backslashes each keep a character.
std::optional<std::string> glob_error(std::string_view glob) {
    for (std::size_t i = 0; i < glob.size(); ++i) {
        if (glob[i] != '\\') continue;
        if (i + 1 == glob.size()) return "a backslash ends the glob; write \\\\ for a backslash";
        ++i;
    }
    return std::nullopt;
}

Result<PatternLine, std::string> pattern_line(std::string_view content, std::string_view source) {
    PatternLine pattern;
    pattern.source = std::string(source);
    if (content == kAnyLines) {
        pattern.kind = PatternKind::AnyLines;
        pattern.pieces.emplace_back(kAnyLines);
        return pattern;
    }
    // The suffixes from the end: (no-eol), then the matcher, then (esc).
    std::string_view text = content;
    if (text.ends_with(kNoEol)) {
        text.remove_suffix(kNoEol.size());
        pattern.has_line_feed = false;
    }
    if (text.ends_with(kRegex)) {
        text.remove_suffix(kRegex.size());
        pattern.kind = PatternKind::Regex;
    } else if (text.ends_with(kGlob)) {
        text.remove_suffix(kGlob.size());
        pattern.kind = PatternKind::Glob;
    }
    const bool escaped = text.ends_with(kEscaped);
    if (escaped) text.remove_suffix(kEscaped.size());
    auto decoded = [&](std::string_view piece) -> Result<std::string, std::string> {
        if (!escaped) return std::string(piece);
        return unescape(piece);
    };
    if (pattern.kind != PatternKind::Text) {
        auto expression = decoded(text);
        if (!expression) return Err{std::move(expression).error()};
        pattern.pieces.push_back(std::move(expression).value());
        if (pattern.kind == PatternKind::Glob) {
            if (auto error = glob_error(pattern.pieces[0])) return Err{std::move(*error)};
        } else {
            auto regex = compile_line_regex(pattern.pieces[0]);
            if (!regex) return Err{std::move(regex).error()};
            pattern.regex = std::move(regex).value();
        }
        return pattern;
    }
    std::string_view rest = text;
    while (true) {
        std::size_t at = rest.find(kWildcard);
        auto piece = decoded(rest.substr(0, at));
        if (!piece) return Err{std::move(piece).error()};
        pattern.pieces.push_back(std::move(piece).value());
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + kWildcard.size());
    }
    return pattern;
}

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// NAME=value with NAME a variable name: an environment setting.
std::optional<EnvironmentSetting> environment_setting(const std::string& word) {
    std::size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0 || !is_name_start(word[0])) return std::nullopt;
    if (!std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals), is_name_char)) return std::nullopt;
    return EnvironmentSetting{word.substr(0, equals), word.substr(equals + 1)};
}

std::optional<Expectation> expectation_of(char marker) {
    if (marker == '>') return Expectation::Stdout;
    if (marker == '!') return Expectation::Stderr;
    if (marker == '?') return Expectation::ExitCode;
    return std::nullopt;
}

// "SIGKILL" or "signal 9": a '?' line that names the signal that ended the command.
std::optional<std::string> signal_text(std::string_view text) {
    auto upper_or_digit = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    if (text.size() > 3 && text.starts_with("SIG") && std::all_of(text.begin() + 3, text.end(), upper_or_digit)) {
        return std::string(text);
    }
    constexpr std::string_view kSignal = "signal ";
    if (!text.starts_with(kSignal)) return std::nullopt;
    std::string_view number = text.substr(kSignal.size());
    int value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || value <= 0 ||
        number.starts_with('0')) {
        return std::nullopt;
    }
    return std::string(text);
}

Result<std::int32_t, std::string> exit_code_text(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return Err{"the exit code `" + std::string(text) +
                   "` is not a whole number from -2147483648 to 2147483647, nor a signal such as SIGKILL or "
                   "`signal 9`"};
    }
    return value;
}

// Whether the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A line a person could not read back as written: control bytes, bytes that
// are not UTF-8, blanks at its end, or text the format would take otherwise.
bool needs_escapes(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return true;
    }
    if (!text.empty() && is_blank(text.back())) return true;
    return text.find(kWildcard) != std::string_view::npos || text.ends_with(kEscaped) || text.ends_with(kNoEol) ||
           text.ends_with(kRegex) || text.ends_with(kGlob) || text == kAnyLines || !valid_utf8(text);
}

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        const bool last = i + 1 == text.size();
        if (text[i] == '\\') out += "\\\\";
        else if (text[i] == '\t') out += "\\t";
        else if (text[i] == '\r') out += "\\r";
        else if (byte < 0x20 || byte == 0x7F || byte >= 0x80 || text[i] == '[' || (last && text[i] == ' ')) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += text[i];
        }
    }
    return out;
}

// The words of a '$' line's text: split_words, and with " (esc)" at its end,
// each word's escapes read (\n for a line feed among them).
Result<std::vector<std::string>, std::string> command_words(std::string_view content) {
    const bool escaped_words = content.ends_with(kEscaped);
    if (escaped_words) content.remove_suffix(kEscaped.size());
    auto words = split_words(content);
    if (!words || !escaped_words) return words;
    for (std::string& word : words.value()) {
        auto decoded = unescape(word, true);
        if (!decoded) return Err{std::move(decoded).error()};
        if (decoded.value().find('\0') != std::string::npos) {
            return Err{std::string("an argument holds a NUL byte (\\x00), which no argument can carry")};
        }
        word = std::move(decoded).value();
    }
    return words;
}

// A '$ cd DIR' or '$ export NAME=value...' line, from its words.
Result<StateChange, std::string> state_change(std::size_t index, const std::vector<EnvironmentSetting>& environment,
                                              std::span<const std::string> words) {
    if (!environment.empty()) {
        return Err{"`" + words[0] + "` takes no NAME=value words before it; it runs no program"};
    }
    StateChange change;
    change.line = index + 1;
    if (words[0] == "cd") {
        if (words.size() != 2 || words[1].empty()) {
            return Err{std::string("write `$ cd DIR` with one directory, relative to the working directory")};
        }
        change.kind = StateChange::Kind::ChangeDirectory;
        change.directory = words[1];
        return change;
    }
    change.kind = StateChange::Kind::Export;
    if (words.size() < 2) return Err{std::string("write `$ export NAME=value` with at least one variable")};
    for (const std::string& word : words.subspan(1)) {
        auto setting = environment_setting(word);
        if (!setting) return Err{"`" + word + "` is not NAME=value; write `$ export NAME=value`"};
        change.settings.push_back(std::move(*setting));
    }
    return change;
}

// The file being read and the first thing found wrong with it.
struct Parser {
    CaseFile file;
    std::optional<FormatError> error;

    void fail(std::size_t index, std::string message) {
        if (!error) error = FormatError{index + 1, std::move(message)};
    }
};

}  // namespace

namespace {

// The word as written: from `start` to the next blank outside quotes.
std::string_view raw_word(std::string_view text, std::size_t start) {
    std::size_t end = start;
    char quote = 0;
    for (; end < text.size(); ++end) {
        if (quote != 0) {
            if (text[end] == quote) quote = 0;
        } else if (text[end] == '\'' || text[end] == '"') {
            quote = text[end];
        } else if (text[end] == '\\') {
            ++end;
        } else if (is_blank(text[end])) {
            break;
        }
    }
    return text.substr(start, std::min(end, text.size()) - start);
}

// What a shell would make of `c` outside quotes where a case file passes it
// on as it is, as the text of an error; nothing for a plain character. A
// '$' stays plain: `$HOME` reaches the program as those five characters.
std::optional<std::string> shell_meaning(char c, std::string_view word) {
    const std::string shown = "`" + std::string(word) + "`";
    if (std::string_view("|&;<>").find(c) != std::string_view::npos) {
        return "`" + std::string(1, c) + "` outside quotes in " + shown +
               " is shell syntax (a pipe, redirection or list), and a case file runs no shell: write "
               "`$ sh -c '...'` to run the line through a shell, or quote the word to pass it on as it is";
    }
    if (c == '*' || c == '?' || c == '[') {
        return "`" + std::string(1, c) + "` outside quotes in " + shown +
               " is a file name pattern to a shell, and a case file expands none: quote the word to pass it on "
               "as it is, or write `$ sh -c '...'` to have a shell expand it";
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<std::string>, std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    std::size_t word_start = 0;  // where the word's text starts in `text`
    if (text.find('\0') != std::string_view::npos) {
        return Err{std::string("the command line holds a NUL byte, which no argument can carry")};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (is_blank(c)) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        if (!in_word) word_start = i;
        in_word = true;
        if (c == '\'') {
            std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return Err{std::string("a single quote is not closed")};
            word.append(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                if (text[j] == '\\' && j + 1 < text.size() && (text[j + 1] == '"' || text[j + 1] == '\\')) ++j;
                word += text[j];
            }
            if (j >= text.size()) return Err{std::string("a double quote is not closed")};
            i = j;
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return Err{std::string("a backslash ends the line; quote it as '\\'")};
            word += text[++i];
        } else {
            if (auto meaning = shell_meaning(c, raw_word(text, word_start))) return Err{std::move(*meaning)};
            word += c;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

Result<CaseFile, FormatError> parse_case_file(std::string_view text) {
    Parser parser;
    CaseFile& file = parser.file;
    file.ends_with_line_ending = text.empty() || text.ends_with('\n');
    std::size_t first_end = text.find('\n');
    if (first_end != std::string_view::npos && first_end > 0 && text[first_end - 1] == '\r') file.line_ending = "\r\n";
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        const bool carriage_return = end != std::string_view::npos && line.ends_with('\r');
        // A carriage return is a line ending only before a line feed; a last
        // line without one keeps it as text, so re-recording loses no byte.
        if (carriage_return) line.remove_suffix(1);
        file.lines.emplace_back(line);
        file.line_endings.emplace_back(end == std::string_view::npos ? "" : carriage_return ? "\r\n" : "\n");
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }

    CaseCommand* command = nullptr;  // the command whose lines may follow
    std::vector<StateChange> state_changes;  // the cd and export lines since the last command
    bool expectations_started = false;
    for (std::size_t index = 0; index < file.lines.size() && !parser.error; ++index) {
        const std::string& line = file.lines[index];
        if (line.empty() || std::all_of(line.begin(), line.end(), is_blank) || line.starts_with('#')) {
            command = nullptr;
            continue;
        }
        const char marker = line[0];
        if (line.size() > 1 && line[1] != ' ') {
            if (std::string_view("$<>!?").find(marker) != std::string_view::npos) {
                parser.fail(index, std::string("put one blank between '") + marker + "' and the text");
            } else {
                parser.fail(index, "a line starts with $ (a command), < (its input), > (standard output), "
                                   "! (standard error), ? (exit code) or # (a comment), or is blank");
            }
            continue;
        }
        const std::string_view content = line.size() > 2 ? std::string_view(line).substr(2) : std::string_view();
        if (marker == '$') {
            auto words = command_words(content);
            if (!words) {
                parser.fail(index, std::move(words).error());
                continue;
            }
            std::size_t word = 0;
            std::vector<EnvironmentSetting> environment;
            for (; word < words.value().size(); ++word) {
                auto setting = environment_setting(words.value()[word]);
                if (!setting) break;
                environment.push_back(std::move(*setting));
            }
            if (word == words.value().size()) {
                parser.fail(index, "the command names no program");
                continue;
            }
            std::span<const std::string> rest = std::span(words.value()).subspan(word);
            command = nullptr;
            if (rest[0] == "cd" || rest[0] == "export") {
                auto change = state_change(index, environment, rest);
                if (!change) {
                    parser.fail(index, std::move(change).error());
                    continue;
                }
                state_changes.push_back(std::move(change).value());
                continue;
            }
            CaseCommand next;
            next.line = index + 1;
            next.command_text = std::string(content);
            next.environment = std::move(environment);
            next.program = rest[0];
            next.args.assign(rest.begin() + 1, rest.end());
            next.state_before = std::move(state_changes);
            state_changes.clear();
            next.expectations_first = next.expectations_last = index + 1;
            file.commands.push_back(std::move(next));
            command = &file.commands.back();
            expectations_started = false;
            continue;
        }
        if (command == nullptr) {
            if (!state_changes.empty() && state_changes.back().line == index &&
                std::string_view("<>!?").find(marker) != std::string_view::npos) {
                parser.fail(index, std::string("this '") + marker +
                                       "' line follows a cd or export line, which runs no program: it takes no "
                                       "input and prints nothing");
            } else if (std::string_view("<>!?").find(marker) != std::string_view::npos) {
                parser.fail(index, std::string("this '") + marker +
                                       "' line belongs to no command: a command's lines follow its '$' line "
                                       "with no blank or comment line between");
            } else {
                parser.fail(index, "a line starts with $ (a command), < (its input), > (standard output), "
                                   "! (standard error), ? (exit code) or # (a comment), or is blank");
            }
            continue;
        }
        if (marker == '<') {
            if (expectations_started) {
                parser.fail(index, "standard input ('<' lines) comes right after its command, before what it prints");
                continue;
            }
            LineText input = line_text(content);
            std::string bytes(input.text);
            if (input.escaped) {
                auto decoded = unescape(input.text);
                if (!decoded) {
                    parser.fail(index, std::move(decoded).error());
                    continue;
                }
                bytes = std::move(decoded).value();
            }
            command->input += bytes;
            if (input.has_line_feed) command->input += '\n';
            command->expectations_first = command->expectations_last = index + 1;
            continue;
        }
        auto kind = expectation_of(marker);
        if (!kind) {
            parser.fail(index, "a line starts with $ (a command), < (its input), > (standard output), "
                               "! (standard error), ? (exit code) or # (a comment), or is blank");
            continue;
        }
        expectations_started = true;
        command->expectations_last = index + 1;
        if (std::find(command->order.begin(), command->order.end(), *kind) == command->order.end()) {
            command->order.push_back(*kind);
        }
        if (*kind == Expectation::ExitCode) {
            if (command->exit_code) {
                parser.fail(index, "the command has a second exit code ('?' line)");
                continue;
            }
            if (auto signal = signal_text(content)) {
                command->exit_code = -1;
                command->exit_signal = std::move(*signal);
                command->exit_code_source = line;
                continue;
            }
            auto code = exit_code_text(content);
            if (!code) {
                parser.fail(index, std::move(code).error());
                continue;
            }
            command->exit_code = code.value();
            command->exit_code_source = line;
            continue;
        }
        std::vector<PatternLine>& stream = *kind == Expectation::Stdout ? command->stdout_lines : command->stderr_lines;
        if (!stream.empty() && !stream.back().has_line_feed) {
            parser.fail(index, "a line follows one marked (no-eol), which must be the stream's last");
            continue;
        }
        auto pattern = pattern_line(content, line);
        if (!pattern) {
            parser.fail(index, std::move(pattern).error());
            continue;
        }
        stream.push_back(std::move(pattern).value());
    }
    if (!parser.error && !state_changes.empty()) {
        parser.fail(state_changes.back().line - 1, "no command follows this cd or export line; it would change nothing");
    }
    if (!parser.error && file.commands.empty()) {
        parser.fail(file.lines.empty() ? 0 : file.lines.size() - 1, "the case file has no command ('$' line)");
    }
    if (parser.error) return Err{std::move(*parser.error)};
    return std::move(parser.file);
}

std::vector<OutputLine> output_lines(std::string_view bytes) {
    std::vector<OutputLine> lines;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(OutputLine{bytes, false});
            break;
        }
        lines.push_back(OutputLine{bytes.substr(0, end), true});
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

namespace {

// The lines of a stream by number, as views, at 4 bytes a line: output of
// millions of lines is paired without a list of its lines.
class OutputLineIndex {
public:
    explicit OutputLineIndex(std::string_view bytes) : index_(bytes) {}

    std::size_t size() const { return index_.size(); }

    OutputLine operator[](std::size_t i) const {
        std::string_view text = index_.with_feed(i);
        const bool has_line_feed = text.ends_with('\n');
        if (has_line_feed) text.remove_suffix(1);
        return OutputLine{text, has_line_feed};
    }

private:
    suite::LineIndex index_;
};

// The bytes of the character that starts at `at`: a UTF-8 sequence, or one
// byte where the text is not UTF-8 there.
std::size_t character_length(std::string_view text, std::size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    if (at + length > text.size() || !valid_utf8(text.substr(at, length))) return 1;
    return length;
}

// '*' any text, '?' one character, '\' keeps the next character. After a
// mismatch the last '*' takes one more character and matching goes on from
// there, which finds a match whenever there is one.
bool glob_matches(std::string_view glob, std::string_view text) {
    std::size_t g = 0;
    std::size_t t = 0;
    std::size_t star_glob = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star_glob = ++g;
            star_text = t;
            continue;
        }
        if (g < glob.size() && glob[g] == '?') {
            ++g;
            t += character_length(text, t);
            continue;
        }
        if (g < glob.size()) {
            const bool escaped = glob[g] == '\\' && g + 1 < glob.size();
            if (text[t] == glob[escaped ? g + 1 : g]) {
                g += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (star_glob == std::string_view::npos) return false;
        star_text += character_length(text, star_text);
        t = star_text;
        g = star_glob;
    }
    while (g < glob.size() && glob[g] == '*') ++g;
    return g == glob.size();
}

bool text_matches(const std::vector<std::string>& pieces, std::string_view rest) {
    if (pieces.size() == 1) return rest == pieces[0];
    if (!rest.starts_with(pieces.front())) return false;
    rest.remove_prefix(pieces.front().size());
    // Each middle piece at its first place after the previous one; the last
    // piece must end the line.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        std::size_t at = rest.find(pieces[i]);
        if (at == std::string_view::npos) return false;
        rest.remove_prefix(at + pieces[i].size());
    }
    return rest.size() >= pieces.back().size() && rest.ends_with(pieces.back());
}

bool is_literal(const PatternLine& pattern) { return pattern.kind == PatternKind::Text && pattern.pieces.size() == 1; }

// The output line that starts at byte `at` (before `bytes.size()`), and where
// the next one starts.
std::pair<OutputLine, std::size_t> line_from(std::string_view bytes, std::size_t at) {
    const std::size_t feed = bytes.find('\n', at);
    if (feed == std::string_view::npos) return {OutputLine{bytes.substr(at), false}, bytes.size()};
    return {OutputLine{bytes.substr(at, feed - at), true}, feed + 1};
}

// Where the output line that ends at byte `end` (after 0) starts.
std::size_t start_of_line_before(std::string_view bytes, std::size_t end) {
    if (end < 2) return 0;
    const std::size_t feed = bytes.rfind('\n', end - 2);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

// Whether `patterns` match the lines from byte `at` one by one, all of them
// ending by byte `limit`; answers where the line after them starts.
std::optional<std::size_t> segment_matches(std::span<const PatternLine> patterns, std::string_view bytes,
                                           std::size_t at, std::size_t limit) {
    for (const PatternLine& pattern : patterns) {
        if (at >= limit) return std::nullopt;
        auto [line, next] = line_from(bytes, at);
        if (next > limit || !line_matches(pattern, line)) return std::nullopt;
        at = next;
    }
    return at;
}

// The pattern lines as runs between "[...]" lines: the first run must match
// at the start, the last at the end, each one between at its first place
// after the one before (the first place leaves the most room to the rest).
// The output is walked from its two ends, so a run that needs no place in
// the middle reads only the lines it matches.
bool lines_match(std::span<const PatternLine> patterns, std::string_view bytes) {
    std::vector<std::span<const PatternLine>> segments;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= patterns.size(); ++i) {
        if (i == patterns.size() || patterns[i].kind == PatternKind::AnyLines) {
            segments.push_back(patterns.subspan(begin, i - begin));
            begin = i + 1;
        }
    }
    if (segments.size() == 1) {
        auto end = segment_matches(patterns, bytes, 0, bytes.size());
        return end && *end == bytes.size();
    }
    auto front_end = segment_matches(segments.front(), bytes, 0, bytes.size());
    if (!front_end) return false;
    // The last run, from the output's last line back, each line after the
    // first run.
    const std::span<const PatternLine> last = segments.back();
    std::size_t last_at = bytes.size();
    for (std::size_t k = last.size(); k > 0; --k) {
        if (last_at <= *front_end) return false;
        const std::size_t start = start_of_line_before(bytes, last_at);
        if (start < *front_end || !line_matches(last[k - 1], line_from(bytes, start).first)) return false;
        last_at = start;
    }
    std::size_t next = *front_end;
    for (std::size_t s = 1; s + 1 < segments.size(); ++s) {
        while (true) {
            if (next > last_at || (next == last_at && !segments[s].empty())) return false;
            if (auto end = segment_matches(segments[s], bytes, next, last_at)) {
                next = *end;
                break;
            }
            next = line_from(bytes, next).second;
        }
    }
    return true;
}

}  // namespace

bool line_matches(const PatternLine& pattern, const OutputLine& actual) {
    if (pattern.kind == PatternKind::AnyLines) return true;
    if (pattern.has_line_feed != actual.has_line_feed) return false;
    switch (pattern.kind) {
        case PatternKind::Glob: return glob_matches(pattern.pieces[0], actual.text);
        case PatternKind::Regex: return pattern.regex && regex_matches(*pattern.regex, actual.text);
        default: return text_matches(pattern.pieces, actual.text);
    }
}

// Line by line as the bytes are read: no list of the output's lines.
bool stream_matches(std::span<const PatternLine> patterns, std::string_view bytes) {
    return lines_match(patterns, bytes);
}

std::string render_line(char marker, const OutputLine& actual) {
    std::string line(1, marker);
    if (!actual.text.empty() || !actual.has_line_feed) line += ' ';
    if (needs_escapes(actual.text)) line += escaped(actual.text) + std::string(kEscaped);
    else line += actual.text;
    if (!actual.has_line_feed) line += kNoEol;
    return line;
}

namespace {

using suite::Edit;
using suite::EditScript;

// How pattern lines and output lines stand to each other, as runs in the
// order of both.
enum class Pairing : std::uint8_t {
    Kept,      // patterns[pattern + k] matches lines[line + k]
    Changed,   // patterns[pattern + k] stands where lines[line + k] is and does not match it
    Removed,   // patterns[pattern + k] has no line
    Added,     // lines[line + k] has no pattern
    Absorbed,  // the "[...]" at patterns[pattern] takes lines[line + k] (count may be 0)
};

struct PairRun {
    Pairing kind;
    std::size_t pattern;
    std::size_t line;
    std::size_t count;
};

class PairBuilder {
public:
    void add(Pairing kind, std::size_t pattern, std::size_t line, std::size_t count) {
        if (count == 0 && kind != Pairing::Absorbed) return;
        if (!runs_.empty() && kind != Pairing::Absorbed) {
            PairRun& last = runs_.back();
            const bool pattern_moves = kind != Pairing::Added;
            const bool line_moves = kind != Pairing::Removed;
            if (last.kind == kind && pattern == last.pattern + (pattern_moves ? last.count : 0) &&
                line == last.line + (line_moves ? last.count : 0)) {
                last.count += count;
                return;
            }
        }
        runs_.push_back({kind, pattern, line, count});
    }

    const std::vector<PairRun>& raw() const { return runs_; }

    // Output lines added right after (or else right before) a "[...]" are
    // its own: it stands for any number of lines.
    std::vector<PairRun> take() {
        std::vector<PairRun> runs;
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            PairRun run = runs_[r];
            if (run.kind == Pairing::Added && !runs.empty() && runs.back().kind == Pairing::Absorbed &&
                runs.back().line + runs.back().count == run.line) {
                runs.back().count += run.count;
                continue;
            }
            if (run.kind == Pairing::Added && r + 1 < runs_.size() && runs_[r + 1].kind == Pairing::Absorbed &&
                runs_[r + 1].line == run.line + run.count) {
                runs_[r + 1].line = run.line;
                runs_[r + 1].count += run.count;
                continue;
            }
            runs.push_back(run);
        }
        return runs;
    }

private:
    std::vector<PairRun> runs_;
};

// Patterns and lines with no pairing known between them: each pattern takes
// the next line in turn ("[...]" takes none), the rest are removed or added.
void pair_in_turn(std::span<const PatternLine> patterns, const OutputLineIndex& lines, std::size_t pattern,
                  std::size_t pattern_end, std::size_t line, std::size_t line_end, PairBuilder& out) {
    for (; pattern < pattern_end; ++pattern) {
        if (patterns[pattern].kind == PatternKind::AnyLines) {
            out.add(Pairing::Absorbed, pattern, line, 0);
        } else if (line < line_end) {
            out.add(line_matches(patterns[pattern], lines[line]) ? Pairing::Kept : Pairing::Changed, pattern, line, 1);
            ++line;
        } else {
            out.add(Pairing::Removed, pattern, line, 1);
        }
    }
    out.add(Pairing::Added, pattern_end, line, line_end - line);
}

// Calls `gap` for each stretch between kept runs and `kept` for each kept run.
template <typename Kept, typename Gap>
void walk_script(const EditScript& script, std::size_t pattern, std::size_t line, Kept kept, Gap gap) {
    std::size_t r = 0;
    while (r < script.runs.size()) {
        if (script.runs[r].edit == Edit::Keep) {
            kept(script.runs[r]);
            pattern = script.runs[r].old_line + script.runs[r].count;
            line = script.runs[r].new_line + script.runs[r].count;
            ++r;
            continue;
        }
        std::size_t pattern_end = pattern;
        std::size_t line_end = line;
        for (; r < script.runs.size() && script.runs[r].edit != Edit::Keep; ++r) {
            if (script.runs[r].edit == Edit::Remove) pattern_end = script.runs[r].old_line + script.runs[r].count;
            else line_end = script.runs[r].new_line + script.runs[r].count;
        }
        gap(pattern, pattern_end, line, line_end);
        pattern = pattern_end;
        line = line_end;
    }
}

// Pairs a stretch by the edit script under the full matching rule.
void pair_by_script(std::span<const PatternLine> patterns, const OutputLineIndex& lines, std::size_t pattern,
                    std::size_t pattern_end, std::size_t line, std::size_t line_end, PairBuilder& out) {
    const EditScript script = suite::edit_script(pattern_end - pattern, line_end - line, [&](std::size_t i, std::size_t j) {
        return line_matches(patterns[pattern + i], lines[line + j]);
    });
    walk_script(
        script, 0, 0,
        [&](const suite::EditRun& run) {
            for (std::size_t k = 0; k < run.count; ++k) {
                const std::size_t p = pattern + run.old_line + k;
                const std::size_t l = line + run.new_line + k;
                out.add(patterns[p].kind == PatternKind::AnyLines ? Pairing::Absorbed : Pairing::Kept, p, l, 1);
            }
        },
        [&](std::size_t p, std::size_t p_end, std::size_t l, std::size_t l_end) {
            pair_in_turn(patterns, lines, pattern + p, pattern + p_end, line + l, line + l_end, out);
        });
}

std::size_t kept_lines(const std::vector<PairRun>& runs) {
    std::size_t kept = 0;
    for (const PairRun& run : runs) {
        if (run.kind == Pairing::Kept) kept += run.count;
    }
    return kept;
}

// The lines between two literal lines that kept their place. Paired in turn
// (each pattern with the line at its place) unless the edit script under the
// full matching rule keeps more lines. With "[...]" among them, the patterns
// before the first one pair with the first lines, those after the last one
// with the last lines, and the "[...]" lines take what is between.
void pair_gap(std::span<const PatternLine> patterns, const OutputLineIndex& lines, std::size_t pattern,
              std::size_t pattern_end, std::size_t line, std::size_t line_end, PairBuilder& out) {
    auto is_any = [&](std::size_t p) { return patterns[p].kind == PatternKind::AnyLines; };
    std::size_t first_any = pattern;
    while (first_any < pattern_end && !is_any(first_any)) ++first_any;
    if (first_any == pattern_end) {
        PairBuilder in_turn;
        pair_in_turn(patterns, lines, pattern, pattern_end, line, line_end, in_turn);
        PairBuilder by_script;
        pair_by_script(patterns, lines, pattern, pattern_end, line, line_end, by_script);
        const bool script_keeps_more = kept_lines(by_script.raw()) > kept_lines(in_turn.raw());
        for (const PairRun& run : (script_keeps_more ? by_script : in_turn).raw()) {
            out.add(run.kind, run.pattern, run.line, run.count);
        }
        return;
    }
    std::size_t last_any = pattern_end - 1;
    while (!is_any(last_any)) --last_any;
    const std::size_t head = std::min(first_any - pattern, line_end - line);
    pair_in_turn(patterns, lines, pattern, first_any, line, line + head, out);
    const std::size_t tail = std::min(pattern_end - last_any - 1, line_end - line - head);
    pair_by_script(patterns, lines, first_any, last_any + 1, line + head, line_end - tail, out);
    // The patterns after the last "[...]" that have no line left are the first of them.
    const std::size_t unmatched = pattern_end - last_any - 1 - tail;
    out.add(Pairing::Removed, last_any + 1, line_end - tail, unmatched);
    pair_in_turn(patterns, lines, last_any + 1 + unmatched, pattern_end, line_end - tail, line_end, out);
}

// Which pattern line stands for which output line. Literal lines are paired
// first (a literal line is a stronger witness than a wildcard), then the
// lines between them. Every search is the bounded edit script, so time and
// memory stay bounded whatever the output's length: past its bound a stretch
// is paired in turn.
std::vector<PairRun> paired(std::span<const PatternLine> patterns, const OutputLineIndex& lines) {
    PairBuilder out;
    const EditScript literals = suite::edit_script(patterns.size(), lines.size(), [&](std::size_t i, std::size_t j) {
        return is_literal(patterns[i]) && line_matches(patterns[i], lines[j]);
    });
    walk_script(
        literals, 0, 0,
        [&](const suite::EditRun& run) { out.add(Pairing::Kept, run.old_line, run.new_line, run.count); },
        [&](std::size_t p, std::size_t p_end, std::size_t l, std::size_t l_end) {
            pair_gap(patterns, lines, p, p_end, l, l_end, out);
        });
    return out.take();
}

// A pattern line as the diff shows it where no output line matched it.
std::string shown_pattern(const PatternLine& pattern) {
    switch (pattern.kind) {
        case PatternKind::Glob: return pattern.pieces[0] + std::string(kGlob);
        case PatternKind::Regex: return pattern.pieces[0] + std::string(kRegex);
        case PatternKind::AnyLines: return std::string(kAnyLines);
        case PatternKind::Text: break;
    }
    std::string text;
    for (std::size_t k = 0; k < pattern.pieces.size(); ++k) {
        if (k > 0) text += kWildcard;
        text += pattern.pieces[k];
    }
    return text;
}

}  // namespace

std::vector<std::string> rerecord_stream(char marker, std::span<const PatternLine> patterns, std::string_view bytes) {
    std::vector<std::string> recorded;
    if (stream_matches(patterns, bytes)) {
        for (const PatternLine& pattern : patterns) recorded.push_back(pattern.source);
        return recorded;
    }
    const OutputLineIndex lines(bytes);
    const bool ends_without_line_feed = lines.size() > 0 && !lines[lines.size() - 1].has_line_feed;
    for (const PairRun& run : paired(patterns, lines)) {
        switch (run.kind) {
            case Pairing::Kept:
                for (std::size_t k = 0; k < run.count; ++k) recorded.push_back(patterns[run.pattern + k].source);
                break;
            case Pairing::Absorbed:
                // Nothing can follow a last line without a line feed, so a
                // wildcard that takes no line after it is left out.
                if (run.count == 0 && ends_without_line_feed && run.line == lines.size()) break;
                recorded.push_back(patterns[run.pattern].source);
                break;
            case Pairing::Changed:
            case Pairing::Added:
                for (std::size_t k = 0; k < run.count; ++k) recorded.push_back(render_line(marker, lines[run.line + k]));
                break;
            case Pairing::Removed: break;
        }
    }
    return recorded;
}

std::string expected_text(std::span<const PatternLine> patterns, std::string_view bytes) {
    const OutputLineIndex lines(bytes);
    std::string text;
    auto line_feed = [&](bool has) {
        if (has) text += '\n';
    };
    for (const PairRun& run : paired(patterns, lines)) {
        switch (run.kind) {
            case Pairing::Kept:
            case Pairing::Absorbed:
                for (std::size_t k = 0; k < run.count; ++k) {
                    text += lines[run.line + k].text;
                    line_feed(lines[run.line + k].has_line_feed);
                }
                break;
            case Pairing::Changed:
            case Pairing::Removed:
                for (std::size_t k = 0; k < run.count; ++k) {
                    text += shown_pattern(patterns[run.pattern + k]);
                    line_feed(patterns[run.pattern + k].has_line_feed);
                }
                break;
            case Pairing::Added: break;
        }
    }
    return text;
}

namespace {

// Whether the '?' line holds for how the command ended; "? -1" accepts any signal.
bool exit_matches(const CaseCommand& command, const CommandResult& result) {
    return command.exit_code == result.exit_code && (command.exit_signal.empty() || command.exit_signal == result.signal);
}

constexpr std::size_t kLongLine = 80;       // bytes; a longer line gets its column named
constexpr std::size_t kExcerptAround = 24;  // bytes shown on each side of the column
constexpr std::size_t kMostColumnNotes = 5;

std::string excerpt(std::string_view text, std::size_t at) {
    const std::size_t begin = at > kExcerptAround ? at - kExcerptAround : 0;
    const std::size_t end = std::min(text.size(), at + kExcerptAround);
    std::string shown = begin > 0 ? "\u2026" : "";
    shown += lossy_text(text.substr(begin, end - begin));
    if (end < text.size()) shown += "\u2026";
    return "\"" + shown + "\"" + (at >= text.size() ? " (the line ends)" : "");
}

}  // namespace

std::string long_line_differences(std::span<const PatternLine> patterns, std::string_view bytes) {
    const OutputLineIndex lines(bytes);
    std::string notes;
    std::size_t count = 0;
    for (const PairRun& run : paired(patterns, lines)) {
        if (run.kind != Pairing::Changed) continue;
        for (std::size_t k = 0; k < run.count && count < kMostColumnNotes; ++k) {
            const PatternLine& pattern = patterns[run.pattern + k];
            const OutputLine line = lines[run.line + k];
            if (!is_literal(pattern)) continue;
            const std::string_view expected = pattern.pieces[0];
            if (expected.size() <= kLongLine && line.text.size() <= kLongLine) continue;
            const auto [at, unused] = std::mismatch(expected.begin(), expected.end(), line.text.begin(), line.text.end());
            const auto column = static_cast<std::size_t>(at - expected.begin());
            notes += "  output line " + std::to_string(run.line + k + 1) + " first differs at column " +
                     std::to_string(column + 1) + ": expected " + excerpt(expected, column) + ", got " +
                     excerpt(line.text, column) + "\n";
            ++count;
        }
    }
    return notes;
}

bool command_matches(const CaseCommand& command, const CommandResult& result) {
    return exit_matches(command, result) && stream_matches(command.stdout_lines, result.stdout_bytes) &&
           stream_matches(command.stderr_lines, result.stderr_bytes);
}

std::string approved_text(const CaseFile& file, std::span<const CommandResult> results) {
    std::vector<std::string> lines;
    // Each line's ending: a line taken over keeps its own, a recorded line
    // gets its command's, so a file of mixed endings stays as it was.
    std::vector<std::string_view> endings;
    auto ending_of = [&](std::size_t index) -> std::string_view {
        const std::string_view own = index < file.line_endings.size() ? file.line_endings[index] : file.line_ending;
        return own.empty() ? file.line_ending : own;
    };
    auto take_over = [&](std::size_t first, std::size_t last) {
        for (std::size_t index = first; index < last; ++index) {
            lines.push_back(file.lines[index]);
            endings.push_back(ending_of(index));
        }
    };
    std::size_t next = 0;  // the first line of the file not yet taken over
    for (std::size_t c = 0; c < file.commands.size() && c < results.size(); ++c) {
        const CaseCommand& command = file.commands[c];
        const CommandResult& result = results[c];
        if (command_matches(command, result)) continue;
        take_over(next, command.expectations_first);
        std::vector<Expectation> order = command.order;
        for (Expectation kind : {Expectation::Stdout, Expectation::Stderr, Expectation::ExitCode}) {
            if (std::find(order.begin(), order.end(), kind) == order.end()) order.push_back(kind);
        }
        for (Expectation kind : order) {
            if (kind == Expectation::Stdout) {
                for (std::string& line : rerecord_stream('>', command.stdout_lines, result.stdout_bytes)) {
                    lines.push_back(std::move(line));
                }
            } else if (kind == Expectation::Stderr) {
                for (std::string& line : rerecord_stream('!', command.stderr_lines, result.stderr_bytes)) {
                    lines.push_back(std::move(line));
                }
            } else if (exit_matches(command, result)) {
                lines.push_back(command.exit_code_source);
            } else {
                lines.push_back("? " + (result.signal.empty() ? std::to_string(result.exit_code) : result.signal));
            }
        }
        endings.resize(lines.size(), ending_of(command.line - 1));
        next = command.expectations_last;
    }
    take_over(next, file.lines.size());
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 == lines.size() && !file.ends_with_line_ending) break;
        // A line that ends in a carriage return as text (a last line without
        // a line feed, taken over) would lose it to a bare line feed after
        // it: such a line ends in a carriage return and a line feed.
        text += lines[i].ends_with('\r') ? std::string_view("\r\n") : endings[i];
    }
    return text;
}

}  // namespace golden::case_files
