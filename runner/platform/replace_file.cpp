// The part of replace_file that is the same on every system: recognising its
// temporaries by name and clearing away those of writers that have ended.
#include "runner/platform/replace_file.hpp"

#include <limits>
#include <system_error>

#include "runner/platform/process_liveness.hpp"
#include "runner/platform/system_errors.hpp"
#include "runner/values/utf8_path.hpp"

namespace golden::platform {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// The decimal number that is all of `digits`; nothing for an empty text, any
// other character or a value beyond 64 bits.
std::optional<std::uint64_t> decimal_of(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<std::uint64_t> temporary_writer_of(std::string_view file_name) {
    const std::size_t mark = file_name.rfind(kTemporaryMark);
    // A dot, at least one character of the replaced file's name, the mark.
    if (mark == std::string_view::npos || mark < 2 || file_name.front() != '.') return std::nullopt;
    const std::string_view numbers = file_name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || !decimal_of(numbers.substr(dash + 1))) return std::nullopt;
    return decimal_of(numbers.substr(0, dash));
}

IoResult<std::vector<std::filesystem::path>> remove_temporaries_of_ended_writers(
    const std::filesystem::path& directory,
    std::optional<std::uint64_t> (*writer_of)(std::string_view file_name, std::string_view context),
    std::string_view context) {
    std::vector<std::filesystem::path> removed;
    std::error_code code;
    std::filesystem::directory_iterator entries(directory.empty() ? "." : directory, code);
    if (code) return Err{io_error_of(code)};
    for (std::filesystem::directory_iterator end; entries != end; entries.increment(code)) {
        if (code) return Err{io_error_of(code)};
        const std::filesystem::path& file = entries->path();
        std::optional<std::uint64_t> writer = writer_of(utf8_of(file.filename()), context);
        if (!writer || process_is_running(*writer)) continue;
        if (remove_own_regular_file(file)) removed.push_back(file);
    }
    if (code) return Err{io_error_of(code)};
    return removed;
}

IoResult<std::vector<std::filesystem::path>> remove_abandoned_temporaries(const std::filesystem::path& directory) {
    return remove_temporaries_of_ended_writers(
        directory, [](std::string_view file_name, std::string_view) { return temporary_writer_of(file_name); }, {});
}

}  // namespace golden::platform
