// IoError: an input/output or operating-system error as a value, with the
// renderings that messages and error reports use.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "runner/values/result.hpp"

namespace golden {

enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    WouldBlock,
    InvalidInput,
    InvalidData,
    BrokenPipe,
    Interrupted,
    TimedOut,
    WriteZero,
    UnexpectedEof,
    Unsupported,
    OutOfMemory,
    Other,
};

struct IoError {
    IoErrorKind kind = IoErrorKind::Other;
    // When the error came from the system: the errno value, or on Windows the
    // error code of a failed Win32 call (GetLastError).
    std::optional<int> os_code;
    std::string message;         // the system's message text, or our own

    // An error from the errno value `code`, with the system's message text.
    static IoError from_errno(int code);
    // An error of our own making that carries no system code.
    static IoError custom(IoErrorKind kind, std::string message);
};

// "NotFound" for IoErrorKind::NotFound, and so on.
std::string kind_name(IoErrorKind kind);

// The system's message followed by " (os error N)" for system errors; the
// message alone for our own errors.
std::string message_text(const IoError& error);

// The diagnostic rendering used in failure messages and error reports: names
// the kind, the numeric code when there is one, and the message in quotes,
// e.g. `NotFound (os error 2): "No such file or directory"`.
std::string describe(const IoError& error);

// Success, or the error that ended an operation. It does not convert to bool
// on purpose: `if (status)` would read as success. Ask `failed()`.
class [[nodiscard]] IoStatus {
public:
    IoStatus() = default;  // success
    IoStatus(IoError error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    bool failed() const { return error_.has_value(); }

    // The error; only when failed().
    const IoError& error() const& { return *error_; }
    IoError&& error() && { return std::move(*error_); }

private:
    std::optional<IoError> error_;
};

template <class T>
using IoResult = Result<T, IoError>;

}  // namespace golden
