// The executable's name from the module file name of the process.
#include "runner/platform/executable_name.hpp"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

// Fetches the full path of the process's module, doubling the buffer until it fits, then cuts the
// directory and a final ".exe" in any case.
std::string executable_name() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer's size means the path was cut off.
        if (length < buffer.size()) {
            std::wstring_view path(buffer.data(), length);
            path = path.substr(path.find_last_of(L"\\/") + 1);
            if (path.size() > 4 && _wcsicmp(path.substr(path.size() - 4).data(), L".exe") == 0) {
                path.remove_suffix(4);
            }
            return utf8_from_wide(path);
        }
        // Sizes run 260, 520 and so on to 33280, the last one tried.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace golden::platform
