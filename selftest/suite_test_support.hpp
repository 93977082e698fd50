// Helpers for the golden suite's own tests: a scoped environment variable,
// executable scripts standing in for the tool, and running one registered
// case with its output captured.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runner/cases/check.hpp"
#include "runner/capture/output_capture.hpp"
#include "selftest/support/test_system.hpp"
#include "tests/golden_vesk.hpp"

namespace golden::suite::testing {

// Sets (or with nothing, unsets) one variable and restores its old value on
// release. Only for tests that run no other threads meanwhile.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        apply(value);
    }
    ~ScopedEnvironmentVariable() { apply(old_); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) selftest::set_environment_variable(name_, *value);
        else selftest::unset_environment_variable(name_);
    }

    const char* name_;
    std::optional<std::string> old_;
};

// Ends the test as skipped where bash cannot be started (a Windows build
// under Wine): what it checks needs a bash script standing in for the tool,
// or bash to feed one.
#define GOLDEN_SKIP_WITHOUT_BASH(what)                                                          \
    if (!::golden::selftest::bash_available())                                                 \
    GTEST_SKIP() << what << " needs bash, a Linux program that this Windows build cannot start " \
                            "under Wine"

// Writes an executable bash script `name` with `body` into `dir`.
inline std::filesystem::path write_script(const std::filesystem::path& dir, const std::string& name,
                                          const std::string& body) {
    std::filesystem::path script = dir / name;
    std::ofstream(script) << "#!/bin/bash\n" << body << "\n";
    selftest::make_executable(script);
    return script;
}

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How one case run ended: passed, or the failed check's message, with
// everything the case wrote (the failure report among it).
struct CaseRun {
    bool passed = false;
    std::string message;
    std::string captured;
};

// Runs the registered case `name` on the calling thread, its output (std::cout
// included) routed into a buffer, the way the runner does.
inline CaseRun run_registered_case(std::string_view name) {
    install_standard_stream_routing();
    auto found = std::find_if(CaseRegistry.begin(), CaseRegistry.end(),
                              [&](const CaseDescriptor& descriptor) { return descriptor.name == name; });
    if (found == CaseRegistry.end()) return CaseRun{false, "no case named " + std::string(name), ""};
    auto buffer = std::make_shared<CaptureBuffer>();
    set_thread_route(buffer);
    CaseRun run;
    try {
        run.passed = !std::get<CaseFn>(found->case_fn)().has_value();
    } catch (const CheckFailure& failure) {
        run.message = failure.message;
    }
    take_thread_route();
    run.captured = buffer->contents();
    return run;
}

// Calls `operation`, which is expected to fail a check, with its report routed
// away from the console; yields the failure's message, or nothing when it passed.
template <class F>
std::optional<std::string> failure_message_of(F&& operation) {
    auto buffer = std::make_shared<CaptureBuffer>();
    set_thread_route(buffer);
    std::optional<std::string> message;
    try {
        operation();
    } catch (const CheckFailure& failure) {
        message = failure.message;
    }
    take_thread_route();
    return message;
}

}  // namespace golden::suite::testing
