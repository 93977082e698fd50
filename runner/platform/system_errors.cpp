// Errors made from errno values: the kind the value stands for and the C
// runtime's message for it.
#include "runner/platform/system_errors.hpp"

#include <cerrno>

#include "runner/values/io_error.hpp"

namespace golden {

namespace {

IoErrorKind kind_of_errno(int code) {
    switch (code) {
        case ENOENT: return IoErrorKind::NotFound;
        case EACCES:
        case EPERM: return IoErrorKind::PermissionDenied;
        case EEXIST: return IoErrorKind::AlreadyExists;
        case EAGAIN: return IoErrorKind::WouldBlock;
        case EINVAL: return IoErrorKind::InvalidInput;
        case EPIPE: return IoErrorKind::BrokenPipe;
        case EINTR: return IoErrorKind::Interrupted;
        case ETIMEDOUT: return IoErrorKind::TimedOut;
        case ENOMEM: return IoErrorKind::OutOfMemory;
        case ENOSYS:
        case EOPNOTSUPP: return IoErrorKind::Unsupported;
        default: return IoErrorKind::Other;
    }
}

}  // namespace

IoError IoError::from_errno(int code) {
    return IoError{kind_of_errno(code), code, platform::errno_message(code)};
}

}  // namespace golden
