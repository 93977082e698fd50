// The console colours of the report on a real Win32 console: a screen buffer
// of the test's own is made the standard output, the report sink writes
// through the Win32 console calls, and the attributes of the written cells
// are read back. Also the is-a-terminal test on a console, an anonymous pipe
// and a pipe named like an MSYS pseudo-terminal.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runner/report/report_writer.hpp"
#include "runner/report/terminal/run_colours.hpp"
#include "runner/report/terminal/color_choice.hpp"
#include "runner/report/terminal/console_terminal.hpp"
#include "runner/report/terminal/open_report_sink.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/windows_text.hpp"

namespace golden {
namespace {

using platform::wide_from_utf8;

// Makes `handle` the process's standard output for as long as it lives.
class StandardOutputAs {
public:
    explicit StandardOutputAs(HANDLE handle) : previous_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        SetStdHandle(STD_OUTPUT_HANDLE, handle);
    }
    ~StandardOutputAs() { SetStdHandle(STD_OUTPUT_HANDLE, previous_); }
    StandardOutputAs(const StandardOutputAs&) = delete;
    StandardOutputAs& operator=(const StandardOutputAs&) = delete;

private:
    HANDLE previous_;
};

// A console the process can make screen buffers in. Without one a console is
// allocated once, and the standard handles that allocation replaces are put
// back, so the test program's own output keeps going where it went. Wine
// refuses the allocation to a program started on pipes.
bool have_console() {
    static const bool available = [] {
        if (GetConsoleWindow() != nullptr) return true;
        HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                  CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer != INVALID_HANDLE_VALUE) {
            CloseHandle(buffer);
            return true;
        }
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        const bool allocated = AllocConsole() != 0;
        SetStdHandle(STD_INPUT_HANDLE, input);
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        SetStdHandle(STD_ERROR_HANDLE, error);
        return allocated;
    }();
    return available;
}

// A fresh screen buffer of the console with known attributes, closed when done.
class ScreenBuffer {
public:
    explicit ScreenBuffer(WORD attributes)
        : handle_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr)) {
        if (valid()) SetConsoleTextAttribute(handle_, attributes);
    }
    ~ScreenBuffer() {
        if (valid()) CloseHandle(handle_);
    }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE handle() const { return handle_; }

    // The characters and attributes of the first `count` cells of row 0.
    std::wstring text(DWORD count) const {
        std::wstring cells(count, L'\0');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(handle_, cells.data(), count, COORD{0, 0}, &read);
        cells.resize(read);
        return cells;
    }
    std::vector<WORD> attributes(DWORD count) const {
        std::vector<WORD> cells(count, 0);
        DWORD read = 0;
        ReadConsoleOutputAttribute(handle_, cells.data(), count, COORD{0, 0}, &read);
        cells.resize(read);
        return cells;
    }
    WORD current_attributes() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(handle_, &info);
        return info.wAttributes;
    }

private:
    HANDLE handle_;
};

// Writes to whatever the standard output handle is at the time, with the wide
// console call, as text written to a console ends up there.
class ConsoleHandleOutput final : public ByteOutput {
public:
    IoStatus write(std::string_view bytes) override {
        const std::wstring text = wide_from_utf8(bytes);
        DWORD written = 0;
        if (!WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr)) {
            return IoError::custom(IoErrorKind::Other, "WriteConsoleW failed with error " + std::to_string(GetLastError()));
        }
        return {};
    }
    IoStatus flush() override { return {}; }
};

// Without a console the test is skipped, unless GOLDEN_REQUIRE_CONSOLE is set
// (as where scripts/wine-console-run.sh gives the process one).
bool console_required() { return std::getenv("GOLDEN_REQUIRE_CONSOLE") != nullptr; }

#define REQUIRE_CONSOLE_BUFFER(buffer)                                                                \
    if (!have_console()) {                                                                            \
        if (console_required()) FAIL() << "no console, though GOLDEN_REQUIRE_CONSOLE asks for one";   \
        GTEST_SKIP() << "this process has no console and cannot allocate one (under Wine, a program " \
                        "on pipes has none; scripts/wine-console-run.sh starts it with one)";        \
    }                                                                                                 \
    ASSERT_TRUE((buffer).valid()) << "CreateConsoleScreenBuffer failed with error " << GetLastError()

// Bright yellow on blue: a start that no reset to white on black could pass for.
constexpr WORD kStartAttributes = BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;

TEST(Win32ConsoleColours, EachReportColourColoursItsWordAndTheStartColoursComeBack) {
    struct Row {
        ReportColor color;
        WORD foreground_bits;
    };
    const Row rows[] = {
        {ReportColor::Red, FOREGROUND_RED},
        {ReportColor::Green, FOREGROUND_GREEN},
        {ReportColor::Yellow, FOREGROUND_RED | FOREGROUND_GREEN},
        {ReportColor::Cyan, FOREGROUND_GREEN | FOREGROUND_BLUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.color));
        ScreenBuffer buffer(kStartAttributes);
        REQUIRE_CONSOLE_BUFFER(buffer);
        StandardOutputAs output(buffer.handle());

        // The sink the runner opens on Windows without TERM, over the real console.
        ReportSink sink = open_report_sink(TerminalEnvironment{}, std::make_shared<ConsoleHandleOutput>(),
                                           platform::console());
        ASSERT_NE(dynamic_cast<ConsoleTerminal*>(sink.terminal()), nullptr);
        ReportWriter out(std::move(sink));
        out.text("test a ... ");
        out.word("WORD", row.color);
        out.text(" end");
        ASSERT_TRUE(out.status().ok());

        const std::wstring expected_text = L"test a ... WORD end";
        const DWORD cells = static_cast<DWORD>(expected_text.size());
        EXPECT_EQ(buffer.text(cells), expected_text);
        const WORD colored = static_cast<WORD>(BACKGROUND_BLUE | row.foreground_bits);
        std::vector<WORD> expected(cells, kStartAttributes);
        for (std::size_t cell = 11; cell < 15; ++cell) expected[cell] = colored;
        EXPECT_EQ(buffer.attributes(cells), expected);
        EXPECT_EQ(buffer.current_attributes(), kStartAttributes) << "the console's colours were not restored";
    }
}

TEST(Win32ConsoleColours, ColoursOffChangeNoAttribute) {
    ScreenBuffer buffer(kStartAttributes);
    REQUIRE_CONSOLE_BUFFER(buffer);
    StandardOutputAs output(buffer.handle());
    // Colours off: the run's decision gives the report a plain sink.
    RunOptions never;
    never.color = ColorMode::Never;
    RunColours colours = decide_run_colours(never, Environment{});
    ASSERT_EQ(colours.sink.terminal(), nullptr);
    ReportWriter out(std::move(colours.sink));
    out.word("FAILED", ReportColor::Red);
    ASSERT_TRUE(out.status().ok());
    EXPECT_EQ(buffer.text(6), L"FAILED");
    EXPECT_EQ(buffer.attributes(6), std::vector<WORD>(6, kStartAttributes));
    EXPECT_EQ(buffer.current_attributes(), kStartAttributes);
}

TEST(Win32ConsoleColours, ConsoleTerminalTakesItsDefaultsFromTheConsole) {
    ScreenBuffer buffer(kStartAttributes);
    REQUIRE_CONSOLE_BUFFER(buffer);
    StandardOutputAs output(buffer.handle());
    ConsoleTerminal terminal(std::make_shared<ConsoleHandleOutput>(), platform::console());
    // Bright yellow (3 + 8) on blue (4).
    EXPECT_EQ(terminal.defaults(), (ConsoleColors{11, 4}));
}

TEST(Win32StdoutIsTerminal, AConsoleIsOne) {
    ScreenBuffer buffer(kStartAttributes);
    REQUIRE_CONSOLE_BUFFER(buffer);
    StandardOutputAs output(buffer.handle());
    EXPECT_TRUE(stdout_is_terminal());
}

TEST(Win32StdoutIsTerminal, AnAnonymousPipeIsNotAndAnMsysPseudoTerminalPipeIs) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    {
        StandardOutputAs output(write_end);
        EXPECT_FALSE(stdout_is_terminal()) << "an anonymous pipe";
    }
    CloseHandle(read_end);
    CloseHandle(write_end);

    struct NamedPipe {
        std::string name;
        bool terminal;
    };
    const NamedPipe pipes[] = {
        {"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty0-to-master", true},
        {"\\\\.\\pipe\\cygwin-e022582115c10879-pty3-from-master", true},
        {"\\\\.\\pipe\\msys-1888ae32e00d56aa-lpc", false},
        {"\\\\.\\pipe\\golden-pty-but-not-msys", false},
    };
    for (const NamedPipe& pipe : pipes) {
        const std::wstring name = wide_from_utf8(pipe.name);
        HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                         nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE) << "CreateNamedPipeW failed with error " << GetLastError();
        HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(client, INVALID_HANDLE_VALUE) << "CreateFileW failed with error " << GetLastError();
        {
            StandardOutputAs output(client);
            EXPECT_EQ(stdout_is_terminal(), pipe.terminal) << pipe.name;
        }
        CloseHandle(client);
        CloseHandle(server);
    }
}

}  // namespace
}  // namespace golden
