// The tool's system calls on Windows: wide calls at every boundary, UTF-8
// inside, and the standard streams written as raw bytes.
#include "platform.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace golden::vesk {

namespace {

// Implements the platform layer on the wide Windows API, converting to and from UTF-8 at its
// edges. Stream output goes through write_all straight to the system handles and is dropped on
// failure, whereas reads and file replacement return text made by system_message. replace_file
// creates a uniquely named file, writes, flushes and closes it, and only then moves it over the
// target. Error codes are fetched right after the failing call, because cleanup calls can
// overwrite the thread's last error.
std::string utf8_from_wide(std::wstring_view text) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures and the second fills the string. As the input length is
    // explicit, no terminator is counted: one "é" gives a length of 2.
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                          nullptr);
    return narrow;
}

// Mirrors utf8_from_wide, with the length counted in UTF-16 units: the two bytes of "é" give 1,
// and a four-byte character gives 2.
std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The system's message for an error code, without its closing full stop
// and line end.
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through this argument, hence the cast of a pointer to a pointer. The buffer must be released
    // with LocalFree, after the text has been copied out.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "error " + std::to_string(code);
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // "Access is denied.\r\n" becomes "Access is denied", which fits at the end of an error line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
        text.pop_back();
    }
    return utf8_from_wide(text);
}

std::string failure(std::string_view what, const std::filesystem::path& path, DWORD code) {
    return std::string(what) + " " + utf8_of(path) + ": " + system_message(code);
}

void write_all(DWORD which, std::string_view text) {
    HANDLE handle = ::GetStdHandle(which);
    // A process may have no such stream, as when it was started without a console; the text is
    // then dropped.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        // WriteFile takes a 32-bit length, so a longer text goes out in pieces of at most 1 GiB (1
        // << 30 bytes).
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

// "." + the file's name + "." + six random letters, in its directory.
std::filesystem::path temporary_name(const std::filesystem::path& file) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 generator{std::random_device{}()};
    // The array has 27 elements with its terminator and the bounds are inclusive, so 27 - 2 = 25
    // is the index of 'z' and the terminator is never picked.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
    std::wstring name = L"." + file.filename().wstring() + L".";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(generator)];
    return file.parent_path() / name;
}

}  // namespace

std::vector<std::string> program_arguments(int, char**) {
    // The narrow argv holds the ANSI code page's rendering; the wide command
    // line holds the arguments as they were given.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    // Without a parsed command line the list is empty, which run_command answers with its "no
    // command given" usage error.
    if (wide == nullptr) return args;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i]));
    ::LocalFree(wide);
    return args;
}

void use_binary_standard_streams() {
    // Writes go to the handles directly; the C runtime's streams are set to
    // binary too, so nothing that uses them turns "\n" into "\r\n".
    (void)::_setmode(_fileno(stdout), _O_BINARY);
    (void)::_setmode(_fileno(stderr), _O_BINARY);
    (void)::_setmode(_fileno(stdin), _O_BINARY);
}

void write_standard_output(std::string_view text) { write_all(STD_OUTPUT_HANDLE, text); }

void write_standard_error(std::string_view text) { write_all(STD_ERROR_HANDLE, text); }

InputRead read_standard_input() {
    HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    std::string text;
    // A missing standard input reads as empty text, not as a failure.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return InputRead{std::move(text), {}};
    char chunk[8192];
    while (true) {
        DWORD count = 0;
        if (!::ReadFile(handle, chunk, sizeof chunk, &count, nullptr)) {
            DWORD error = ::GetLastError();
            // The writer closed its end: that is the end of the input.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return InputRead{std::move(text), {}};
            return InputRead{std::nullopt, system_message(error)};
        }
        if (count == 0) return InputRead{std::move(text), {}};
        text.append(chunk, count);
    }
}

std::optional<std::string> environment_variable(const char* name) {
    // The converted name is a temporary that lives until the end of this statement, long enough
    // for the lookup.
    const wchar_t* value = ::_wgetenv(wide_from_utf8(name).c_str());
    if (value == nullptr) return std::nullopt;
    return utf8_from_wide(value);
}

unsigned long process_id() { return ::GetCurrentProcessId(); }

ErrorText replace_file(const std::filesystem::path& file, std::string_view contents) {
    std::filesystem::path temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Another name is tried only when the chosen one is taken; any other error, such as a missing
    // directory, ends the loop at once. After 100 collisions it gives up.
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporary_name(file);
        // CREATE_NEW refuses an existing file, so two processes cannot end up writing to the same
        // temporary file. The share mode of 0 keeps others from opening it while it is being
        // written.
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) return failure("cannot create a temporary file for", file, ::GetLastError());
    // Callers close the handle first, since a file opened without sharing cannot be deleted while
    // it is open. The error code is passed by value, so it is read before DeleteFileW can change
    // it.
    auto give_up = [&](std::string_view what, const std::filesystem::path& path, DWORD code) {
        ::DeleteFileW(temporary.c_str());
        return failure(what, path, code);
    };
    while (!contents.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, contents.data(), chunk, &written, nullptr) || written == 0) {
            // A write can report no bytes and leave no error set; ERROR_WRITE_FAULT then keeps the
            // message from describing a success.
            DWORD code = written == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError();
            ::CloseHandle(handle);
            return give_up("cannot write", temporary, code);
        }
        contents.remove_prefix(written);
    }
    if (!::FlushFileBuffers(handle)) {
        DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        return give_up("cannot write", temporary, code);
    }
    if (!::CloseHandle(handle)) return give_up("cannot write", temporary, ::GetLastError());
    // The handle has to be closed by now, or the open file would block its own move.
    // MOVEFILE_WRITE_THROUGH makes the call wait until the move has reached the disk.
    if (!::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return give_up("cannot replace", file, ::GetLastError());
    }
    return std::nullopt;
}

}  // namespace golden::vesk
