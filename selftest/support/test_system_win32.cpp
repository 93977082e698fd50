// The tests' system plumbing on Windows: wide calls throughout, UTF-8 in the
// program.
#include "selftest/support/test_system.hpp"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <limits>

#include "runner/platform/process_liveness.hpp"
#include "runner/platform/windows_text.hpp"

namespace golden::selftest {

namespace {

using platform::wide_from_utf8;

// The C runtime keeps its own copy of the environment; _wputenv_s changes both
// it and the system's, but takes an empty value as removal, which the system
// call then puts right.
void set_wide(const std::wstring& name, const std::wstring& value) {
    _wputenv_s(name.c_str(), value.c_str());
    // This call has to come second: in the other order, the runtime's removal would win and an
    // empty value would leave no variable at all.
    SetEnvironmentVariableW(name.c_str(), value.c_str());
}

}  // namespace

void set_environment_variable(const std::string& name, const std::string& value) {
    set_wide(wide_from_utf8(name), wide_from_utf8(value));
}

void unset_environment_variable(const std::string& name) {
    const std::wstring wide_name = wide_from_utf8(name);
    // The two calls spell removal differently: the runtime takes an empty value for it, while the
    // system call needs a null pointer and would store an empty string as a value.
    _wputenv_s(wide_name.c_str(), L"");
    SetEnvironmentVariableW(wide_name.c_str(), nullptr);
}

void set_non_text_environment_variable(const std::string& name) {
    // The unit is added as UTF-16 directly, since UTF-8 has no form for a lone surrogate. The '/'
    // that follows is no low surrogate, so 0xD800 stays unpaired.
    set_wide(wide_from_utf8(name), std::wstring(L"/bad") + wchar_t(0xD800) + L"/vesk");
}

const char* const kTemporaryDirectoryVariable = "TMP";

const char kSearchPathSeparator = ';';

void make_executable(const std::filesystem::path&) {}

ShellAnswer run_shell_command(const std::string& command_line) {
    ShellAnswer answer;
    // Binary mode keeps the runtime from turning "\r\n" into "\n", so the output holds the bytes
    // the command wrote.
    FILE* pipe = _wpopen(wide_from_utf8(command_line).c_str(), L"rb");
    if (pipe == nullptr) return answer;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.output.append(buffer, got);
    // _pclose waits for the interpreter and answers its exit status directly, or -1 on an error,
    // so nothing is unpacked here.
    answer.exit_status = _pclose(pipe);
    return answer;
}

bool xmllint_available() { return false; }

bool json_schema_check_available() { return false; }

bool bash_available() { return false; }

IoError missing_file_error() { return platform::windows_error(ERROR_FILE_NOT_FOUND); }

IoError missing_directory_error() { return platform::windows_error(ERROR_PATH_NOT_FOUND); }

bool ended_abnormally(const platform::ExitStatus& status) {
    constexpr int kAbortExitCode = 3;
    // The cast to unsigned makes the top bit testable: -1073741819 becomes 0xC0000005, which
    // counts as a crash. A missing code reads as 0 and so as a normal ending.
    const auto code = static_cast<std::uint32_t>(status.code.value_or(0));
    return code == kAbortExitCode || (code & 0x80000000u) != 0;
}

FakeCrash fake_tool_crash() {
    // The code does not fit a positive 32-bit signed number: 3221225477 - 4294967296 =
    // -1073741819, the number the ending text repeats.
    return {"exception 0xC0000005", static_cast<std::int32_t>(0xC0000005u),
            "exit code -1073741819 (0xC0000005, an access violation)"};
}

bool every_child_waited_for() { return true; }

bool process_has_ended(std::uint64_t pid) { return !platform::process_is_running(pid); }

void end_process(std::uint64_t pid) {
    // A larger number would lose its upper bits in the cast and could name another process:
    // 4294967300 would become 4.
    if (pid == 0 || pid > std::numeric_limits<DWORD>::max()) return;
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    // No handle means that the process is gone or may not be ended from here; either way nothing
    // is done and the caller is not told.
    if (process == nullptr) return;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

}  // namespace golden::selftest
