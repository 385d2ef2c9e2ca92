// Files and folders of the environment object.
#include <filesystem>
#include <system_error>

#include "foundation/r_base.h"

namespace fs = std::filesystem;

namespace korvane {

bool Tos::MakeDirectory(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (fs::is_directory(dir, ec)) return true;
  log("?? make directory failed: " + dir);
  return false;
}

} // namespace korvane
