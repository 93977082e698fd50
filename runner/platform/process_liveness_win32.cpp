// Process liveness through a handle that may only wait on the process.
#include "runner/platform/process_liveness.hpp"

#include <windows.h>

#include <limits>

namespace golden::platform {

bool process_is_running(std::uint64_t pid) {
    if (pid == 0 || pid > std::numeric_limits<DWORD>::max()) return false;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // No such process; access denied means it exists.
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    }
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

std::uint64_t current_process_id() { return ::GetCurrentProcessId(); }

}  // namespace golden::platform
