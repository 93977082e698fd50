// golden_fake_tool: a small program the project's tests start in place of a
// tool, doing what a list of actions says, the same on every system. The
// actions come from the environment variable FAKE_TOOL_ACTIONS, one per line
// (then the program's arguments are the tool's arguments, as the suite passes
// them to the tool it runs), or else one per argument.
//
// An action is words separated by blanks. Within a word, \n \t \r \\ and \xHH
// stand for a byte, and ${NAME} for the environment variable NAME (empty when
// unset), ${*} for the tool's arguments joined by blanks, ${1} to ${9} for one
// of them and ${$} for this process's id.
//
//   out TEXT, err TEXT         write TEXT to standard output or error
//   out-fill N BYTE            write N copies of BYTE (err-fill likewise)
//   echo-input, count-input    read standard input to its end and write it
//                              back, or its length and a line feed
//   cwd                        write the working directory and a line feed
//   cat FILE                   write FILE's bytes, or complain and end with 1
//   append FILE TEXT           append TEXT to FILE
//   mkdir DIR                  make DIR with its parents
//   write-file FILE TEXT       write FILE whole
//   read-only PATH             take away every write permission of PATH
//   sleep MS                   sleep MS milliseconds
//   close-outputs              close standard output and error
//   background ACTIONS         start a copy of this program in the background
//                              on the same standard streams, doing ACTIONS (the
//                              rest of the line, ';' between two actions)
//   run PROGRAM                run PROGRAM with the tool's arguments on the
//                              same streams; its exit code is kept for exit-last
//   when-first-arg WORD ACTION do ACTION only when the first argument is WORD
//   exit CODE                  end with exit code CODE (0 after the last action)
//   abort                      end by std::abort
//   signal N                   end by signal N (POSIX only; code 125 elsewhere)
//   exception CODE             end by the unhandled structured exception CODE,
//                              such as 0xC0000005 (Windows only; 125 elsewhere)
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/platform/files.hpp"
#include "selftest/fake_tool/fake_tool_system.hpp"

namespace golden::fake_tool {
namespace {

namespace fs = std::filesystem;

// The exit code for an action this system cannot do, or a malformed one.
constexpr int kCannot = 125;

enum class OutputStream { Stdout, Stderr };

// Writes every byte unchanged, through the runner's own write loop; false
// when the stream is closed or the write fails.
bool write_all(OutputStream stream, std::string_view bytes) {
    const platform::NativeFile file =
        stream == OutputStream::Stdout ? platform::standard_output() : platform::standard_error();
    return platform::write_fully(file, bytes) == 0;
}

struct Context {
    std::vector<std::string> args;  // the tool's arguments
    int last_run_code = 0;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string expansion(const Context& context, const std::string& name) {
    if (name == "*") {
        std::string joined;
        for (const std::string& arg : context.args) joined += (joined.empty() ? "" : " ") + arg;
        return joined;
    }
    if (name == "$") return std::to_string(own_process_id());
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') {
        const std::size_t index = static_cast<std::size_t>(name[0] - '1');
        return index < context.args.size() ? context.args[index] : "";
    }
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

// One word with its escapes and expansions replaced.
std::string word_value(const Context& context, std::string_view word) {
    std::string value;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '\\' && i + 1 < word.size()) {
            const char next = word[++i];
            if (next == 'n') value += '\n';
            else if (next == 't') value += '\t';
            else if (next == 'r') value += '\r';
            else if (next == 'x' && i + 2 < word.size() && hex_digit(word[i + 1]) >= 0 && hex_digit(word[i + 2]) >= 0) {
                value += static_cast<char>(hex_digit(word[i + 1]) * 16 + hex_digit(word[i + 2]));
                i += 2;
            } else value += next;
        } else if (c == '$' && i + 1 < word.size() && word[i + 1] == '{' && word.find('}', i) != std::string_view::npos) {
            const std::size_t end = word.find('}', i);
            value += expansion(context, std::string(word.substr(i + 2, end - i - 2)));
            i = end;
        } else {
            value += c;
        }
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::vector<std::string_view> words_of(std::string_view action) {
    std::vector<std::string_view> words;
    for (std::string_view word : split(action, ' ')) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

void complain(std::string_view what, std::string_view action) {
    write_all(OutputStream::Stderr, "golden_fake_tool: " + std::string(what) + ": " + std::string(action) + "\n");
}

// Writes `count` copies of `byte` in chunks, so that a large count needs little memory.
void fill(OutputStream stream, std::size_t count, char byte) {
    const std::string chunk(65536, byte);
    while (count > 0) {
        const std::size_t now = count < chunk.size() ? count : chunk.size();
        if (!write_all(stream, std::string_view(chunk).substr(0, now))) return;
        count -= now;
    }
}

// Does one action; an exit code when the program is to end with it.
std::optional<int> perform(Context& context, std::string_view action) {
    const std::vector<std::string_view> words = words_of(action);
    if (words.empty()) return std::nullopt;
    const std::string_view name = words[0];
    auto argument = [&](std::size_t index) {
        return index < words.size() ? word_value(context, words[index]) : std::string();
    };
    auto number = [&](std::size_t index) { return std::strtoull(argument(index).c_str(), nullptr, 0); };

    if (name == "out" || name == "err") {
        write_all(name == "out" ? OutputStream::Stdout : OutputStream::Stderr, argument(1));
    } else if (name == "out-fill" || name == "err-fill") {
        const std::string byte = argument(2);
        fill(name == "out-fill" ? OutputStream::Stdout : OutputStream::Stderr, number(1), byte.empty() ? '\0' : byte[0]);
    } else if (name == "echo-input") {
        write_all(OutputStream::Stdout, read_all_input());
    } else if (name == "count-input") {
        write_all(OutputStream::Stdout, std::to_string(read_all_input().size()) + "\n");
    } else if (name == "cwd") {
        std::error_code ignored;
        const std::u8string path = fs::current_path(ignored).u8string();
        write_all(OutputStream::Stdout, std::string(path.begin(), path.end()) + "\n");
    } else if (name == "cat") {
        std::ifstream file(fs::u8path(argument(1)), std::ios::binary);
        if (!file) {
            complain("cannot read", action);
            return 1;
        }
        write_all(OutputStream::Stdout, std::string(std::istreambuf_iterator<char>(file), {}));
    } else if (name == "append" || name == "write-file") {
        std::ofstream(fs::u8path(argument(1)), name == "append" ? std::ios::binary | std::ios::app : std::ios::binary)
            << argument(2);
    } else if (name == "mkdir") {
        std::error_code ignored;
        fs::create_directories(fs::u8path(argument(1)), ignored);
    } else if (name == "read-only") {
        std::error_code ignored;
        fs::permissions(fs::u8path(argument(1)), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ignored);
    } else if (name == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(number(1)));
    } else if (name == "close-outputs") {
        close_outputs();
    } else if (name == "background") {
        std::string actions(action.substr(action.find("background") + std::string_view("background").size()));
        for (char& c : actions) {
            if (c == ';') c = '\n';
        }
        if (start_background_copy(actions) == 0) complain("cannot start the background copy", action);
    } else if (name == "run") {
        context.last_run_code = run_program(argument(1), context.args);
        if (context.last_run_code < 0) complain("cannot run", action);
    } else if (name == "exit-last") {
        return context.last_run_code;
    } else if (name == "when-first-arg") {
        if (!context.args.empty() && context.args[0] == argument(1) && words.size() > 2) {
            const std::size_t rest = action.find(words[2]);
            return perform(context, action.substr(rest));
        }
    } else if (name == "exit") {
        return static_cast<int>(std::strtol(argument(1).c_str(), nullptr, 0));
    } else if (name == "abort") {
        std::abort();
    } else if (name == "signal") {
        die_by_signal(static_cast<int>(number(1)));
        complain("this system cannot end a process by a signal", action);
        return kCannot;
    } else if (name == "exception") {
        die_by_exception(static_cast<std::uint32_t>(number(1)));
        complain("this system cannot end a process by a structured exception", action);
        return kCannot;
    } else {
        complain("unknown action", action);
        return kCannot;
    }
    return std::nullopt;
}

}  // namespace
}  // namespace golden::fake_tool

int main(int argc, char** argv) {
    using namespace golden::fake_tool;
    Context context;
    std::vector<std::string> actions;
    if (const char* listed = std::getenv("FAKE_TOOL_ACTIONS")) {
        for (std::string_view line : split(listed, '\n')) actions.emplace_back(line);
        context.args.assign(argv + 1, argv + argc);
    } else {
        actions.assign(argv + 1, argv + argc);
    }
    for (const std::string& action : actions) {
        if (std::optional<int> code = perform(context, action)) return *code;
    }
    return 0;
}
