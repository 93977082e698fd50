// Backtraces on Windows through CaptureStackBackTrace. The compiler writes its
// debugging information as DWARF, which the system's symbol lookup (DbgHelp)
// cannot read, so a frame is named only when its module exports the function
// (found by its start in the module's unwind table); every other frame shows its module, its offset
// in the module (for addr2line) and its address:
// "C:\dir\golden_fixture.exe(+0x1a2b) [0x7ff6...]".
#include "runner/platform/backtrace.hpp"

#include <windows.h>

#include <cstdio>
#include <optional>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

namespace {

// The name under which the module loaded at `base` exports the function
// that starts at `start` (an offset in the module), or nullptr.
const char* exported_name(const unsigned char* base, std::uintptr_t start) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.VirtualAddress == 0 || entry.Size == 0) return nullptr;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (ordinals[i] < exports->NumberOfFunctions && functions[ordinals[i]] == start) {
            return reinterpret_cast<const char*>(base + names[i]);
        }
    }
    return nullptr;
}

// Where the function holding `address` starts, from the module's unwind table
// (every function that is not a leaf has an entry there), as an offset in the
// module loaded at `base`.
std::optional<std::uintptr_t> function_start(std::uintptr_t address, std::uintptr_t base) {
    DWORD64 image_base = 0;
    const RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(address, &image_base, nullptr);
    if (function == nullptr || image_base != base) return std::nullopt;
    return function->BeginAddress;
}

std::string module_path(HMODULE module) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return utf8_from_wide(std::wstring_view(path, length));
}

std::string hex(std::uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::vector<std::string> current_backtrace(int max_frames) {
    // Older systems capture at most 62 frames per call.
    const DWORD wanted = static_cast<DWORD>(max_frames < 62 ? max_frames : 62);
    void* frames[62];
    const USHORT count = CaptureStackBackTrace(0, wanted, frames, nullptr);
    std::vector<std::string> entries;
    for (USHORT i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(frames[i]), &module)) {
            entries.push_back(" [" + hex(address) + "]");
            continue;
        }
        const auto base = reinterpret_cast<std::uintptr_t>(module);
        // A return address just past a call that ends its function already
        // lies in the next one; the byte before it is always in the caller.
        const std::optional<std::uintptr_t> start = function_start(address - 1, base);
        const char* name = start ? exported_name(reinterpret_cast<const unsigned char*>(module), *start) : nullptr;
        std::string entry = module_path(module) + "(";
        if (name != nullptr) entry += name + ("+" + hex(address - base - *start));
        else entry += "+" + hex(address - base);
        entry += ") [" + hex(address) + "]";
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace golden::platform
