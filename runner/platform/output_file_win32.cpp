// Output files on Windows: a handle opened on the path tells a device or pipe
// (NUL, CON, a named pipe) from a file on a disk, temporaries are created
// with CREATE_NEW and moved over a replaced file with MoveFileExW, and a
// device or pipe is opened with OPEN_EXISTING, never created or truncated.
#include "runner/platform/output_file.hpp"

#include <windows.h>

#include <atomic>
#include <system_error>
#include <utility>

#include "runner/platform/system_errors.hpp"
#include "runner/platform/windows_text.hpp"
#include "runner/values/utf8_path.hpp"

namespace golden::platform {

namespace {

// Decides what a user's path leads to by opening it and asking the handle, then writes there
// through an OutputFile. resolve_output_target picks the kind, open acts on it, and commit or
// discard ends the writing. A non-empty temporary_ is what tells a replaced target from one
// written in place once the file is open. The counter below is shared by every OutputFile of the
// process, so that two of them, even on different threads, do not try the same temporary name.
std::atomic<unsigned long> temporary_counter{0};

HANDLE handle_of(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
NativeFile file_of(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }

IoError refusal(std::string_view what) {
    return IoError::custom(IoErrorKind::InvalidInput, "it is " + std::string(what) +
                                                          "; only a regular file, a character device or a fifo "
                                                          "can be written");
}

std::optional<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 2
    // give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Opened for nothing but a look: what it is, and where its links lead.
HANDLE open_to_look(const std::filesystem::path& path) {
    // Asking for no access and sharing everything lets files that others hold open be looked at. A
    // directory opens only with FILE_FLAG_BACKUP_SEMANTICS; without it, a directory could not be
    // told from a file that refuses access.
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<std::filesystem::path> final_path_of(HANDLE handle) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD size = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED);
        if (size == 0) return std::nullopt;
        // On success the size leaves out the terminating null; when the buffer is too small it is
        // the size needed, null included. So only a smaller size means that the path was written.
        if (size < buffer.size()) {
            buffer.resize(size);
            return std::filesystem::path(buffer);
        }
        // For a path of 300 characters the first try answers 301, the buffer grows to 302, and the
        // second try answers 300, which fits.
        buffer.resize(size + 1);
    }
    return std::nullopt;
}

}  // namespace

IoResult<OutputTarget> resolve_output_target(const std::filesystem::path& path) {
    HANDLE handle = open_to_look(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // Only a missing name may still become a target; any other failure, such as denied access,
        // is reported as it is.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return Err{windows_error(code)};
        const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
        std::error_code error;
        if (!std::filesystem::is_directory(directory, error)) {
            return Err{IoError::custom(IoErrorKind::NotFound,
                                       "the directory " + utf8_of(directory) + " cannot be used: it does not exist")};
        }
        // Resolves the part of the path that exists and keeps the free name at its end; should
        // that fail, the path serves as given.
        std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
        if (error) absolute = path;
        return OutputTarget{absolute, OutputKind::Replaced, std::nullopt};
    }
    // A device or pipe keeps this path as given; the disk branch below changes the kind and the
    // path.
    OutputTarget target{path, OutputKind::InPlace, std::nullopt};
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info);
        if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            ::CloseHandle(handle);
            return Err{refusal("a directory")};
        }
        target.kind = OutputKind::Replaced;
        target.identity = identity_of(handle);
        // The path with its links followed, so that commit replaces the file and not the link. If
        // the system cannot tell it, the given path stays.
        if (auto final_path = final_path_of(handle)) target.path = *final_path;
    } else if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
        ::CloseHandle(handle);
        return Err{refusal("neither a file, a character device nor a pipe")};
    }
    ::CloseHandle(handle);
    return target;
}

std::vector<OwnFile> files_the_run_keeps() {
    std::vector<OwnFile> kept;
    std::wstring executable(32768, L'\0');
    const DWORD size = ::GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
    // A name that was cut short answers the full buffer size, so it is left out rather than looked
    // up wrongly.
    if (size > 0 && size < executable.size()) {
        executable.resize(size);
        HANDLE handle = open_to_look(std::filesystem::path(executable));
        if (handle != INVALID_HANDLE_VALUE) {
            if (auto identity = identity_of(handle)) kept.push_back({*identity, "the running executable"});
            ::CloseHandle(handle);
        }
    }
    const std::pair<DWORD, const char*> streams[] = {
        {STD_OUTPUT_HANDLE, "the file that standard output writes to"},
        {STD_ERROR_HANDLE, "the file that standard error writes to"},
    };
    for (const auto& [stream, what] : streams) {
        HANDLE handle = ::GetStdHandle(stream);
        // A stream may be missing altogether, and a console or a pipe is no file that a
        // replacement could destroy.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) continue;
        if (auto identity = identity_of(handle)) kept.push_back({*identity, what});
    }
    return kept;
}

IoResult<OutputFile> OutputFile::open(const OutputTarget& target) {
    OutputFile output(target);
    if (target.kind == OutputKind::InPlace) {
        HANDLE handle = ::CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            // Every instance of the pipe is taken, or its other end is gone: reported at once,
            // without waiting for one to come free.
            if (code == ERROR_PIPE_BUSY || code == ERROR_PIPE_NOT_CONNECTED) {
                return Err{IoError{IoErrorKind::BrokenPipe, static_cast<int>(code),
                                   "no process has the pipe open for reading"}};
            }
            return Err{windows_error(code)};
        }
        output.file_ = file_of(handle);
        return output;
    }
    // For report.xml and process 1234 the first name is .report.xml.tmp-1234-0, the form that
    // output_temporary_writer recognises.
    const std::wstring prefix = L"." + target.path.filename().wstring() + L".tmp-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (;;) {
        std::filesystem::path temporary =
            target.path.parent_path() / (prefix + std::to_wstring(temporary_counter.fetch_add(1)));
        // CREATE_NEW fails on an existing name instead of opening it, and the zero share mode
        // keeps others from opening the temporary while it is written.
        HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            output.file_ = file_of(handle);
            output.temporary_ = std::move(temporary);
            return output;
        }
        // A taken name only moves on to the next number; any other failure ends the loop, as it
        // would come back for every number.
        if (::GetLastError() != ERROR_FILE_EXISTS) return Err{last_windows_error()};
    }
}

void OutputFile::discard() noexcept {
    // Closed before the deletion, because a file opened without sharing cannot be deleted while
    // its handle is open. Both members are emptied on the way, so a second call does nothing.
    if (file_ != kNoFile) ::CloseHandle(handle_of(std::exchange(file_, kNoFile)));
    if (!temporary_.empty()) ::DeleteFileW(std::exchange(temporary_, {}).c_str());
}

// A replaced file takes the permissions the directory passes on: the
// temporary file is what remains.
IoStatus OutputFile::commit() {
    if (file_ == kNoFile) return IoError::custom(IoErrorKind::Other, "the file is already closed");
    // Emptied first, so that whatever happens below, discard does not close the handle again and a
    // later append or commit is refused.
    HANDLE handle = handle_of(std::exchange(file_, kNoFile));
    if (temporary_.empty()) {
        if (!::CloseHandle(handle)) return last_windows_error();
        return {};
    }
    const bool flushed = ::FlushFileBuffers(handle);
    // The error is taken before CloseHandle can overwrite it. From here on each step runs or
    // reports only while the status is good, so the caller learns the first failure.
    IoStatus status = flushed ? IoStatus{} : IoStatus(last_windows_error());
    if (!::CloseHandle(handle) && status.ok()) status = last_windows_error();
    // Only a file or a free name is replaced, whatever came to the name
    // while the file was written.
    const DWORD attributes = ::GetFileAttributesW(target_.path.c_str());
    // No attributes mean a free name, which passes. These are the attributes of a link itself, not
    // of what it leads to, so a link that appeared since is noticed.
    if (status.ok() && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        status = refusal((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "a directory" : "a link");
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk.
    if (status.ok() && !::MoveFileExW(temporary_.c_str(), target_.path.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        status = last_windows_error();
    }
    if (status.failed()) {
        // The handle is closed already, so this only deletes the temporary; the target keeps its
        // old content.
        discard();
        return status;
    }
    // The temporary now bears the target's name, so the destructor must find nothing to delete.
    temporary_.clear();
    return {};
}

}  // namespace golden::platform
