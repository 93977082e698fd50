// Creating, preparing and removing sandbox homes.
#include "tests/support/sandbox_home.hpp"

#include <system_error>
#include <utility>
#include <variant>

#include "runner/base/json_escape.hpp"
#include "runner/cases/check.hpp"
#include "runner/platform/files.hpp"
#include "tests/support/temp_directory.hpp"
#include "tests/support/tool_launcher.hpp"

namespace golden::suite {

namespace {

// Creates sandbox directories that are deleted together with the object owning them. A SandboxHome
// holds the path, and an empty path means it owns nothing. make_sandbox_home takes a fresh
// temporary directory, then adds .claude and a settings.json that names the tool. The helpers
// report errors as results, which make_sandbox_home hands to check_ok.
IoError error_of(const std::error_code& code) { return IoError::from_errno(code.value()); }

IoResult<std::monostate> create_directory_tree(const std::filesystem::path& path) {
    std::error_code code;
    std::filesystem::create_directories(path, code);
    // Only the code tells failure: a directory that already exists leaves it clear and counts as
    // success.
    if (code) return Err{error_of(code)};
    return std::monostate{};
}

// Creates or truncates the file and writes all of `text`.
IoResult<std::monostate> write_file(const std::filesystem::path& path, std::string_view text) {
    auto file = platform::create_file_for_writing(path);
    if (!file) return Err{std::move(file).error()};
    IoStatus written = platform::write_all_to(file.value(), text);
    // Closed before the write result is looked at, so a failed write does not leak the handle.
    platform::close_file(file.value());
    if (written.failed()) return Err{std::move(written).error()};
    return std::monostate{};
}

}  // namespace

SandboxHome::SandboxHome(std::filesystem::path path) : path_(std::move(path)) {}

// The source path is emptied explicitly, because a plain move leaves it unspecified and the
// source's destructor could then delete the directory now owned here.
SandboxHome::SandboxHome(SandboxHome&& other) noexcept : path_(std::exchange(other.path_, {})) {}

SandboxHome& SandboxHome::operator=(SandboxHome&& other) noexcept {
    if (this != &other) {
        // The directory held so far goes first, as its path is about to be overwritten.
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

SandboxHome::~SandboxHome() { remove(); }

// Runs from the destructor, so errors are dropped instead of thrown. Clearing the path makes a
// second call do nothing.
void SandboxHome::remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

IoResult<SandboxHome> create_temporary_directory() {
    auto path = create_unique_temp_directory();
    if (!path) return Err{std::move(path).error()};
    return SandboxHome(std::move(path).value());
}

std::string host_settings_text(std::string_view tool_text) {
    // Escaping keeps the file valid JSON for any path; ordinary paths are unchanged.
    std::string tool = json_escape(tool_text);
    // For /t/vesk this gives {"env":{"VESK":"/t/vesk","LIVE":"/t/vesk live"},"hooks":{}}.
    return R"({"env":{"VESK":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
}

SandboxHome make_sandbox_home() {
    SandboxHome home = check_ok(create_temporary_directory());
    std::filesystem::path claude = home.path() / ".claude";
    check_ok(create_directory_tree(claude));
    check_ok(write_file(claude / "settings.json", host_settings_text(slash_path(default_tool_path()))));
    return home;
}

}  // namespace golden::suite
