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

// Streams longer than this are cut in the explanation.
inline constexpr std::size_t kExcerptLimit = 4096;

// The command as one shell line: its environment entries as NAME=value words,
// then the program and its arguments, each quoted the way a shell needs.
std::string shell_command_text(const Command& command);

// The stream's bytes as lossy text, each line indented by four blanks; at most
// `limit` bytes (cut before a character that does not fit), followed by a line
// saying how many bytes were left out. "empty" lines for an empty stream, and
// a note when the last line has no line feed.
std::string stream_excerpt(std::span<const std::uint8_t> bytes, std::size_t limit = kExcerptLimit);

// The explanation block, each line starting "GOLDEN_EXPLAIN: " or indented:
//   GOLDEN_EXPLAIN: the tool run of this case
//     command: HOME=... /p/target/debug/vesk list
//     ended with: exit code 0
//     standard output, 0 bytes: empty
//     standard error, 52 bytes:
//       No online listeners. Pass --all to include offline.
std::string explain_tool_run(const Command& command, const CommandOutput& output, std::size_t limit = kExcerptLimit);

}  // namespace golden::suite
