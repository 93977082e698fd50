// The pseudo-terminal pipe-name rule and UTF-16 decoding for it.
#include "runner/report/terminal/console_pipe_name.hpp"

#include "runner/values/utf16_text.hpp"

namespace golden {

namespace {

// Decides whether Windows standard output is interactive, asking the console first and falling
// back to the pipe's name, which is decoded to UTF-8 and matched.
constexpr std::size_t kNameUnits = 260;

}  // namespace

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    return utf8_of_utf16(units, LoneSurrogate::Replace);
}

bool is_terminal_pipe_name(const PipeFileName& name) {
    // The length is in bytes and a unit takes two, so 520 bytes is the longest accepted name; the
    // check must precede the view over the units.
    std::size_t count = name.length_bytes / 2;
    if (count > kNameUnits) return false;
    std::string text = utf16_to_utf8_lossy(std::u16string_view(name.units.data(), count));
    std::string_view base = text;
    auto backslash = base.rfind('\\');
    if (backslash != std::string_view::npos) base.remove_prefix(backslash + 1);
    bool prefixed = base.starts_with("msys-") || base.starts_with("cygwin-");
    // For example, "\msys-1-pty0-to-master" matches, while "\msys-1-out" does not.
    return prefixed && base.find("-pty") != std::string_view::npos;
}

bool console_output_is_terminal(WindowsConsole& console) {
    if (!console.has_output_handle()) return false;
    if (console.has_console_mode()) return true;
    if (!console.is_pipe()) return false;
    auto name = console.pipe_name();
    return name && is_terminal_pipe_name(*name);
}

}  // namespace golden
