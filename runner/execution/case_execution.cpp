// Case execution on the case's own thread (or the runner's, for benchmarks and
// when no thread was available).
#include "runner/execution/case_execution.hpp"

#include <cxxabi.h>

#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <typeinfo>

#include "runner/cases/check.hpp"
#include "runner/base/demangle.hpp"
#include "runner/capture/failure_report.hpp"
#include "runner/capture/output_capture.hpp"

namespace golden {

namespace {

constexpr const char* kOutOfMemory = "out of memory";

// How a case ends when there is no memory to describe its failure: the report
// goes through the capture when it can, else straight to standard error
// without allocating. The text is short enough to need no allocation.
CaseEnding out_of_memory_ending() noexcept {
    try {
        write_failure_report(kOutOfMemory, SourcePosition::current());
    } catch (...) {
        write_failure_report_from_signal(kOutOfMemory, SourcePosition::current());
    }
    return CaseEnding::failure_text(kOutOfMemory);
}

std::string current_exception_type_name() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? demangle(type->name()) : "unknown";
}

// Routes the calling thread's output into a fresh buffer for as long as it lives.
class CaptureScope {
public:
    explicit CaptureScope(bool capture) {
        if (capture) {
            buffer_ = std::make_shared<CaptureBuffer>();
            previous_ = thread_route();
            set_thread_route(buffer_);
        }
    }
    ~CaptureScope() { stop(); }

    void stop() {
        if (buffer_ && !stopped_) set_thread_route(previous_);
        stopped_ = true;
    }
    // The captured bytes, moved out of the buffer; call once, after stop().
    std::string take_contents() { return buffer_ ? buffer_->take() : std::string(); }

private:
    CaptureRoute buffer_;
    CaptureRoute previous_;
    bool stopped_ = false;
};

}  // namespace

CaseEnding call_case_function(const CaseFunction& function, Bencher& bencher) {
    try {
        FailureText failure;
        if (auto plain = std::get_if<CaseFn>(&function)) failure = (*plain)();
        else if (auto bench = std::get_if<BenchFn>(&function)) failure = (*bench)(bencher);
        else failure = std::get<DynamicCaseFn>(function)();
        if (!failure) return CaseEnding::success();
        // A returned failure text is shown where a failure report would be.
        print_stderr("Error: " + *failure + "\n");
        return CaseEnding::failure_text(std::move(*failure));
    } catch (CheckFailure& failure) {
        // Its report is already written. The message may hold a tool's whole
        // output, so it is moved, not copied.
        return CaseEnding::failure_text(std::move(failure.message));
    } catch (const std::exception& error) {
        try {
            std::string message =
                "uncaught exception of type " + current_exception_type_name() + ": " + error.what();
            write_failure_report(message, SourcePosition::current());
            return CaseEnding::failure_text(error.what());
        } catch (...) {
            return out_of_memory_ending();
        }
    } catch (...) {
        try {
            std::string type = current_exception_type_name();
            write_failure_report("uncaught exception of type " + type, SourcePosition::current());
            return CaseEnding::failure_value(type);
        } catch (...) {
            return out_of_memory_ending();
        }
    }
}

namespace {

CompletedCase run_case_once(const SelectedCase& selected, const CaseRunSettings& settings) {
    CaptureScope capture(settings.capture);
    CaseColoursScope colours(settings.colours);
    OutputLimitScope limit(settings.output_limit);
    auto start = std::chrono::steady_clock::now();
    Bencher once(Bencher::Mode::SingleRun);
    CaseEnding ending = call_case_function(selected.desc.descriptor->case_fn, once);
    std::optional<Nanoseconds> exec_time;
    if (settings.time_limits) exec_time = std::chrono::steady_clock::now() - start;
    capture.stop();

    const CaseDescriptor& desc = *selected.desc.descriptor;
    Outcome outcome = apply_time_limit(classify_ending(desc, ending), desc, settings.time_limits, exec_time);
    return CompletedCase{selected.id, selected.desc, std::move(outcome), exec_time, capture.take_contents()};
}

}  // namespace

CompletedCase run_ordinary_case(const SelectedCase& selected, const CaseRunSettings& settings) {
    try {
        return run_case_once(selected, settings);
    } catch (...) {
        // The case function's own failures never get here: what failed is
        // the runner's part (the capture buffer, the outcome's message),
        // which only allocates. What the case held is released by now, and
        // other cases give memory back as they end, so the small failed
        // result is tried again until it fits.
    }
    for (;;) {
        try {
            return CompletedCase{selected.id, selected.desc, Outcome::failed_with(kOutOfMemory), std::nullopt, {}};
        } catch (...) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

CompletedCase run_benchmark(const SelectedCase& selected, bool capture_output) {
    CaptureScope capture(capture_output);
    Bencher bencher(Bencher::Mode::Measure);
    CaseEnding ending = call_case_function(selected.desc.descriptor->case_fn, bencher);
    capture.stop();
    Outcome outcome = ending.way == CaseEnding::Way::Success
                          ? Outcome::measured(bencher.summary().value_or(BenchSummary{}))
                          : Outcome::failed();
    return CompletedCase{selected.id, selected.desc, std::move(outcome), std::nullopt, capture.take_contents()};
}

CompletedCase ignored_result(const SelectedCase& selected) {
    return CompletedCase{selected.id, selected.desc, Outcome::ignored(), std::nullopt, {}};
}

}  // namespace golden
