// The command line and environment on Windows, from their wide forms. In the
// command line, ill-formed UTF-16 (a lone surrogate) becomes U+FFFD; in the
// environment it stays ill-formed (see utf8_keeping_lone_surrogates).
#include "runner/platform/process_text.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

namespace {

// The UTF-8 of `text`, except that an unpaired surrogate is written in the
// 3-byte form UTF-8 forbids for it (ED A0 80 to ED BF BF). A variable whose
// value is not valid Unicode then is not valid UTF-8 either, and every rule
// for values that are not UTF-8 treats it as it treats such bytes on POSIX,
// where U+FFFD would have made it look valid.
std::string utf8_keeping_lone_surrogates(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the system's split (no memory), the runtime's narrow one.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    for (const wchar_t* entry = block; *entry != L'\0';) {
        std::wstring_view text(entry);
        // Entries starting with "=" ("=C:=C:\dir") are the per-drive current
        // directories of the command prompt, not variables.
        if (text.front() != L'=') entries.push_back(utf8_keeping_lone_surrogates(text));
        entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

std::optional<std::string> environment_value(const char* name) {
    const std::wstring wide_name = wide_from_utf8(name);
    std::wstring value(64, L'\0');
    while (true) {
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // Too small: the answer is the size needed, terminator included.
        if (length >= value.size()) {
            value.resize(length);
            continue;
        }
        value.resize(length);
        return utf8_keeping_lone_surrogates(value);
    }
}

}  // namespace golden::platform
