// parse_options: splits the command line, answers a help request, then
// interprets the options and the runner's environment variables into
// RunOptions. It writes nothing itself; the caller prints what it answers.
#include "runner/cli/options.hpp"

#include <limits>

#include "runner/values/utf8_path.hpp"
#include "runner/base/decimal_number.hpp"
#include "runner/cli/help_text.hpp"
#include "runner/cli/option_table.hpp"
#include "runner/cli/sharding_variables.hpp"
#include "runner/cli/split_arguments.hpp"
#include "runner/cli/time_thresholds.hpp"

namespace golden {
namespace {

// Starts with a blank because it is appended straight after the words "flag", "option" or
// "format", as in: The "shuffle" flag is only accepted on the nightly compiler and so on.
const std::string nightly_only_suffix = " is only accepted on the nightly compiler with -Z unstable-options";

// A variable that is set to anything but exactly "0".
bool switched_on(const Environment& environment, std::string_view variable) {
    // An empty value counts as on, and so do "false" and "00", since the comparison is with the
    // exact text "0". An unset variable is off.
    std::optional<std::string> value = environment.get(variable);
    return value && *value != "0";
}

// The colour conventions that stand in for a missing --color: a non-empty
// NO_COLOR means never, CLICOLOR_FORCE other than "0" means always, and
// NO_COLOR wins when both are set. Empty CLICOLOR_FORCE forces nothing.
ColorMode colour_mode_from_environment(const Environment& environment) {
    // An empty NO_COLOR is treated as unset and falls through, so NO_COLOR= together with
    // CLICOLOR_FORCE=1 gives Always.
    if (std::optional<std::string> no_colour = environment.get("NO_COLOR"); no_colour && !no_colour->empty()) {
        return ColorMode::Never;
    }
    if (std::optional<std::string> force = environment.get("CLICOLOR_FORCE"); force && !force->empty() && *force != "0") {
        return ColorMode::Always;
    }
    return ColorMode::Auto;
}

// Carries the split command line through the steps of interpretation; each
// step either fills part of `options` or answers the error that ends parsing.
class Interpreter {
public:
    // Keeps references only, so the split command line and the environment must outlive the
    // interpreter.
    Interpreter(const SplitCommandLine& command_line, const Environment& environment)
        : command_line_(command_line), environment_(environment) {}

    // The first step that answers an error decides the result, so the order here settles which of
    // several mistakes is reported. take_permission has to come first because later steps read
    // permitted_. Run it once per object: the last line moves options_ out.
    ParseAnswer run() {
        if (auto error = take_permission()) return *error;
        if (auto error = refuse_unpermitted_flags()) return *error;
        // Comes after the flag check, so `--report-time` without permission is refused before a
        // malformed threshold variable can be reported.
        if (auto failure = take_time_limits()) return std::move(*failure);
        take_shuffle();
        // This step answers a full ParseAnswer because it has two kinds of failure: OptionsError
        // for a bad argument and RunnerFailure for a bad variable.
        if (auto answer = take_shuffle_seed()) return std::move(*answer);
        take_selection();
        if (auto error = take_ignored_mode()) return *error;
        take_run_mode();
        take_capture();
        if (auto error = take_test_threads()) return *error;
        if (auto error = take_color()) return *error;
        if (auto error = take_format()) return *error;
        take_logfile_and_show_output();
        if (auto error = take_sharding()) return *error;
        return std::move(options_);
    }

private:
    bool given(OptionId option) const { return command_line_.given(option); }

    // Without `-Z` nothing is wrong and permitted_ stays false. With it, the environment is
    // checked before the argument, so `-Z foo` is refused as a nightly matter when
    // TEST_UNSTABLE_OK is absent and as unrecognized when it is there.
    std::optional<OptionsError> take_permission() {
        std::optional<std::string> argument = command_line_.argument_of(OptionId::Unstable);
        if (!argument) return std::nullopt;
        if (!environment_.has("TEST_UNSTABLE_OK"))
            return OptionsError{"the option `Z` is only accepted on the nightly compiler"};
        if (*argument != "unstable-options") return OptionsError{"Unrecognized option to `Z`"};
        permitted_ = true;
        return std::nullopt;
    }

    // The flags that need the permission, in table order.
    std::optional<OptionsError> refuse_unpermitted_flags() const {
        if (permitted_) return std::nullopt;
        for (const OptionEntry& entry : option_table()) {
            // Options with an argument are passed over even when they need the permission;
            // take_shuffle_seed refuses --shuffle-seed itself, with "option" in place of "flag" in
            // the text. A new option of that kind needs its own check in the step that reads it.
            if (entry.permission != Permission::Required || entry.takes_argument() || !given(entry.id)) continue;
            return OptionsError{"The \"" + std::string(entry.long_name) + "\" flag" + nightly_only_suffix};
        }
        return std::nullopt;
    }

    // --ensure-time alone is enough to read the limits, and whether it was given is passed on to
    // read_time_limits. With neither option the function returns before reading, so a malformed
    // threshold variable does not disturb a run that measures nothing.
    std::optional<RunnerFailure> take_time_limits() {
        bool ensure_time = given(OptionId::EnsureTime);
        if (!ensure_time && !given(OptionId::ReportTime)) return std::nullopt;
        auto limits = read_time_limits(environment_, ensure_time);
        if (!limits) return std::move(limits.error());
        options_.time_limits = limits.value();
        return std::nullopt;
    }

    // TEST_SHUFFLE without the permission is ignored silently, whereas an unpermitted --shuffle
    // has already ended parsing in refuse_unpermitted_flags.
    void take_shuffle() {
        options_.shuffle = given(OptionId::Shuffle) || (permitted_ && switched_on(environment_, "TEST_SHUFFLE"));
    }

    // The argument wins over TEST_SHUFFLE_SEED: once it is given, each path returns before the
    // variable is read, so a bad variable cannot fail that run. Setting a seed leaves
    // options_.shuffle as take_shuffle left it.
    std::optional<ParseAnswer> take_shuffle_seed() {
        if (std::optional<std::string> argument = command_line_.argument_of(OptionId::ShuffleSeed)) {
            if (!permitted_) return ParseAnswer{OptionsError{"The \"shuffle-seed\" option" + nightly_only_suffix}};
            auto seed = parse_decimal(*argument);
            if (!seed)
                return ParseAnswer{OptionsError{"argument for --shuffle-seed must be a number (error: " +
                                                std::string(describe(seed.error())) + ")"}};
            options_.shuffle_seed = seed.value();
            return std::nullopt;
        }
        // Like TEST_SHUFFLE, the variable is ignored without the permission, even when its value
        // is not a number.
        if (!permitted_) return std::nullopt;
        std::optional<std::string> value = environment_.get("TEST_SHUFFLE_SEED");
        if (!value) return std::nullopt;
        auto seed = parse_decimal(*value);
        if (!seed) return ParseAnswer{RunnerFailure("TEST_SHUFFLE_SEED is `" + *value + "`, should be a number.")};
        options_.shuffle_seed = seed.value();
        return std::nullopt;
    }

    // Which cases take part: the filters and how they match, skip texts,
    // should-panic exclusion, and benchmarks and tests by --bench and --test.
    void take_selection() {
        options_.filters = command_line_.free_arguments;
        options_.exact = given(OptionId::Exact);
        options_.skip = command_line_.arguments_of(OptionId::Skip);
        options_.exclude_should_panic = given(OptionId::ExcludeShouldPanic);
        options_.bench = given(OptionId::Bench);
        // Tests run unless --bench is given alone: neither flag gives tests, --bench gives
        // benchmarks, and both together give both. --test by itself changes nothing.
        options_.run_tests = !options_.bench || given(OptionId::Test);
    }

    std::optional<OptionsError> take_ignored_mode() {
        bool include = given(OptionId::IncludeIgnored);
        bool only = given(OptionId::Ignored);
        if (include && only) return OptionsError{"the options --include-ignored and --ignored are mutually exclusive"};
        // The pair was refused above, so at most one of the two is true here; with neither,
        // ignored tests are left out.
        options_.ignored_mode = include ? IgnoredMode::Include : only ? IgnoredMode::Only : IgnoredMode::Exclude;
        return std::nullopt;
    }

    // How the selected cases are handled: listed instead of run, run
    // in-process, and whether the first failure stops the run.
    void take_run_mode() {
        options_.list = given(OptionId::List);
        options_.force_run_in_process = given(OptionId::ForceRunInProcess);
        options_.fail_fast = given(OptionId::FailFast);
    }

    // The two spellings are separate options in the table, so `--no-capture --nocapture` passes
    // the repeat check and simply means the same thing twice.
    void take_capture() {
        options_.no_capture = given(OptionId::NoCapture) || given(OptionId::NoCaptureDeprecated) ||
                              switched_on(environment_, "TEST_NOCAPTURE");
    }

    std::optional<OptionsError> take_test_threads() {
        std::optional<std::string> argument = command_line_.argument_of(OptionId::TestThreads);
        if (!argument) return std::nullopt;
        auto count = parse_decimal(*argument);
        // Matters where std::size_t is narrower than the parsed number: with 32 bits, 4294967296
        // would become 0 in the cast below. Storing the error in `count` lets the next branch
        // report it like a parse error.
        if (count && count.value() > std::numeric_limits<std::size_t>::max()) count = Err{NumberError::TooLarge};
        if (!count)
            return OptionsError{"argument for --test-threads must be a number > 0 (error: " +
                                std::string(describe(count.error())) + ")"};
        // Zero parses as a number, so it needs its own test and has its own message.
        if (count.value() == 0) return OptionsError{"argument for --test-threads must not be 0"};
        options_.test_threads = static_cast<std::size_t>(count.value());
        return std::nullopt;
    }

    // An explicit --color shuts out the environment altogether: `--color auto` stays Auto even
    // when NO_COLOR is set.
    std::optional<OptionsError> take_color() {
        std::optional<std::string> argument = command_line_.argument_of(OptionId::Color);
        if (!argument) {
            options_.color = colour_mode_from_environment(environment_);
            return std::nullopt;
        }
        if (*argument == "auto") options_.color = ColorMode::Auto;
        else if (*argument == "always") options_.color = ColorMode::Always;
        else if (*argument == "never") options_.color = ColorMode::Never;
        else return OptionsError{"argument for --color must be auto, always, or never (was " + *argument + ")"};
        return std::nullopt;
    }

    // --quiet only chooses the default. When --format is given it decides alone, without an error
    // for the combination: `-q --format pretty` gives Pretty.
    std::optional<OptionsError> take_format() {
        std::optional<std::string> argument = command_line_.argument_of(OptionId::Format);
        if (!argument) {
            options_.format = given(OptionId::Quiet) ? ReportFormat::Terse : ReportFormat::Pretty;
            return std::nullopt;
        }
        if (*argument == "pretty") options_.format = ReportFormat::Pretty;
        else if (*argument == "terse") options_.format = ReportFormat::Terse;
        else if (*argument == "json" || *argument == "junit") {
            // This is the check behind Permission::ForSomeValues, which refuse_unpermitted_flags
            // does not cover. A further format that needs the permission must pass through it too.
            if (!permitted_) return OptionsError{"The \"" + *argument + "\" format" + nightly_only_suffix};
            options_.format = *argument == "json" ? ReportFormat::Json : ReportFormat::Junit;
        } else {
            return OptionsError{"argument for --format must be pretty, terse, json or junit (was " + *argument + ")"};
        }
        return std::nullopt;
    }

    // Where results are also logged, and whether passing cases' output is shown.
    void take_logfile_and_show_output() {
        if (std::optional<std::string> path = command_line_.argument_of(OptionId::Logfile)) options_.logfile = path_from_utf8(*path);
        options_.show_output = given(OptionId::ShowOutput);
    }

    // Sharding comes from the environment alone; the help text does not name it.
    std::optional<OptionsError> take_sharding() {
        auto sharding = read_sharding(environment_);
        if (!sharding) return OptionsError{std::move(sharding.error())};
        options_.sharding = sharding.value();
        // Read after the shard numbers have been accepted, so an error in them comes first. The
        // path is stored whenever the variable is set, even if no sharding was asked for.
        if (std::optional<std::string> path = environment_.get("TEST_SHARD_STATUS_FILE")) {
            options_.shard_status_file = path_from_utf8(*path);
        }
        return std::nullopt;
    }

    const SplitCommandLine& command_line_;
    const Environment& environment_;
    // Set by take_permission alone; the flag check, both shuffle steps and the format step depend
    // on it.
    bool permitted_ = false;
    // Steps that return early without an error, such as take_test_threads when its option is
    // missing, leave the defaults of RunOptions in place.
    RunOptions options_;
};

}  // namespace

ParseAnswer parse_options(std::span<const std::string> args, const Environment& environment) {
    std::string_view program_name = args.empty() ? std::string_view("...") : std::string_view(args.front());
    // The test for an empty span is needed because subspan(1) requires at least one element.
    std::span<const std::string> arguments = args.empty() ? args : args.subspan(1);

    auto split = split_arguments(arguments);
    // A malformed command line beats a help request: `--help --bogus` answers the error, not the
    // help text.
    if (!split) return OptionsError{std::move(split.error())};
    // Help is answered before interpretation, so `--help --color=blue` shows the help and the bad
    // colour is not reported.
    if (split.value().given(OptionId::Help)) return HelpRequested{help_text(program_name)};
    return Interpreter(split.value(), environment).run();
}

}  // namespace golden
