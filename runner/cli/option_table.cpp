// The rows of the option table and the look-ups by name.
#include "runner/cli/option_table.hpp"

#include <algorithm>
#include <array>

namespace golden {
namespace {

using Lines = std::span<const std::string_view>;

// These description arrays live for the whole run, which the table relies on: each row keeps a
// span pointing at its array and copies no text. An array must stand above the table and stay at
// namespace scope; a span of a local array would dangle. One element is one line of the
// description.
constexpr std::string_view include_ignored_text[] = {"Run ignored and not ignored tests"};
constexpr std::string_view ignored_text[] = {"Run only ignored tests"};
constexpr std::string_view force_run_in_process_text[] = {
    "Force tests in-process when failures abort the process"};
constexpr std::string_view exclude_should_panic_text[] = {"Excludes tests marked as should_panic"};
constexpr std::string_view test_text[] = {"Run tests and not benchmarks"};
constexpr std::string_view bench_text[] = {"Run benchmarks instead of tests"};
constexpr std::string_view list_text[] = {"List all tests and benchmarks"};
constexpr std::string_view fail_fast_text[] = {"Don't start new tests after the first failure"};
constexpr std::string_view help_text[] = {"Display this message"};
constexpr std::string_view logfile_text[] = {"Write logs to the specified file (deprecated)"};
constexpr std::string_view no_capture_text[] = {
    "don't capture stdout/stderr of each task, allow printing directly"};
constexpr std::string_view test_threads_text[] = {"Number of threads used for running tests in parallel"};
constexpr std::string_view skip_text[] = {
    "Skip tests whose names contain FILTER (this flag can be used multiple times)"};
constexpr std::string_view quiet_text[] = {
    "Display one character per test instead of one line. Alias to --format=terse"};
constexpr std::string_view exact_text[] = {"Exactly match filters rather than by substring"};
constexpr std::string_view color_text[] = {
    "Configure coloring of output:",
    "auto   = colorize if stdout is a tty and tests are run on serially (default);",
    "always = always colorize output;",
    "never  = never colorize output;",
};
constexpr std::string_view format_text[] = {
    "Configure formatting of output:",
    "pretty = Print verbose output;",
    "terse  = Display one character per test;",
    "json   = Output a json document;",
    "junit  = Output a JUnit document",
};
constexpr std::string_view show_output_text[] = {"Show captured stdout of successful tests"};
constexpr std::string_view unstable_text[] = {
    "Enable nightly-only flags:",
    "unstable-options = Allow use of experimental features",
};
constexpr std::string_view report_time_text[] = {
    "Show execution time of each test.",
    "",
    "Threshold values for colorized output can be configured via",
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and",
    "`TEST_TIME_DOCTEST` environment variables.",
    "",
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.",
    "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time",
    "is 0.5 seconds, and the critical time is 2 seconds.",
    "",
    "Not available for --format=terse",
};
constexpr std::string_view ensure_time_text[] = {
    "Treat excess of the test execution time limit as error.",
    "",
    "Threshold values for this option can be configured via",
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and",
    "`TEST_TIME_DOCTEST` environment variables.",
    "",
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.",
    "",
    "`CRITICAL_TIME` here means the limit that should not be exceeded by test.",
};
constexpr std::string_view shuffle_text[] = {"Run tests in random order"};
constexpr std::string_view shuffle_seed_text[] = {
    "Run tests in random order; seed the random number generator with SEED"};
constexpr std::string_view nocapture_text[] = {"Deprecated, use `--no-capture`"};

// Builds the row of an option that takes no argument: the hint stays empty, and takes_argument()
// is defined by exactly that. Such a row also has no letter, may be given once and is shown in the
// help. An option that differs in one of these points, such as help with its letter or skip with
// its repeats, is written as a full OptionEntry in the table.
constexpr OptionEntry flag(OptionId id, std::string_view long_name, Lines description,
                          Permission permission = Permission::None) {
    // The values are matched to the fields of OptionEntry by position. Three neighbouring fields
    // are string views, so swapping two of them still compiles and quietly turns a hint into a
    // name; a new field in the struct needs its place here and in the rows written out in full.
    return {id, "", long_name, "", Occurrence::Once, permission, false, description};
}

// The hint does two jobs: it is the text for the help and the mark that the option consumes an
// argument. With "PATH", `--logfile out.txt` takes out.txt as its argument; with an empty hint the
// same row would be a flag and out.txt would become a free argument.
constexpr OptionEntry with_argument(OptionId id, std::string_view long_name, std::string_view hint,
                                   Lines description, Permission permission = Permission::None) {
    return {id, "", long_name, hint, Occurrence::Once, permission, false, description};
}

// The order of the rows is the order of the help text.
const std::array table{
    flag(OptionId::IncludeIgnored, "include-ignored", include_ignored_text),
    flag(OptionId::Ignored, "ignored", ignored_text),
    flag(OptionId::ForceRunInProcess, "force-run-in-process", force_run_in_process_text, Permission::Required),
    flag(OptionId::ExcludeShouldPanic, "exclude-should-panic", exclude_should_panic_text, Permission::Required),
    flag(OptionId::Test, "test", test_text),
    flag(OptionId::Bench, "bench", bench_text),
    flag(OptionId::List, "list", list_text),
    flag(OptionId::FailFast, "fail-fast", fail_fast_text, Permission::Required),
    OptionEntry{OptionId::Help, "h", "help", "", Occurrence::Once, Permission::None, false, help_text},
    with_argument(OptionId::Logfile, "logfile", "PATH", logfile_text),
    flag(OptionId::NoCapture, "no-capture", no_capture_text),
    with_argument(OptionId::TestThreads, "test-threads", "n_threads", test_threads_text),
    OptionEntry{OptionId::Skip, "", "skip", "FILTER", Occurrence::Repeatable, Permission::None, false, skip_text},
    OptionEntry{OptionId::Quiet, "q", "quiet", "", Occurrence::Once, Permission::None, false, quiet_text},
    flag(OptionId::Exact, "exact", exact_text),
    with_argument(OptionId::Color, "color", "auto|always|never", color_text),
    with_argument(OptionId::Format, "format", "pretty|terse|json|junit", format_text, Permission::ForSomeValues),
    flag(OptionId::ShowOutput, "show-output", show_output_text),
    OptionEntry{OptionId::Unstable, "Z", "", "unstable-options", Occurrence::Once, Permission::None, false,
               unstable_text},
    flag(OptionId::ReportTime, "report-time", report_time_text, Permission::Required),
    flag(OptionId::EnsureTime, "ensure-time", ensure_time_text, Permission::Required),
    flag(OptionId::Shuffle, "shuffle", shuffle_text, Permission::Required),
    with_argument(OptionId::ShuffleSeed, "shuffle-seed", "SEED", shuffle_seed_text, Permission::Required),
    OptionEntry{OptionId::NoCaptureDeprecated, "", "nocapture", "", Occurrence::Once, Permission::None, true,
               nocapture_text},
};

}  // namespace

// Hands out a view of the one table, without copying rows. The order is visible beyond the help
// text: the permission check and the repeat check both stop at the first matching row, so moving a
// row can change which of two errors a user sees.
std::span<const OptionEntry> option_table() { return table; }

// Requires a row for every enumerator: the search result is dereferenced without a test against
// end(). The 24 enumerators each have their row now, so a new OptionId has to arrive together with
// its row.
const OptionEntry& option_entry(OptionId id) {
    return *std::find_if(table.begin(), table.end(), [id](const OptionEntry& entry) { return entry.id == id; });
}

// Compares whole names, so abbreviations such as `--inc` find nothing. Hidden rows are searched as
// well, which is how `--nocapture` is still accepted.
std::optional<OptionId> find_long_option(std::string_view name) {
    // Rows without a long name hold an empty one, so an empty search text would match the first of
    // them. The splitter can ask for it: `--=x` leaves an empty name before the equals sign.
    if (name.empty()) return std::nullopt;
    for (const OptionEntry& entry : table)
        if (entry.long_name == name) return entry.id;
    return std::nullopt;
}

// Takes a string view and not a char because the splitter passes a whole UTF-8 character, which
// may be several bytes long and then matches no one-letter name.
std::optional<OptionId> find_short_option(std::string_view letter) {
    // Without this test an empty letter would match the first row that has no short name.
    if (letter.empty()) return std::nullopt;
    for (const OptionEntry& entry : table)
        if (entry.short_name == letter) return entry.id;
    return std::nullopt;
}

// Gives one name for both spellings, as the repeat check needs: `-q --quiet` is reported under
// 'quiet', and a repeated `-Z` under 'Z' because that row has no long name.
std::string_view canonical_name(const OptionEntry& entry) {
    return entry.has_long_name() ? entry.long_name : entry.short_name;
}

}  // namespace golden
