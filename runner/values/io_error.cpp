// Rendering errors as text. Errors made from system error codes come from
// runner/platform, which knows the codes.
#include "runner/values/io_error.hpp"

namespace golden {

// Turns errors into values and into text without asking the system anything. custom leaves os_code
// empty, and message_text and describe test that optional to decide whether a number is shown.
// describe also puts the name from kind_name in front, which message_text leaves out.
IoError IoError::custom(IoErrorKind kind, std::string message) {
    return IoError{kind, std::nullopt, std::move(message)};
}

std::string kind_name(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::NotFound: return "NotFound";
        case IoErrorKind::PermissionDenied: return "PermissionDenied";
        case IoErrorKind::AlreadyExists: return "AlreadyExists";
        case IoErrorKind::WouldBlock: return "WouldBlock";
        case IoErrorKind::InvalidInput: return "InvalidInput";
        case IoErrorKind::InvalidData: return "InvalidData";
        case IoErrorKind::BrokenPipe: return "BrokenPipe";
        case IoErrorKind::Interrupted: return "Interrupted";
        case IoErrorKind::TimedOut: return "TimedOut";
        case IoErrorKind::WriteZero: return "WriteZero";
        case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
        case IoErrorKind::Unsupported: return "Unsupported";
        case IoErrorKind::OutOfMemory: return "OutOfMemory";
        case IoErrorKind::Other: return "Other";
    }
    // Reached for a value that names no enumerator, which a cast can make.
    return "Other";
}

std::string message_text(const IoError& error) {
    // Presence is tested, not the number, so a stored code of 0 still renders as " (os error 0)".
    if (error.os_code) return error.message + " (os error " + std::to_string(*error.os_code) + ")";
    return error.message;
}

std::string describe(const IoError& error) {
    std::string text = kind_name(error.kind);
    if (error.os_code) text += " (os error " + std::to_string(*error.os_code) + ")";
    // The message goes in as it is; a quote inside it is not escaped.
    text += ": \"" + error.message + "\"";
    return text;
}

}  // namespace golden
