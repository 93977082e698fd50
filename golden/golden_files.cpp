// Locating, reading and parsing the golden files.
#include "golden/golden_files.hpp"

#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "runner/values/io_error.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/replace_file.hpp"
#include "golden/project_dir.hpp"
#include "golden/suite_profile.hpp"

namespace golden::suite {

namespace {

// Text that is not valid UTF-8 comes back as an InvalidData error, so a caller handles it just
// like a failed read. The exit code path reads through here; bytes_from_file does not, since
// recorded output may hold any bytes.
IoResult<std::string> read_text_file(const std::filesystem::path& file) {
    auto bytes = platform::read_whole_file(file);
    if (bytes && !is_valid_utf8(bytes.value())) {
        return Err{IoError::custom(IoErrorKind::InvalidData, "stream did not contain valid UTF-8")};
    }
    return bytes;
}

std::string read_failure(const std::filesystem::path& file, const IoError& error) {
    return "Failed to read " + utf8_of(file) + ": " + message_text(error);
}

// Guards root_override, which is shared by all threads of the process.
std::mutex root_mutex;
std::optional<std::filesystem::path> root_override;

// The code point that starts `text` (which must not be empty) and its length
// in bytes, or nothing when the bytes there are not well-formed UTF-8.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The lead byte gives the length, and is_valid_utf8 then judges exactly that many bytes, so the
// decoding below needs no checks of its own.
std::optional<CodePoint> first_code_point(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    // A continuation byte (0x80 to 0xBF) cannot start a code point and gets length 0, which the
    // next line rejects.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size() || !is_valid_utf8(text.substr(0, length))) return std::nullopt;
    // The mask keeps the lead byte's payload bits. For C2 A0 the length is 2, the mask 0xFF >> 3 =
    // 0x1F leaves 2, and the loop makes (2 << 6) | 0x20 = 0xA0, a no-break space.
    char32_t value = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
    return CodePoint{value, length};
}

// The code point that ends `text`, found by stepping back over continuation bytes.
std::optional<CodePoint> last_code_point(std::string_view text) {
    // An empty text would wrap this subtraction around, so callers check for that first.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    auto point = first_code_point(text.substr(start));
    // The code point must reach exactly to the end of the text: for "a" followed by a stray 0x80
    // the step back lands on "a", whose length 1 is not 2, so there is no last code point.
    if (!point || point->length != text.size() - start) return std::nullopt;
    return point;
}

// Unicode's White_Space code points, listed here so that the locale has no influence.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::filesystem::path golden_root() {
    std::lock_guard lock(root_mutex);
    // The path is copied while the lock is held, so a later change of the override cannot affect
    // the caller's copy.
    return root_override ? *root_override : project_dir();
}

std::filesystem::path golden_dir() { return golden_root() / suite_profile().golden_dir; }

std::filesystem::path golden_file(std::string_view base, std::string_view extension) {
    return golden_dir() / (std::string(base) + std::string(extension));
}

std::string repository_path(const std::filesystem::path& file) { return repository_path(file, golden_root()); }

std::string repository_path(const std::filesystem::path& file, const std::filesystem::path& root) {
    // Compares the paths as written, without touching the file system, so the file need not exist.
    std::filesystem::path relative = file.lexically_relative(root);
    // A file outside the root keeps its full path: with root /p, /p/golden/a.stdout becomes
    // golden/a.stdout, while /q/a would start with ".." and is shown whole.
    if (relative.empty() || *relative.begin() == "..") return utf8_of(file);
    return relative.generic_string();
}

// Keeps the override it replaces, so scopes can nest; they must end in reverse order for the right
// root to come back. The change is seen by every thread.
ScopedGoldenRoot::ScopedGoldenRoot(std::filesystem::path root) {
    std::lock_guard lock(root_mutex);
    previous_ = std::exchange(root_override, std::move(root));
}

ScopedGoldenRoot::~ScopedGoldenRoot() {
    std::lock_guard lock(root_mutex);
    root_override = std::move(previous_);
}

// Scans a directory at most once per process, however many runs ask for it.
void clear_abandoned_temporaries(const std::filesystem::path& directory) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> cleared;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The directory is marked before it is scanned and the lock is dropped at once, so a
        // second caller may go on while the first still scans. A failed scan is not tried again.
        if (!cleared.insert(directory).second) return;
    }
    auto removed = platform::remove_abandoned_temporaries(directory);
    if (!removed) {
        // A directory that is not there yet has nothing to clear.
        if (removed.error().kind == IoErrorKind::NotFound) return;
        print_stderr("warning: GOLDEN_APPROVE could not look for abandoned temporary files in " + utf8_of(directory) +
                     ": " + message_text(removed.error()) + "\n");
        return;
    }
    for (const std::filesystem::path& file : removed.value()) {
        std::cout << "GOLDEN_APPROVE: removed " << repository_path(file)
                  << ", a temporary file whose writer had ended\n";
    }
    std::cout << std::flush;
}

namespace {

// "GOLDEN_EXPLAIN: the golden file <path> does not exist; ..." without its
// line feed, when `file` does not exist.
std::optional<std::string> missing_golden_line(const std::filesystem::path& file) {
    std::error_code failed;
    // If the lookup itself fails, nothing is said, as the file may well exist.
    if (std::filesystem::exists(file, failed) || failed) return std::nullopt;
    return "GOLDEN_EXPLAIN: the golden file " + repository_path(file) +
           " does not exist; to create it from what the tool does, run the case with GOLDEN_APPROVE=1";
}

}  // namespace

std::optional<std::string> missing_golden_advice(const std::filesystem::path& file) {
    auto line = missing_golden_line(file);
    if (!line) return std::nullopt;
    return *line + "\n";
}

// Adds a command for the one case when the suite has one: base "help" ends the line with "--exact
// golden_help".
std::optional<std::string> missing_golden_advice(const std::filesystem::path& file, std::string_view base) {
    auto line = missing_golden_line(file);
    if (!line) return std::nullopt;
    const std::string& suite = suite_profile().suite_command;
    if (suite.empty()) return *line + "\n";
    return *line + ", for example: GOLDEN_APPROVE=1 " + suite + " --exact golden_" + std::string(base) + "\n";
}

std::int32_t golden_exit_code(std::string_view base, SourcePosition where) {
    return exit_code_from_file(golden_file(base, ".exitcode"), where);
}

Bytes golden_stdout(std::string_view base, SourcePosition where) {
    return bytes_from_file(golden_file(base, ".stdout"), where);
}

std::int32_t exit_code_from_file(const std::filesystem::path& file, SourcePosition where) {
    auto text = read_text_file(file);
    // The next line uses the value, so this relies on fail not returning.
    if (!text) fail(read_failure(file, text.error()), where);
    return check_ok(parse_exit_code(text.value()), where);
}

Bytes bytes_from_file(const std::filesystem::path& file, SourcePosition where) {
    auto bytes = platform::read_whole_file(file);
    if (!bytes) fail(read_failure(file, bytes.error()), where);
    return Bytes(bytes.value().begin(), bytes.value().end());
}

std::string kind_name(ParseIntErrorKind kind) {
    switch (kind) {
        case ParseIntErrorKind::Empty: return "Empty";
        case ParseIntErrorKind::InvalidDigit: return "InvalidDigit";
        case ParseIntErrorKind::PosOverflow: return "PosOverflow";
        case ParseIntErrorKind::NegOverflow: return "NegOverflow";
    }
    return "InvalidDigit";
}

std::string describe(const ParseIntError& error) { return "ParseIntError(" + kind_name(error.kind) + ")"; }

// Stops at the first malformed bytes from either end and leaves them in place. The result is a
// view into the caller's text.
std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        auto point = first_code_point(text);
        if (!point || !is_white_space(point->value)) break;
        text.remove_prefix(point->length);
    }
    while (!text.empty()) {
        auto point = last_code_point(text);
        if (!point || !is_white_space(point->value)) break;
        text.remove_suffix(point->length);
    }
    return text;
}

// Takes surrounding white space, one optional sign and decimal digits: " +0 " gives 0, blank text
// is Empty, and a sign alone is InvalidDigit.
Result<std::int32_t, ParseIntError> parse_exit_code(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return Err{ParseIntError{ParseIntErrorKind::Empty}};
    bool negative = text.front() == '-';
    // Only one sign is removed, so in "+-5" the "-" reaches the loop and is an InvalidDigit.
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return Err{ParseIntError{ParseIntErrorKind::InvalidDigit}};

    // Accumulated towards the sign's side, so that -2147483648 fits.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return Err{ParseIntError{ParseIntErrorKind::InvalidDigit}};
        std::int64_t digit = c - '0';
        value = negative ? value * 10 - digit : value * 10 + digit;
        // Checking after each digit keeps the 64-bit value far from overflow, at most 21474836479
        // before it is rejected. "2147483648" fails here on its last digit; in a longer number the
        // overflow is reported before any bad character further on.
        if (value > INT32_MAX) return Err{ParseIntError{ParseIntErrorKind::PosOverflow}};
        if (value < INT32_MIN) return Err{ParseIntError{ParseIntErrorKind::NegOverflow}};
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace golden::suite
