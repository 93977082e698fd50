// WindowsConsole over the Win32 console and file calls on the standard output
// handle. Compiled only on Windows.
#include "runner/platform/console.hpp"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace golden {

namespace {

// Answers questions about standard output by asking the system each time, so a handle replaced
// during the run is seen by the next call. A failed query comes back as nothing or false, without
// its error code. The object holds no state, which lets one instance serve every caller.
class Win32Console final : public WindowsConsole {
public:
    bool has_output_handle() override {
        HANDLE handle = output();
        // The system answers null when the process has no such handle and INVALID_HANDLE_VALUE
        // when the lookup fails.
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }

    std::optional<std::uint16_t> attributes() override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(output(), &info)) return std::nullopt;
        return static_cast<std::uint16_t>(info.wAttributes);
    }

    bool set_attributes(std::uint16_t attributes) override {
        return SetConsoleTextAttribute(output(), attributes) != 0;
    }

    bool has_console_mode() override {
        DWORD mode = 0;
        return GetConsoleMode(output(), &mode) != 0;
    }

    bool is_pipe() override { return GetFileType(output()) == FILE_TYPE_PIPE; }

    std::optional<PipeFileName> pipe_name() override {
        // The layout of FILE_NAME_INFO with room for 260 units of name.
        struct {
            DWORD length;
            WCHAR name[260];
        } buffer{};
        // A name longer than 260 units makes the call fail, so no cut-off name is returned.
        if (!GetFileInformationByHandleEx(output(), FileNameInfo, &buffer, sizeof buffer)) {
            return std::nullopt;
        }
        PipeFileName result;
        // Bytes, not units: a name of 10 units gives 20.
        result.length_bytes = buffer.length;
        std::copy(std::begin(buffer.name), std::end(buffer.name), result.units.begin());
        return result;
    }

private:
    static HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
};

}  // namespace

std::shared_ptr<WindowsConsole> platform::console() {
    static const std::shared_ptr<WindowsConsole> console = std::make_shared<Win32Console>();
    return console;
}

}  // namespace golden

#endif  // _WIN32
