// The terminfo library (libtinfo) and bounded file reads on POSIX systems.
#include "runner/platform/terminfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include <term.h>
#include <termcap.h>  // ospeed, the line speed that tputs pads for

namespace golden::platform {

namespace {

std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The library's name tables end with a null pointer.
std::span<const char* const> name_table(const char* const* names) {
    std::size_t count = 0;
    while (names[count] != nullptr) ++count;
    return {names, count};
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

}  // namespace

bool has_terminfo_library() { return true; }

std::span<const char* const> terminfo_boolean_names() { return name_table(boolnames); }
std::span<const char* const> terminfo_number_names() { return name_table(numnames); }
std::span<const char* const> terminfo_string_names() { return name_table(strnames); }

std::optional<std::string> terminfo_expand(const std::string& text, const std::array<int, 9>& p) {
    std::lock_guard lock(library_mutex());
    const char* expanded = tiparm(text.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    if (expanded == nullptr) return std::nullopt;
    // Padding and delays ("$<2>") are for the terminal's timing, not for
    // showing; the library's output routine takes them out. With the line
    // speed at 0 no padding bytes take their place either.
    collected_output().clear();
    const std::string with_padding(expanded);
    const auto line_speed = ospeed;
    ospeed = 0;
    int rc = tputs(with_padding.c_str(), 1, collect_output_byte);
    ospeed = line_speed;
    if (rc != 0) return std::nullopt;
    return std::move(collected_output());
}

std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t largest) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= largest) {
        std::string read_so_far;
        char chunk[4096];
        while (read_so_far.size() <= largest) {
            ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                if (count == 0) bytes = std::move(read_so_far);
                break;
            }
            read_so_far.append(chunk, static_cast<std::size_t>(count));
        }
        if (bytes && bytes->size() > largest) bytes.reset();
    }
    ::close(fd);
    return bytes;
}

}  // namespace golden::platform
