// A command shown as a line to paste into cmd.exe: each word quoted so that
// cmd.exe hands it on untouched and the program's C runtime splits it back
// as it was, the program's path with backslashes, and a note for each word
// that cmd.exe cannot be made to take as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden/child_process.hpp"

namespace golden::suite {

// One argument for cmd.exe, read with cmd.exe outside quotes: quoted by the C
// runtime's rules, and in quotes whenever it holds a character cmd.exe acts
// on (& | < > ^ ( )); such a character that cmd.exe would still see outside
// quotes (after an escaped quote in the argument) gets a ^ before it. % and !
// are left as they are: cmd_hazard names them.
std::string cmd_word(std::string_view word);

// Why cmd.exe would not pass `text` on as it is: it expands % (variable
// references) and ! (with delayed expansion on) even inside quotes, and a
// line break ends its line. Nothing when it would.
std::optional<std::string> cmd_hazard(std::string_view text);

// A command as one line for a shell, and what the line cannot hold.
struct ShellLine {
    std::string text;
    // One sentence per word that the line does not pass on as it is.
    std::vector<std::string> notes;
};

// `set "NAME=value" && ` for each environment entry, in order, then the
// program with every / turned into \ (in quotes when it holds a blank or a
// character cmd.exe acts on) and the arguments as cmd_word writes them, except
// that an argument with an odd number of quotes leaves cmd.exe inside or
// outside quotes for the next one, whose escapes follow from there.
ShellLine cmd_command_line(const Command& command);

}  // namespace golden::suite
