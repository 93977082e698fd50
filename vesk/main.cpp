// vesk: a per-user registry of listeners that messages are delivered to.
// Entry point: hands the command line to the command dispatch.
#include <string>
#include <vector>

#include "commands.hpp"
#include "platform.hpp"

int main(int argc, char** argv) {
    golden::vesk::use_binary_standard_streams();
    std::vector<std::string> args = golden::vesk::program_arguments(argc, argv);
    return golden::vesk::run_command(args);
}
