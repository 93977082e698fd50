// Fatal failures and interruption on Windows. Hardware faults arrive as
// structured exceptions, so the fatal-failure hook is an unhandled-exception
// filter; abort() raises the C runtime's SIGABRT, caught with signal(). A
// guaranteed stack reserve takes the place of the alternate signal stack, a
// console control handler that of SIGINT and SIGTERM, and a thread that ends
// the process that of alarm().
#include "runner/platform/signals.hpp"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "runner/platform/cancellation.hpp"

namespace golden::platform {

namespace {

// Exit code of a process ended by abort(), as the C runtime ends it.
constexpr UINT kAbortExitCode = 3;

// The codes with which libgcc raises C++ exceptions and unwinds through SEH
// frames. An uncaught C++ exception is the terminate handler's to report, so
// the filter passes these on.
constexpr DWORD kGccThrow = 0x20474343;
constexpr DWORD kGccUnwind = 0x21474343;
constexpr DWORD kGccForcedUnwind = 0x22474343;

std::atomic<FatalSignalCallback> fatal_callback{nullptr};
static_assert(std::atomic<FatalSignalCallback>::is_always_lock_free);
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
void (*previous_abort_handler)(int) = SIG_DFL;
// What the process ends with when the watchdog has to end it.
std::atomic<UINT> fatal_exit_code{kAbortExitCode};

// Described as the POSIX build describes its fatal signals, in words.
const char* exception_description(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "fatal exception EXCEPTION_ACCESS_VIOLATION: invalid memory access";
        case EXCEPTION_STACK_OVERFLOW: return "fatal exception EXCEPTION_STACK_OVERFLOW: stack overflow";
        case EXCEPTION_IN_PAGE_ERROR:
            return "fatal exception EXCEPTION_IN_PAGE_ERROR: invalid memory access (a page could not be read in)";
        case EXCEPTION_GUARD_PAGE: return "fatal exception EXCEPTION_GUARD_PAGE: access to a guard page";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
            return "fatal exception EXCEPTION_ARRAY_BOUNDS_EXCEEDED: array bounds exceeded";
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return "fatal exception EXCEPTION_DATATYPE_MISALIGNMENT: misaligned memory access";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "fatal exception EXCEPTION_ILLEGAL_INSTRUCTION: illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION:
            return "fatal exception EXCEPTION_PRIV_INSTRUCTION: privileged instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return "fatal exception EXCEPTION_INT_DIVIDE_BY_ZERO: integer division by zero";
        case EXCEPTION_INT_OVERFLOW: return "fatal exception EXCEPTION_INT_OVERFLOW: integer overflow";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK: return "fatal exception: floating-point error";
        case EXCEPTION_BREAKPOINT: return "fatal exception EXCEPTION_BREAKPOINT: a breakpoint with no debugger";
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        case EXCEPTION_INVALID_DISPOSITION: return "fatal exception: the exception handling itself failed";
        default: return nullptr;
    }
}

// Whether the filter reports `code`: the faults above, and any other
// exception of error severity.
bool is_fatal_exception(DWORD code) {
    if (code == kGccThrow || code == kGccUnwind || code == kGccForcedUnwind) return false;
    return exception_description(code) != nullptr || (code & 0xC0000000u) == 0xC0000000u;
}

// Formats "fatal exception 0x........" without allocating.
void describe_unknown_exception(DWORD code, char (&text)[40]) {
    static const char prefix[] = "fatal exception 0x";
    static const char digits[] = "0123456789ABCDEF";
    std::size_t at = 0;
    for (char c : std::string_view(prefix, sizeof prefix - 1)) text[at++] = c;
    for (int shift = 28; shift >= 0; shift -= 4) text[at++] = digits[(code >> shift) & 0xF];
    text[at] = '\0';
}

[[noreturn]] void end_process_now(UINT exit_code) {
    TerminateProcess(GetCurrentProcess(), exit_code);
    ExitProcess(exit_code);  // not reached: ending the own process does not return
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (!is_fatal_exception(code)) {
        return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
    }
    fatal_exit_code.store(code);
    if (FatalSignalCallback callback = fatal_callback.load()) {
        char unknown[40];
        const char* description = exception_description(code);
        if (description == nullptr) {
            describe_unknown_exception(code, unknown);
            description = unknown;
        }
        callback(description);
    }
    // The fault's default course, without the error-reporting dialog (or,
    // under Wine, the debugger) that handing it on would start: the process
    // ends with the exception code as its exit code.
    end_process_now(code);
}

void on_abort(int) {
    fatal_exit_code.store(kAbortExitCode);
    if (FatalSignalCallback callback = fatal_callback.load()) callback("fatal signal SIGABRT: the process aborted");
    // What abort() would do once the handler returns, without the runtime's
    // "abnormal program termination" message.
    end_process_now(kAbortExitCode);
}

// Room kept on every stack for the filter when the stack overflows: the
// filter formats its report there.
constexpr ULONG kGuaranteedStackBytes = 64 * 1024;
thread_local bool stack_guarantee_set = false;

DWORD WINAPI watchdog(void* seconds) {
    Sleep(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(seconds)) * 1000);
    end_process_now(fatal_exit_code.load());
}

}  // namespace

void install_fatal_signal_handlers(FatalSignalCallback callback) {
    fatal_callback.store(callback);
    previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    previous_abort_handler = std::signal(SIGABRT, on_abort);
}

void restore_fatal_signal_handlers() {
    SetUnhandledExceptionFilter(previous_filter);
    std::signal(SIGABRT, previous_abort_handler == SIG_ERR ? SIG_DFL : previous_abort_handler);
    fatal_callback.store(nullptr);
}

bool running_under_wine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// Wine commits a thread's whole stack up front and guards only its lowest
// pages, so a stack guarantee there leaves the overflow to be raised with a
// page or two left, too little to even start the filter: the thread just
// ends. A guard page placed above the guaranteed reserve makes Wine grow the
// stack page by page from there and raise the overflow when the reserve is
// reached, as Windows does.
void place_guard_page_above_reserve() {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const ULONG_PTR page = info.dwPageSize;
    const ULONG_PTR guard = low + page + kGuaranteedStackBytes + 2 * page;
    // A stack too small for it (never a case thread's) keeps Wine's own.
    if (guard + 4 * page >= high) return;
    DWORD previous = 0;
    VirtualProtect(reinterpret_cast<void*>(guard), page, PAGE_READWRITE | PAGE_GUARD, &previous);
}

void install_alternate_signal_stack() {
    if (stack_guarantee_set) return;
    // Windows cannot run the filter on another stack; instead the system
    // keeps this much of the thread's own stack back for it, so that a stack
    // overflow can still be reported. The guarantee only grows, and lasts as
    // long as the thread.
    ULONG size = kGuaranteedStackBytes;
    stack_guarantee_set = SetThreadStackGuarantee(&size) != 0;
    if (stack_guarantee_set && running_under_wine()) place_guard_page_above_reserve();
}

void install_alternate_signal_stack_on_fresh_thread() { install_alternate_signal_stack(); }

void remove_alternate_signal_stack() {
    // A stack guarantee cannot be given back; it ends with the thread.
}

void arm_fatal_handler_watchdog(unsigned seconds) noexcept {
    HANDLE thread = CreateThread(nullptr, 64 * 1024, watchdog, reinterpret_cast<void*>(std::uintptr_t{seconds}),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread != nullptr) CloseHandle(thread);
}

// Windows has no SIGPIPE: a write to a pipe whose reader is gone already
// fails with an error (ERROR_NO_DATA) instead of ending the process.
void ignore_broken_pipe() {}

// Windows has no SIGCHLD: a started process is waited for through its handle,
// which nothing a parent sets up can prevent.
void restore_child_signal_default() {}

namespace {

std::atomic<int> received_interruption{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Console events are remembered as the signal numbers the C runtime gives
// them: SIGINT for Ctrl-C, SIGBREAK for Ctrl-Break, and SIGTERM for the
// console being closed, the user logging off or the system shutting down.
int signal_of_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: return SIGINT;
        case CTRL_BREAK_EVENT: return SIGBREAK;
        default: return SIGTERM;
    }
}

// Runs on a thread the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    const int signal_number = signal_of_console_event(event);
    int expected = 0;
    if (!received_interruption.compare_exchange_strong(expected, signal_number)) {
        // The second one: no more cleaning up.
        end_by_signal(signal_number);
    }
    cancel_run();
    if (signal_number == SIGTERM) {
        // The system ends the process as soon as this handler returns from a
        // close, log-off or shut-down event. Waiting here leaves the run the
        // time the system grants to end its cases and remove their
        // sandboxes; the main thread then ends the process itself.
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void install_interruption_handlers() {
    received_interruption.store(0);
    // Made now, outside the handler: the handler can only use what exists.
    (void)cancellation_file();
    // A process started with Ctrl-C disabled (a new process group, or a
    // parent that ignores it) keeps it disabled: the system does not call
    // handlers for it then.
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void restore_interruption_handlers() { SetConsoleCtrlHandler(on_console_event, FALSE); }

int interruption_signal() noexcept { return received_interruption.load(); }

void block_interruption_signals() noexcept {}

void end_by_signal(int signal_number) {
    // A console program ended by a console event exits with
    // STATUS_CONTROL_C_EXIT, which is how Windows tells whoever started it
    // that it was interrupted; an aborted one exits with 3.
    switch (signal_number) {
        case SIGINT:
        case SIGBREAK:
        case SIGTERM: end_process_now(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        case SIGABRT: end_process_now(kAbortExitCode);
        default: end_process_now(128 + static_cast<UINT>(signal_number));
    }
}

}  // namespace golden::platform
