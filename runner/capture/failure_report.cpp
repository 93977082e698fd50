// Writing the failure report. The header and message go out in one write when
// they fit in 512 bytes, so reports of cases failing at the same time without
// capture do not interleave mid-line.
#include "runner/capture/failure_report.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "runner/base/demangle.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/capture/thread_identity.hpp"
#include "runner/platform/backtrace.hpp"
#include "runner/platform/files.hpp"

namespace golden {

namespace {

constexpr std::size_t kSingleWriteLimit = 512;

// Set by set_backtrace_mode before any case runs; the fatal-signal handler
// reads it too, so it is never looked up when a report is written.
std::atomic<int> chosen_backtrace_mode{static_cast<int>(BacktraceMode::Off)};

// Set at start, cleared by the first report that checks it.
std::atomic<bool> first_report{true};

// "golden::fail(...)" from a backtrace_symbols entry such as
// "binary(_ZN6golden4failE...+0x1c) [0x55...]"; the entry itself when it holds
// no mangled name.
std::string demangled_frame(const char* symbol) {
    std::string entry(symbol);
    auto open = entry.find('(');
    auto plus = entry.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return entry;
    return demangle(entry.substr(open + 1, plus - open - 1).c_str());
}

bool is_report_machinery(const std::string& frame) {
    return frame.starts_with("golden::write_failure_report") || frame.starts_with("golden::fail") ||
           frame.starts_with("golden::detail::fail_eq") || frame.starts_with("golden::check");
}

// A frame whose name could not be resolved shows only its address.
bool has_symbol_name(const std::string& frame) { return frame.find(" [0x") == std::string::npos; }

// The short form shows named frames from the failing check up to the runner's
// call of the case function; the full form shows every frame as it is.
std::string backtrace_text(BacktraceMode mode) {
    const std::vector<std::string> symbols = platform::current_backtrace(128);
    std::string text = "stack backtrace:\n";
    if (symbols.empty()) return text + "   <symbols unavailable>\n";
    int shown = 0;
    for (const std::string& symbol : symbols) {
        std::string frame = demangled_frame(symbol.c_str());
        if (mode == BacktraceMode::Short) {
            if (!has_symbol_name(frame) || is_report_machinery(frame)) continue;
            text += "  " + std::to_string(shown++) + ": " + frame + "\n";
            if (frame.starts_with("golden::call_case_function")) break;
        } else {
            text += "  " + std::to_string(shown++) + ": " + frame + "\n        at " + symbol + "\n";
        }
    }
    if (mode == BacktraceMode::Short) {
        text += "note: some details are omitted, run with `TEST_BACKTRACE=full` for a verbose backtrace.\n";
    }
    return text;
}

// A fixed buffer that text is appended to without allocating; what does not
// fit is cut off.
class SignalText {
public:
    SignalText& add(const char* text) noexcept {
        while (*text != '\0' && length_ < sizeof buffer_) buffer_[length_++] = *text++;
        return *this;
    }
    SignalText& add(std::uint64_t number) noexcept {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count > 0 && length_ < sizeof buffer_) buffer_[length_++] = digits[--count];
        return *this;
    }
    void write_to(platform::NativeFile file) const noexcept {
        (void)platform::write_fully(file, std::string_view(buffer_, length_));
    }

private:
    char buffer_[1024];
    std::size_t length_ = 0;
};

}  // namespace

void write_failure_report_from_signal(const char* message, const SourcePosition& where) noexcept {
    SignalText text;
    text.add("\nthread '").add(current_thread_name_text()).add("' (").add(current_thread_os_id());
    text.add(") panicked at ").add(where.file).add(":").add(where.line).add(":").add(where.column).add(":\n");
    text.add(message).add("\n");
    bool off = chosen_backtrace_mode.load() == static_cast<int>(BacktraceMode::Off);
    if (off && first_report.exchange(false)) text.add(kBacktraceHint.data());
    text.write_to(platform::standard_error());
}

BacktraceMode backtrace_mode_from(const Environment& environment) {
    // Any value but "0" turns backtraces on, also one that is not valid text.
    if (!environment.is_set("TEST_BACKTRACE")) return BacktraceMode::Off;
    std::optional<std::string> value = environment.get("TEST_BACKTRACE");
    if (value == "0") return BacktraceMode::Off;
    if (value == "full") return BacktraceMode::Full;
    return BacktraceMode::Short;
}

void set_backtrace_mode(BacktraceMode mode) { chosen_backtrace_mode.store(static_cast<int>(mode)); }

BacktraceMode backtrace_mode() { return static_cast<BacktraceMode>(chosen_backtrace_mode.load()); }

void write_failure_report(std::string_view message, const SourcePosition& where) {
    std::string header = "\nthread '" + current_thread_name() + "' (" + std::to_string(current_thread_os_id()) +
                         ") panicked at " + where.file + ":" + std::to_string(where.line) + ":" +
                         std::to_string(where.column) + ":\n";
    if (header.size() + message.size() + 1 <= kSingleWriteLimit) {
        print_stderr(header + std::string(message) + "\n");
    } else {
        print_stderr(header);
        print_stderr(message);
        print_stderr("\n");
    }

    BacktraceMode mode = backtrace_mode();
    if (mode == BacktraceMode::Off) {
        if (first_report.exchange(false)) print_stderr(kBacktraceHint);
    } else {
        print_stderr(backtrace_text(mode));
    }
}

}  // namespace golden
