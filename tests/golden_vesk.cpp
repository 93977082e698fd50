// The golden cases of the vesk tool and the registry that hands them to the
// runner. Each case runs the tool in a fresh sandbox home and compares what it
// did with the golden files in tests/golden/vesk (through GoldenRun, which also
// explains a failure or re-records the files when asked to).
#include "tests/golden_vesk.hpp"

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/cases/case_markers.hpp"
#include "runner/cases/check.hpp"
#include "runner/base/output_limit.hpp"
#include "golden/child_process.hpp"
#include "golden/golden_compare.hpp"
#include "golden/sandbox_home.hpp"
#include "tests/golden_vesk_profile.hpp"

namespace golden::suite {

namespace {

Command with_args(Command command, std::initializer_list<std::string_view> args) {
    for (std::string_view arg : args) command.args.emplace_back(arg);
    return command;
}

// The markers looked for are ASCII, which the raw bytes hold exactly where
// their lossy text does; no copy of a long output is made for the search.
bool stderr_contains(const CommandOutput& out, std::string_view needle) {
    return bytes_text(out.stderr_bytes).find(needle) != std::string_view::npos;
}

// The message of a failed marker check: the stream within the output limit.
auto stderr_message(std::string_view what, const CommandOutput& out) {
    return [what, &out] { return std::string(what) + ", got: " + shown_text(bytes_text(out.stderr_bytes)); };
}

}  // namespace

// The cases have external linkage so that backtraces can name them.

GOLDEN_CASE(golden_list_empty) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"list"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh list");
    GoldenRun golden("list_empty", command, out);
    golden.check_exit_code();
    golden.check_stdout();
    check(stderr_contains(out, "No online listeners. Pass --all to include offline."),
          stderr_message("list_empty stderr should contain the LIST-05 hint", out));
}

GOLDEN_CASE(golden_unknown_cmd) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"foobar"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh foobar");
    GoldenRun golden("unknown_cmd", command, out);
    golden.check_exit_code();
    check(stderr_contains(out, "foobar"), stderr_message("unknown_cmd stderr should mention 'foobar'", out));
    check(stderr_contains(out, "Usage:"), stderr_message("unknown_cmd stderr should contain 'Usage:'", out));
}

GOLDEN_CASE(golden_stop_nonexistent) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"stop", "nosuchid"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh stop nosuchid");
    GoldenRun golden("stop_nonexistent", command, out);
    golden.check_exit_code();
    check(stderr_contains(out, "STOPPED:nosuchid"),
          stderr_message("stop_nonexistent stderr should contain 'STOPPED:nosuchid'", out));
}

GOLDEN_CASE(golden_cleanup_session_empty) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"cleanup-session"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh cleanup-session");
    GoldenRun golden("cleanup_session_empty", command, out);
    golden.check_exit_code();
}

GOLDEN_CASE(golden_session_resume_empty) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"session-resume"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh session-resume");
    GoldenRun golden("session_resume_empty", command, out);
    golden.check_exit_code();
}

GOLDEN_CASE(golden_setup) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"setup", "testid"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh setup testid");
    GoldenRun golden("setup", command, out);
    golden.check_exit_code();
    check(stderr_contains(out, "READY:testid"), stderr_message("setup stderr should contain 'READY:testid'", out));
    std::error_code ignored;
    check_condition(std::filesystem::exists(home.path() / ".zeb/veskery/testid/ready", ignored),
                    "home.path().join(\".zeb/veskery/testid/ready\").exists()");
}

GOLDEN_CASE(golden_deliver) {
    SandboxHome home = make_sandbox_home();
    // Only the registration matters here; this run's exit code and output are not examined.
    run_tool(with_args(tool_command(home.path()), {"setup", "recvr"}), "setup recvr failed");
    Command command = pipeline_command(home.path(), "hello world", "deliver recvr senderid");
    CommandOutput out = run_tool(command, "deliver failed");
    GoldenRun golden("deliver", command, out);
    golden.check_exit_code();
    check(stderr_contains(out, "SENT:recvr"), stderr_message("deliver stderr should contain 'SENT:recvr'", out));
    // Tidying up; whatever happens here does not affect the case.
    (void)run_captured(with_args(tool_command(home.path()), {"stop", "recvr"}));
}

GOLDEN_CASE(golden_deliver_no_target) {
    SandboxHome home = make_sandbox_home();
    Command command = pipeline_command(home.path(), "msg", "deliver nosuchid fromid");
    CommandOutput out = run_tool(command, "deliver_no_target failed");
    GoldenRun golden("deliver_no_target", command, out);
    golden.check_exit_code();
    check(stderr_contains(out, "NO_PERCH:nosuchid"),
          stderr_message("deliver_no_target stderr should contain 'NO_PERCH:nosuchid'", out));
}

GOLDEN_CASE(golden_stop_all) {
    SandboxHome home = make_sandbox_home();
    Command command = with_args(tool_command(home.path()), {"stop", "--all"});
    CommandOutput out = run_tool(command, "failed to run vesk.sh stop --all");
    GoldenRun golden("stop_all", command, out);
    golden.check_exit_code();
}

std::span<const CaseDescriptor> SuiteCases::cases() const {
    static const std::vector<CaseDescriptor> cases = [] {
        std::vector<CaseDescriptor> marked = program_registry(CaseKind::Integration);
        std::erase_if(marked, [](const CaseDescriptor& desc) { return !desc.source_path.starts_with("tests/"); });
        return marked;
    }();
    return cases;
}

const SuiteCases CaseRegistry;

}  // namespace golden::suite
