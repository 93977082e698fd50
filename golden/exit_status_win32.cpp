// How a Windows child ended: every ending has an exit code, and one with the
// error bits of an NTSTATUS set says the process crashed or was ended.
#include "golden/exit_status.hpp"

#include <cstdint>
#include <cstdio>

namespace golden::suite {

namespace {

struct StatusName {
    std::uint32_t code;
    const char* words;
};

constexpr StatusName kStatusNames[] = {
    {0x80000003u, "a breakpoint was hit"},
    {0xC0000005u, "an access violation"},
    {0xC000001Du, "an illegal instruction"},
    {0xC0000017u, "out of memory"},
    {0xC0000094u, "an integer division by zero"},
    {0xC00000FDu, "a stack overflow"},
    {0xC000013Au, "ended by Ctrl+C"},
    {0xC0000135u, "a DLL was not found"},
    {0xC0000142u, "a DLL failed to initialise"},
    {0xC0000409u, "a fast fail (stack buffer overrun or abort)"},
};

}  // namespace

std::string ending_text(const CommandOutput& output) {
    const auto code = static_cast<std::uint32_t>(output.status);
    std::string text = "exit code " + std::to_string(static_cast<std::int32_t>(code));
    // Ordinary exit codes are small; codes with the top bit set are NTSTATUS
    // values, shown in the hexadecimal form they are documented in.
    if ((code & 0x80000000u) == 0) return text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    for (const StatusName& known : kStatusNames) {
        if (known.code == code) return text + " (" + hex + ", " + known.words + ")";
    }
    return text + " (" + hex + ")";
}

}  // namespace golden::suite
