// Creating the log file and writing its lines.
#include "runner/report/run_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runner/report/console_text.hpp"

namespace golden {

namespace {

std::string outcome_word(const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    switch (outcome.kind) {
        case OutcomeKind::Ok: return "ok";
        case OutcomeKind::Failed: return "failed";
        case OutcomeKind::FailedWithMessage: return "failed: " + outcome.message;
        case OutcomeKind::Ignored: {
            const auto& message = completed.desc.descriptor.ignore_message;
            return message ? "ignored: " + *message : "ignored";
        }
        case OutcomeKind::Bench: return bench_figures(outcome.bench);
        case OutcomeKind::TimeLimitFailed: return "failed (time limit exceeded)";
    }
    return "";
}

IoStatus write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return IoError::from_errno(errno);
        }
        if (written == 0) return IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

std::string run_log_line(const CompletedCase& completed) {
    std::string line = outcome_word(completed) + " " + completed.desc.name();
    if (completed.exec_time) line += " <" + case_time_text(*completed.exec_time) + ">";
    return line + "\n";
}

IoResult<RunLog> RunLog::create(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Err(IoError::from_errno(errno));
    return RunLog(fd);
}

RunLog::RunLog(RunLog&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunLog& RunLog::operator=(RunLog&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

RunLog::~RunLog() {
    if (fd_ >= 0) ::close(fd_);
}

IoStatus RunLog::log_result(const CompletedCase& completed) {
    return write_all(fd_, run_log_line(completed));
}

}  // namespace golden
