// The command line and environment on Windows, from their wide forms. In the
// command line, ill-formed UTF-16 (a lone surrogate) becomes U+FFFD; in the
// environment it stays ill-formed (LoneSurrogate::Keep): a variable whose value
// is not valid Unicode then is not valid UTF-8 either, and every rule for
// values that are not UTF-8 treats it as it treats such bytes on POSIX, where
// U+FFFD would have made it look valid.
#include "runner/platform/process_text.hpp"

#include <windows.h>
#include <shellapi.h>

#include "runner/platform/windows_text.hpp"
#include "runner/values/utf16_text.hpp"

namespace golden::platform {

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
        if (text.front() != L'=') entries.push_back(utf8_of_utf16(text, LoneSurrogate::Keep));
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
        return utf8_of_utf16(std::wstring_view(value), LoneSurrogate::Keep);
    }
}

bool environment_names_ignore_case() { return true; }

}  // namespace golden::platform
