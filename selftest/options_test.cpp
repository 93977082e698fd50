// The runner's command line: splitting, help, interpretation of options and
// environment variables, and the exact error texts, as one table of command
// lines against their answers; plus the help text against its expected file.
#include "runner/cli/options.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runner/cli/help_text.hpp"
#include "golden_build_paths.hpp"

namespace golden {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// RunOptions with the defaults, changed by `adjust` when it is given.
struct ExpectOptions {
    // Null means that nothing is changed, so `ExpectOptions{}` in the table stands for a plain
    // default RunOptions. A function pointer is enough because the lambdas in the table capture
    // nothing; a lambda with a capture would not convert to it.
    void (*adjust)(RunOptions&) = nullptr;
};
// The help text for the program name "golden_vesk".
struct ExpectHelp {};
// Matches an OptionsError answer. It is a type of its own next to ExpectFailure, although both
// hold one string, so that a row also fixes which kind of error the parser gives and not only the
// wording.
struct ExpectError {
    std::string text;
};
// Matches a RunnerFailure answer. In the table this is the result of malformed TEST_TIME_*
// variables and of a malformed TEST_SHUFFLE_SEED, while bad sharding variables give an ExpectError
// instead. Keep that split when adding rows.
struct ExpectFailure {
    std::string message;
};
using Expected = std::variant<ExpectOptions, ExpectHelp, ExpectError, ExpectFailure>;

// One row of the table. Rows are written as plain braces, so the order of these fields is the
// order of the values in each row: arguments, environment, answer.
struct ParseCase {
    std::vector<std::string> args;  // after the program name
    // The pairs are set one after the other on a fresh Environment for the row, so a variable that
    // is not listed here is never set by the test.
    Env env;
    // The four alternatives mirror the four that `describe(const ParseAnswer&)` handles. A new
    // kind of answer needs an alternative here and an overload in both visitors.
    Expected expected;
};

// One half of the permission for unstable features; the other half is the option `-Z
// unstable-options`. Rows further down show that the variable counts by being set, since "0" and
// "" grant it too. Objects at namespace scope are initialised from top to bottom, so this must
// stay above parse_cases, which copies it.
const Env unstable{{"TEST_UNSTABLE_OK", "1"}};

// Builds the environment for rows that need the permission and other variables as well. The
// argument is taken by value, so the list written in the row is extended and handed back without
// touching anything shared.
Env with_unstable(Env env) {
    env.emplace_back("TEST_UNSTABLE_OK", "1");
    return env;
}

// Gives the whole expected help text, or an empty string when the file cannot be opened. It
// reports no error itself, so a caller that depends on the file has to check for the empty result.
std::string read_expected_help() {
    // Binary mode keeps the line endings as they are in the file. In text mode some platforms
    // translate them, and the comparison with the generated help would no longer be byte for byte.
    std::ifstream file(std::string(GOLDEN_SOURCE_DIR) + "/selftest/expected/help.txt", std::ios::binary);
    std::ostringstream text;
    // Streaming the buffer copies the file in one step. If the file did not open, no characters
    // are inserted and `text.str()` is empty.
    text << file.rdbuf();
    return text.str();
}

// Prints raw nanosecond counts instead of rounded milliseconds, so that a limit that is off by a
// single nanosecond still shows. A limit of 100 ms reads as 100000000ns.
std::string show_pair(const WarnCritical& pair) {
    return std::to_string(pair.warn.count()) + "ns/" + std::to_string(pair.critical.count()) + "ns";
}

// Every field, one per line, so that a mismatch shows which field differs.
std::string describe(const RunOptions& o) {
    // Rows are compared only through this text. A field added to RunOptions has to be added here
    // too, or a wrong value in it would pass unnoticed in the whole table.
    std::ostringstream out;
    // Brackets around each item make boundaries and empty items visible: {"a", "b", ""} becomes
    // [<a><b><>]. No items at all is [], which differs from one empty item, [<>].
    auto list = [](const std::vector<std::string>& items) {
        std::string text = "[";
        for (const auto& item : items) text += "<" + item + ">";
        return text + "]";
    };
    // Both sides of a comparison pass through this function, so enums can be shown as bare
    // integers and bools as 0 or 1. Unset optionals read as "-". Sharding is printed index first
    // although its initialiser takes the total first: `Sharding{3, 2}` is shown as 2/3.
    out << "list=" << o.list << "\nfilters=" << list(o.filters) << "\nexact=" << o.exact
        << "\nskip=" << list(o.skip) << "\nignored_mode=" << static_cast<int>(o.ignored_mode)
        << "\nexclude_should_panic=" << o.exclude_should_panic
        << "\nforce_run_in_process=" << o.force_run_in_process << "\nbench=" << o.bench
        << "\nrun_tests=" << o.run_tests << "\nlogfile=" << (o.logfile ? o.logfile->string() : "-")
        << "\nno_capture=" << o.no_capture << "\ncolor=" << static_cast<int>(o.color)
        << "\nformat=" << static_cast<int>(o.format) << "\nshuffle=" << o.shuffle
        << "\nshuffle_seed=" << (o.shuffle_seed ? std::to_string(*o.shuffle_seed) : "-")
        << "\ntest_threads=" << (o.test_threads ? std::to_string(*o.test_threads) : "-")
        << "\nfail_fast=" << o.fail_fast << "\nshow_output=" << o.show_output << "\nsharding="
        << (o.sharding ? std::to_string(o.sharding->index) + "/" + std::to_string(o.sharding->total) : "-")
        << "\nshard_status_file=" << (o.shard_status_file ? o.shard_status_file->string() : "-") << "\ntime_limits=";
    // Absent limits and limits that are present with default values must look different: without a
    // time option the field stays empty, while `--report-time` alone fills it with the defaults.
    if (o.time_limits) {
        const TimeLimits& t = *o.time_limits;
        out << "ensure:" << t.ensure_time << " unit:" << show_pair(t.unit)
            << " integration:" << show_pair(t.integration) << " doctest:" << show_pair(t.documentation)
            << " unknown:" << show_pair(t.unknown);
    } else {
        out << "-";
    }
    return out.str();
}

// Turns the parser's answer into text with a prefix for its kind. The prefixes have to be spelled
// exactly as in the overload for Expected below, because equality of the two texts is the whole
// test.
std::string describe(const ParseAnswer& answer) {
    // `std::visit` needs a call operator for each alternative, so an alternative added to
    // ParseAnswer stops the build here until its text is decided.
    struct Describe {
        std::string operator()(const RunOptions& options) const { return "options:\n" + describe(options); }
        std::string operator()(const HelpRequested& help) const { return "help:\n" + help.text; }
        std::string operator()(const OptionsError& error) const { return "error: " + error.text; }
        std::string operator()(const RunnerFailure& failure) const { return "runner failure: " + failure.message; }
    };
    return std::visit(Describe{}, answer);
}

// Gives the text that the matching ParseAnswer would give. The help text is passed in because
// ExpectHelp carries none; that way the file is read once for the table and not once per row.
std::string describe(const Expected& expected, const std::string& help) {
    struct Describe {
        // Held by reference for the length of the visit only; the caller's string outlives this
        // object.
        const std::string& help;
        std::string operator()(const ExpectOptions& e) const {
            // Starts from a default RunOptions and lets the row change it, so a row names only
            // what differs. The default values themselves are therefore not spelled out in the
            // table; a row without `adjust` says "equal to RunOptions{}".
            RunOptions options;
            if (e.adjust) e.adjust(options);
            return "options:\n" + describe(options);
        }
        std::string operator()(const ExpectHelp&) const { return "help:\n" + help; }
        std::string operator()(const ExpectError& e) const { return "error: " + e.text; }
        std::string operator()(const ExpectFailure& e) const { return "runner failure: " + e.message; }
    };
    return std::visit(Describe{help}, expected);
}

// Labels a row in failure output, with the variables in front as in a shell. The row for
// TEST_SHUFFLE=1 reads: TEST_SHUFFLE=<1> TEST_UNSTABLE_OK=<1> golden_vesk <-Zunstable-options>.
// The brackets keep empty values and arguments with blanks readable.
std::string show_command_line(const ParseCase& c) {
    std::string text;
    for (const auto& [name, value] : c.env) text += name + "=<" + value + "> ";
    text += "golden_vesk";
    for (const auto& arg : c.args) text += " <" + arg + ">";
    return text;
}

// Each row is run on its own, so the order of rows has no effect and they are grouped only for
// reading. Where a row holds several mistakes at once, it fixes which one is reported, so
// reordering checks in the parser shows up here even if no single check changes.
const ParseCase parse_cases[] = {
    // No options: the defaults. Variables that only count with an option or
    // with the permission are not read without them.
    {{}, {}, ExpectOptions{}},
    {{}, {{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "x"}, {"TEST_TIME_UNIT", "bad"}}, ExpectOptions{}},
    {{}, {{"TEST_UNSTABLE_OK", "1"}, {"TEST_TIME_UNIT", "bad"}}, ExpectOptions{}},

    // Splitting: free arguments anywhere are filters, in order; "--" ends the
    // options; "-" and the empty argument are filters.
    {{"a", "--exact", "b", "-", "", "--", "--list", "-q", "--"}, {},
     ExpectOptions{[](RunOptions& o) {
         o.exact = true;
         // The first "--" only ends the options and is dropped. What follows is taken literally,
         // which is why `--list` does not set the list flag and the second "--" is itself a
         // filter. That leaves seven filters from nine arguments.
         o.filters = {"a", "b", "-", "", "--list", "-q", "--"};
     }}},
    // An option with an argument takes the next one, whatever it looks like.
    {{"--skip", "--exact"}, {}, ExpectOptions{[](RunOptions& o) { o.skip = {"--exact"}; }}},
    {{"--skip", "a", "--skip=b", "--skip="}, {}, ExpectOptions{[](RunOptions& o) { o.skip = {"a", "b", ""}; }}},
    {{"--skip", "--"}, {}, ExpectOptions{[](RunOptions& o) { o.skip = {"--"}; }}},
    {{"--test-threads=2"}, {}, ExpectOptions{[](RunOptions& o) { o.test_threads = 2; }}},
    {{"--test-threads=", "1"}, {},
     ExpectError{"argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)"}},
    {{"--logfile", "run.log"}, {}, ExpectOptions{[](RunOptions& o) { o.logfile = "run.log"; }}},
    // Short groups: a letter that takes an argument takes the rest of the group.
    {{"-Zunstable-options", "--shuffle"}, unstable, ExpectOptions{[](RunOptions& o) { o.shuffle = true; }}},
    {{"-qZunstable-options", "--format", "json"}, unstable,
     ExpectOptions{[](RunOptions& o) { o.format = ReportFormat::Json; }}},
    {{"-qZ", "unstable-options", "--shuffle"}, unstable, ExpectOptions{[](RunOptions& o) {
         // The `q` of the group still counts and gives the terse format. `Z` stands last in the
         // group, so there is no rest to take and the next argument becomes its value. In the row
         // above, the same `q` loses to an explicit `--format json`.
         o.format = ReportFormat::Terse;
         o.shuffle = true;
     }}},
    {{"-Zq"}, unstable, ExpectError{"Unrecognized option to `Z`"}},
    // --nocapture is an option of its own next to --no-capture.
    {{"--nocapture", "--no-capture"}, {}, ExpectOptions{[](RunOptions& o) { o.no_capture = true; }}},
    {{"--nocapture"}, {}, ExpectOptions{[](RunOptions& o) { o.no_capture = true; }}},

    // Splitting errors, with the name as written.
    {{"--frobnicate"}, {}, ExpectError{"Unrecognized option: 'frobnicate'"}},
    {{"--frob=1"}, {}, ExpectError{"Unrecognized option: 'frob'"}},
    {{"--lis"}, {}, ExpectError{"Unrecognized option: 'lis'"}},
    {{"--=x"}, {}, ExpectError{"Unrecognized option: ''"}},
    {{"-x"}, {}, ExpectError{"Unrecognized option: 'x'"}},
    {{"-qx"}, {}, ExpectError{"Unrecognized option: 'x'"}},
    {{"-q\xC3\xA9"}, {}, ExpectError{"Unrecognized option: '\xC3\xA9'"}},
    {{"--test-threads"}, {}, ExpectError{"Argument to option 'test-threads' missing"}},
    {{"--exact", "-Z"}, {}, ExpectError{"Argument to option 'Z' missing"}},
    {{"-qZ"}, {}, ExpectError{"Argument to option 'Z' missing"}},
    {{"--list=yes"}, {}, ExpectError{"Option 'list' does not take an argument"}},
    {{"--nocapture="}, {}, ExpectError{"Option 'nocapture' does not take an argument"}},
    // Repeats: the long name when there is one, in any mix of forms.
    {{"--exact", "--exact"}, {}, ExpectError{"Option 'exact' given more than once"}},
    {{"-q", "--quiet"}, {}, ExpectError{"Option 'quiet' given more than once"}},
    {{"-qq"}, {}, ExpectError{"Option 'quiet' given more than once"}},
    {{"-Z", "a", "-Zb"}, {}, ExpectError{"Option 'Z' given more than once"}},
    {{"--test-threads", "1", "--test-threads=1"}, {}, ExpectError{"Option 'test-threads' given more than once"}},
    {{"--nocapture", "--nocapture"}, {}, ExpectError{"Option 'nocapture' given more than once"}},
    // Left to right, the first unrecognized, missing or unwanted argument wins;
    // repeats are only looked for afterwards, in table order.
    {{"--frobnicate", "--test-threads"}, {}, ExpectError{"Unrecognized option: 'frobnicate'"}},
    {{"--list=yes", "--frobnicate"}, {}, ExpectError{"Option 'list' does not take an argument"}},
    {{"--frobnicate", "--list=yes"}, {}, ExpectError{"Unrecognized option: 'frobnicate'"}},
    {{"--exact", "--exact", "--frobnicate"}, {}, ExpectError{"Unrecognized option: 'frobnicate'"}},
    {{"--exact", "--exact", "--test-threads"}, {}, ExpectError{"Argument to option 'test-threads' missing"}},
    {{"--exact", "--exact", "--list", "--list"}, {}, ExpectError{"Option 'list' given more than once"}},

    // Help wins over everything after splitting, but not over splitting errors.
    {{"--help"}, {}, ExpectHelp{}},
    {{"a", "-qh"}, {}, ExpectHelp{}},
    {{"--help", "--test-threads", "0"}, {}, ExpectHelp{}},
    {{"--color", "blue", "-h", "--format", "xml"}, {}, ExpectHelp{}},
    {{"-h", "-Z", "bogus", "--shuffle"}, {}, ExpectHelp{}},
    {{"-h", "-Zunstable-options", "--report-time", "--shuffle-seed", "x"},
     with_unstable({{"TEST_TIME_UNIT", "50"}, {"TEST_SHUFFLE_SEED", "x"}}), ExpectHelp{}},
    {{"--help", "--frobnicate"}, {}, ExpectError{"Unrecognized option: 'frobnicate'"}},
    {{"--help", "--test-threads"}, {}, ExpectError{"Argument to option 'test-threads' missing"}},
    {{"-h", "--help"}, {}, ExpectError{"Option 'help' given more than once"}},

    // -Z and its permission.
    {{"-Z", "unstable-options"}, {}, ExpectError{"the option `Z` is only accepted on the nightly compiler"}},
    {{"-Z", "unstable-options", "--shuffle"}, {},
     ExpectError{"the option `Z` is only accepted on the nightly compiler"}},
    {{"-Z", "something", "--shuffle"}, unstable, ExpectError{"Unrecognized option to `Z`"}},
    {{"-Z", "unstable-options", "--shuffle"}, {{"TEST_UNSTABLE_OK", "0"}},
     ExpectOptions{[](RunOptions& o) { o.shuffle = true; }}},
    {{"-Z", "unstable-options", "--shuffle"}, {{"TEST_UNSTABLE_OK", ""}},
     ExpectOptions{[](RunOptions& o) { o.shuffle = true; }}},
    // Flags that need the permission, each alone, then in their fixed order.
    {{"--force-run-in-process"}, unstable,
     ExpectError{"The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--exclude-should-panic"}, {},
     ExpectError{"The \"exclude-should-panic\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--fail-fast"}, {},
     ExpectError{"The \"fail-fast\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--report-time"}, {{"TEST_TIME_UNIT", "50"}},
     ExpectError{"The \"report-time\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--ensure-time"}, {},
     ExpectError{"The \"ensure-time\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--shuffle"}, {},
     ExpectError{"The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--shuffle", "--ensure-time", "--report-time", "--fail-fast", "--exclude-should-panic",
      "--force-run-in-process"},
     {}, ExpectError{"The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--shuffle", "--ensure-time", "--report-time"}, {},
     ExpectError{"The \"report-time\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--shuffle", "--ensure-time"}, {},
     ExpectError{"The \"ensure-time\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--shuffle-seed", "1", "--fail-fast"}, {},
     ExpectError{"The \"fail-fast\" flag is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"-Zunstable-options", "--force-run-in-process", "--exclude-should-panic", "--fail-fast", "--shuffle"},
     unstable, ExpectOptions{[](RunOptions& o) {
         // The flags refused one by one above are accepted here because both halves of the
         // permission are present: the variable and `-Zunstable-options`. The earlier rows show
         // that either half alone is not enough.
         o.force_run_in_process = true;
         o.exclude_should_panic = true;
         o.fail_fast = true;
         o.shuffle = true;
     }}},

    // Time limits: defaults, the three variables, and their failures.
    {{"-Zunstable-options", "--report-time"}, unstable, ExpectOptions{[](RunOptions& o) { o.time_limits.emplace(); }}},
    {{"-Zunstable-options", "--ensure-time"}, unstable,
     ExpectOptions{[](RunOptions& o) { o.time_limits.emplace().ensure_time = true; }}},
    {{"-Zunstable-options", "--report-time", "--ensure-time"}, unstable,
     ExpectOptions{[](RunOptions& o) { o.time_limits.emplace().ensure_time = true; }}},
    {{"-Zunstable-options", "--report-time"},
     with_unstable({{"TEST_TIME_UNIT", "100,100"}, {"TEST_TIME_INTEGRATION", "+300,600"}, {"TEST_TIME_DOCTEST", "0,2"}}),
     ExpectOptions{[](RunOptions& o) {
         // `emplace()` fills in the default limits, and the three variables then replace one pair
         // each. The `unknown` pair has no variable in this row and keeps its default, as does
         // `ensure_time`.
         TimeLimits& t = o.time_limits.emplace();
         // Equal warn and critical times are allowed; only a warn time above the critical one is
         // refused, as the "200,100" row below shows.
         t.unit = {std::chrono::milliseconds(100), std::chrono::milliseconds(100)};
         // The value was written as "+300,600": a leading plus sign is accepted, as it is for the
         // other numbers on the command line.
         t.integration = {std::chrono::milliseconds(300), std::chrono::milliseconds(600)};
         // TEST_TIME_DOCTEST feeds the field named `documentation`. Zero is a valid warn time.
         t.documentation = {std::chrono::milliseconds(0), std::chrono::milliseconds(2)};
     }}},
    // Milliseconds beyond what nanoseconds hold saturate.
    {{"-Zunstable-options", "--report-time"},
     with_unstable({{"TEST_TIME_DOCTEST", "1,18446744073709551615"}}), ExpectOptions{[](RunOptions& o) {
         // 18446744073709551615 is the largest unsigned 64-bit value, so it parses as a number,
         // but multiplied by 1000000 it no longer fits in the nanosecond count. The limit becomes
         // the maximum instead of wrapping round, which also keeps it above the warn time of 1 ms.
         o.time_limits.emplace().documentation = {std::chrono::milliseconds(1), Nanoseconds::max()};
     }}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", "50"}}),
     ExpectFailure{"Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got 50"}},
    {{"-Zunstable-options", "--ensure-time"}, with_unstable({{"TEST_TIME_UNIT", ""}}),
     ExpectFailure{"Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got "}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", "a,100"}}),
     ExpectFailure{"Duration value in variable TEST_TIME_UNIT is expected to be a number, but got a"}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", "a,b"}}),
     ExpectFailure{"Duration value in variable TEST_TIME_UNIT is expected to be a number, but got a"}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", "50,b"}}),
     ExpectFailure{"Duration value in variable TEST_TIME_UNIT is expected to be a number, but got b"}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", ",100"}}),
     ExpectFailure{"Duration value in variable TEST_TIME_UNIT is expected to be a number, but got "}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", "50,100,150"}}),
     ExpectFailure{"Duration value in variable TEST_TIME_UNIT is expected to be a number, but got 100,150"}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_UNIT", "200,100"}}),
     ExpectFailure{"Test execution warn time should be less or equal to the critical time"}},
    // The variables are checked unit, integration, documentation.
    {{"-Zunstable-options", "--report-time"},
     with_unstable({{"TEST_TIME_DOCTEST", "1"}, {"TEST_TIME_INTEGRATION", "2"}, {"TEST_TIME_UNIT", "5,10"}}),
     ExpectFailure{"Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, but got 2"}},
    {{"-Zunstable-options", "--report-time"}, with_unstable({{"TEST_TIME_DOCTEST", "x,1"}}),
     ExpectFailure{"Duration value in variable TEST_TIME_DOCTEST is expected to be a number, but got x"}},
    // A malformed time variable ends parsing before the later option errors.
    {{"-Zunstable-options", "--report-time", "--shuffle-seed", "x", "--color", "blue"},
     with_unstable({{"TEST_TIME_UNIT", "50"}}),
     ExpectFailure{"Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got 50"}},

    // Shuffle and its seed.
    {{"-Zunstable-options"}, with_unstable({{"TEST_SHUFFLE", "1"}}), ExpectOptions{[](RunOptions& o) { o.shuffle = true; }}},
    {{"-Zunstable-options"}, with_unstable({{"TEST_SHUFFLE", ""}}), ExpectOptions{[](RunOptions& o) { o.shuffle = true; }}},
    {{"-Zunstable-options"}, with_unstable({{"TEST_SHUFFLE", "0"}}), ExpectOptions{}},
    {{"--shuffle-seed", "5"}, {},
     ExpectError{"The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"-Zunstable-options", "--shuffle-seed", "5"}, unstable, ExpectOptions{[](RunOptions& o) { o.shuffle_seed = 5; }}},
    {{"-Zunstable-options", "--shuffle-seed=+18446744073709551615"}, unstable,
     ExpectOptions{[](RunOptions& o) { o.shuffle_seed = 18446744073709551615u; }}},
    {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"}, unstable,
     ExpectError{"argument for --shuffle-seed must be a number (error: number too large to fit in target type)"}},
    {{"-Zunstable-options", "--shuffle-seed", "x"}, unstable,
     ExpectError{"argument for --shuffle-seed must be a number (error: invalid digit found in string)"}},
    {{"-Zunstable-options", "--shuffle-seed", ""}, unstable,
     ExpectError{"argument for --shuffle-seed must be a number (error: cannot parse integer from empty string)"}},
    {{"-Zunstable-options", "--shuffle-seed", "+"}, unstable,
     ExpectError{"argument for --shuffle-seed must be a number (error: invalid digit found in string)"}},
    // A non-digit is an invalid digit even after more digits than fit.
    {{"-Zunstable-options", "--shuffle-seed", "99999999999999999999x"}, unstable,
     ExpectError{"argument for --shuffle-seed must be a number (error: invalid digit found in string)"}},
    {{"-Zunstable-options"}, with_unstable({{"TEST_SHUFFLE_SEED", "42"}}),
     ExpectOptions{[](RunOptions& o) { o.shuffle_seed = 42; }}},
    {{"-Zunstable-options"}, with_unstable({{"TEST_SHUFFLE_SEED", "x"}}),
     ExpectFailure{"TEST_SHUFFLE_SEED is `x`, should be a number."}},
    {{"-Zunstable-options"}, with_unstable({{"TEST_SHUFFLE_SEED", ""}}),
     ExpectFailure{"TEST_SHUFFLE_SEED is ``, should be a number."}},
    {{"-Zunstable-options", "--shuffle-seed", "7"}, with_unstable({{"TEST_SHUFFLE_SEED", "x"}}),
     ExpectOptions{[](RunOptions& o) { o.shuffle_seed = 7; }}},
    // The seed's errors come before the ignored-mode conflict.
    {{"-Zunstable-options", "--shuffle-seed", "x", "--ignored", "--include-ignored"}, unstable,
     ExpectError{"argument for --shuffle-seed must be a number (error: invalid digit found in string)"}},

    // Selection and the kind of run.
    {{"--list", "--exact", "--bench"}, {}, ExpectOptions{[](RunOptions& o) {
         o.list = true;
         o.exact = true;
         o.bench = true;
         // `--bench` without `--test` switches the tests off. The next two rows complete the rule:
         // with both options tests and benchmarks run, and `--test` alone changes nothing from the
         // defaults.
         o.run_tests = false;
     }}},
    {{"--bench", "--test"}, {}, ExpectOptions{[](RunOptions& o) { o.bench = true; }}},
    {{"--test"}, {}, ExpectOptions{}},
    {{"--ignored"}, {}, ExpectOptions{[](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; }}},
    {{"--include-ignored"}, {}, ExpectOptions{[](RunOptions& o) { o.ignored_mode = IgnoredMode::Include; }}},
    {{"--ignored", "--include-ignored", "--test-threads", "0"}, {},
     ExpectError{"the options --include-ignored and --ignored are mutually exclusive"}},

    // Capture.
    {{}, {{"TEST_NOCAPTURE", "0"}}, ExpectOptions{}},
    {{}, {{"TEST_NOCAPTURE", "1"}}, ExpectOptions{[](RunOptions& o) { o.no_capture = true; }}},
    {{}, {{"TEST_NOCAPTURE", "no"}}, ExpectOptions{[](RunOptions& o) { o.no_capture = true; }}},
    {{}, {{"TEST_NOCAPTURE", ""}}, ExpectOptions{[](RunOptions& o) { o.no_capture = true; }}},
    {{"--no-capture"}, {{"TEST_NOCAPTURE", "0"}}, ExpectOptions{[](RunOptions& o) { o.no_capture = true; }}},

    // --test-threads.
    {{"--test-threads", "4"}, {}, ExpectOptions{[](RunOptions& o) { o.test_threads = 4; }}},
    {{"--test-threads", "+4"}, {}, ExpectOptions{[](RunOptions& o) { o.test_threads = 4; }}},
    {{"--test-threads", "0"}, {}, ExpectError{"argument for --test-threads must not be 0"}},
    {{"--test-threads", "x"}, {},
     ExpectError{"argument for --test-threads must be a number > 0 (error: invalid digit found in string)"}},
    {{"--test-threads", ""}, {},
     ExpectError{"argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)"}},
    {{"--test-threads", "-1"}, {},
     ExpectError{"argument for --test-threads must be a number > 0 (error: invalid digit found in string)"}},
    {{"--test-threads", "18446744073709551616"}, {},
     ExpectError{"argument for --test-threads must be a number > 0 (error: number too large to fit in target type)"}},
    {{"--test-threads", "0", "--color", "blue"}, {}, ExpectError{"argument for --test-threads must not be 0"}},

    // --color.
    {{"--color", "auto"}, {}, ExpectOptions{}},
    {{"--color", "always"}, {}, ExpectOptions{[](RunOptions& o) { o.color = ColorMode::Always; }}},
    {{"--color=never"}, {}, ExpectOptions{[](RunOptions& o) { o.color = ColorMode::Never; }}},
    {{"--color", "blue"}, {}, ExpectError{"argument for --color must be auto, always, or never (was blue)"}},
    {{"--color", ""}, {}, ExpectError{"argument for --color must be auto, always, or never (was )"}},
    {{"--color", "blue", "--format", "xml"}, {},
     ExpectError{"argument for --color must be auto, always, or never (was blue)"}},

    // --format and -q.
    {{"--format", "terse"}, {}, ExpectOptions{[](RunOptions& o) { o.format = ReportFormat::Terse; }}},
    {{"--format", "pretty"}, {}, ExpectOptions{}},
    {{"-q"}, {}, ExpectOptions{[](RunOptions& o) { o.format = ReportFormat::Terse; }}},
    {{"-q", "--format", "pretty"}, {}, ExpectOptions{}},
    {{"--format", "xml"}, {}, ExpectError{"argument for --format must be pretty, terse, json or junit (was xml)"}},
    {{"--format", "JSON"}, unstable,
     ExpectError{"argument for --format must be pretty, terse, json or junit (was JSON)"}},
    {{"--format", "json"}, unstable,
     ExpectError{"The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"--format", "junit"}, {},
     ExpectError{"The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"}},
    {{"-Zunstable-options", "--format", "junit", "-q"}, unstable,
     ExpectOptions{[](RunOptions& o) { o.format = ReportFormat::Junit; }}},

    // --show-output.
    {{"--show-output"}, {}, ExpectOptions{[](RunOptions& o) { o.show_output = true; }}},

    // Sharding, from the environment alone: both variables or neither, the
    // index below the total; the status file is taken as it is.
    {{}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}},
     ExpectOptions{[](RunOptions& o) { o.sharding = Sharding{3, 2}; }}},
    {{}, {{"TEST_TOTAL_SHARDS", "+1"}, {"TEST_SHARD_INDEX", "0"}},
     ExpectOptions{[](RunOptions& o) { o.sharding = Sharding{1, 0}; }}},
    {{}, {{"TEST_SHARD_STATUS_FILE", "/tmp/shard status"}},
     ExpectOptions{[](RunOptions& o) { o.shard_status_file = "/tmp/shard status"; }}},
    {{}, {{"TEST_SHARD_INDEX", "0"}},
     ExpectError{"TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not; sharding needs both"}},
    {{}, {{"TEST_TOTAL_SHARDS", "2"}},
     ExpectError{"TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not; sharding needs both"}},
    {{}, {{"TEST_TOTAL_SHARDS", "two"}, {"TEST_SHARD_INDEX", "0"}},
     ExpectError{"TEST_TOTAL_SHARDS must be a decimal number, but is `two` (invalid digit found in string)"}},
    {{}, {{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", "0"}},
     ExpectError{"TEST_TOTAL_SHARDS must be a decimal number, but is `` (cannot parse integer from empty string)"}},
    {{}, {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
     ExpectError{"TEST_TOTAL_SHARDS must be at least 1, but is `0`"}},
    {{}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
     ExpectError{"TEST_SHARD_INDEX must be a decimal number, but is `-1` (invalid digit found in string)"}},
    {{}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
     ExpectError{"TEST_SHARD_INDEX must be less than TEST_TOTAL_SHARDS (3), but is `3`"}},
    {{}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "18446744073709551616"}},
     ExpectError{"TEST_SHARD_INDEX must be a decimal number, but is `18446744073709551616` "
                 "(number too large to fit in target type)"}},
    // An error of the command line comes first; help is answered before either.
    {{"--color", "blue"}, {{"TEST_SHARD_INDEX", "0"}},
     ExpectError{"argument for --color must be auto, always, or never (was blue)"}},
    {{"--help"}, {{"TEST_SHARD_INDEX", "0"}}, ExpectHelp{}},
};

TEST(ParseOptions, AnswersEveryCommandLineOfTheTable) {
    const std::string help = read_expected_help();
    // Stops before the loop. With an empty help text the help rows would fail one after another
    // with long differences that hide the real cause.
    ASSERT_FALSE(help.empty()) << "selftest/expected/help.txt is missing";
    for (const ParseCase& c : parse_cases) {
        // The trace lives for one turn of the loop, so a failure names its own row. The comparison
        // below is an EXPECT, so the remaining rows still run after a mismatch.
        SCOPED_TRACE(show_command_line(c));
        // The first argument is the program name and is not parsed as an option or filter. It has
        // to be "golden_vesk" because the expected help file is written with that name.
        std::vector<std::string> args{"golden_vesk"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Created anew for each row; a shared one would carry variables such as TEST_SHUFFLE from
        // one row into the next.
        Environment environment;
        for (const auto& [name, value] : c.env) environment.set(name, value);
        // Comparing text instead of the variants lets answers of different kinds be compared,
        // needs no equality operator on the option types, and makes a failure show the differing
        // line.
        EXPECT_EQ(describe(parse_options(args, environment)), describe(c.expected, help));
    }
}

// The colour conventions of the environment stand in for a missing --color;
// NO_COLOR wins over CLICOLOR_FORCE, and --color wins over both.
TEST(ParseOptions, ColourConventionsApplyOnlyWithoutTheColorOption) {
    // Only the colour is compared here, so a row may carry an unrelated option such as `--list`
    // without describing its effect.
    struct Row {
        std::vector<std::string> args;
        Env env;
        ColorMode expected;
    };
    // An empty NO_COLOR counts as not set, and so does CLICOLOR_FORCE when it is empty or "0";
    // other values count whatever they say. The rows with `--color auto` need the parser to tell
    // an explicit auto from a missing option, although both mean ColorMode::Auto: with NO_COLOR=1
    // the first stays Auto and the second becomes Never.
    const Row rows[] = {
        {{}, {}, ColorMode::Auto},
        {{}, {{"NO_COLOR", "1"}}, ColorMode::Never},
        {{}, {{"NO_COLOR", "anything"}}, ColorMode::Never},
        {{}, {{"NO_COLOR", ""}}, ColorMode::Auto},
        {{}, {{"CLICOLOR_FORCE", "1"}}, ColorMode::Always},
        {{}, {{"CLICOLOR_FORCE", "yes"}}, ColorMode::Always},
        {{}, {{"CLICOLOR_FORCE", "0"}}, ColorMode::Auto},
        {{}, {{"CLICOLOR_FORCE", ""}}, ColorMode::Auto},
        {{}, {{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}, ColorMode::Never},
        {{}, {{"NO_COLOR", ""}, {"CLICOLOR_FORCE", "1"}}, ColorMode::Always},
        {{"--color", "always"}, {{"NO_COLOR", "1"}}, ColorMode::Always},
        {{"--color", "auto"}, {{"NO_COLOR", "1"}}, ColorMode::Auto},
        {{"--color", "never"}, {{"CLICOLOR_FORCE", "1"}}, ColorMode::Never},
        {{"--color", "auto"}, {{"CLICOLOR_FORCE", "1"}}, ColorMode::Auto},
        {{"--list"}, {{"NO_COLOR", "1"}}, ColorMode::Never},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args{"golden_vesk"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        Environment environment;
        // Collects the row as text for the failure messages. Values are put in quotes so that an
        // empty variable can be told from one that is not listed.
        std::string shown;
        for (const auto& [name, value] : row.env) {
            environment.set(name, value);
            shown += name + "=\"" + value + "\" ";
        }
        for (const auto& arg : row.args) shown += arg + " ";
        auto answer = parse_options(args, environment);
        // Has to come before `std::get`, which throws when the answer holds another alternative.
        // As an ASSERT it ends the test at that row.
        ASSERT_TRUE(std::holds_alternative<RunOptions>(answer)) << shown;
        EXPECT_EQ(std::get<RunOptions>(answer).color, row.expected) << shown;
    }
}

TEST(ParseOptions, HelpNamesTheProgramOfTheFirstArgument) {
    // A name with a directory and a blank in it shows that the first argument appears in the help
    // exactly as given, neither cut down to the file name nor quoted.
    const std::vector<std::string> args{"./bin/other suite", "-h"};
    auto answer = parse_options(args, Environment{});
    ASSERT_TRUE(std::holds_alternative<HelpRequested>(answer));
    std::string expected = read_expected_help();
    // Replaces the first occurrence only, so the name is expected to vary in that one place. The
    // file must contain "golden_vesk": otherwise `find` returns npos and `replace` throws
    // std::out_of_range.
    expected.replace(expected.find("golden_vesk"), std::string("golden_vesk").size(), "./bin/other suite");
    EXPECT_EQ(std::get<HelpRequested>(answer).text, expected);
}

TEST(ParseOptions, NoArgumentsAtAllGiveTheDefaults) {
    // An empty span lacks even the program name, so the parser may not assume that a first element
    // exists.
    auto answer = parse_options(std::span<const std::string>{}, Environment{});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(answer));
    EXPECT_EQ(describe(std::get<RunOptions>(answer)), describe(RunOptions{}));
    // Calls the help builder directly, with a name that is clearly a placeholder, and checks only
    // the beginning; the full text is compared with the file in the table test.
    EXPECT_TRUE(help_text("...").starts_with("Usage: ... [OPTIONS] [FILTERS...]\n\nOptions:\n"));
}

// The layout rules that the real table does not reach: a short option without
// a long name whose hint passes column 24, blanks inside lines, empty lines,
// and a word longer than a row.
TEST(HelpLayout, WrapsDescriptionsIntoRowsBesideTheNames) {
    // Six characters more than the 54 columns used for wrapping below, so it cannot fit in any
    // row. Parentheses are needed: with braces the string would be made of two characters instead
    // of 60.
    const std::string long_word(60, 'w');
    // The views point into `long_word` and into literals, so `long_word` has to be declared first
    // and stay alive while the entry is in use.
    const std::string_view description[] = {"", "  two   words  ", "", long_word, "tail"};
    // The name and hint strings decide what is printed; the option id leaves no trace in the
    // expected block. The empty string is the missing long name.
    const OptionEntry entry{OptionId::Test, "x", "", "a-very-long-argument-hint", Occurrence::Once, Permission::None,
                          false, description};
    const std::string indent(24, ' ');
    // The names take 4 blanks, "-x", a blank and a hint of 25 characters, 32 columns in all. That
    // is past column 24, so the description starts on the next row instead of beside them. The
    // runs of blanks shrink to one, the empty lines give no rows, the long word stands unbroken on
    // its own row, and no newline follows the last row.
    EXPECT_EQ(option_block(entry), "    -x a-very-long-argument-hint\n" + indent + "two words\n" + indent +
                                      long_word + "\n" + indent + "tail");

    const std::string fifty_four(54, 'a');
    // A word of exactly the width still fits, so the limit is inclusive; the following "b" has to
    // open a new row.
    EXPECT_EQ(wrap_words(fifty_four + " b", 54), (std::vector<std::string>{fifty_four, "b"}));
    // The blank between words counts: 1 + 1 + 52 makes exactly 54 and stays on one row, while
    // adding " c" would need 56.
    EXPECT_EQ(wrap_words("a " + std::string(52, 'b') + " c", 54),
              (std::vector<std::string>{"a " + std::string(52, 'b'), "c"}));
    // Text without words gives no rows at all, not a single empty one; a caller must not expect a
    // first row.
    EXPECT_TRUE(wrap_words("   ", 54).empty());
}

}  // namespace
}  // namespace golden
