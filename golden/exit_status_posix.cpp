// Reading the wait status of a POSIX child.
#include "golden/exit_status.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <iterator>

namespace golden::suite {

namespace {

struct SignalName {
    int number;
    const char* name;
};

// The numbers come from the system's own macros, since some, such as SIGBUS and SIGUSR1, differ
// between POSIX systems; the table is therefore searched by value, not indexed.
constexpr SignalName kSignalNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"},
    {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"},
    {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
};

// A number without an entry, such as a real-time signal's, keeps the bare form; 9 gives "signal 9
// (SIGKILL)".
std::string signal_text(int number) {
    std::string text = "signal " + std::to_string(number);
    for (const SignalName& known : kSignalNames) {
        if (known.number == number) return text + " (" + known.name + ")";
    }
    return text;
}

}  // namespace

std::string ending_text(const CommandOutput& output) {
    // WEXITSTATUS has a meaning only once WIFEXITED holds, and yields just the low 8 bits: a child
    // calling exit(259) shows as 3.
    if (WIFEXITED(output.status)) return "exit code " + std::to_string(WEXITSTATUS(output.status));
    if (WIFSIGNALED(output.status)) return "no exit code, ended by " + signal_text(WTERMSIG(output.status));
    // Neither exited nor signalled, as with a stopped child: the raw status is shown undecoded.
    return "no exit code (wait status " + std::to_string(output.status) + ")";
}

}  // namespace golden::suite
