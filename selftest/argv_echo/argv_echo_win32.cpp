// golden_argv_echo: writes each argument after the program name to standard
// output as UTF-8, each followed by a NUL byte, so that a test sees exactly
// what the C runtime split the command line into. wmain receives the
// runtime's own split of the wide command line.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    std::string bytes;
    for (int i = 1; i < argc; ++i) {
        int wide_length = static_cast<int>(std::wcslen(argv[i]));
        if (wide_length > 0) {
            int length = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], wide_length, nullptr, 0, nullptr, nullptr);
            std::string text(static_cast<std::size_t>(length), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, argv[i], wide_length, text.data(), length, nullptr, nullptr);
            bytes += text;
        }
        bytes += '\0';
    }
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!::WriteFile(output, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) {
            return 1;
        }
        rest.remove_prefix(written);
    }
    return 0;
}
