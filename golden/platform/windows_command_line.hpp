// The command line of a Windows child: one string that the child's C runtime
// splits back into the program name and the arguments it was given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden::platform {

// One argument as the C runtime reads it back unchanged: left as it is when
// it is not empty and holds no blank, tab, newline or quote; otherwise in
// quotes, with each quote written as \" and the backslashes before a quote
// (or before the closing quote) doubled. Other backslashes stay single.
std::string quote_windows_argument(std::string_view argument);

// The program name comes first and is read by other rules: backslashes are
// taken literally and a quote cannot be escaped, so it is only put in quotes
// when it is empty or holds a blank or tab.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace golden::platform
