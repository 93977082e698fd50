// The run's output colours, one value for the process.
#include "runner/cases/output_colours.hpp"

#include <mutex>

namespace golden {

namespace {

std::mutex colours_mutex;
OutputColours run_colours;

}  // namespace

OutputColours output_colours() {
    std::lock_guard lock(colours_mutex);
    return run_colours;
}

void set_output_colours(OutputColours colours) {
    std::lock_guard lock(colours_mutex);
    run_colours = std::move(colours);
}

}  // namespace golden
