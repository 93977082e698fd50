// golden_fake_tool's system calls on Windows: the standard handles, written
// and read as bytes, and CreateProcessW for the background copy.
#include "selftest/fake_tool/fake_tool_system.hpp"

#include <windows.h>

#include "golden/platform/windows_command_line.hpp"
#include "runner/platform/windows_text.hpp"

namespace golden::fake_tool {

std::string read_all_input() {
    std::string input;
    HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return input;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) input.append(buffer, got);
    return input;
}

void close_outputs() {
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = ::GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        ::SetStdHandle(which, nullptr);
    }
}

std::uint64_t own_process_id() { return ::GetCurrentProcessId(); }

namespace {

std::wstring own_executable() {
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// Starts `program` (a full path) with the three standard handles of this
// process inherited; the process handle, or nullptr.
HANDLE spawn(const std::wstring& program, const std::vector<std::string>& args, DWORD* id) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    std::wstring command_line =
        platform::wide_from_utf8(platform::windows_command_line(platform::utf8_from_wide(program), args));
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    if (id != nullptr) *id = process.dwProcessId;
    return process.hProcess;
}

// A program named without a directory is looked up on PATH, with .exe added.
std::wstring found_program(const std::string& program) {
    std::wstring wide = platform::wide_from_utf8(program);
    wchar_t found[32768];
    if (::SearchPathW(nullptr, wide.c_str(), L".exe", 32768, found, nullptr) > 0) return found;
    return wide;
}

LONG WINAPI end_with_the_exception(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

}  // namespace

std::uint64_t start_background_copy(const std::string& actions) {
    ::SetEnvironmentVariableW(L"FAKE_TOOL_ACTIONS", platform::wide_from_utf8(actions).c_str());
    DWORD id = 0;
    HANDLE process = spawn(own_executable(), {}, &id);
    if (process == nullptr) return 0;
    ::CloseHandle(process);
    return id;
}

int run_program(const std::string& program, const std::vector<std::string>& args) {
    HANDLE process = spawn(found_program(program), args, nullptr);
    if (process == nullptr) return -1;
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

bool die_by_signal(int) { return false; }

bool die_by_exception(std::uint32_t code) {
    // No error box and no debugger: the process ends with the exception's
    // code as its exit code, as an unhandled crash does.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(end_with_the_exception);
    ::RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return false;
}

}  // namespace golden::fake_tool
