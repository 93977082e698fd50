// The runner's option table: every command-line option with its names,
// argument hint, occurrence rule, permission and description, in the order of
// the help text. Splitting, the duplicate check and the help text all read it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace golden {

// One enumerator per row of the table, in table order.
enum class OptionId {
    IncludeIgnored,
    Ignored,
    ForceRunInProcess,
    ExcludeShouldPanic,
    Test,
    Bench,
    List,
    FailFast,
    Help,
    Logfile,
    NoCapture,
    TestThreads,
    Skip,
    Quiet,
    Exact,
    Color,
    Format,
    ShowOutput,
    Unstable,
    ReportTime,
    EnsureTime,
    Shuffle,
    ShuffleSeed,
    NoCaptureDeprecated,
};

enum class Occurrence { Once, Repeatable };

// Whether the option needs `-Z unstable-options`.
enum class Permission {
    None,
    Required,
    ForSomeValues,  // only some of its arguments need it (--format json)
};

struct OptionEntry {
    OptionId id;
    std::string_view short_name;     // one letter, empty when the option has none
    std::string_view long_name;      // empty when the option has none
    std::string_view argument_hint;  // empty when the option takes no argument
    Occurrence occurrence;
    Permission permission;
    bool hidden;  // accepted, but not shown in the help text
    std::span<const std::string_view> description;  // lines; an empty line separates paragraphs

    bool takes_argument() const { return !argument_hint.empty(); }
    bool has_short_name() const { return !short_name.empty(); }
    bool has_long_name() const { return !long_name.empty(); }
};

// All rows, hidden ones included, in help order.
std::span<const OptionEntry> option_table();

const OptionEntry& option_entry(OptionId id);

std::optional<OptionId> find_long_option(std::string_view name);
std::optional<OptionId> find_short_option(std::string_view letter);

// The name messages use for an option as a whole: its long name when it has
// one, else its letter.
std::string_view canonical_name(const OptionEntry& entry);

}  // namespace golden
