// Listing the cases: selection without admission, the kind word and counts of
// each case, and the listing log file.
#include "runner/listing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "runner/selection.hpp"

namespace golden {

namespace {

// The log file of one listing, created or truncated when opened and closed
// when the listing ends.
//
// WIRE FORMAT: one "KIND NAME" line per listed case; tools read these lines.
class ListingLog {
public:
    static IoResult<ListingLog> open(const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return Err{IoError::from_errno(errno)};
        return ListingLog(fd);
    }

    ListingLog(ListingLog&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ListingLog& operator=(ListingLog&&) = delete;
    ~ListingLog() {
        if (fd_ >= 0) ::close(fd_);
    }

    IoStatus write_line(std::string_view kind_word, std::string_view name) {
        std::string line;
        line.append(kind_word).append(" ").append(name).append("\n");
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return IoError::from_errno(errno);
            }
            if (written == 0) return IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer");
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

private:
    explicit ListingLog(int fd) : fd_(fd) {}

    int fd_;
};

std::string_view kind_word(const CaseDescriptor& desc) { return is_benchmark(desc) ? "benchmark" : "test"; }

}  // namespace

IoStatus list_cases(const RunOptions& options, std::span<const CaseDescriptor> table, ReportFormatter& writer) {
    std::optional<ListingLog> log;
    if (options.logfile) {
        auto opened = ListingLog::open(*options.logfile);
        if (!opened) return std::move(opened).error();
        log.emplace(std::move(opened).value());
    }

    if (IoStatus status = writer.begin_listing()) return status;

    ListingCounts counts;
    for (const CaseDescriptor& desc : select_cases(options, table)) {
        const std::string_view kind = kind_word(desc);
        ++(is_benchmark(desc) ? counts.benchmarks : counts.tests);
        if (desc.ignore) ++counts.ignored;
        if (IoStatus status = writer.report_listed_case(desc, kind)) return status;
        if (log) {
            if (IoStatus status = log->write_line(kind, desc.name)) return status;
        }
    }
    return writer.end_listing(counts);
}

}  // namespace golden
