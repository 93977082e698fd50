// Terminal database lookups (read here, with the library's capability
// names) and capability expansion through libtinfo.
#include "runner/report/terminal/terminfo_library.hpp"

#include "runner/report/terminal/compiled_description.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>

// term.h defines many short lower-case macros (lines, columns, ...); it comes
// last and this file keeps its own names clear of them.
#include <term.h>
#include <termcap.h>  // ospeed, the line speed that tputs pads for

namespace golden {

namespace {

std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string> split_names(std::string_view text) {
    std::vector<std::string> result;
    while (true) {
        auto bar = text.find('|');
        result.emplace_back(text.substr(0, bar));
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return result;
}

// A description's standard capabilities under the names the library's
// tables give them. Cancelled booleans and numbers count as absent, as they
// do once the library has set a description up.
TermDescription described(const CompiledCapabilities& capabilities) {
    TermDescription description;
    description.names = split_names(capabilities.names);
    for (std::size_t i = 0; i < capabilities.booleans.size() && boolnames[i] != nullptr; ++i) {
        if (capabilities.booleans[i]) description.booleans[boolnames[i]] = true;
    }
    for (std::size_t i = 0; i < capabilities.numbers.size() && numnames[i] != nullptr; ++i) {
        if (capabilities.numbers[i] >= 0) description.numbers[numnames[i]] = capabilities.numbers[i];
    }
    for (std::size_t i = 0; i < capabilities.strings.size() && strnames[i] != nullptr; ++i) {
        if (capabilities.strings[i]) description.strings[strnames[i]] = *capabilities.strings[i];
    }
    return description;
}

// A description marked generic that cannot address the cursor and clear the
// screen names no real terminal; the library refuses it, and so do we. Marked
// generic but able to (a mistake some old entries make), or hard-copy, it
// stays a readable description.
bool is_truly_generic(const TermDescription& description) {
    if (!description.booleans.count("gn")) return false;
    const bool addresses_cursor = description.strings.count("cup") != 0 ||
                                  (description.strings.count("cud1") != 0 && description.strings.count("home") != 0);
    return !(addresses_cursor && description.strings.count("clear") != 0);
}

// The bytes of a compiled description, read only from a regular file of at
// most the size of one: a fifo or a device named by TERM would block the
// runner or never end.
std::optional<std::string> read_description_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) <= kLargestCompiledDescription) {
        std::string read_so_far;
        char chunk[4096];
        while (read_so_far.size() <= kLargestCompiledDescription) {
            ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                if (count == 0) bytes = std::move(read_so_far);
                break;
            }
            read_so_far.append(chunk, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return bytes;
}

// Whether the text applies a string operator (%s or %l). The expansion reads
// such a parameter as a pointer, which the numeric parameters we pass are not,
// so these capabilities are refused before they reach the library.
bool uses_text_parameter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        bool colon = false;
        while (j < text.size()) {
            char c = text[j];
            bool flag = c == '.' || c == '#' || c == ' ' ||
                        std::isdigit(static_cast<unsigned char>(c)) ||
                        (colon && (c == '-' || c == '+'));
            if (c == ':') {
                colon = true;
            } else if (!flag) {
                break;
            }
            ++j;
        }
        if (j < text.size() && (text[j] == 's' || text[j] == 'l')) return true;
        i = j;  // the operator character is never the start of another one
    }
    return false;
}

// Where tputs hands its bytes: the output function takes no context, so the
// bytes go to one buffer that only the holder of the library's lock touches.
std::string& collected_output() {
    static std::string collected;
    return collected;
}

int collect_output_byte(int byte) {
    collected_output().push_back(static_cast<char>(byte));
    return byte;
}

IoError expansion_error(std::string_view capability, std::string_view reason) {
    return IoError::custom(IoErrorKind::InvalidData,
                           "cannot expand terminal capability " + std::string(capability) + ": " +
                               std::string(reason));
}

}  // namespace

std::optional<TermDescription> read_term_description(const std::string& name) {
    // The file is read and taken apart here; the library only lends the
    // names of the capabilities, so no damaged file reaches its reader.
    auto file = find_compiled_description(name);
    if (!file) return std::nullopt;
    auto bytes = read_description_file(*file);
    if (!bytes) return std::nullopt;
    auto capabilities = parse_compiled_description(*bytes);
    if (!capabilities) return std::nullopt;
    TermDescription description = described(*capabilities);
    if (is_truly_generic(description)) return std::nullopt;
    return description;
}

IoResult<std::string> expand_capability(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters) {
    if (parameters.size() > 9) return Err(expansion_error(capability, "more than nine parameters"));
    if (value.find('\0') != std::string_view::npos) {
        return Err(expansion_error(capability, "the text holds a NUL byte"));
    }
    if (uses_text_parameter(value)) {
        return Err(expansion_error(capability, "the text takes a string parameter"));
    }
    std::array<int, 9> p{};
    std::size_t n = 0;
    for (int parameter : parameters) p[n++] = parameter;
    const std::string text(value);

    std::lock_guard lock(library_mutex());
    const char* expanded = tiparm(text.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    if (expanded == nullptr) return Err(expansion_error(capability, "the library refused the text"));
    // Padding and delays ("$<2>") are for the terminal's timing, not for
    // showing; the library's output routine takes them out.
    // With the line speed at 0 no padding bytes take their place either.
    collected_output().clear();
    const std::string with_padding(expanded);
    const auto line_speed = ospeed;
    ospeed = 0;
    int rc = tputs(with_padding.c_str(), 1, collect_output_byte);
    ospeed = line_speed;
    if (rc != 0) return Err(expansion_error(capability, "the library could not output the text"));
    return std::move(collected_output());
}

}  // namespace golden
