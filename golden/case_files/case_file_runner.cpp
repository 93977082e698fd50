// Running golden case files inside the suite.
#include "golden/case_files/case_file_runner.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iostream>
#include <numeric>
#include <system_error>

#include "runner/base/environment.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/capture/thread_identity.hpp"
#include "runner/cases/check.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/platform/files.hpp"
#include "golden/child_process.hpp"
#include "golden/golden_compare.hpp"
#include "golden/golden_files.hpp"
#include "runner/platform/replace_file.hpp"
#include "golden/run_explanation.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden/unified_diff.hpp"

namespace golden::case_files {

namespace {

namespace fs = std::filesystem;
using suite::Command;
using suite::CommandOutput;

CaseFiles& installed_case_files() {
    static CaseFiles files;
    return files;
}

suite::DiffColours diff_colours() {
    OutputColours colours = output_colours();
    return suite::DiffColours{colours.red, colours.green, colours.cyan, colours.reset};
}

// What the commands before have changed: where the next one starts and the
// variables exported for it.
struct CommandState {
    fs::path working_directory;
    std::vector<suite::EnvironmentEntry> exported;
};

// The command as the suite starts it: the program the suite's profile
// describes by the first word, or else one from the search path, with the
// sandbox environment, the exported variables and the file's own settings
// after it, and the file's input, in the working directory the commands
// before left it in.
Command command_for(const CaseCommand& step, const fs::path& home, const CommandState& state) {
    Command command = suite::sandbox_command(step.program, home);
    command.args = step.args;
    command.env.insert(command.env.end(), state.exported.begin(), state.exported.end());
    for (const EnvironmentSetting& setting : step.environment) command.env.push_back({setting.name, setting.value});
    command.input = step.input;
    command.working_directory = utf8_of(state.working_directory);
    return command;
}

std::string where(const std::string& path, std::size_t line) { return path + ":" + std::to_string(line); }

std::string stream_difference(const std::string& path, const CaseCommand& step, std::string_view stream_name,
                              std::span<const PatternLine> patterns, std::string_view actual) {
    const std::string expected = expected_text(patterns, actual);
    return "  " + std::string(stream_name) + " differs:\n" + long_line_differences(patterns, actual) +
           suite::unified_diff(expected, actual, where(path, step.line) + " (" + std::string(stream_name) + ")",
                               std::string(stream_name) + " of the command", diff_colours());
}

// How the command ended as the '?' line records it: "0", "SIGKILL".
std::string ending_text(const CommandResult& result) {
    return result.signal.empty() ? std::to_string(result.exit_code) : result.signal;
}

// What a '?' line records for a signal: its name, or "signal N" where the
// system has none.
std::string signal_text(int signal) { return platform::signal_name(signal).value_or("signal " + std::to_string(signal)); }

// The last lines of standard error, at most kExcerptLines lines and
// kExcerptBytes bytes, each after two blanks and "| ".
constexpr std::size_t kExcerptLines = 10;
constexpr std::size_t kExcerptBytes = 2000;
std::string stderr_excerpt(std::string_view text) {
    if (text.empty()) return "  standard error: (empty)\n";
    std::string_view tail = text;
    bool cut = false;
    if (tail.size() > kExcerptBytes) {
        tail = tail.substr(tail.size() - kExcerptBytes);
        cut = true;
    }
    std::vector<OutputLine> lines = output_lines(tail);
    if (cut && !lines.empty()) lines.erase(lines.begin());  // a line cut in its middle
    if (lines.size() > kExcerptLines) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kExcerptLines));
        cut = true;
    }
    std::string excerpt = cut ? "  standard error (its last lines):\n" : "  standard error:\n";
    for (const OutputLine& line : lines) excerpt += "  | " + lossy_text(line.text) + "\n";
    return excerpt;
}

// The default time limit of a case file's command: long enough for real
// tools, short enough that a hanging one does not stall the run.
constexpr std::chrono::seconds kDefaultCommandTimeLimit{60};

// The command's time limit: GOLDEN_COMMAND_TIMEOUT, or the default, unless
// the suite's own limit for the command is shorter.
void limit_command_time(Command& command) {
    const std::optional<std::chrono::nanoseconds> set =
        suite::toolkit_settings().time_limit("GOLDEN_COMMAND_TIMEOUT");
    const std::chrono::nanoseconds limit = set.value_or(kDefaultCommandTimeLimit);
    if (command.time_limit && *command.time_limit <= limit) return;
    command.time_limit = limit;
    command.time_limit_source = set ? "GOLDEN_COMMAND_TIMEOUT"
                                            : "the default limit of a case file's command (GOLDEN_COMMAND_TIMEOUT "
                                              "changes it)";
}

// Every place `from` stands in `text`, replaced by `to`.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::string replaced;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
        replaced.append(text, at, found - at);
        replaced += to;
    }
    if (at == 0) return;
    replaced.append(text, at);
    text = std::move(replaced);
}

// The ways a tool may print `directory`: as given, with forward slashes, and
// with links resolved; longest first.
std::vector<std::string> spellings(const fs::path& directory) {
    std::vector<std::string> found = {utf8_of(directory), suite::slash_path(directory)};
    std::error_code error;
    fs::path resolved = fs::canonical(directory, error);
    if (!error) {
        found.push_back(utf8_of(resolved));
        found.push_back(suite::slash_path(resolved));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// How the command's working directory and the sandbox home may be spelled
// in its output, each with the placeholder that stands for it in a case file.
struct Placeholders {
    std::vector<std::string> working_directory;  // written [CWD]
    std::vector<std::string> home;               // written [HOME]
};

// The placeholders for a command's output, looked up only when the output
// holds the sandbox's own directory name: every spelling of the home or of a
// directory in it holds that name, since the run made that directory and it
// is no link, so output without it names neither, and the links of the path
// need not be resolved for every command.
Placeholders placeholders_for(const CommandOutput& output, const fs::path& working_directory,
                              const fs::path& home) {
    const std::string sandbox_name = utf8_of(home.filename());
    const bool named = output.stdout_bytes.text().find(sandbox_name) != std::string_view::npos ||
                       output.stderr_bytes.text().find(sandbox_name) != std::string_view::npos;
    if (!named) return {};
    return {spellings(working_directory), spellings(home)};
}

// The captured stream as the case file sees it, with the working directory
// written [CWD] and the sandbox home [HOME], so that what is recorded names
// no machine's path. Most output names neither: then it is the captured
// bytes themselves, and only output that does is copied, into `storage`.
std::string_view with_placeholders(std::string_view captured, const Placeholders& placeholders,
                                   std::string& storage) {
    auto occurs = [&](const std::vector<std::string>& spellings) {
        return std::any_of(spellings.begin(), spellings.end(),
                           [&](const std::string& spelling) { return captured.find(spelling) != captured.npos; });
    };
    if (!occurs(placeholders.working_directory) && !occurs(placeholders.home)) return captured;
    storage.assign(captured);
    for (const std::string& spelling : placeholders.working_directory) replace_all(storage, spelling, "[CWD]");
    for (const std::string& spelling : placeholders.home) replace_all(storage, spelling, "[HOME]");
    return storage;
}

// A command's captured output, kept while results view it, with the copies
// of the streams that named a sandbox path.
struct KeptOutput {
    CommandOutput output;
    std::string stdout_text;
    std::string stderr_text;
};

// Copies the fixture directory `from` into `to`: directories and regular
// files (with their permissions); anything else, a link among them, is
// refused, so that nothing outside the fixtures is read.
void copy_fixtures(const fs::path& from, const fs::path& to, const std::string& shown) {
    std::error_code error;
    fs::directory_iterator entries(from, error);
    if (error) fail("cannot read the fixtures " + shown + ": " + error.message());
    for (const fs::directory_entry& entry : entries) {
        const fs::path target = to / entry.path().filename();
        const std::string name = shown + "/" + utf8_of(entry.path().filename());
        const fs::file_status status = entry.symlink_status(error);
        if (error) fail("cannot read the fixture " + name + ": " + error.message());
        if (fs::is_directory(status)) {
            if (!fs::create_directory(target, error) || error) {
                fail("cannot copy the fixture " + name + ": " + (error ? error.message() : "it exists"));
            }
            copy_fixtures(entry.path(), target, name);
        } else if (fs::is_regular_file(status)) {
            if (!fs::copy_file(entry.path(), target, error) || error) {
                fail("cannot copy the fixture " + name + ": " + (error ? error.message() : "it exists"));
            }
        } else {
            fail("the fixture " + name + " is " + (fs::is_symlink(status) ? "a symbolic link" : "not a regular file") +
                 "; fixtures are directories and regular files only, so that a case reads nothing from outside them");
        }
    }
}

// The working directory after `$ cd DIR`: DIR from `current`, which must be
// a directory inside the sandbox home.
Result<fs::path, std::string> changed_directory(const fs::path& current, const std::string& directory,
                                                const fs::path& home) {
    std::error_code error;
    const fs::path target = (current / path_from_utf8(directory)).lexically_normal();
    const fs::path resolved = fs::canonical(target, error);
    if (error || !fs::is_directory(resolved, error)) {
        return Err{"`cd " + directory + "`: " + (error ? error.message() : std::string("not a directory"))};
    }
    const fs::path inside = fs::canonical(home, error);
    const auto relative = resolved.lexically_relative(inside);
    if (error || relative.empty() || *relative.begin() == "..") {
        return Err{"`cd " + directory + "` leaves the case's sandbox; commands run inside it"};
    }
    return target;
}

}  // namespace

namespace {

// Why a name ending in ".case" is no file to run; nothing for a regular file
// or a link to one.
std::string not_a_case_file(const fs::directory_entry& entry) {
    std::error_code error;
    // The listing's own record of the type answers for a regular file, so
    // that listing many case files asks the system nothing more per file.
    if (entry.is_regular_file(error) && !error) return {};
    error.clear();
    const fs::file_status status = entry.status(error);
    if (error) {
        if (error == std::errc::too_many_symbolic_link_levels) return "a symbolic link loop";
        if (entry.is_symlink(error)) return "a symbolic link to nothing (dangling)";
        return "unreadable: " + error.message();
    }
    switch (status.type()) {
        case fs::file_type::regular: return {};
        case fs::file_type::directory: return "a directory, not a file";
        case fs::file_type::fifo: return "a fifo, not a regular file";
        case fs::file_type::socket: return "a socket, not a regular file";
        case fs::file_type::block:
        case fs::file_type::character: return "a device, not a regular file";
        default: return "not a regular file";
    }
}

}  // namespace

std::string_view case_file_stem(const CaseFiles& files, std::size_t index) {
    const std::size_t begin = index == 0 ? 0 : files.stem_ends[index - 1];
    return std::string_view(files.stems).substr(begin, files.stem_ends[index] - begin);
}

std::string case_file_name(const CaseFiles& files, std::size_t index) {
    const std::string_view stem = case_file_stem(files, index);
    std::string name;
    name.reserve(kCaseNamePrefix.size() + stem.size());
    name.append(kCaseNamePrefix).append(stem);
    return name;
}

fs::path case_file_path(const CaseFiles& files, std::size_t index) {
    std::string name(case_file_stem(files, index));
    name.append(kCaseFileExtension);
    return files.directory / path_from_utf8(name);
}

std::string_view case_file_problem(const CaseFiles& files, std::size_t index) {
    auto found = std::ranges::lower_bound(files.problems, index, {}, &CaseFileProblem::index);
    if (found == files.problems.end() || found->index != index) return {};
    return found->text;
}

void add_case_file(CaseFiles& files, std::string_view stem, std::string problem) {
    if (!problem.empty()) files.problems.push_back({case_file_count(files), std::move(problem)});
    files.stems.append(stem);
    files.stem_ends.push_back(files.stems.size());
}

namespace {

// `files` in the order of their stems, which is the order of their case
// names; an order kept stable for equal stems. The block of stems is built
// again once, at its exact size.
void sort_case_files(CaseFiles& files) {
    const std::size_t count = case_file_count(files);
    auto by_stem = [&](std::size_t a, std::size_t b) { return case_file_stem(files, a) < case_file_stem(files, b); };
    bool in_order = true;
    for (std::size_t at = 1; at < count && in_order; ++at) in_order = !by_stem(at, at - 1);
    if (in_order) return;
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), by_stem);
    CaseFiles sorted{.directory = std::move(files.directory)};
    sorted.stems.reserve(files.stems.size());
    sorted.stem_ends.reserve(count);
    std::vector<std::size_t> position(count);  // where each file goes
    for (std::size_t at = 0; at < count; ++at) {
        position[order[at]] = at;
        sorted.stems.append(case_file_stem(files, order[at]));
        sorted.stem_ends.push_back(sorted.stems.size());
    }
    sorted.problems = std::move(files.problems);
    for (CaseFileProblem& problem : sorted.problems) problem.index = position[problem.index];
    std::ranges::sort(sorted.problems, {}, &CaseFileProblem::index);
    files = std::move(sorted);
}

}  // namespace

Result<CaseFiles, std::string> find_case_files(const fs::path& directory) {
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) return Err{"cannot read the case file directory " + utf8_of(directory) + ": " + error.message()};
    CaseFiles found{.directory = directory};
    for (const fs::directory_entry& entry : entries) {
        const fs::path& file = entry.path();
        if (file.extension() != fs::path(kCaseFileExtension)) continue;
        add_case_file(found, utf8_of(file.stem()), not_a_case_file(entry));
    }
    sort_case_files(found);
    // What was reserved beyond the files, which the listing would otherwise
    // hold for the whole run.
    found.stems.shrink_to_fit();
    found.stem_ends.shrink_to_fit();
    return found;
}

Result<CaseFiles, std::string> case_files_from_environment(const Environment& environment) {
    std::optional<std::string> directory = environment.get("GOLDEN_CASE_FILES");
    if (!directory || directory->empty()) return CaseFiles{};
    std::error_code error;
    if (!fs::is_directory(path_from_utf8(*directory), error)) {
        return Err{"GOLDEN_CASE_FILES should name a directory of case files, got `" + *directory + "`"};
    }
    return find_case_files(path_from_utf8(*directory));
}

void install_case_files(CaseFiles files) {
    // Sorted by stem, so that each case finds its file by a binary search;
    // find_case_files hands them in sorted already.
    sort_case_files(files);
    installed_case_files() = std::move(files);
}

namespace {

CaseDescriptor case_file_descriptor(const CaseFiles& files, std::size_t index, const fs::path& root) {
    CaseDescriptor descriptor;
    descriptor.name = case_file_name(files, index);
    descriptor.source_path = suite::repository_path(case_file_path(files, index), root);
    descriptor.start_line = descriptor.end_line = 1;
    descriptor.start_col = descriptor.end_col = 1;
    descriptor.kind = CaseKind::Integration;
    descriptor.case_fn = &run_named_case_file;
    return descriptor;
}

bool by_name(const CaseDescriptor& a, const CaseDescriptor& b) { return a.name < b.name; }

// Appends the descriptors of `files` to `table`, sorted by name among
// themselves. The project directory is looked up once, not once per file.
void append_case_file_descriptors(std::vector<CaseDescriptor>& table, const CaseFiles& files) {
    const auto first = static_cast<std::ptrdiff_t>(table.size());
    const fs::path root = suite::golden_root();
    for (std::size_t i = 0; i < case_file_count(files); ++i) table.push_back(case_file_descriptor(files, i, root));
    if (!std::is_sorted(table.begin() + first, table.end(), by_name)) std::sort(table.begin() + first, table.end(), by_name);
}

}  // namespace

std::vector<CaseDescriptor> case_file_descriptors(const CaseFiles& files) {
    std::vector<CaseDescriptor> descriptors;
    descriptors.reserve(case_file_count(files));
    append_case_file_descriptors(descriptors, files);
    return descriptors;
}

std::vector<CaseDescriptor> with_case_files(std::span<const CaseDescriptor> cases, const CaseFiles& files) {
    std::vector<CaseDescriptor> all;
    all.reserve(cases.size() + case_file_count(files));
    all.insert(all.end(), cases.begin(), cases.end());
    const auto middle = static_cast<std::ptrdiff_t>(all.size());
    // Made in place, so that no second list of the files' descriptors is
    // held while the table is built.
    append_case_file_descriptors(all, files);
    // Two sorted lists are merged in one pass; the suite's own case stays
    // first where names are equal, as a stable sort keeps it.
    if (std::is_sorted(all.begin(), all.begin() + middle, by_name)) {
        std::inplace_merge(all.begin(), all.begin() + middle, all.end(), by_name);
    } else {
        std::stable_sort(all.begin(), all.end(), by_name);
    }
    return all;
}

FailureText run_named_case_file() {
    const std::string name = current_thread_name();
    const CaseFiles& files = installed_case_files();
    const std::size_t count = case_file_count(files);
    std::size_t found = count;
    if (name.starts_with(kCaseNamePrefix)) {
        // A binary search of the sorted stems for the first not below it.
        const std::string_view stem = std::string_view(name).substr(kCaseNamePrefix.size());
        std::size_t low = 0;
        std::size_t high = count;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (case_file_stem(files, middle) < stem) low = middle + 1;
            else high = middle;
        }
        if (low < count && case_file_stem(files, low) == stem) found = low;
    }
    if (found == count) fail("no case file is installed for the case " + name);
    const fs::path file = case_file_path(files, found);
    if (std::string_view problem = case_file_problem(files, found); !problem.empty()) {
        fail(suite::repository_path(file) + " is " + std::string(problem));
    }
    run_case_file(file);
    return std::nullopt;
}

namespace {

// What differs for one command, without the advice on approving.
std::string difference_text(const std::string& path, const CaseCommand& step, const CommandResult& result,
                            bool every_stream) {
    std::string text = where(path, step.line) + ": `" + step.command_text + "` did not do what the case file records\n";
    bool shown = false;
    const bool exit_differs = step.exit_code != result.exit_code ||
                              (!step.exit_signal.empty() && step.exit_signal != result.signal);
    if (exit_differs) {
        const std::string expected = step.exit_signal.empty() ? std::to_string(*step.exit_code) : step.exit_signal;
        text += "  exit code: expected " + expected + ", got " + ending_text(result) +
                (result.signal.empty() ? "" : " (the command was ended by a signal)") + "\n";
        shown = true;
    }
    const bool stderr_differs = !stream_matches(step.stderr_lines, result.stderr_bytes);
    if ((every_stream || !shown) && !stream_matches(step.stdout_lines, result.stdout_bytes)) {
        text += stream_difference(path, step, "standard output", step.stdout_lines, result.stdout_bytes);
        shown = true;
    }
    if ((every_stream || !shown) && stderr_differs) {
        text += stream_difference(path, step, "standard error", step.stderr_lines, result.stderr_bytes);
    } else if (exit_differs && !every_stream) {
        // Why the code changed is most often on standard error.
        text += stderr_excerpt(result.stderr_bytes);
    }
    return text;
}

// The file approving writes for the case file `file`: the file a link names
// (the link stays a link and its target gets the text), never a file made
// read-only, which someone wants kept as it is.
fs::path file_to_rewrite(const fs::path& file) {
    std::error_code error;
    fs::path target = fs::is_symlink(fs::symlink_status(file, error)) ? fs::canonical(file, error) : file;
    if (error) fail("GOLDEN_APPROVE cannot follow the link " + utf8_of(file) + ": " + error.message());
    const fs::perms permissions = fs::status(target, error).permissions();
    if (!error && (permissions & fs::perms::owner_write) == fs::perms::none) {
        fail("GOLDEN_APPROVE will not rewrite " + utf8_of(target) +
             ": the file is read-only; make it writable to record what the commands did");
    }
    return target;
}

constexpr std::string_view kApproveAdvice = "GOLDEN_APPROVE=1 records what the command did into the case file";

}  // namespace

std::string mismatch_text(const std::string& path, const CaseCommand& step, const CommandResult& result,
                          bool every_stream) {
    return difference_text(path, step, result, every_stream) + std::string(kApproveAdvice);
}

void run_case_file(const fs::path& file) {
    const std::string path = suite::repository_path(file);
    auto read = platform::read_whole_file(file);
    if (!read) fail("Failed to read " + utf8_of(file) + ": " + message_text(read.error()));
    const std::string original = std::move(read).value();
    auto parsed = parse_case_file(original);
    if (!parsed) fail(where(path, parsed.error().line) + ": " + parsed.error().message);
    const CaseFile& case_file = parsed.value();

    const bool approving = suite::toolkit_settings().approve;
    const bool explaining = suite::toolkit_settings().explain;
    if (!approving) {
        for (const CaseCommand& step : case_file.commands) {
            if (step.exit_code) continue;
            fail(where(path, step.line) + ": `" + step.command_text +
                 "` has no recorded expectations (no '? <exit code>' line); GOLDEN_APPROVE=1 records them");
        }
    }

    if (approving) suite::clear_abandoned_temporaries(file.parent_path());
    suite::SandboxHome home = suite::make_sandbox_home();
    // The commands start in a directory of their own inside the sandbox,
    // holding a copy of the fixtures <stem>.in beside the file.
    CommandState state;
    state.working_directory = home.path() / "work";
    {
        std::error_code error;
        fs::create_directory(state.working_directory, error);
        if (error) fail("cannot make the working directory " + utf8_of(state.working_directory) + ": " + error.message());
        fs::path fixtures = file;
        fixtures.replace_extension(".in");
        const fs::file_status status = fs::symlink_status(fixtures, error);
        if (fs::is_symlink(status)) fail(utf8_of(fixtures) + " is a symbolic link; the fixtures are a directory");
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) fail(utf8_of(fixtures) + " is not a directory of fixtures");
            copy_fixtures(fixtures, state.working_directory, suite::repository_path(fixtures));
        }
    }

    // Every command runs, so that one run shows every difference; only a
    // command that cannot start or passes its time limit ends the file early.
    std::vector<CommandResult> results;
    std::deque<KeptOutput> kept;  // what `results` view; never moves once added
    std::string differences;
    std::size_t differing = 0;
    for (const CaseCommand& step : case_file.commands) {
        for (const StateChange& change : step.state_before) {
            if (change.kind == StateChange::Kind::Export) {
                for (const EnvironmentSetting& setting : change.settings) state.exported.push_back({setting.name, setting.value});
                continue;
            }
            auto moved = changed_directory(state.working_directory, change.directory, home.path());
            if (!moved) fail(differences + where(path, change.line) + ": " + moved.error());
            state.working_directory = std::move(moved).value();
        }
        Command command = command_for(step, home.path(), state);
        limit_command_time(command);
        KeptOutput& run = kept.emplace_back();
        run.output = suite::run_tool(command, differences + where(path, step.line) + ": could not run `" +
                                                  step.command_text + "` (" + command.program + ")");
        const CommandOutput& output = run.output;
        const Placeholders placeholders = placeholders_for(output, state.working_directory, home.path());
        CommandResult result{suite::exit_code_of(output),
                             with_placeholders(output.stdout_bytes.text(), placeholders, run.stdout_text),
                             with_placeholders(output.stderr_bytes.text(), placeholders, run.stderr_text),
                             output.status.code ? std::string() : signal_text(output.status.signal)};
        if (approving) {
            results.push_back(std::move(result));
            continue;
        }
        if (!command_matches(step, result)) {
            // What differs leads, so that the failure's first line says it
            // in words; the tool run of that command follows.
            differences += difference_text(path, step, result, explaining);
            if (explaining) differences += suite::explain_tool_run(command, output);
            ++differing;
        }
        // Only an approving run records the results: the output is let go
        // before the next command prints its own.
        kept.clear();
    }
    if (differing == 1) fail(differences + std::string(kApproveAdvice));
    if (differing > 1) {
        fail(differences + std::to_string(differing) +
             " commands differ; GOLDEN_APPROVE=1 records what each did into the case file");
    }
    if (!approving) return;

    const std::string approved = approved_text(case_file, results);
    if (approved == original) return;
    const fs::path target = file_to_rewrite(file);
    if (IoStatus written = platform::replace_file(target, approved); written.failed()) {
        fail("GOLDEN_APPROVE could not write " + utf8_of(target) + ": " + message_text(written.error()));
    }
    // On the console too, where the case's own output is not shown for a
    // passing case: an approving run names every file it wrote.
    (void)write_console_stderr("GOLDEN_APPROVE: rewrote " + path + "\n");
    std::cout << "GOLDEN_APPROVE: rewrote " << path << "\n"
              << suite::unified_diff(original, approved, path, path, diff_colours()) << std::flush;
}

}  // namespace golden::case_files
