// golden_fake_shell: a stand-in for bash, for the project's own tests on
// Windows, where no bash can be started (a Windows build running under Wine
// cannot use the Linux one). It is not a shell. It understands the one script
// form golden_deliver's pipeline uses,
//
//     bash -c "echo WORD | PROGRAM ARG..."
//
// and runs PROGRAM with the ARGs, WORD and a line feed on its standard input,
// on the same standard output and error, ending with PROGRAM's exit code.
// Words are read by the quoting rules of a POSIX shell: '...' literally; a
// backslash outside quotes takes the next character as it is; "..." literally
// except that a backslash escapes \ " $ and a backquote. Whatever a shell
// would read otherwise (expansions, globs, redirections, more commands, a
// second pipe, echo's options) is refused with a message on standard error
// and exit code 126, so that a test never passes on a script this program
// only seems to run.
//
// The build writes it as `bash` into a directory of its own, which the tests
// put first on PATH where no bash can be started.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/files.hpp"
#include "runner/platform/process_text.hpp"
#include "selftest/fake_shell/fake_shell_system.hpp"

namespace golden::fake_shell {

void write_error(std::string_view text) { (void)platform::write_fully(platform::standard_error(), text); }

namespace {

// The exit code for a script this program does not understand.
constexpr int kRefused = 126;

constexpr std::string_view kForm = "echo WORD | PROGRAM ARG...";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that mean something to a shell outside quotes (expansion,
// globbing, redirection, lists, comments, history, braces) and so are not
// taken as part of a plain word here.
bool is_special_unquoted(char c) {
    return std::string_view("$`*?[]{}~#!&;<>()\n").find(c) != std::string_view::npos;
}

struct Word {
    std::string text;       // after quote removal
    std::string_view raw;   // as written in the script
};

// Reads a script into words and the position of the one pipe between them;
// a refusal's reason when it cannot.
struct Parsed {
    std::vector<Word> words;
    std::optional<std::size_t> pipe_at;  // index of the first word after '|'
    std::string refusal;
};

Parsed read_words(std::string_view script) {
    Parsed parsed;
    std::size_t i = 0;
    auto refuse = [&](std::string reason) {
        parsed.refusal = std::move(reason);
        return parsed;
    };
    while (true) {
        while (i < script.size() && is_blank(script[i])) ++i;
        if (i == script.size()) return parsed;
        if (script[i] == '|') {
            if (parsed.pipe_at) return refuse("more than one '|'");
            if (i + 1 < script.size() && script[i + 1] == '|') return refuse("'||'");
            parsed.pipe_at = parsed.words.size();
            ++i;
            continue;
        }
        const std::size_t start = i;
        Word word;
        while (i < script.size() && !is_blank(script[i]) && script[i] != '|') {
            const char c = script[i];
            if (c == '\'') {
                const std::size_t close = script.find('\'', i + 1);
                if (close == std::string_view::npos) return refuse("a single quote that is not closed");
                word.text += script.substr(i + 1, close - i - 1);
                i = close + 1;
            } else if (c == '"') {
                ++i;
                while (true) {
                    if (i == script.size()) return refuse("a double quote that is not closed");
                    const char inner = script[i];
                    if (inner == '"') break;
                    if (inner == '$' || inner == '`') {
                        return refuse(std::string("'") + inner + "' inside double quotes, which a shell expands");
                    }
                    if (inner == '\\' && i + 1 < script.size() &&
                        std::string_view("\\\"$`\n").find(script[i + 1]) != std::string_view::npos) {
                        if (script[i + 1] == '\n') return refuse("a line break");
                        word.text += script[i + 1];
                        i += 2;
                        continue;
                    }
                    word.text += inner;
                    ++i;
                }
                ++i;
            } else if (c == '\\') {
                if (i + 1 == script.size()) return refuse("a backslash at the end of the script");
                if (script[i + 1] == '\n') return refuse("a line break");
                word.text += script[i + 1];
                i += 2;
            } else if (is_special_unquoted(c)) {
                return refuse(c == '\n' ? std::string("a line break")
                                        : std::string("'") + c + "' outside quotes, which a shell reads as more than a character");
            } else {
                word.text += c;
                ++i;
            }
        }
        word.raw = script.substr(start, i - start);
        parsed.words.push_back(std::move(word));
    }
}

// Whether echo would take `text` as its options rather than print it: a dash
// followed only by n, e and E letters.
bool is_echo_option(std::string_view text) {
    return text.size() > 1 && text[0] == '-' && text.substr(1).find_first_not_of("neE") == std::string_view::npos;
}

// Whether a shell would read the raw word as a variable assignment before the
// command rather than as the command: a name, unquoted, then '='.
bool is_assignment(std::string_view raw) {
    const std::size_t equals = raw.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    const std::string_view name = raw.substr(0, equals);
    auto name_char = [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (name[0] >= '0' && name[0] <= '9') return false;
    for (char c : name) {
        if (!name_char(c)) return false;
    }
    return true;
}

struct Pipeline {
    std::string input;  // what echo writes
    std::string program;
    std::vector<std::string> args;
};

// The pipeline of `script`, or the reason it is refused.
std::optional<Pipeline> read_pipeline(std::string_view script, std::string& refusal) {
    Parsed parsed = read_words(script);
    if (!parsed.refusal.empty()) {
        refusal = parsed.refusal;
        return std::nullopt;
    }
    const std::vector<Word>& words = parsed.words;
    if (!parsed.pipe_at) refusal = "no '|'";
    else if (*parsed.pipe_at == 0 || words[0].raw != "echo") refusal = "the command before '|' is not echo";
    else if (*parsed.pipe_at != 2) refusal = "echo is given " + std::to_string(*parsed.pipe_at - 1) + " words, not one";
    else if (is_echo_option(words[1].text)) refusal = "echo would take '" + words[1].text + "' as its options";
    else if (words.size() == 2) refusal = "no program after '|'";
    else if (is_assignment(words[2].raw)) refusal = "an assignment where the program should be";
    if (!refusal.empty()) return std::nullopt;
    Pipeline pipeline{words[1].text + "\n", words[2].text, {}};
    for (std::size_t i = 3; i < words.size(); ++i) pipeline.args.push_back(words[i].text);
    return pipeline;
}

int refuse(std::string_view reason, std::string_view what) {
    write_error("golden_fake_shell (a test stand-in for bash): only `bash -c '" + std::string(kForm) +
                "'` is understood; refused (" + std::string(reason) + "): " + std::string(what) + "\n");
    return kRefused;
}

}  // namespace
}  // namespace golden::fake_shell

int main(int argc, char** argv) {
    using namespace golden::fake_shell;
    // UTF-8 on every system (on Windows the wide command line, converted).
    const std::vector<std::string> args = golden::platform::command_line_arguments(argc, argv);
    if (args.size() != 3 || args[1] != "-c") {
        std::string given;
        for (std::size_t i = 1; i < args.size(); ++i) given += (i > 1 ? " " : "") + args[i];
        return refuse("the arguments are not -c and one script", given);
    }
    std::string refusal;
    std::optional<Pipeline> pipeline = read_pipeline(args[2], refusal);
    if (!pipeline) return refuse(refusal, args[2]);
    return run_with_input(pipeline->program, pipeline->args, pipeline->input);
}
