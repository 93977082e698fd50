// The project directory as the build compiled it in.
#include "golden/project_dir.hpp"
#include "runner/values/utf8_path.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {

std::filesystem::path project_dir() { return path_from_utf8(GOLDEN_PROJECT_DIR); }

}  // namespace golden::suite
