// The XYZ tile-service list and its default file.
#include "web/r_wmtsList.h"

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "platform/core/pl_save.h"
#include "web/r_webDeploy.h"

namespace korvane {

std::string wmtsListFile() {
  if (!osExists() || osFiles().configdir().empty()) return {};
  std::string d = osFiles().configdir();
  if (d.back() != '/') d += '/';
  return d + "WMTS.ini";
}

bool ensureWmtsList(std::string& why) {
  const std::string f = wmtsListFile();
  if (f.empty()) {
    why = "no configuration folder";
    return false;
  }
  if (osFiles().FileExists(f)) return true;
  const TwebDeploy& d = webDeploy();
  const auto section = [](const std::string& name, const std::string& url, int32_t level) {
    return "[" + name + "]\nurl=" + url + "\nlevel=" + std::to_string(level) + "\n\n";
  };
  const std::string osm = d.openStreetMap, hub = d.dataHub;
  const std::string text =
      section("Open Street Map", osm.empty() ? "" : osm + "/{Z}/{X}/{Y}.png", 19) +
      section("Open Street Map - no labels",
              osm.empty() ? "" : osm + "/osm-no-labels/{Z}/{X}/{Y}.png", 19) +
      section("Ordnance Survey",
              hub.empty() ? "" : hub + "/maps/raster/v1/zxy/Road_3857/{z}/{x}/{y}.png?key=", 16);
  return platform::saveFileBytes(f, text, why);
}

void getWMTSlist(TStrings& list) {
  list.clear();
  std::string why;
  if (!ensureWmtsList(why)) {
    log("WMTS.ini: " + why);
    return;
  }
  TZQini ini(wmtsListFile(), true);
  ini.ReadSections(list);
}

std::string serviceUrl(const std::string& name, int32_t& zoomLimit) {
  zoomLimit = 19;
  const std::string f = wmtsListFile();
  if (f.empty() || !osFiles().FileExists(f)) return {};
  TZQini ini(f, true);
  zoomLimit = ini.readInteger(name, "level", 19);
  return ini.readString(name, "url", "");
}

} // namespace korvane
