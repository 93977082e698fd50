// Removing sandbox homes whatever the tool left in them: directories whose
// permissions forbid listing or emptying them, trees deeper than PATH_MAX,
// and a removal that fails anyway, which is reported on the runner's own
// standard error as well as in the case's output, and a directory moved out
// of the tree while it is being removed.
//
// Root's permissions make the permission faults impossible, so under root
// those scenarios run in a child process that has given root up (as user
// and group 65534); they are skipped only where that cannot be done.
#include "golden/platform/remove_tree.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <functional>
#include <string_view>

#include "runner/capture/output_capture.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"

// What the removal deletes passes through here first: this definition
// stands in for the system's unlinkat in the test executable, so a test can
// act between two steps of a removal. Unarmed, it only passes the call on.
namespace {
using UnlinkatFunction = int (*)(int, const char*, int);
std::atomic<void (*)(const char* name)> before_unlinkat{nullptr};
}  // namespace

extern "C" int unlinkat(int directory, const char* name, int flags) {
    static const auto next = reinterpret_cast<UnlinkatFunction>(dlsym(RTLD_NEXT, "unlinkat"));
    if (auto hook = before_unlinkat.load()) hook(name);
    return next(directory, name, flags);
}

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOrdinaryUser = 65534;

// Runs `scenario` with `scratch` as an ordinary user: in this process when it
// is not root, else in a child that gave root up, with `scratch` handed over
// to that user. Answers what the scenario answers (empty: all went well), or
// nothing when no ordinary user could be had.
std::optional<std::string> as_ordinary_user(const fs::path& scratch,
                                            const std::function<std::string(const fs::path&)>& scenario) {
    if (::geteuid() != 0) return scenario(scratch);
    if (::chown(scratch.c_str(), kOrdinaryUser, kOrdinaryUser) != 0) return std::nullopt;
    int answer[2];
    if (::pipe(answer) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(answer[0]);
        // 77: no ordinary user, or one that cannot reach the scratch directory.
        if (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0 || ::geteuid() == 0) ::_exit(77);
        if (::access(scratch.c_str(), W_OK | X_OK) != 0) ::_exit(77);
        const std::string text = scenario(scratch);
        (void)!::write(answer[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the scenario's process ended abnormally";
    return text;
}

void write(const fs::path& file) { std::ofstream(file) << "left by the tool"; }

// The tree is removed, or what went wrong.
std::string removed(const fs::path& home) {
    IoStatus status = platform::remove_tree(home);
    if (status.failed()) return "remove_tree failed: " + describe(status.error());
    std::error_code code;
    if (fs::exists(fs::symlink_status(home, code))) return "the tree is still there";
    return "";
}

TEST(SandboxRemoval, DirectoriesWithoutPermissionsAreOpenedAndRemoved) {
    struct Row {
        const char* title;
        std::function<void(const fs::path& home)> leave;
    };
    const Row rows[] = {
        {"a directory of mode 000 holding a file",
         [](const fs::path& home) {
             fs::create_directories(home / "locked");
             write(home / "locked" / "file");
             ::chmod((home / "locked").c_str(), 0);
         }},
        {"a directory of mode 0500 holding files and a directory",
         [](const fs::path& home) {
             fs::create_directories(home / "read-only" / "below");
             write(home / "read-only" / "file");
             write(home / "read-only" / "below" / "file");
             ::chmod((home / "read-only").c_str(), 0500);
         }},
        {"directories of mode 000 inside each other",
         [](const fs::path& home) {
             fs::create_directories(home / "outer" / "inner");
             write(home / "outer" / "inner" / "file");
             ::chmod((home / "outer" / "inner").c_str(), 0);
             ::chmod((home / "outer").c_str(), 0);
         }},
        {"the home itself of mode 0500",
         [](const fs::path& home) {
             write(home / "file");
             ::chmod(home.c_str(), 0500);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        auto answer = as_ordinary_user(scratch.path(), [&](const fs::path& dir) {
            const fs::path home = dir / "home";
            fs::create_directory(home);
            row.leave(home);
            // The fault is real: a plain recursive removal is refused.
            std::error_code refused;
            const fs::path probe = dir / "probe";
            fs::create_directory(probe);
            row.leave(probe);
            fs::remove_all(probe, refused);
            if (!refused) return std::string("the fault could not be produced: remove_all removed the probe");
            std::string result = removed(home);
            (void)platform::remove_tree(probe);
            return result;
        });
        if (!answer) GTEST_SKIP() << "running as root, and root could not be given up to produce the fault";
        EXPECT_EQ(*answer, "");
    }
}

// Deeper than PATH_MAX: no path of the innermost entries can be named at
// once, so the removal must work relative to open directories. Root is no
// exception here.
TEST(SandboxRemoval, ATreeDeeperThanPathMaxIsRemoved) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path home = scratch.path() / "home";
    fs::create_directory(home);
    int dir = ::open(home.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const std::string name(100, 'd');
    std::size_t depth = 0;
    for (; depth * (name.size() + 1) <= 2 * PATH_MAX; ++depth) {
        ASSERT_EQ(::mkdirat(dir, name.c_str(), 0700), 0) << depth;
        int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0) << depth;
        ::close(dir);
        dir = next;
    }
    int file = ::openat(dir, "deepest", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(dir);
    EXPECT_EQ(removed(home), "");
}

TEST(SandboxRemoval, ASymbolicLinkIsRemovedAndNotFollowed) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path outside = scratch.path() / "outside";
    fs::create_directories(outside / "kept");
    write(outside / "kept" / "file");
    const fs::path home = scratch.path() / "home";
    fs::create_directory(home);
    fs::create_directory_symlink(outside, home / "link");
    EXPECT_EQ(removed(home), "");
    EXPECT_TRUE(fs::exists(outside / "kept" / "file"));
}

// A process the tool left behind moves a directory of the tree, with the
// directory being emptied inside it, into a directory that is not the
// tree's while the removal is under way. The walk must not follow it there:
// the other directory's files stay, the moved directory's way back into the
// tree is gone, and the removal says so instead of reporting success.
fs::path moved_from;
fs::path moved_to;

void move_when_the_trigger_goes(const char* name) {
    if (std::string_view(name) != "trigger" || moved_from.empty()) return;
    std::error_code ignored;
    fs::rename(moved_from, moved_to, ignored);
    moved_from.clear();
}

TEST(SandboxRemoval, ADirectoryMovedOutOfTheTreeDuringTheRemovalLeadsItNowhereElse) {
    struct Row {
        const char* title;
        const char* moved;  // relative to the home
    };
    const Row rows[] = {
        {"the home's own subdirectory", "a"},
        {"a directory two levels down", "a/b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        const fs::path home = scratch.path() / "home";
        const fs::path victim = scratch.path() / "victim";
        fs::create_directories(home / "a" / "b" / "c" / "d");
        write(home / "a" / "b" / "c" / "d" / "trigger");
        write(home / "a" / "b" / "c" / "file");
        fs::create_directories(victim / "kept");
        write(victim / "first");
        write(victim / "second");
        write(victim / "kept" / "third");
        moved_from = home / row.moved;
        // Under the same name: a walk that climbs by name finds its way.
        moved_to = victim / moved_from.filename();
        before_unlinkat.store(&move_when_the_trigger_goes);
        const IoStatus status = platform::remove_tree(home);
        before_unlinkat.store(nullptr);
        EXPECT_TRUE(moved_from.empty()) << "the move did not happen";
        EXPECT_TRUE(fs::exists(victim / "first"));
        EXPECT_TRUE(fs::exists(victim / "second"));
        EXPECT_TRUE(fs::exists(victim / "kept" / "third"));
        ASSERT_TRUE(status.failed()) << "a removal that left part of the tree elsewhere reported success";
        EXPECT_NE(status.error().message.find("was moved while it was being removed"), std::string::npos)
            << describe(status.error());
    }
}

// A home that cannot be removed (its parent refuses, which the removal must
// not change: it is not part of the tree) is reported in the case's output
// and on the process's standard error, where the runner's own lines go.
TEST(SandboxRemoval, AFailedRemovalIsReportedOnTheRunnersStandardErrorToo) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    auto answer = as_ordinary_user(scratch.path(), [](const fs::path& dir) {
        const fs::path parent = dir / "parent";
        const fs::path home = parent / "home";
        fs::create_directories(home);
        ::chmod(parent.c_str(), 0500);
        const fs::path errors = dir / "stderr";
        int saved = ::dup(2);
        int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
        auto buffer = std::make_shared<CaptureBuffer>();
        set_thread_route(buffer);
        { SandboxHome kept{home}; }
        take_thread_route();
        ::dup2(saved, 2);
        ::close(saved);
        ::chmod(parent.c_str(), 0700);
        const std::string console = testing::read_text(errors);
        const std::string warning = "could not remove the sandbox home " + home.string() + ": ";
        std::string result;
        if (!fs::exists(home)) result += "the fault could not be produced: the home was removed\n";
        if (buffer->contents().find("warning: " + warning) == std::string::npos) {
            result += "not in the case's output: " + buffer->contents() + "\n";
        }
        if (console.find(warning) == std::string::npos || !console.starts_with("warning: ")) {
            result += "not on standard error: " + console + "\n";
        }
        return result;
    });
    if (!answer) GTEST_SKIP() << "running as root, and root could not be given up to produce the fault";
    EXPECT_EQ(*answer, "");
}

}  // namespace
}  // namespace golden::suite
