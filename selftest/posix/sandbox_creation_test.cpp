// Making sandbox directories: the lock file exists before its directory can,
// and a temporary directory in which other users could rename or replace
// the sandboxes is refused, for making them and for sweeping dead runs'.
#include "golden/platform/temp_directory.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "golden/platform/remove_tree.hpp"
#include "selftest/suite_test_support.hpp"
#include "selftest/support/allocation_failures.hpp"
#include "golden/sandbox_home.hpp"

// Directory creations pass through here first: this definition stands in
// for the system's mkdirat in the test executable, so a test can look at
// what exists at the moment a directory is made. Unarmed, it only passes the
// call on.
namespace {
using MkdiratFunction = int (*)(int, const char*, mode_t);
std::atomic<void (*)(int directory, const char* name)> before_mkdirat{nullptr};
}  // namespace

extern "C" int mkdirat(int directory, const char* name, mode_t mode) {
    static const auto next = reinterpret_cast<MkdiratFunction>(dlsym(RTLD_NEXT, "mkdirat"));
    if (auto hook = before_mkdirat.load()) hook(directory, name);
    return next(directory, name, mode);
}

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

// What the hook saw when a sandbox directory was about to be made.
struct Creation {
    int seen = 0;
    bool lock_file_named = false;
    bool lock_held = false;
};
Creation creation;

void look_at_the_lock_file(int directory, const char* name) {
    if (!std::string_view(name).starts_with(".tmp")) return;
    ++creation.seen;
    const std::string lock_name = std::string(name) + ".sandbox-lock";
    int lock = ::openat(directory, lock_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    creation.lock_file_named = lock >= 0;
    if (lock < 0) return;
    // A lock of another open file: refused while the creator holds its own.
    creation.lock_held = ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(lock);
}

// A run killed between making its sandbox and naming its lock file leaves a
// directory that no later run may remove: the lock file comes first.
TEST(SandboxCreation, TheLockFileIsNamedAndHeldBeforeTheDirectoryIsMade) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    creation = {};
    before_mkdirat.store(&look_at_the_lock_file);
    auto made = platform::create_unique_temp_directory_in(scratch.path());
    before_mkdirat.store(nullptr);
    ASSERT_TRUE(made.ok()) << describe(made.error());
    const platform::TempDirectory sandbox = std::move(made).value();
    EXPECT_EQ(creation.seen, 1) << "the sandbox directory was not made by a creation the test could watch";
    EXPECT_TRUE(creation.lock_file_named);
    EXPECT_TRUE(creation.lock_held);
    EXPECT_TRUE(fs::is_directory(sandbox.path));
    EXPECT_TRUE(fs::is_regular_file(sandbox.path.string() + ".sandbox-lock"));
    std::error_code ignored;
    fs::remove(sandbox.path, ignored);
    platform::unlock_temp_directory(sandbox.path, sandbox.lock, true);
    EXPECT_FALSE(fs::exists(sandbox.path.string() + ".sandbox-lock"));
}

// Another user who may rename entries in the temporary directory can swap a
// live sandbox for a link into their own directory, or dress up a directory
// of theirs as a dead run's sandbox for the sweeper: such a directory is
// refused with an error naming it, and the sweeper leaves it alone.
TEST(SandboxCreation, ATemporaryDirectoryOthersMayRenameInIsRefused) {
    struct Row {
        const char* title;
        mode_t mode;
        bool usable;
    };
    const Row rows[] = {
        {"writable by all, without the sticky bit", 0777, false},
        {"writable by all, sticky", 01777, true},
        {"the user's own", 0700, true},
        {"readable by all", 0755, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        const fs::path base = scratch.path() / "tmp";
        fs::create_directory(base);
        ASSERT_EQ(::chmod(base.c_str(), 0700), 0);
        // A dead run's sandbox: its lock file is there and held by nobody.
        auto dead = platform::create_unique_temp_directory_in(base);
        ASSERT_TRUE(dead.ok()) << describe(dead.error());
        platform::unlock_temp_directory(dead.value().path, dead.value().lock, false);
        ASSERT_EQ(::chmod(base.c_str(), row.mode), 0);

        auto made = platform::create_unique_temp_directory_in(base);
        platform::remove_abandoned_temp_directories_in(base);
        if (row.usable) {
            ASSERT_TRUE(made.ok()) << describe(made.error());
            EXPECT_EQ(made.value().path.parent_path(), base);
            EXPECT_FALSE(fs::exists(dead.value().path)) << "the dead run's sandbox was not swept";
            (void)platform::remove_tree(made.value().path);
            platform::unlock_temp_directory(made.value().path, made.value().lock, true);
        } else {
            ASSERT_FALSE(made.ok()) << "a sandbox was made in " << base;
            const std::string message = made.error().message;
            EXPECT_NE(message.find("refusing the temporary directory " + base.string()), std::string::npos)
                << message;
            EXPECT_NE(message.find("sticky bit"), std::string::npos) << message;
            EXPECT_TRUE(fs::exists(dead.value().path)) << "the sweeper worked in a directory it must refuse";
            EXPECT_TRUE(fs::exists(dead.value().path.string() + ".sandbox-lock"));
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(base)) ++entries;
        EXPECT_EQ(entries, row.usable ? 0u : 2u);
        ASSERT_EQ(::chmod(base.c_str(), 0700), 0);
    }
}

// A sandbox is its object's from the moment it exists: when registering it
// with the guard finds no memory, the constructor still succeeds and the
// destructor removes the directory and its lock file.
TEST(SandboxCreation, ASandboxWhoseRegistrationFindsNoMemoryIsStillRemoved) {
    if (!selftest::allocation_failures_available())
        GTEST_SKIP() << "this build keeps its own operator new (sanitizers, Windows)";
    // A path too long to be kept without an allocation of its own.
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path base = scratch.path() / "a directory whose name no short-string buffer holds";
    fs::create_directory(base);
    for (unsigned count = 1; count <= 4; ++count) {
        SCOPED_TRACE(std::to_string(count) + " failed allocations");
        auto made = platform::create_unique_temp_directory_in(base);
        ASSERT_TRUE(made.ok()) << describe(made.error());
        const fs::path path = made.value().path;
        fs::path handed_over = path;
        std::optional<SandboxHome> home;
        selftest::fail_next_allocations_on_this_thread(count);
        try {
            home.emplace(std::move(handed_over), made.value().lock);
        } catch (const std::bad_alloc&) {
            selftest::fail_next_allocations_on_this_thread(0);
            ADD_FAILURE() << "the constructor threw and left " << path << " to nobody";
            (void)platform::remove_tree(path);
            platform::unlock_temp_directory(path, made.value().lock, true);
            continue;
        }
        selftest::fail_next_allocations_on_this_thread(0);
        EXPECT_TRUE(fs::is_directory(path));
        home.reset();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path.string() + ".sandbox-lock"));
    }
}

}  // namespace
}  // namespace golden::suite
