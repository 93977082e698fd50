// The project directory as the build compiled it in.
#include "tests/support/project_dir.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {

std::filesystem::path project_dir() { return GOLDEN_PROJECT_DIR; }

}  // namespace golden::suite
