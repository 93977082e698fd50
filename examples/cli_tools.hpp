// What the example cases share: where their golden files are, one step that
// runs a tool and compares what it did with them, and the suite's profile,
// which describes its own tool, tally, to the toolkit for its case files.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <golden/child_process.hpp>
#include <golden/golden_compare.hpp>
#include <golden/sandbox_home.hpp>
#include <golden/suite_profile.hpp>
#include <golden/runner/cases/check.hpp>

namespace examples {

// The example project's directory, compiled in.
inline std::filesystem::path examples_dir() { return GOLDEN_EXAMPLES_DIR; }

inline std::filesystem::path golden_dir() { return examples_dir() / "golden"; }

// The suite's profile, installed by main before the run. In the case files
// the word `tally` is the example's own tool (tally/tally.cpp, built beside
// the suite at TALLY_PATH); every command's HOME is its sandbox home, where
// tally keeps its counters (TALLY_DIR) and finds the .tallyrc written into
// each home. TALLY_TIMEOUT, when set, limits each run of tally in seconds.
inline golden::suite::SuiteProfile tally_profile() {
    golden::suite::SuiteProfile profile;
    profile.project_dir = examples_dir();
    profile.tools = {golden::suite::ToolProgram{"tally", TALLY_PATH}};
    profile.environment = [](const std::filesystem::path& home) {
        return std::vector<golden::suite::EnvironmentEntry>{{"HOME", home.string()},
                                                            {"TALLY_DIR", (home / "counters").string()}};
    };
    profile.prepare_home = [](const std::filesystem::path& home) {
        return golden::suite::write_sandbox_file(home / ".tallyrc", "unit=pcs\n");
    };
    profile.time_limit_variable = "TALLY_TIMEOUT";
    profile.golden_dir = "golden";
    return profile;
}

// The tool `program` (found on PATH) with `args`, fed `input` on its standard
// input. The C locale keeps sorting and messages the same on every machine.
inline golden::suite::Command tool(std::string program, std::vector<std::string> args, std::string input = {}) {
    golden::suite::Command command{std::move(program), std::move(args), {{"LC_ALL", "C"}}};
    command.input = std::move(input);
    command.time_limit = std::chrono::seconds(30);
    command.time_limit_source = "the example's own limit";
    return command;
}

// Runs `command` in a throw-away home directory and compares its exit code
// and standard output with golden/<base>.exitcode and golden/<base>.stdout.
// GOLDEN_APPROVE=1 records them instead; GOLDEN_EXPLAIN=1 explains a failure.
// A failure is reported at the case's line, where this is called.
inline void check_against_golden_files(std::string_view base, golden::suite::Command command,
                                       golden::SourcePosition where = golden::SourcePosition::current()) {
    golden::suite::SandboxHome home =
        golden::check_ok(golden::suite::create_temporary_directory(), "could not make a home directory", where);
    command.env.push_back({"HOME", home.path().string()});
    golden::suite::CommandOutput output =
        golden::check_ok(golden::suite::run_captured(command), "could not run " + command.program, where);
    golden::suite::GoldenRun golden(golden_dir(), base, command, output);
    golden.check_exit_code(where);
    golden.check_stdout(where);
}

}  // namespace examples
