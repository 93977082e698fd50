// What GOLDEN_EXPLAIN shows of a tool run when a golden case fails: the
// command as a shell would take it, how the tool ended, and what it wrote on
// its standard output and standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "golden/child_process.hpp"

namespace golden::suite {

// Streams longer than this are shown as their head and tail in the
// explanation (or longer than the output limit, when that is lower).
inline constexpr std::size_t kExcerptLimit = 4096;

// kExcerptLimit, or the output limit (GOLDEN_OUTPUT_LIMIT) when that is lower.
std::size_t excerpt_limit();

// The command as one shell line: its environment entries as NAME=value words,
// then the program and its arguments, each quoted the way a shell needs.
std::string shell_command_text(const Command& command);

// The stream's bytes as lossy text, each line indented by four blanks. A
// stream longer than `limit` bytes shows its first and last half of `limit`
// (never cut inside a character) with a line between them saying how many
// bytes were left out. "empty" for an empty stream, and a note when the last
// line has no line feed.
std::string stream_excerpt(std::span<const std::uint8_t> bytes, std::size_t limit = excerpt_limit());

// The explanation block, each line starting "GOLDEN_EXPLAIN: " or indented:
//   GOLDEN_EXPLAIN: the tool run of this case
//     command: HOME=... /p/target/debug/vesk list
//     ended with: exit code 0
//     standard output, 0 bytes: empty
//     standard error, 52 bytes:
//       No online listeners. Pass --all to include offline.
std::string explain_tool_run(const Command& command, const CommandOutput& output, std::size_t limit = excerpt_limit());

// What GOLDEN_EXPLAIN shows when `command` could not be run: the command, and
// the program's path with where it came from (VESK_BINARY, the default tool
// path, the search path) and what is wrong with it (missing, a directory, no
// execute permission), as far as the file system tells:
//   GOLDEN_EXPLAIN: the tool could not be run: NotFound (os error 2): "..."
//     command: HOME=... /x/vesk setup testid
//     program: /x/vesk, named by VESK_BINARY, does not exist
std::string explain_run_failure(const Command& command, const IoError& error);

}  // namespace golden::suite
