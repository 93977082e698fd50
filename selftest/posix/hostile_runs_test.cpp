// The golden suite run end to end the way a hostile but realistic user runs
// it on a POSIX system: interrupted with Ctrl-C, started with a standard
// stream closed or with SIGCHLD ignored, writing into a non-blocking pipe.
// Nothing may hang, and no sandbox and no tool process may be left behind.
// (Time limits and unusable settings, on every system:
// suite_hostile_runs_test.cpp.)
#include "golden/child_process.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "golden_build_paths.hpp"
#include "selftest/posix/process_state.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/golden_files.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/platform/process_descendants.hpp"
#include "golden/platform/temp_directory.hpp"

extern char** environ;

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_text;

const std::string kSuite = std::string(GOLDEN_BINARY_DIR) + "/golden_vesk";
// Generous: a loaded machine never takes this long, a hang always does.
constexpr auto kNoHang = 60s;

std::string out_text(const CommandOutput& out) { return std::string(bytes_text(out.stdout_bytes)); }
std::string err_text(const CommandOutput& out) { return std::string(bytes_text(out.stderr_bytes)); }

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

using selftest::process_gone;

// A private temporary directory for the suite's sandboxes and a tool that
// records its pid and then does what `body` says.
struct HostileSetting {
    SandboxHome workspace = check_ok(create_temporary_directory());
    fs::path sandboxes = workspace.path() / "tmp";
    fs::path pids = workspace.path() / "pids";
    fs::path tool;

    explicit HostileSetting(const std::string& body) {
        fs::create_directory(sandboxes);
        tool = testing::write_script(workspace.path(), "tool", "echo $$ >> '" + pids.string() + "'\n" + body);
    }

    // More settings for the suite.
    std::vector<EnvironmentEntry> extra_environment = {};

    std::vector<EnvironmentEntry> environment() const {
        std::vector<EnvironmentEntry> entries = {
            {"TMPDIR", sandboxes.string()}, {"VESK_BINARY", tool.string()}, {"TEST_BACKTRACE", "0"}};
        entries.insert(entries.end(), extra_environment.begin(), extra_environment.end());
        return entries;
    }

    std::vector<pid_t> tool_pids() const {
        std::vector<pid_t> found;
        std::ifstream in(pids);
        for (pid_t pid; in >> pid;) found.push_back(pid);
        return found;
    }
};

// The ids a tool's escaped processes wrote into the file "escaped" of the
// workspace.
std::vector<pid_t> escaped_pids(const HostileSetting& setting) {
    std::vector<pid_t> found;
    std::ifstream in(setting.workspace.path() / "escaped");
    for (pid_t pid; in >> pid;) found.push_back(pid);
    return found;
}

// The process environment with `overrides` in place of the variables of
// the same names: the first of two entries with one name is the one a
// program sees, so appending would not override.
std::vector<std::string> environment_with(const std::vector<EnvironmentEntry>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        std::string_view name = text.substr(0, text.find('='));
        bool overridden = std::any_of(overrides.begin(), overrides.end(),
                                      [&](const EnvironmentEntry& override) { return override.name == name; });
        if (!overridden) entries.emplace_back(text);
    }
    for (const EnvironmentEntry& entry : overrides) entries.push_back(entry.name + "=" + entry.value);
    return entries;
}

// The suite's command line and environment as exec takes them, the
// pointers into strings kept beside them (so the value never moves).
struct SuiteExec {
    SuiteExec(const HostileSetting& setting, std::vector<std::string> words)
        : arguments(std::move(words)), environment(environment_with(setting.environment())) {
        arguments.insert(arguments.begin(), kSuite);
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    SuiteExec(const SuiteExec&) = delete;
    SuiteExec& operator=(const SuiteExec&) = delete;

    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// Starts the suite with `arguments`, its standard output on `output`.
pid_t start_suite(const HostileSetting& setting, std::vector<std::string> arguments, int output) {
    // A suite ended by SIGQUIT or a crash leaves no core file behind.
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    const SuiteExec exec(setting, std::move(arguments));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t suite = 0;
    int error = posix_spawn(&suite, kSuite.c_str(), &actions, nullptr, exec.argv.data(), exec.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << "cannot start the suite";
    return error == 0 ? suite : 0;
}

// Waits for the suite to end; a suite still running after kNoHang is killed
// and reported.
int wait_for_suite(pid_t suite) {
    auto give_up = std::chrono::steady_clock::now() + kNoHang;
    int status = 0;
    while (::waitpid(suite, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::kill(suite, SIGKILL);
            ::waitpid(suite, &status, 0);
            ADD_FAILURE() << "the suite did not end after the signal";
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return status;
}

// The system call the process's main thread is blocked in, or -1.
long blocked_system_call(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    return number;
}

void expect_ended_by(int status, int signal) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
}

// Waits until `count` tools run, each in a sandbox of its own.
void wait_for_tools(const HostileSetting& setting, std::size_t count) {
    auto give_up = std::chrono::steady_clock::now() + kNoHang;
    while (setting.tool_pids().size() < count && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(setting.tool_pids().size(), count) << "tools running at once";
}

TEST(HostileRuns, InterruptEndsToolsRemovesSandboxesAndEndsByTheSignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        HostileSetting setting("exec sleep 600");
        int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(null_output, 0);
        pid_t suite = start_suite(setting, {"--test-threads=4"}, null_output);
        ::close(null_output);
        ASSERT_NE(suite, 0);

        wait_for_tools(setting, 4);
        EXPECT_GE(entries_in(setting.sandboxes), 4u);
        ::kill(suite, signal);
        expect_ended_by(wait_for_suite(suite), signal);
        EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
        for (pid_t pid : setting.tool_pids()) EXPECT_TRUE(process_gone(pid)) << "tool " << pid << " still runs";
    }
}

// Waits until `done` holds, for at most kNoHang: what the guard cleans up
// goes a moment after the suite has ended.
template <typename Condition>
bool eventually(Condition done) {
    auto give_up = std::chrono::steady_clock::now() + kNoHang;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A suite that crashes or is killed outright leaves neither tools nor
// sandboxes: its handlers end the tools of a crash, and the guard process
// ends them, and what they started outside their groups, and removes the
// sandboxes after any end, SIGKILL included.
TEST(HostileRuns, ACrashOrAKillOfTheSuiteLeavesNoToolAndNoSandbox) {
    for (int signal : {SIGSEGV, SIGABRT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        // A locked directory in each sandbox: the guard unlocks it to remove
        // it. A process in a session of its own: the guard finds it too.
        HostileSetting setting(
            "mkdir -p \"$HOME/locked/inner\" && chmod 500 \"$HOME/locked\"\n"
            R"(setsid -f bash -c 'echo $$ >> "$TMPDIR/../escaped"; exec sleep 300')"
            "\nexec sleep 600");
        int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(null_output, 0);
        pid_t suite = start_suite(setting, {"--test-threads=4"}, null_output);
        ::close(null_output);
        ASSERT_NE(suite, 0);
        wait_for_tools(setting, 4);
        EXPECT_TRUE(eventually([&] { return escaped_pids(setting).size() >= 4; }));
        EXPECT_GE(entries_in(setting.sandboxes), 4u);
        ::kill(suite, signal);
        expect_ended_by(wait_for_suite(suite), signal);
        for (pid_t pid : setting.tool_pids()) {
            EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "tool " << pid << " still runs";
        }
        for (pid_t pid : escaped_pids(setting)) {
            EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "escaped " << pid << " still runs";
        }
        EXPECT_TRUE(eventually([&] { return entries_in(setting.sandboxes) == 0; })) << "sandboxes left behind";
    }
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto after_name = line.rfind(") ");
        if (after_name == std::string::npos) continue;
        std::istringstream fields(line.substr(after_name + 2));
        char state = 0;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

// Starts `sleep 600` as another program of the same user might run it, with
// `overrides` in its environment: no suite started it.
pid_t start_bystander(const std::vector<EnvironmentEntry>& overrides) {
    std::vector<std::string> storage = environment_with(overrides);
    std::vector<char*> envp;
    for (std::string& text : storage) envp.push_back(text.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
    pid_t bystander = 0;
    EXPECT_EQ(posix_spawnp(&bystander, "sleep", nullptr, nullptr, argv, envp.data()), 0);
    return bystander;
}

// A case names any HOME it likes, even the owner mark's variable. When the
// suite is killed while that case's tool runs, its guard ends the tool and
// what escaped the tool's group, and leaves alone another program's process
// that carries the same HOME and the same value of the mark's variable.
TEST(HostileRuns, TheGuardOfAKilledRunEndsItsToolsAndNotAProcessThatSharesTheirSettings) {
    const std::string forged = std::string(platform::kOwnerMarkName) + "=0123456789abcdef0123456789abcdef-1";
    const struct {
        const char* title;
        bool names_the_mark;
    } rows[] = {{"the case sets HOME", false}, {"the case sets HOME and the mark's variable", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        HostileSetting setting(R"(setsid -f bash -c 'echo $$ >> "$TMPDIR/../escaped"; exec sleep 300')"
                               "\nexec sleep 600");
        const fs::path bystander_home = setting.workspace.path() / "bystander";
        const fs::path cases = setting.workspace.path() / "cases";
        fs::create_directory(bystander_home);
        fs::create_directory(cases);
        std::ofstream(cases / "settings.case") << "$ HOME='" << bystander_home.string() << "' "
                                               << (row.names_the_mark ? forged + " " : "") << "vesk\n? 0\n";
        setting.extra_environment.push_back({"GOLDEN_CASE_FILES", cases.string()});
        const pid_t bystander = start_bystander(
            {{"HOME", bystander_home.string()}, {std::string(platform::kOwnerMarkName), forged.substr(forged.find('=') + 1)}});
        ASSERT_NE(bystander, 0);

        int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(null_output, 0);
        pid_t suite = start_suite(setting, {"--exact", "golden_file_settings"}, null_output);
        ::close(null_output);
        ASSERT_NE(suite, 0);
        wait_for_tools(setting, 1);
        EXPECT_TRUE(eventually([&] { return escaped_pids(setting).size() == 1; }));
        // The guard among them: once it is gone, it has done all it does.
        const std::vector<pid_t> suites_children = children_of(suite);
        ::kill(suite, SIGKILL);
        expect_ended_by(wait_for_suite(suite), SIGKILL);
        for (pid_t pid : setting.tool_pids()) {
            EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "tool " << pid << " still runs";
        }
        for (pid_t pid : escaped_pids(setting)) {
            EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "escaped " << pid << " still runs";
        }
        for (pid_t pid : suites_children) {
            EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "the suite's child " << pid;
        }
        EXPECT_FALSE(process_gone(bystander)) << "the guard ended another program's process";
        ::kill(bystander, SIGKILL);
        ::waitpid(bystander, nullptr, 0);
        for (pid_t pid : escaped_pids(setting)) {
            if (!process_gone(pid)) ::kill(pid, SIGKILL);
        }
        EXPECT_TRUE(eventually([&] { return entries_in(setting.sandboxes) == 0; })) << "sandboxes left behind";
    }
}

// Whether `tid` is one of the threads of process `pid`.
bool is_thread_of(pid_t pid, pid_t tid) {
    return fs::exists("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid));
}

constexpr int kCannotTrace = 97;

// Starts the suite with `arguments` in a process group of its own, traced by
// this thread from its exec on, its output thrown away. Answers 0 when it
// cannot be started; when the system lets no test trace its children, the
// suite exits with kCannotTrace at once.
pid_t start_traced_suite(const HostileSetting& setting, std::vector<std::string> arguments) {
    const SuiteExec exec(setting, std::move(arguments));
    const int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_output < 0) return 0;
    const pid_t suite = ::fork();
    if (suite == 0) {
        ::setpgid(0, 0);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kCannotTrace);
        ::dup2(null_output, STDOUT_FILENO);
        ::dup2(null_output, STDERR_FILENO);
        ::execve(kSuite.c_str(), exec.argv.data(), exec.envp.data());
        ::_exit(127);
    }
    ::close(null_output);
    return suite < 0 ? 0 : suite;
}

// Lets the traced suite, stopped at its exec, run until one of its threads
// starts a child the way posix_spawn does, with a clone that waits for the
// child's exec (a vfork event). Answers that child, held at its first stop
// before it ran at all, or 0 when the suite ended or never got there. Signals
// meant for the suite reach it; its threads' own first stops are let go.
pid_t run_until_a_spawn(pid_t suite) {
    int status = 0;
    const long options = PTRACE_O_TRACECLONE | PTRACE_O_TRACEVFORK | PTRACE_O_EXITKILL;
    if (::ptrace(PTRACE_SETOPTIONS, suite, nullptr, options) != 0) return 0;
    ::ptrace(PTRACE_CONT, suite, nullptr, nullptr);
    pid_t spawned = 0;
    pid_t held = 0;  // a first stop of a process that is not one of the suite's threads
    const auto give_up = std::chrono::steady_clock::now() + kNoHang;
    while (spawned == 0 || held != spawned) {
        const pid_t tid = ::waitpid(-suite, &status, __WALL | WNOHANG);
        if (tid < 0) return 0;
        if (tid == 0) {
            if (std::chrono::steady_clock::now() > give_up) return 0;
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (!WIFSTOPPED(status)) {
            if (tid == suite) return 0;
            continue;
        }
        const int event = status >> 16;
        if (event == PTRACE_EVENT_VFORK) {
            unsigned long child = 0;
            ::ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &child);
            spawned = static_cast<pid_t>(child);
            continue;  // the spawning thread stays stopped
        }
        if (event != 0) {
            ::ptrace(PTRACE_CONT, tid, nullptr, nullptr);
        } else if (WSTOPSIG(status) == SIGSTOP && !is_thread_of(suite, tid)) {
            held = tid;
        } else {
            const int signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            ::ptrace(PTRACE_CONT, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
    }
    return spawned;
}

// Waits for every traced thread of the killed suite to end, its leader last.
void reap_traced_suite(pid_t suite) {
    int status = 0;
    for (pid_t tid; (tid = ::waitpid(-suite, &status, __WALL)) > 0;) {
        if (tid == suite && !WIFSTOPPED(status)) return;
    }
}

// A tool being started when the suite is killed: the suite dies inside
// posix_spawn, before the call returns with the tool's id, while the child
// that becomes the tool is still held before its exec. The guard must end
// that tool all the same (it learned the tool's mark before the spawn).
TEST(HostileRuns, ASuiteKilledWhileItStartsAToolLeavesNoTool) {
    HostileSetting setting("exec sleep 600");
    const pid_t suite = start_traced_suite(setting, {"--exact", "golden_setup"});
    ASSERT_NE(suite, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(suite, &status, 0), suite);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotTrace) {
        GTEST_SKIP() << "this system does not let a test trace its child";
    }
    ASSERT_TRUE(WIFSTOPPED(status)) << "the suite did not start: status " << status;
    const pid_t tool = run_until_a_spawn(suite);
    ::kill(suite, SIGKILL);
    reap_traced_suite(suite);
    ASSERT_NE(tool, 0) << "the suite never started its tool";

    // Now the child runs on into its exec, seen through before it is let go.
    ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, tool, nullptr, PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL), 0);
    ASSERT_EQ(::ptrace(PTRACE_CONT, tool, nullptr, nullptr), 0);
    // It stops once its exec is through, unless the guard ended it first: the
    // guard ends only what carries a mark, which the child does only from its
    // exec on, and the guard may end it at that stop as well.
    ASSERT_EQ(::waitpid(tool, &status, __WALL), tool);
    const bool at_exec = WIFSTOPPED(status) && status >> 16 == PTRACE_EVENT_EXEC;
    ASSERT_TRUE(at_exec || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << "status " << status;
    if (at_exec) {
        const std::string command_line = read_text("/proc/" + std::to_string(tool) + "/cmdline");
        EXPECT_TRUE(command_line.empty() || command_line.find(setting.tool.string()) != std::string::npos)
            << "the child became " << command_line;
        if (::ptrace(PTRACE_DETACH, tool, nullptr, nullptr) != 0) ::waitpid(tool, &status, __WALL);
    }

    EXPECT_TRUE(eventually([tool] { return process_gone(tool); })) << "the tool started as the suite died runs on";
    ::kill(-tool, SIGKILL);
    ::kill(tool, SIGKILL);
    EXPECT_TRUE(eventually([&] { return entries_in(setting.sandboxes) == 0; })) << "sandboxes left behind";
}

// A run killed together with its guard (a whole control group killed, a
// reboot) leaves its sandboxes; the next run removes them, and only them: a
// live run's sandbox and another program's directory of the same kind of
// name stay.
TEST(HostileRuns, TheNextRunRemovesTheSandboxesOfARunKilledWithItsGuard) {
    const std::string pass = "exec " + std::string(GOLDEN_BINARY_DIR) + "/vesk \"$@\"";
    HostileSetting setting("[ -e \"$TMPDIR/../second\" ] && " + pass + "\nexec sleep 600");
    int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null_output, 0);
    pid_t suite = start_suite(setting, {"--test-threads=2"}, null_output);
    ASSERT_NE(suite, 0);
    wait_for_tools(setting, 2);
    // The guard first (with the tools, the suite's other children), so that
    // nobody cleans up; then the suite and what its tools started.
    ::kill(suite, SIGSTOP);
    for (pid_t child : children_of(suite)) ::kill(child, SIGKILL);
    ::kill(suite, SIGKILL);
    expect_ended_by(wait_for_suite(suite), SIGKILL);
    for (pid_t tool : setting.tool_pids()) ::kill(-tool, SIGKILL);
    for (pid_t tool : setting.tool_pids()) EXPECT_TRUE(eventually([tool] { return process_gone(tool); }));
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(setting.sandboxes)) {
        if (entry.is_directory()) left.push_back(entry.path());
    }
    EXPECT_EQ(left.size(), 2u) << "the dead run's sandboxes";

    // Another program's directory, and a sandbox in use by a live run.
    const fs::path foreign = setting.sandboxes / ".tmpAbC123";
    fs::create_directory(foreign);
    platform::TempDirectory live_sandbox = check_ok(platform::create_unique_temp_directory_in(setting.sandboxes));
    ASSERT_NE(live_sandbox.lock, platform::kNoFile);
    const fs::path live = live_sandbox.path;
    std::ofstream(setting.workspace.path() / "second").put('\n');

    pid_t next = start_suite(setting, {"golden_setup"}, null_output);
    ::close(null_output);
    ASSERT_NE(next, 0);
    int status = wait_for_suite(next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    for (const fs::path& dead : left) {
        EXPECT_FALSE(fs::exists(dead)) << dead;
        EXPECT_FALSE(fs::exists(dead.string() + ".sandbox-lock")) << dead;
    }
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(live.string() + ".sandbox-lock"));
    platform::unlock_temp_directory(live, live_sandbox.lock, false);
}

// The guard of a killed run cannot remove a tree deeper than it goes: the
// sandbox keeps its lock file, which goes only after the directory, so the
// next run still recognises the half-removed sandbox as a dead run's and
// removes it.
TEST(HostileRuns, ASandboxTheGuardCouldNotRemoveKeepsItsLockForTheNextRun) {
    HostileSetting setting("d=\"$HOME\"; i=0; while [ $i -lt 300 ]; do d=\"$d/d\"; i=$((i+1)); done\n"
                           "mkdir -p \"$d\" && echo > \"$TMPDIR/../deep-made\"\nexec sleep 600");
    int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null_output, 0);
    pid_t suite = start_suite(setting, {"golden_setup"}, null_output);
    ::close(null_output);
    ASSERT_NE(suite, 0);
    wait_for_tools(setting, 1);
    ASSERT_TRUE(eventually([&] { return fs::exists(setting.workspace.path() / "deep-made"); }));
    const std::vector<pid_t> tools = setting.tool_pids();
    std::vector<pid_t> guards;
    for (pid_t child : children_of(suite)) {
        if (std::find(tools.begin(), tools.end(), child) == tools.end()) guards.push_back(child);
    }
    ASSERT_EQ(guards.size(), 1u) << "the suite's guard";
    ::kill(suite, SIGKILL);
    expect_ended_by(wait_for_suite(suite), SIGKILL);
    ASSERT_TRUE(eventually([&] { return process_gone(guards.front()); })) << "the guard still runs";
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(setting.sandboxes)) {
        if (entry.is_directory()) left.push_back(entry.path());
    }
    ASSERT_EQ(left.size(), 1u) << "the part of the sandbox the guard does not reach";
    EXPECT_TRUE(fs::exists(left.front().string() + ".sandbox-lock")) << "the lock file went before the directory";

    platform::remove_abandoned_temp_directories_in(setting.sandboxes);
    EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "the half-removed sandbox was left behind";
}

// A temporary directory other users may rename entries in fails the case,
// with an error that names the directory.
TEST(HostileRuns, ACaseFailsNamingATemporaryDirectoryOthersMayRenameIn) {
    HostileSetting setting("exec " + std::string(GOLDEN_BINARY_DIR) + "/vesk \"$@\"");
    ASSERT_EQ(::chmod(setting.sandboxes.c_str(), 0777), 0);
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    pid_t suite = start_suite(setting, {"golden_setup"}, output[1]);
    ::close(output[1]);
    ASSERT_NE(suite, 0);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    const int status = wait_for_suite(suite);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
    EXPECT_NE(text.find("refusing the temporary directory " + setting.sandboxes.string()), std::string::npos)
        << text;
    EXPECT_EQ(entries_in(setting.sandboxes), 0u);
    ::chmod(setting.sandboxes.c_str(), 0700);
}

TEST(HostileRuns, OneSignalEndsARunnerBlockedInAWriteOrAnOpen) {
    const std::string pass = "exec " + std::string(GOLDEN_BINARY_DIR) + "/vesk \"$@\"";
    struct Blocked {
        const char* title;
        std::string tool_body;
        std::vector<std::string> arguments;  // "FIFO" stands for a fifo nobody opens
        long system_call;                    // the one the runner blocks in
    };
    const Blocked rows[] = {
        {"standard output to a reader that stopped reading",
         "head -c 300000 /dev/zero | tr '\\0' x; " + pass, {"--show-output", "--test-threads=1"}, SYS_write},
        {"a log file that is a fifo nobody reads", pass, {"--logfile", "FIFO"}, SYS_openat},
    };
    for (const Blocked& row : rows) {
        SCOPED_TRACE(row.title);
        HostileSetting setting(row.tool_body);
        const fs::path fifo = setting.workspace.path() / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> arguments = row.arguments;
        std::replace(arguments.begin(), arguments.end(), std::string("FIFO"), fifo.string());
        int pipe_ends[2];
        ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        pid_t suite = start_suite(setting, arguments, pipe_ends[1]);
        ::close(pipe_ends[1]);
        ASSERT_NE(suite, 0);
        // Nobody reads the pipe: the report fills it, then blocks.
        auto give_up = std::chrono::steady_clock::now() + kNoHang;
        while (blocked_system_call(suite) != row.system_call && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(blocked_system_call(suite), row.system_call) << "blocked where expected";
        ::kill(suite, SIGTERM);
        expect_ended_by(wait_for_suite(suite), SIGTERM);
        ::close(pipe_ends[0]);
        EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
        for (pid_t pid : setting.tool_pids()) EXPECT_TRUE(process_gone(pid)) << "tool " << pid << " still runs";
    }
}

// Whether the process has a handler of its own for SIGTERM (its SigCgt mask
// in /proc), which run_suite installs just before it prepares the report.
bool catches_sigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("SigCgt:")) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// A signal before the first case starts: the suite is held opening a log
// file that is a fifo, which it cannot open until a reader comes; the signal
// arrives there, and the parallel run then finds nothing running.
TEST(HostileRuns, ASignalBeforeTheFirstCaseEndsAParallelRunAtOnce) {
    HostileSetting setting("exec sleep 600");
    const fs::path fifo = setting.workspace.path() / "log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> storage;
    for (char** entry = environ; *entry != nullptr; ++entry) storage.emplace_back(*entry);
    for (const EnvironmentEntry& entry : setting.environment()) storage.push_back(entry.name + "=" + entry.value);
    std::vector<char*> envp;
    for (std::string& text : storage) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string threads = "--test-threads=4", logfile = "--logfile=" + fifo.string();
    char* argv[] = {const_cast<char*>(kSuite.c_str()), threads.data(), logfile.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t suite = 0;
    ASSERT_EQ(posix_spawn(&suite, kSuite.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    auto give_up = std::chrono::steady_clock::now() + kNoHang;
    while (!catches_sigterm(suite) && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(catches_sigterm(suite)) << "the suite never installed its handlers";
    ::kill(suite, SIGTERM);
    // Now let the suite open its log; it writes nothing there, as no case ends.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    int status = 0;
    while (::waitpid(suite, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
    }
    ::close(reader);
    if (!WIFSIGNALED(status) && !WIFEXITED(status)) {
        ::kill(suite, SIGKILL);
        ::waitpid(suite, &status, 0);
        FAIL() << "the suite waited for a result that no case would send";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(setting.tool_pids().empty()) << "no tool started after the signal";
    EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
}

// A tool that leaves its process group, and a suite that ends it at its time
// limit or when interrupted: whatever left the group goes with it. With
// `setsid -f` the escaped process is an orphan of the suite at once.
TEST(HostileRuns, ProcessesThatLeftTheToolsGroupEndWithItAtTheTimeLimitAndOnInterruption) {
    const std::string record = R"(echo $! >> "$TMPDIR/../escaped")";
    const struct {
        const char* title;
        std::string escape;
    } escapes[] = {
        {"setsid in the background", "setsid sleep 300 & " + record},
        {"job control", "set -m; sleep 300 & " + record},
        {"setsid -f", R"(setsid -f bash -c 'echo $$ >> "$TMPDIR/../escaped"; exec sleep 300')"},
    };
    for (const auto& escape : escapes) {
        SCOPED_TRACE(escape.title);
        const std::string body = escape.escape + "\nexec sleep 600";
        {
            SCOPED_TRACE("time limit");
            HostileSetting setting(body);
            Command command{"bash", {"-c", R"(exec "$0" golden_list_empty)", kSuite}, setting.environment()};
            command.env.push_back({"VESK_TIMEOUT", "0.5"});
            auto answer = run_captured(command);
            ASSERT_TRUE(answer.ok()) << describe(answer.error());
            EXPECT_EQ(exit_code_of(answer.value()), 101) << out_text(answer.value());
            EXPECT_NE(out_text(answer.value()).find("timed out after 0.5 s"), std::string::npos);
            EXPECT_EQ(escaped_pids(setting).size(), 1u);
            for (pid_t pid : escaped_pids(setting)) {
                EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "escaped " << pid << " still runs";
            }
            EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
        }
        {
            SCOPED_TRACE("interruption");
            HostileSetting setting(body);
            int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(null_output, 0);
            pid_t suite = start_suite(setting, {"--test-threads=2"}, null_output);
            ::close(null_output);
            ASSERT_NE(suite, 0);
            EXPECT_TRUE(eventually([&] { return escaped_pids(setting).size() >= 2; }));
            ::kill(suite, SIGTERM);
            expect_ended_by(wait_for_suite(suite), SIGTERM);
            for (pid_t pid : escaped_pids(setting)) {
                EXPECT_TRUE(eventually([pid] { return process_gone(pid); })) << "escaped " << pid << " still runs";
            }
            EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
        }
    }
}

// One hostile way to start the suite: a bash script that starts it (as "$0"),
// the tool's behaviour, and what must come of it.
struct HostileRun {
    const char* title;
    std::string launch;
    std::string tool_body;
    std::vector<EnvironmentEntry> env;
    int exit_code;
    std::string expected_stdout;  // a part of it
    std::string expected_stderr;  // a part of it
};

TEST(HostileRuns, EndPromptlyWithTheRightStatusAndLeaveNothingBehind) {
    const std::string pass = "exec " + std::string(GOLDEN_BINARY_DIR) + "/vesk \"$@\"";
    // Every registered case runs; those with a golden standard output fail
    // when the tool prints more than it should.
    const std::size_t cases = CaseRegistry.size();
    std::size_t comparing_stdout = 0;
    for (const CaseDescriptor& descriptor : CaseRegistry) {
        if (fs::exists(golden_file(std::string_view(descriptor.name).substr(7), ".stdout"))) ++comparing_stdout;
    }
    const std::string all_pass = "test result: ok. " + std::to_string(cases) + " passed";
    const std::string stdout_cases_fail = "test result: FAILED. " + std::to_string(cases - comparing_stdout) +
                                          " passed; " + std::to_string(comparing_stdout) + " failed";
    const HostileRun runs[] = {
        {"output closed by its reader", R"("$0" --test-threads=4 | head -c 20)",
         "[ \"$1\" = list ] && exec sleep 600; exit 0", {}, 0, "\nrunning " + std::to_string(cases) + " tests\n", ""},
        {"a time limit that is not UTF-8", R"(VESK_TIMEOUT=$'2\xff' exec "$0")", pass, {}, 101, "",
         "error: VESK_TIMEOUT should be a number of seconds greater than 0, such as 30 or 2.5, got `2\xef\xbf\xbd`\n"},
        {"TERM naming a fifo in the terminal database",
         R"(mkdir -p "$TMPDIR/../terminfo/f" && mkfifo "$TMPDIR/../terminfo/f/fifoterm" &&
            TERMINFO="$TMPDIR/../terminfo" TERM=fifoterm exec "$0" --color always)",
         pass, {}, 0, "test result: ok. 9 passed", ""},
        {"standard output closed, with a log file", R"(exec "$0" --logfile "$TMPDIR/../run.log" golden_setup >&-)",
         pass, {}, 101, "", "error: io error when listing tests: "},
        {"standard output closed, listing into a log file", R"(exec "$0" --list --logfile "$TMPDIR/../run.log" >&-)",
         pass, {}, 101, "", "error: io error when listing tests: "},
        {"SIGCHLD ignored by whoever started it",
         R"(exec python3 -c 'import os,signal,sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); os.execv(sys.argv[1], sys.argv[1:])' "$0")",
         pass, {}, 0, all_pass, ""},
        {"an empty TMPDIR", R"(TMPDIR= exec "$0")", pass, {}, 0, all_pass, ""},
        {"a non-blocking output pipe with a slow reader",
         R"(exec python3 -c '
import fcntl,os,subprocess,sys,time
r,w=os.pipe()
fcntl.fcntl(w,fcntl.F_SETFL,fcntl.fcntl(w,fcntl.F_GETFL)|os.O_NONBLOCK)
p=subprocess.Popen([sys.argv[1],"--show-output"],stdout=w)
os.close(w)
time.sleep(1)
data=b""
while True:
    chunk=os.read(r,65536)
    if not chunk: break
    data+=chunk
sys.stdout.buffer.write(data[-300:])
sys.exit(p.wait())' "$0")",
         "head -c 100000 /dev/zero | tr '\\0' x; " + pass, {}, 101, stdout_cases_fail, ""},
    };
    for (const HostileRun& run : runs) {
        SCOPED_TRACE(run.title);
        HostileSetting setting(run.tool_body);
        Command command{"bash", {"-c", run.launch, kSuite}, setting.environment()};
        command.env.insert(command.env.end(), run.env.begin(), run.env.end());
        auto start = std::chrono::steady_clock::now();
        auto answer = run_captured(command);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
        ASSERT_TRUE(answer.ok()) << describe(answer.error());
        const CommandOutput& out = answer.value();
        EXPECT_EQ(exit_code_of(out), run.exit_code) << out_text(out) << err_text(out);
        EXPECT_NE(out_text(out).find(run.expected_stdout), std::string::npos) << out_text(out);
        EXPECT_NE(err_text(out).find(run.expected_stderr), std::string::npos) << err_text(out);
        EXPECT_EQ(err_text(out).find("WouldBlock"), std::string::npos) << err_text(out);
        fs::path log = setting.workspace.path() / "run.log";
        if (fs::exists(log)) {
            EXPECT_EQ(read_text(log).find("golden_"), std::string::npos) << "the report went into the log";
        }
        EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
        for (pid_t pid : setting.tool_pids()) EXPECT_TRUE(process_gone(pid)) << "tool " << pid << " still runs";
    }
}

}  // namespace
}  // namespace golden::suite
