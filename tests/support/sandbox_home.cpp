// Creating, preparing and removing sandbox homes.
#include "tests/support/sandbox_home.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <variant>

#include "runner/base/json_escape.hpp"
#include "runner/cases/check.hpp"
#include "runner/base/log_file.hpp"
#include "tests/support/tool_launcher.hpp"

namespace golden::suite {

namespace {

IoError error_of(const std::error_code& code) { return IoError::from_errno(code.value()); }

IoResult<std::monostate> create_directory_tree(const std::filesystem::path& path) {
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (code) return Err{error_of(code)};
    return std::monostate{};
}

// Creates or truncates the file and writes all of `text`.
IoResult<std::monostate> write_file(const std::filesystem::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    if (IoStatus error = write_all_to(fd, text)) {
        ::close(fd);
        return Err{*error};
    }
    if (::close(fd) != 0 && errno != EINTR) return Err{IoError::from_errno(errno)};
    return std::monostate{};
}

}  // namespace

SandboxHome::SandboxHome(std::filesystem::path path) : path_(std::move(path)) {}

SandboxHome::SandboxHome(SandboxHome&& other) noexcept : path_(std::exchange(other.path_, {})) {}

SandboxHome& SandboxHome::operator=(SandboxHome&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

SandboxHome::~SandboxHome() { remove(); }

void SandboxHome::remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

IoResult<SandboxHome> create_temporary_directory() {
    std::error_code code;
    std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) return Err{error_of(code)};
    base = std::filesystem::absolute(base, code);
    if (code) return Err{error_of(code)};
    std::string pattern = (base / ".tmpXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Err{IoError::from_errno(errno)};
    return SandboxHome(std::filesystem::path(pattern));
}

std::string host_settings_text(std::string_view tool_text) {
    // Escaping keeps the file valid JSON for any path; ordinary paths are unchanged.
    std::string tool = json_escape(tool_text);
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
