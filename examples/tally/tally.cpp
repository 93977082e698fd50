// tally: the example project's own tool, which the example suite's case
// files test. It keeps named counters, one file each, in the directory
// TALLY_DIR, and reads the unit it prints from ~/.tallyrc:
//   tally add NAME N    adds N (a whole number) to the counter NAME
//   tally show          prints every counter, "NAME: N UNIT", by name
// Anything else is a usage error (exit code 2).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

int usage_error(const std::string& message) {
    std::cerr << "tally: " << message << "\n";
    return 2;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The unit line of ~/.tallyrc ("unit=pcs"); empty when there is none.
std::string unit() {
    std::ifstream settings(fs::path(variable("HOME")) / ".tallyrc");
    for (std::string line; std::getline(settings, line);) {
        if (line.rfind("unit=", 0) == 0) return line.substr(5);
    }
    return {};
}

long read_counter(const fs::path& file) {
    std::ifstream in(file);
    long value = 0;
    in >> value;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string directory = variable("TALLY_DIR");
    if (directory.empty()) return usage_error("TALLY_DIR is not set");
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "add" && argc == 4) {
        char* end = nullptr;
        const long amount = std::strtol(argv[3], &end, 10);
        if (*argv[3] == '\0' || *end != '\0') return usage_error(std::string("not a number: ") + argv[3]);
        fs::create_directories(directory);
        const fs::path file = fs::path(directory) / argv[2];
        const long total = read_counter(file) + amount;
        std::ofstream(file) << total << "\n";
        return 0;
    }
    if (command == "show" && argc == 2) {
        std::map<std::string, long> counters;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(directory, missing)) {
            counters[entry.path().filename().string()] = read_counter(entry.path());
        }
        const std::string suffix = unit().empty() ? "" : " " + unit();
        for (const auto& [name, value] : counters) std::cout << name << ": " << value << suffix << "\n";
        return 0;
    }
    return usage_error("usage: tally add NAME N | tally show");
}
