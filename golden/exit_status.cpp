// How a tool ended, in words. An exit code with the error bits of an NTSTATUS
// set says, on Windows, that the process crashed or was ended; a POSIX exit
// code never has them.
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

std::string exit_code_text(std::int32_t exit_code) {
    const auto code = static_cast<std::uint32_t>(exit_code);
    std::string text = "exit code " + std::to_string(exit_code);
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

}  // namespace

std::string ending_text(const CommandOutput& output) {
    if (output.status.code) return exit_code_text(*output.status.code);
    std::string text = "no exit code, ended by signal " + std::to_string(output.status.signal);
    if (auto name = platform::signal_name(output.status.signal)) text += " (" + *name + ")";
    return text;
}

}  // namespace golden::suite
