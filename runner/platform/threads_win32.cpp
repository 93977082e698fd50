// Threads on Windows: the C runtime's _beginthreadex (so the runtime's
// per-thread state is set up), with the system's thread id for reports.
#include "runner/platform/threads.hpp"

#include <windows.h>
#include <process.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

namespace {

struct StartRecord {
    void (*entry)(void*);
    void* argument;
};

unsigned __stdcall run_start_record(void* raw) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
    record->entry(record->argument);
    return 0;
}

// SetThreadDescription exists from Windows 10 1607 on (and not in every Wine),
// so it is looked up instead of linked.
using SetDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetDescriptionFunction set_thread_description() {
    static const SetDescriptionFunction function = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetDescriptionFunction>(reinterpret_cast<void (*)()>(found));
    }();
    return function;
}

// The smallest stack reservation the system hands out: one allocation unit.
std::size_t allocation_granularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

}  // namespace

std::uint64_t current_thread_os_id() noexcept { return GetCurrentThreadId(); }

// Taken while static objects are initialised, which happens on the main
// thread before main runs.
const DWORD main_thread_id = GetCurrentThreadId();

bool is_main_thread() noexcept { return GetCurrentThreadId() == main_thread_id; }

void set_system_thread_name(const std::string& name) noexcept {
    // The main thread keeps its name, as on POSIX, where it is the process's.
    if (is_main_thread()) return;
    SetDescriptionFunction set_description = set_thread_description();
    if (set_description == nullptr) return;
    try {
        (void)set_description(GetCurrentThread(), wide_from_utf8(name).c_str());
    } catch (...) {
        // Best effort: no memory for the wide name means no name.
    }
}

std::size_t minimum_stack_size() noexcept {
    static const std::size_t minimum = allocation_granularity();
    return minimum;
}

IoResult<NativeThread> start_thread(std::size_t stack_size, void (*entry)(void*), void* argument) {
    auto record = std::make_unique<StartRecord>(StartRecord{entry, argument});
    const std::size_t reservation = std::max(stack_size, minimum_stack_size());
    // The size is the stack's reservation, not its first commit, which would
    // take the whole size from the commit limit at once.
    const std::uintptr_t handle =
        _beginthreadex(nullptr, static_cast<unsigned>(std::min<std::size_t>(reservation, 0xFFFFFFFFu)),
                       run_start_record, record.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        // _beginthreadex reports through errno; EAGAIN (no thread for now)
        // is the WouldBlock that callers recover from.
        return Err{IoError::from_errno(errno)};
    }
    record.release();  // the thread owns it now
    return NativeThread{handle};
}

void join_thread(NativeThread thread) noexcept {
    HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

}  // namespace golden::platform
