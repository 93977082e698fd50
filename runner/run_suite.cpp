// Interim serial driver: runs each case on a thread named after it, captures
// its output, prints one line per case and the captured reports of failures.
#include "runner/run_suite.hpp"

#include <cstdlib>
#include <string>
#include <thread>

#include "runner/check.hpp"
#include "runner/output_capture.hpp"
#include "runner/thread_identity.hpp"

namespace golden {

std::vector<std::string> process_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// Runs the cases one at a time in table order and returns only if none failed; otherwise it prints
// the failures' captured output and ends the process with exit code 101.
void run_suite(std::span<const std::string>, std::span<const CaseDescriptor> table) {
    install_standard_stream_routing();
    std::string failures;
    std::size_t failed = 0;
    (void)write_console_stdout("\nrunning " + std::to_string(table.size()) + " tests\n");
    for (const CaseDescriptor& desc : table) {
        auto buffer = std::make_shared<CaptureBuffer>();
        bool passed = false;
        // The lambda holds buffer and passed by reference; join() ends the thread before either is
        // read here or goes out of scope.
        std::thread worker([&] {
            set_current_thread_name(desc.name);
            set_thread_route(buffer);
            try {
                // A case passes only when its function returns an empty result. A returned value,
                // a CheckFailure or an entry holding no CaseFn leaves passed false.
                if (auto fn = std::get_if<CaseFn>(&desc.case_fn)) passed = !(*fn)().has_value();
            } catch (const CheckFailure&) {
            }
            set_thread_route(nullptr);
        });
        worker.join();
        (void)write_console_stdout("test " + desc.name + " ... " + (passed ? "ok\n" : "FAILED\n"));
        if (!passed) {
            ++failed;
            failures += "---- " + desc.name + " stdout ----\n" + buffer->contents() + "\n";
        }
    }
    if (failed != 0) {
        (void)write_console_stdout("\nfailures:\n\n" + failures);
        std::exit(101);
    }
}

}  // namespace golden
