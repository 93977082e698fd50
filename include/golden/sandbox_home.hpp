// SandboxHome: the throw-away home directory a case runs the tool in, removed
// with everything in it when released.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"

namespace golden::suite {

class SandboxHome {
public:
    // Takes ownership of an existing directory and, when there is one, of the
    // lock that marks it as in use (platform::create_unique_temp_directory),
    // which is let go once the directory is removed. Never throws: the
    // directory is the object's from the start.
    explicit SandboxHome(std::filesystem::path path, std::intptr_t in_use_lock = -1);
    SandboxHome(SandboxHome&& other) noexcept;
    SandboxHome& operator=(SandboxHome&& other) noexcept;
    SandboxHome(const SandboxHome&) = delete;
    SandboxHome& operator=(const SandboxHome&) = delete;
    // Removes the directory with everything in it (platform::remove_tree),
    // restoring permissions the tool took away. A removal that fails never
    // fails the case; it is reported on the case's standard error and on the
    // runner's own.
    ~SandboxHome();

    const std::filesystem::path& path() const { return path_; }

private:
    void remove() noexcept;

    std::filesystem::path path_;
    std::intptr_t in_use_lock_ = -1;
};

// A new, uniquely named empty directory ".tmp" + six random characters in the
// system's temporary directory (system_temp_directory()), locked as in use.
// The first one a process makes removes what dead runs left there first
// (platform::remove_abandoned_temp_directories).
IoResult<SandboxHome> create_temporary_directory();

// Makes `file` (a path inside a sandbox home) holding `text`, creating its
// missing parent directories: for a suite's SuiteProfile::prepare_home. An
// error names the directory or the file it was making.
IoStatus write_sandbox_file(const std::filesystem::path& file, std::string_view text);

// Prepares the directory `home` as the suite's profile says
// (SuiteProfile::prepare_home); nothing to do without one.
IoStatus prepare_sandbox_home(const std::filesystem::path& home);

// A new sandbox home, prepared by prepare_sandbox_home, with the case's
// clock started. A failed step fails the calling case; the partly made
// directory is removed.
SandboxHome make_sandbox_home();

}  // namespace golden::suite
