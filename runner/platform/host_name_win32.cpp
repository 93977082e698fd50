// The host name from the computer's DNS host name.
#include "runner/platform/host_name.hpp"

#include <windows.h>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

std::string host_name() {
    wchar_t buffer[256];
    DWORD size = sizeof(buffer) / sizeof(buffer[0]);
    if (!GetComputerNameExW(ComputerNameDnsHostname, buffer, &size) || size == 0) return "localhost";
    return utf8_from_wide(std::wstring_view(buffer, size));
}

}  // namespace golden::platform
