// Terminal database lookups and capability expansion through libtinfo.
#include "runner/report/terminal/terminfo_library.hpp"

#include "runner/platform/files.hpp"
#include "runner/report/terminal/compiled_description.hpp"

#include <array>
#include <cctype>
#include <mutex>

// term.h defines many short lower-case macros (lines, columns, ...); it comes
// last and this file keeps its own names clear of them.
#include <term.h>
#include <termcap.h>  // ospeed, the line speed that tputs pads for

namespace golden {

namespace {

std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string> split_names(std::string_view text) {
    std::vector<std::string> result;
    while (true) {
        auto bar = text.find('|');
        result.emplace_back(text.substr(0, bar));
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return result;
}

// Copies the capabilities of the library's current terminal.
TermDescription copy_current_description() {
    TermDescription description;
    description.names = split_names(ttytype);
    for (int i = 0; boolnames[i] != nullptr; ++i) {
        if (tigetflag(boolnames[i]) > 0) description.booleans[boolnames[i]] = true;
    }
    for (int i = 0; numnames[i] != nullptr; ++i) {
        int value = tigetnum(numnames[i]);
        if (value >= 0) description.numbers[numnames[i]] = value;
    }
    for (int i = 0; strnames[i] != nullptr; ++i) {
        const char* value = tigetstr(strnames[i]);
        if (value != nullptr && value != reinterpret_cast<const char*>(-1)) {
            description.strings[strnames[i]] = value;
        }
    }
    return description;
}

// Whether the text applies a string operator (%s or %l). The expansion reads
// such a parameter as a pointer, which the numeric parameters we pass are not,
// so these capabilities are refused before they reach the library.
bool uses_text_parameter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        bool colon = false;
        while (j < text.size()) {
            char c = text[j];
            bool flag = c == '.' || c == '#' || c == ' ' ||
                        std::isdigit(static_cast<unsigned char>(c)) ||
                        (colon && (c == '-' || c == '+'));
            if (c == ':') {
                colon = true;
            } else if (!flag) {
                break;
            }
            ++j;
        }
        if (j < text.size() && (text[j] == 's' || text[j] == 'l')) return true;
        i = j;  // the operator character is never the start of another one
    }
    return false;
}

// Where tputs hands its bytes: the output function takes no context, so the
// bytes go to one buffer that only the holder of the library's lock touches.
std::string& collected_output() {
    static std::string collected;
    return collected;
}

int collect_output_byte(int byte) {
    collected_output().push_back(static_cast<char>(byte));
    return byte;
}

IoError expansion_error(std::string_view capability, std::string_view reason) {
    return IoError::custom(IoErrorKind::InvalidData,
                           "cannot expand terminal capability " + std::string(capability) + ": " +
                               std::string(reason));
}

}  // namespace

std::optional<TermDescription> read_term_description(const std::string& name) {
    // A damaged file would make the library read past its own buffers.
    if (auto file = find_compiled_description(name)) {
        auto bytes = platform::read_whole_file(*file);
        if (!bytes || !is_sound_compiled_description(bytes.value())) return std::nullopt;
    }
    std::lock_guard lock(library_mutex());
    // Set up on a clean slate and put back whatever was current before, so
    // that this lookup leaves the library as it found it.
    TERMINAL* previous = set_curterm(nullptr);
    int status = 0;
    // With a status out-parameter the library reports failure instead of
    // printing a message and ending the process. It answers 0 on success
    // (curses.h calls that OK; term.h alone does not define it).
    int rc = setupterm(name.c_str(), static_cast<int>(platform::standard_output()), &status);
    std::optional<TermDescription> description;
    // A description marked hard-copy (or generic while it can address the
    // cursor) makes the call answer failure while it stays installed; it is
    // still a readable description. A truly generic one the library refuses
    // outright, and that counts as not found.
    if (rc == 0 || cur_term != nullptr) description = copy_current_description();
    TERMINAL* ours = set_curterm(previous);
    if (ours != nullptr && ours != previous) del_curterm(ours);
    return description;
}

IoResult<std::string> expand_capability(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters) {
    if (parameters.size() > 9) return Err(expansion_error(capability, "more than nine parameters"));
    if (value.find('\0') != std::string_view::npos) {
        return Err(expansion_error(capability, "the text holds a NUL byte"));
    }
    if (uses_text_parameter(value)) {
        return Err(expansion_error(capability, "the text takes a string parameter"));
    }
    std::array<int, 9> p{};
    std::size_t n = 0;
    for (int parameter : parameters) p[n++] = parameter;
    const std::string text(value);

    std::lock_guard lock(library_mutex());
    const char* expanded = tiparm(text.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    if (expanded == nullptr) return Err(expansion_error(capability, "the library refused the text"));
    // Padding and delays ("$<2>") are for the terminal's timing, not for
    // showing; the library's output routine takes them out.
    // With the line speed at 0 no padding bytes take their place either.
    collected_output().clear();
    const std::string with_padding(expanded);
    const auto line_speed = ospeed;
    ospeed = 0;
    int rc = tputs(with_padding.c_str(), 1, collect_output_byte);
    ospeed = line_speed;
    if (rc != 0) return Err(expansion_error(capability, "the library could not output the text"));
    return std::move(collected_output());
}

}  // namespace golden
