// Helpers for the golden suite's own tests: a scoped environment variable,
// executable scripts standing in for the tool, and running one registered
// case with its output captured.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden_build_paths.hpp"
#include "golden/suite_profile.hpp"
#include "golden/toolkit_settings.hpp"
#include "runner/cases/check.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/platform/process_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "selftest/support/test_system.hpp"
#include "tests/golden_vesk.hpp"

namespace golden::suite::testing {

// Sets (or with nothing, unsets) one variable and restores its old value on
// release. Only for tests that run no other threads meanwhile. The old value
// is read as the system keeps it (wide text on Windows, made UTF-8), so that
// it comes back unchanged.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, std::optional<std::string> value)
        : name_(name), old_(platform::environment_value(name)) {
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

// Installs `profile` as the suite's profile and puts back the one before on
// release. Only for tests that run no cases on other threads meanwhile.
class ScopedSuiteProfile {
public:
    explicit ScopedSuiteProfile(SuiteProfile profile) : old_(suite_profile()) {
        install_suite_profile(std::move(profile));
    }
    ~ScopedSuiteProfile() { install_suite_profile(std::move(old_)); }
    ScopedSuiteProfile(const ScopedSuiteProfile&) = delete;
    ScopedSuiteProfile& operator=(const ScopedSuiteProfile&) = delete;

private:
    SuiteProfile old_;
};

// golden_fake_shell, built as `bash` into a directory of its own: a stand-in
// for bash that runs only the `echo WORD | PROGRAM ARG...` pipelines of the
// delivery cases (selftest/fake_shell/fake_shell.cpp).
inline std::filesystem::path fake_shell_directory() {
    return path_from_utf8(std::string(GOLDEN_BINARY_DIR) + "/fake_shell").make_preferred();
}

inline std::filesystem::path fake_shell_path() {
    return fake_shell_directory() / (std::string("bash") + GOLDEN_EXECUTABLE_SUFFIX);
}

// Where bash cannot be started (a Windows build under Wine), puts the
// stand-in's directory first on PATH while it lives, so that the delivery
// cases' pipeline runs, in this process and in the suites it starts. Where
// bash runs it changes nothing, and the real bash runs the pipeline. Only for
// tests that start no other threads before it is made or after it is gone.
class ScopedBashForPipelines {
public:
    ScopedBashForPipelines() {
        if (selftest::bash_available()) return;
        // The system finds PATH whatever the case of its name (`Path`).
        const std::optional<std::string> search = platform::environment_value("PATH");
        std::string first = utf8_of(fake_shell_directory());
        if (search && !search->empty()) first += selftest::kSearchPathSeparator + *search;
        path_.emplace("PATH", first);
    }

private:
    std::optional<ScopedEnvironmentVariable> path_;
};

// Writes an executable bash script `name` with `body` into `dir`.
inline std::filesystem::path write_script(const std::filesystem::path& dir, const std::string& name,
                                          const std::string& body) {
    std::filesystem::path script = dir / name;
    std::ofstream(script) << "#!/bin/bash\n" << body << "\n";
    selftest::make_executable(script);
    return script;
}

// golden_fake_tool, built beside the tests: a tool that does what its
// actions say (selftest/fake_tool/fake_tool.cpp lists them), on every system.
inline std::filesystem::path fake_tool_path() {
    return std::filesystem::path(std::string(GOLDEN_BINARY_DIR) + "/golden_fake_tool" + GOLDEN_EXECUTABLE_SUFFIX);
}

// One word of a fake tool's action that stands for `text` byte for byte:
// blanks, backslashes, '$', ';' and control bytes are written as escapes.
inline std::string fake_word(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string word;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') word += "\\\\";
        else if (c == '\n') word += "\\n";
        else if (byte <= ' ' || c == '$' || c == ';' || byte >= 0x7F) {
            word += "\\x";
            word += digits[byte >> 4];
            word += digits[byte & 0xF];
        } else word += c;
    }
    return word;
}

// The actions that write `text` to standard output or error.
inline std::string fake_out(std::string_view text) { return "out " + fake_word(text); }
inline std::string fake_err(std::string_view text) { return "err " + fake_word(text); }

// The value of FAKE_TOOL_ACTIONS for these actions, one a line.
inline std::string fake_actions(const std::vector<std::string>& actions) {
    std::string joined;
    for (const std::string& action : actions) joined += (joined.empty() ? "" : "\n") + action;
    return joined;
}

// The change of the toolkit's settings that sets the tool path variable
// `variable` to `path`, or with nothing unsets it, for a ToolkitSettingsScope
// that keeps the other settings in force.
inline std::function<void(ToolkitSettings&)> tool_path_setting(std::string variable, std::optional<std::string> path) {
    return [variable = std::move(variable), path = std::move(path)](ToolkitSettings& settings) {
        if (path) settings.tool_paths.insert_or_assign(variable, *path);
        else settings.tool_paths.erase(variable);
    };
}

// The change that sets GOLDEN_PROJECT_DIR, or with nothing unsets it.
inline std::function<void(ToolkitSettings&)> project_dir_setting(std::optional<std::string> directory) {
    return [directory = std::move(directory)](ToolkitSettings& settings) { settings.project_dir = directory; };
}

// The fake tool standing in for vesk (VESK_BINARY in the toolkit's settings
// names it) and doing `actions` (FAKE_TOOL_ACTIONS, which the tool reads from
// the environment it inherits), while it lives. Only for tests that run no
// other threads meanwhile.
struct ScopedFakeVesk {
    explicit ScopedFakeVesk(const std::vector<std::string>& actions)
        : binary(tool_path_setting("VESK_BINARY", fake_tool_path().string())),
          listed("FAKE_TOOL_ACTIONS", fake_actions(actions)) {}

    ToolkitSettingsScope binary;
    ScopedEnvironmentVariable listed;
};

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
