// golden_fake_shell's system calls on Windows: a pipe filled with the input
// before the program starts, and CreateProcessW with the three standard
// handles.
#include "selftest/fake_shell/fake_shell_system.hpp"

#include <windows.h>

#include "runner/platform/files.hpp"
#include "golden/platform/windows_command_line.hpp"
#include "runner/platform/windows_text.hpp"

namespace golden::fake_shell {

namespace {

int cannot_start(const std::string& program, const std::string& why) {
    write_error("golden_fake_shell: " + program + ": " + why + "\n");
    return kCannotStart;
}

// The file to start: a program that names a path is taken as it is, its
// forward slashes turned round; a bare name is looked for on PATH, with .exe
// added.
std::wstring program_file(const std::string& program) {
    std::wstring wide = platform::wide_from_utf8(program);
    if (wide.find_first_of(L"/\\:") != std::wstring::npos) {
        for (wchar_t& c : wide) {
            if (c == L'/') c = L'\\';
        }
        return wide;
    }
    wchar_t found[32768];
    if (::SearchPathW(nullptr, wide.c_str(), L".exe", 32768, found, nullptr) > 0) return found;
    return wide;
}

}  // namespace

int run_with_input(const std::string& program, const std::vector<std::string>& args, std::string_view input) {
    // The input goes into the pipe before the program starts, with the pipe
    // asked to hold all of it, so that this process never waits on a reader.
    constexpr std::size_t kLargestInput = 4096;
    if (input.size() > kLargestInput) return cannot_start(program, "the input is longer than a pipe holds");
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, static_cast<DWORD>(kLargestInput))) {
        return cannot_start(program, "CreatePipe: " + describe(platform::last_windows_error()));
    }
    const bool written = platform::write_fully(reinterpret_cast<platform::NativeFile>(write_end), input) == 0;
    ::CloseHandle(write_end);
    if (!written) {
        ::CloseHandle(read_end);
        return cannot_start(program, "cannot fill the input pipe");
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    const std::wstring file = program_file(program);
    std::wstring command_line = platform::wide_from_utf8(platform::windows_command_line(program, args));
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(file.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    const IoError start_error = platform::last_windows_error();
    ::CloseHandle(read_end);
    if (!started) return cannot_start(program, describe(start_error));
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace golden::fake_shell
