// Creating, preparing and removing sandbox homes.
#include "golden/sandbox_home.hpp"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runner/values/utf8_path.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/base/run_under_way.hpp"
#include "runner/cases/check.hpp"
#include "runner/capture/thread_identity.hpp"
#include "runner/platform/files.hpp"
#include "golden/platform/guard.hpp"
#include "golden/platform/remove_tree.hpp"
#include "runner/platform/system_errors.hpp"
#include "golden/platform/temp_directory.hpp"
#include "golden/suite_profile.hpp"
#include "golden/tool_launcher.hpp"

namespace golden::suite {

namespace {

constexpr int kRemovalRetries = 20;
constexpr std::chrono::milliseconds kRemovalRetryPause{50};

IoStatus create_directory_tree(const std::filesystem::path& path) {
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (code) return platform::io_error_of(code);
    return {};
}

// Creates or truncates the file and writes all of `text`.
IoStatus write_file(const std::filesystem::path& path, std::string_view text) {
    auto file = platform::create_file_for_writing(path);
    if (!file) return std::move(file).error();
    IoStatus written = platform::write_all_to(file.value(), text);
    platform::close_file(file.value());
    return written;
}

// The error with the path it was about in front of the system's message, as
// the temporary directory's own error has it: "No space left on device" alone
// does not say where.
IoStatus naming(IoStatus status, const std::string& what, const std::filesystem::path& path) {
    if (status.ok()) return status;
    IoError error = std::move(status).error();
    error.message = what + " " + utf8_of(path) + ": " + error.message;
    return error;
}

}  // namespace

SandboxHome::SandboxHome(std::filesystem::path path, std::intptr_t in_use_lock)
    : path_(std::move(path)), in_use_lock_(in_use_lock) {
    // Removed by the guard should the runner die while the sandbox exists.
    // Nothing here may throw: the directory exists already, and a
    // constructor that throws leaves it to nobody. Without the guard's
    // registration (no memory for its text), the lock file still lets a
    // later run remove it.
    // A sandbox made from a given directory may be the run's first.
    if (run_under_way()) platform::start_guard();
    try {
        platform::guard_directory(utf8_of(path_));
    } catch (...) {
    }
}

SandboxHome::SandboxHome(SandboxHome&& other) noexcept
    : path_(std::exchange(other.path_, {})), in_use_lock_(std::exchange(other.in_use_lock_, platform::kNoFile)) {}

SandboxHome& SandboxHome::operator=(SandboxHome&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        in_use_lock_ = std::exchange(other.in_use_lock_, platform::kNoFile);
    }
    return *this;
}

SandboxHome::~SandboxHome() { remove(); }

void SandboxHome::remove() noexcept {
    if (path_.empty()) return;
    IoStatus removed = platform::remove_tree(path_);
    // Out of descriptors (other cases hold them for a moment): try again a
    // few times before giving up.
    auto out_of_descriptors = [](const IoStatus& status) {
        if (status.ok() || !status.error().os_code) return false;
        const std::error_code code(*status.error().os_code, std::system_category());
        return code == std::errc::too_many_files_open || code == std::errc::too_many_files_open_in_system;
    };
    for (int attempt = 0; attempt < kRemovalRetries && out_of_descriptors(removed); ++attempt) {
        std::this_thread::sleep_for(kRemovalRetryPause);
        removed = platform::remove_tree(path_);
    }
    // The lock file once the directory is gone, then the guard's
    // registration, which covers both until then.
    platform::unlock_temp_directory(path_, std::exchange(in_use_lock_, platform::kNoFile), removed.ok());
    // Runs in destructors: an allocation that fails here loses a message or
    // the guard's release, never the run.
    try {
        platform::release_directory(utf8_of(path_));
    } catch (...) {
    }
    if (removed.failed()) {
        // Never fails the case, but is never dropped either: it lands in the
        // case's output and, as the case's output is shown only when it
        // fails, on the runner's standard error too.
        try {
            const std::string warning =
                "could not remove the sandbox home " + utf8_of(path_) + ": " + message_text(removed.error()) + "\n";
            print_stderr("warning: " + warning);
            if (thread_route()) (void)write_console_stderr("warning: " + current_thread_name() + ": " + warning);
        } catch (...) {
        }
    }
    path_.clear();
}

IoResult<SandboxHome> create_temporary_directory() {
    // Started with a run's first sandbox (once per process), before the
    // sandbox is registered with it: it removes the sandboxes of a runner
    // that is killed.
    if (run_under_way()) platform::start_guard();
    platform::remove_abandoned_temp_directories();
    auto made = platform::create_unique_temp_directory();
    if (!made) return Err{std::move(made).error()};
    // From here on the SandboxHome owns the directory and removes it, however
    // what follows ends.
    return SandboxHome(std::move(made.value().path), made.value().lock);
}

IoStatus write_sandbox_file(const std::filesystem::path& file, const std::string_view text) {
    const std::filesystem::path directory = file.parent_path();
    if (IoStatus made = create_directory_tree(directory); made.failed()) {
        return naming(std::move(made), "cannot create the directory", directory);
    }
    return naming(write_file(file, text), "cannot write", file);
}

IoStatus prepare_sandbox_home(const std::filesystem::path& home) {
    const HomePreparation& prepare = suite_profile().prepare_home;
    return prepare ? prepare(home) : IoStatus{};
}

SandboxHome make_sandbox_home() {
    start_case_clock();
    SandboxHome home = check_ok(create_temporary_directory());
    check_ok(prepare_sandbox_home(home.path()));
    return home;
}

}  // namespace golden::suite
