// What GOLDEN_EXPLAIN shows of a tool run when a golden case fails: the
// command as this system's shell would take it, how the tool ended, and what
// it wrote on its standard output and standard error; or, for a tool that
// could not be started, where its program was looked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "golden/platform/process.hpp"
#include "runner/values/io_error.hpp"
#include "golden/child_process.hpp"
#include "golden/cmd_quoting.hpp"
#include "golden/project_dir.hpp"

namespace golden::suite {

// Streams longer than this are shown as their head and tail in the
// explanation (or longer than the output limit, when that is lower).
inline constexpr std::size_t kExcerptLimit = 4096;

// kExcerptLimit, or the output limit (GOLDEN_OUTPUT_LIMIT) when that is lower.
std::size_t excerpt_limit();

// The command as one shell line: its environment entries as NAME=value words,
// then the program and its arguments, each quoted the way a shell needs;
// after `cd DIR &&` for a command with its own working directory, and fed
// by `printf '%s' INPUT |` for one with standard input.
std::string shell_command_text(const Command& command);

// The command as one line for `shell`: shell_command_text for a POSIX shell,
// cmd_command_line (with its notes) for cmd.exe.
ShellLine shown_command(const Command& command, platform::NativeShell shell);

// The stream's bytes as lossy text, each line indented by four blanks. A
// stream longer than `limit` bytes shows its first and last half of `limit`
// (never cut inside a character) with a line between them saying how many
// bytes were left out. "empty" for an empty stream, and a note when the last
// line has no line feed.
std::string stream_excerpt(std::span<const std::uint8_t> bytes, std::size_t limit = excerpt_limit());

// The explanation block, each line starting "GOLDEN_EXPLAIN: " or indented:
//   GOLDEN_EXPLAIN: the tool run of this case
//     command: HOME=... /p/target/debug/vesk list
//     note: ...        (for each word the shell cannot hold; cmd.exe only)
//     ended with: exit code 0
//     standard output, 0 bytes: empty
//     standard error, 52 bytes:
//       No online listeners. Pass --all to include offline.
// The command is shown for the shell of this system (platform::native_shell).
std::string explain_tool_run(const Command& command, const CommandOutput& output, std::size_t limit = excerpt_limit());
std::string explain_tool_run(const Command& command, const CommandOutput& output, platform::NativeShell shell,
                             std::size_t limit = excerpt_limit());

// The explanation of a tool run that could not start because its program was
// not found: the command for `shell`, and where the program was looked for
// (`search`, as platform::program_search answers; nothing when the program
// names a path and was taken as it is).
//   GOLDEN_EXPLAIN: the tool of this case could not be started: its program was not found
//     command: bash -c '...'
//     `bash` was looked for in each directory of PATH, and is in none of them:
//       /usr/bin
// `project_advice` (project_dir_advice: the compiled-in project directory is
// missing) leads when there is one, as it does in explain_run_failure.
std::string explain_program_not_found(const Command& command, platform::NativeShell shell,
                                      const std::optional<platform::ProgramSearch>& search,
                                      const std::optional<std::string>& project_advice = project_dir_advice());

// What GOLDEN_EXPLAIN shows when `command` could not be run: the command, and
// the program's path with where it came from (a described tool's path
// variable such as VESK_BINARY, its default path, the search path) and what is wrong with it (missing, a directory, no
// execute permission), as far as the file system tells:
//   GOLDEN_EXPLAIN: the tool could not be run: NotFound (os error 2): "..."
//     command: HOME=... /x/vesk setup testid
//     program: /x/vesk, named by VESK_BINARY, does not exist
// When the project directory compiled into the suite is missing and
// GOLDEN_PROJECT_DIR is unset (`project_advice`, from project_dir_advice), the
// line naming GOLDEN_PROJECT_DIR leads: in a moved or copied build every tool
// start fails, and the default tool path is only the symptom.
std::string explain_run_failure(const Command& command, const IoError& error,
                                const std::optional<std::string>& project_advice = project_dir_advice());

}  // namespace golden::suite
