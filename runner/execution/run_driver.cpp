// The run driver. Everything here runs on the runner's main thread except the
// case bodies, which run on threads of their own and hand their results in
// over a queue; only this thread writes the report and touches the summary.
#include "runner/execution/run_driver.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "runner/execution/case_execution.hpp"
#include "runner/execution/case_thread.hpp"
#include "runner/capture/fatal_failure_hook.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/execution/run_summary.hpp"
#include "runner/selection/selection.hpp"
#include "runner/selection/sharding.hpp"
#include "runner/selection/shuffle.hpp"
#include "runner/capture/thread_identity.hpp"
#include "runner/platform/cancellation.hpp"
#include "runner/platform/signals.hpp"

namespace golden {

namespace {

using Clock = std::chrono::steady_clock;

// What a case's thread is handed: borrowed from the driver, which joins
// every case thread before it lets go of the queue and the cases.
struct CaseJob {
    ResultQueue<CompletedCase>* queue = nullptr;
    const SelectedCase* selected = nullptr;
    const CaseRunSettings* settings = nullptr;
};

// Runs the case and hands in its result. Nothing here can throw:
// run_ordinary_case catches every failure of the case, running out of memory
// included, the name is borrowed and the queue has room for the result. (An
// exception escaping a thread would end the process through std::terminate.)
// Handing in the result is the thread's last act, so once the result is in,
// nothing can change the case's outcome.
void run_case_job(const CaseJob& job, bool fresh_thread) {
    // The thread borrows its name from the case list, which outlives the
    // thread: naming needs no memory.
    name_current_thread_after(job.selected->desc.name());
    if (fresh_thread) platform::install_alternate_signal_stack_on_fresh_thread();
    else platform::install_alternate_signal_stack();
    CompletedCase completed = run_ordinary_case(*job.selected, *job.settings);
    clear_current_thread_name();
    job.queue->send(std::move(completed));
}

void run_case_job_on_fresh_thread(void* job) { run_case_job(*static_cast<const CaseJob*>(job), true); }

bool stops_fail_fast(const Outcome& outcome) {
    return outcome.kind == OutcomeKind::Failed || outcome.kind == OutcomeKind::FailedWithMessage ||
           outcome.kind == OutcomeKind::TimeLimitFailed;
}

class RunDriver {
public:
    RunDriver(const RunOptions& options, ReportFormatter& formatter, const RunSettings& settings)
        : options_(options),
          formatter_(formatter),
          settings_(settings),
          case_settings_{!options.no_capture, options.time_limits, settings.case_colours, settings.output_limit} {}

    Result<bool, RunError> run(std::span<const CaseDescriptor> table) {
        // Ordinary stream output of cases must go through the capture routing.
        install_standard_stream_routing();
        auto start = Clock::now();

        // Positions into the table: no descriptor is copied, the admitted
        // cases and their results point at the table's entries.
        std::vector<std::size_t> kept = select_case_positions(options_, table);
        if (options_.sharding) kept = shard_positions(*options_.sharding, table, std::move(kept));
        Admission admission = admit_positions(options_, table, kept);
        kept = {};
        if (auto error = emit(event::FilteredOut{admission.filtered_out}); error.failed())
            return Err{RunError(error.error())};
        auto seed = choose_shuffle_seed(options_);
        if (!seed.ok()) return Err{RunError(seed.error())};
        std::size_t admitted = admission.cases.size() + admission.benchmarks.size();
        if (auto error = emit(event::RunStart{admitted, seed.value()}); error.failed())
            return Err{RunError(error.error())};
        if (seed.value()) shuffle_cases(*seed.value(), admission.cases);

        // Case threads share the selected cases instead of each copying its own.
        cases_ = std::make_shared<const std::vector<SelectedCase>>(std::move(admission.cases));
        // Each ordinary case hands in one result, and no more cases run at once
        // than the concurrency (one at a time when serial): room for that many
        // results is made here, so that a case thread never needs memory to
        // hand its result in.
        queue_->reserve(std::min(cases_->size(), std::max<std::size_t>(settings_.concurrency, 1)));
        auto scheduled = settings_.concurrency <= 1 ? run_serially() : run_in_parallel();
        if (!scheduled.ok()) return Err{std::move(scheduled.error())};
        // Interrupted: the run ends without its summary; the caller ends the
        // process once the cases have wound down.
        if (platform::run_cancelled()) return false;
        if (!stopped_early_) {
            if (auto failure = run_benchmarks(admission.benchmarks)) return Err{std::move(*failure)};
        }

        summary_.exec_time = Clock::now() - start;
        if (!options_.fail_fast && !counts_add_up(summary_)) {
            return Err{RunError(RunnerFailure("the run's result counts do not add up to the " +
                                              std::to_string(summary_.total) + " selected cases"))};
        }
        auto verdict = formatter_.report_run_end(summary_);
        if (!verdict.ok()) return Err{RunError(verdict.error())};
        return verdict.value();
    }

    // Waits for the cases still running, discarding their results. They are
    // only left when the run stopped early, and then they have been cancelled:
    // their tools are ended, so they finish promptly and remove their sandboxes.
    ~RunDriver() { threads_.clear(); }

    bool has_running_cases() const { return !threads_.empty(); }

private:
    IoStatus emit(RunEvent event) {
        return std::visit([&](auto& e) { return handle(e); }, event);
    }

    IoStatus handle(const event::FilteredOut& e) {
        summary_.filtered_out = e.count;
        return {};
    }
    IoStatus handle(const event::RunStart& e) {
        summary_.total = e.count;
        return formatter_.report_run_start(e.count, e.shuffle_seed);
    }
    // Ordinary cases announce their starts and time-outs to the formatter
    // directly, so that no event copies their descriptors.
    IoStatus handle(const event::CaseStart& e) { return formatter_.report_case_start(e.desc); }
    IoStatus handle(const event::CaseTimeout& e) { return formatter_.report_case_timeout(e.desc); }
    IoStatus handle(event::CaseResult& e) {
        if (auto error = formatter_.report_case_result(e.completed); error.failed()) return error;
        record_result(summary_, std::move(e.completed), options_.show_output);
        return {};
    }

    // Starts one ordinary case: ignored at once, on a new thread, or on this
    // thread when the system has no thread to spare right now.
    std::optional<RunError> start_case(std::size_t index) {
        const SelectedCase& selected = (*cases_)[index];
        if (!options_.run_tests || selected.desc.ignore) {
            queue_->send(ignored_result(selected));
            return std::nullopt;
        }
        // The job lives in the driver's table of running cases until the
        // thread has been joined; the table's entries never move.
        auto entry = threads_.try_emplace(selected.id).first;
        RunningCase& running = entry->second;
        running.job = CaseJob{queue_.get(), &selected, &case_settings_};
        auto thread = CaseThread::start(settings_.case_stack_size, run_case_job_on_fresh_thread, &running.job);
        if (thread.ok()) {
            running.thread.emplace(std::move(thread.value()));
            return std::nullopt;
        }
        const CaseJob job = running.job;
        threads_.erase(entry);
        if (thread.error().kind == IoErrorKind::WouldBlock) {
            run_case_job(job, false);
            return std::nullopt;
        }
        return RunError(RunnerFailure("failed to spawn thread to run test: " + message_text(thread.error())));
    }

    // Reports a finished case at once; answers whether --fail-fast stops the
    // run. Its thread is joined by the caller (or, when the run stops, by the
    // driver's end).
    Result<bool, RunError> finish_case(CompletedCase completed) {
        bool stop = options_.fail_fast && stops_fail_fast(completed.outcome);
        auto reported = emit(event::CaseResult{std::move(completed)});
        if (reported.failed()) return Err{RunError(reported.error())};
        if (stop) stopped_early_ = true;
        return stop;
    }

    // Waits until the case's thread has ended, when it ran on one.
    void join_case_thread(std::size_t id) {
        auto thread = threads_.find(id);
        if (thread != threads_.end()) {
            threads_.erase(thread);  // joins it
        }
    }

    Result<bool, RunError> run_serially() {
        for (std::size_t index = 0; index < cases_->size(); ++index) {
            if (platform::run_cancelled()) return true;
            const SelectedCase& selected = (*cases_)[index];
            if (auto error = formatter_.report_case_start(selected.desc); error.failed())
                return Err{RunError(error.error())};
            if (auto failure = start_case(index)) return Err{std::move(*failure)};
            // With one case at a time, the end of its thread is the one
            // wake-up the main thread needs: the result is in the queue by then.
            join_case_thread(selected.id);
            CompletedCase completed = queue_->receive();
            if (platform::run_cancelled()) return true;
            auto stop = finish_case(std::move(completed));
            if (!stop.ok() || stop.value()) return stop;
        }
        return false;
    }

    struct Deadline {
        std::size_t index;  // into cases_
        Clock::time_point when;
    };

    Result<bool, RunError> run_in_parallel() {
        const std::vector<SelectedCase>& cases = *cases_;
        std::size_t next = 0;
        std::set<std::size_t> running;
        std::deque<Deadline> deadlines;  // first in, first out: all share one interval
        // The case whose result was reported last. Its thread handed the
        // result in as its last act; it is joined only after the next case
        // has started, by which time it has usually ended, so the join seldom
        // waits and the main thread is woken once per case, by the result.
        std::optional<std::size_t> finished_id;
        while (!running.empty() || next < cases.size()) {
            while (running.size() < settings_.concurrency && next < cases.size() && !platform::run_cancelled()) {
                std::size_t index = next++;
                const SelectedCase& selected = cases[index];
                deadlines.push_back({index, Clock::now() + settings_.warning_after});
                if (auto error = formatter_.report_case_start(selected.desc); error.failed())
                    return Err{RunError(error.error())};
                running.insert(selected.id);
                if (auto failure = start_case(index)) return Err{std::move(*failure)};
            }
            if (finished_id) join_case_thread(*std::exchange(finished_id, std::nullopt));
            // Cancelled before anything more started: with nothing running, no
            // result will ever come, so the run ends here instead of waiting.
            if (running.empty()) return true;

            std::optional<CompletedCase> handin;
            while (!handin) {
                if (deadlines.empty()) {
                    handin = queue_->receive();
                } else {
                    handin = queue_->receive_until(deadlines.front().when);
                }
                auto now = Clock::now();
                while (!deadlines.empty() && deadlines.front().when <= now) {
                    const SelectedCase& due = cases[deadlines.front().index];
                    deadlines.pop_front();
                    if (running.count(due.id) != 0) {
                        if (auto error = formatter_.report_case_timeout(due.desc); error.failed())
                            return Err{RunError(error.error())};
                    }
                }
            }

            if (platform::run_cancelled()) return true;
            running.erase(handin->id);
            finished_id = handin->id;
            auto stop = finish_case(std::move(*handin));
            if (!stop.ok() || stop.value()) return stop;
        }
        if (finished_id) join_case_thread(*finished_id);
        return false;
    }

    std::optional<RunError> run_benchmarks(const std::vector<SelectedCase>& benchmarks) {
        for (const SelectedCase& selected : benchmarks) {
            if (auto error = emit(event::CaseStart{selected.desc}); error.failed()) return RunError(error.error());
            CompletedCase completed = selected.desc.ignore
                                          ? ignored_result(selected)
                                          : run_benchmark(selected, !options_.no_capture);
            if (auto error = emit(event::CaseResult{std::move(completed)}); error.failed())
                return RunError(error.error());
        }
        return std::nullopt;
    }

    const RunOptions& options_;
    ReportFormatter& formatter_;
    RunSettings settings_;
    // The same for every ordinary case; each case's job points at it.
    const CaseRunSettings case_settings_;
    RunSummary summary_;
    // Case threads hand their results in here and read their cases from
    // cases_ through their jobs; a case abandoned by --fail-fast still hands
    // in its result, as the driver joins every case thread before these go.
    std::shared_ptr<ResultQueue<CompletedCase>> queue_ = std::make_shared<ResultQueue<CompletedCase>>();
    std::shared_ptr<const std::vector<SelectedCase>> cases_;  // the ordinary cases, in start order
    // A running case's thread and the job it was handed, by the case's id.
    struct RunningCase {
        CaseJob job;
        std::optional<CaseThread> thread;
    };
    std::map<std::size_t, RunningCase> threads_;
    bool stopped_early_ = false;
};

}  // namespace

Result<bool, RunError> execute_run(const RunOptions& options, std::span<const CaseDescriptor> table,
                                   ReportFormatter& report, const RunSettings& settings) {
    Result<bool, RunError> answer = false;
    {
        RunDriver driver(options, report, settings);
        answer = driver.run(table);
        if (!answer.ok() && settings.on_error) settings.on_error(answer.error());
        // Cases still running were abandoned (--fail-fast, an output error,
        // an interruption): end their tools so that they finish now.
        if (driver.has_running_cases()) platform::cancel_run();
    }  // the driver waits for them here
    platform::reset_cancellation();
    return answer;
}

std::size_t name_width_of(std::span<const CaseDescriptor> table) {
    std::size_t greatest = 0;
    std::size_t width = 0;
    for (const CaseDescriptor& desc : table) {
        std::size_t padded = is_benchmark(desc) ? desc.name.size() : 0;
        if (padded >= greatest) {
            greatest = padded;
            width = desc.name.size();
        }
    }
    return width;
}

}  // namespace golden
