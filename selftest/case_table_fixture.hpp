// Case tables for the runner's own tests: the nine golden names as plain
// integration cases, and single descriptors built field by field.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runner/base/case_descriptor.hpp"
#include "runner/base/records.hpp"

namespace golden::fixture {

inline FailureText passing_case() { return std::nullopt; }
inline FailureText passing_benchmark(Bencher&) { return std::nullopt; }

inline const std::vector<std::string>& golden_names() {
    static const std::vector<std::string> names{
        "golden_cleanup_session_empty", "golden_deliver",     "golden_deliver_no_target",
        "golden_list_empty",            "golden_session_resume_empty", "golden_setup",
        "golden_stop_all",              "golden_stop_nonexistent",     "golden_unknown_cmd",
    };
    return names;
}

inline CaseDescriptor plain_case(std::string name, CaseKind kind = CaseKind::Integration) {
    CaseDescriptor desc;
    desc.name = std::move(name);
    desc.source_path = "tests/golden_vesk.cpp";
    desc.kind = kind;
    desc.case_fn = &passing_case;
    return desc;
}

inline CaseDescriptor benchmark_case(std::string name) {
    CaseDescriptor desc = plain_case(std::move(name), CaseKind::Unit);
    desc.case_fn = &passing_benchmark;
    return desc;
}

inline std::vector<CaseDescriptor> golden_table() {
    std::vector<CaseDescriptor> table;
    for (const auto& name : golden_names()) table.push_back(plain_case(name));
    return table;
}

// A descriptor kept for the rest of the test program, as a run keeps its
// case table for the run: the events and results made of it point at it.
inline const CaseDescriptor* kept_descriptor(CaseDescriptor desc) {
    static std::mutex guard;
    static std::deque<CaseDescriptor> kept;
    std::lock_guard lock(guard);
    return &kept.emplace_back(std::move(desc));
}

inline MarkedDescriptor marked(CaseDescriptor desc, PaddingMark padding = PaddingMark::None) {
    const bool ignore = desc.ignore;
    return MarkedDescriptor{kept_descriptor(std::move(desc)), padding, ignore};
}

// `desc` pointing at a kept copy of its descriptor changed by `change`; the
// run reports it ignored as the changed descriptor is marked.
template <class Change>
void change_descriptor(MarkedDescriptor& desc, Change change) {
    CaseDescriptor copy = *desc.descriptor;
    change(copy);
    desc.ignore = copy.ignore;
    desc.descriptor = kept_descriptor(std::move(copy));
}

// A finished plain case with the given outcome, time and captured output.
inline CompletedCase completed(std::string name, Outcome outcome, std::optional<Nanoseconds> exec_time = {},
                               std::string output = {}) {
    CompletedCase done;
    done.desc = marked(plain_case(std::move(name)));
    done.outcome = std::move(outcome);
    done.exec_time = exec_time;
    done.output = std::move(output);
    return done;
}

}  // namespace golden::fixture
