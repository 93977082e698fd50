// Memory figures on Linux: the resident page count from /proc/self/statm,
// the peak resident size from getrusage, and a peak that can be restarted
// (VmHWM of /proc/self/status, reset through /proc/self/clear_refs).
#include "bench/process_memory.hpp"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>
#include <string>

namespace golden::bench {

std::optional<std::size_t> resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total_pages = 0;
    std::size_t resident_pages = 0;
    if (!(statm >> total_pages >> resident_pages)) return std::nullopt;
    return resident_pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::optional<std::size_t> peak_resident_bytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // reported in KiB
}

bool restart_peak_resident() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    clear_refs.flush();
    return static_cast<bool>(clear_refs);
}

std::optional<std::size_t> peak_resident_since_restart() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            std::size_t kibibytes = 0;
            if (!(status >> kibibytes)) return std::nullopt;
            return kibibytes * 1024;
        }
    }
    return std::nullopt;
}

void release_free_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

std::optional<std::size_t> voluntary_context_switches() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    return static_cast<std::size_t>(usage.ru_nvcsw);
}

}  // namespace golden::bench
