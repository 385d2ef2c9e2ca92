// Project switching texts: oldProjectMessage.
#include "app/r_projectSwitch.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"

#include <filesystem>

namespace korvane {

TStrings oldProjectMessage(const std::string& filename, int32_t version) {
  const std::string v = std::to_string(version);
  const std::string stem = std::filesystem::path(filename).stem().string();
  TStrings lines;
  lines.push_back(osText().wd("project", "This project was created in") + " Korvane " + v);
  lines.push_back(osText().wd("project", "If you make any changes to this project a copy"));
  lines.push_back(osText().wd("project", "of the original will be placed in the same location"));
  lines.push_back(osText().wd("project", "with the name") + " \"" + stem + "_ZQ" + v + ".geo\"");
  return lines;
}

} // namespace korvane
