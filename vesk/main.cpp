// vesk: a per-user registry of listeners that messages are delivered to.
// Entry point: hands the command line to the command dispatch.
#include <string>
#include <vector>

#include "commands.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return golden::vesk::run_command(args);
}
