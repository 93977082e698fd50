// WindowsConsole: the few console calls that colours and the is-a-terminal
// test need, behind an interface so that the rules built on them can be
// exercised with a fake. The real calls live in console_win32.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace golden {

// What the file-name query of a pipe handle fills: the name's length in
// bytes and room for 260 UTF-16 units.
struct PipeFileName {
    std::uint32_t length_bytes = 0;
    std::array<char16_t, 260> units{};
};

// All operations act on the process's standard output handle.
class WindowsConsole {
public:
    virtual ~WindowsConsole() = default;
    // Whether the process has a standard output handle at all.
    virtual bool has_output_handle() = 0;
    // The console's current text attributes; nothing when the query fails
    // (for example because the output is a file or a pipe).
    virtual std::optional<std::uint16_t> attributes() = 0;
    // Sets the attributes of text written from now on; answers whether the
    // call succeeded.
    virtual bool set_attributes(std::uint16_t attributes) = 0;
    // Whether the console-mode query succeeds, which it does only for a console.
    virtual bool has_console_mode() = 0;
    virtual bool is_pipe() = 0;
    // The pipe's file name; nothing when the query fails.
    virtual std::optional<PipeFileName> pipe_name() = 0;
};

namespace platform {

// The process's own Windows console, through the Win32 calls; none on a
// system whose terminals take escape sequences instead.
std::shared_ptr<WindowsConsole> console();

}  // namespace platform

}  // namespace golden
