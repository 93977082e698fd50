// CaseDescriptor: the constant description of one case that the runner reads,
// and the shapes of the functions a case table may hold.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace golden {

class Bencher;

// What a case function hands back: nothing on success, the failure text otherwise.
using FailureText = std::optional<std::string>;

// An ordinary case: no arguments.
using CaseFn = FailureText (*)();
// A benchmark: takes the measuring handle.
using BenchFn = FailureText (*)(Bencher&);
// A case function made while the program runs. The runner refuses these: every
// entry of a case table must be a function fixed when the executable is built.
using DynamicCaseFn = std::function<FailureText()>;

using CaseFunction = std::variant<CaseFn, BenchFn, DynamicCaseFn>;

enum class PanicExpectation {
    None,              // the case passes by returning
    Expected,          // the case passes only by failing
    ExpectedWithText,  // ... with a failure text that contains `required_text`
};

struct ShouldPanic {
    PanicExpectation mode = PanicExpectation::None;
    std::string required_text;  // only with ExpectedWithText
};

// Picks the time limits and the JUnit class name of a case.
enum class CaseKind { Unit, Integration, Documentation, Unknown };

// The small members come last, together, so that a table of many cases
// (ten thousand case files) holds no padding between them; a source position
// fits 32 bits, as std::source_location hands it out.
struct CaseDescriptor {
    std::string name;
    std::optional<std::string> ignore_message;
    std::string source_path;  // relative to the project directory
    ShouldPanic should_panic;
    CaseFunction case_fn;
    std::uint32_t start_line = 0;
    std::uint32_t start_col = 0;
    std::uint32_t end_line = 0;
    std::uint32_t end_col = 0;
    CaseKind kind = CaseKind::Unknown;
    bool ignore = false;
};

inline bool is_benchmark(const CaseDescriptor& descriptor) {
    return std::holds_alternative<BenchFn>(descriptor.case_fn);
}

}  // namespace golden
