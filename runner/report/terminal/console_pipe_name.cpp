// The pseudo-terminal pipe-name rule and UTF-16 decoding for it.
#include "runner/report/terminal/console_pipe_name.hpp"

namespace golden {

namespace {

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr std::size_t kNameUnits = 260;

}  // namespace

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            append_utf8(out, code);
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

bool is_terminal_pipe_name(const PipeFileName& name) {
    std::size_t count = name.length_bytes / 2;
    if (count > kNameUnits) return false;
    std::string text = utf16_to_utf8_lossy(std::u16string_view(name.units.data(), count));
    std::string_view base = text;
    auto backslash = base.rfind('\\');
    if (backslash != std::string_view::npos) base.remove_prefix(backslash + 1);
    bool prefixed = base.starts_with("msys-") || base.starts_with("cygwin-");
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
