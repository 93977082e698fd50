// The project directory, fixed when the suite is built: the golden files and
// the default tool build are found under it.
#pragma once

#include <filesystem>

namespace golden::suite {

std::filesystem::path project_dir();

}  // namespace golden::suite
