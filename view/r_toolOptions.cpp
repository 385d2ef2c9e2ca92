#include "view/r_toolOptions.h"

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"

namespace korvane {

const std::vector<TtoolOptionKey>& toolOptionKeys() {
  static const std::vector<TtoolOptionKey> keys = {
      {"units", "linear", 'i', "2"},
      {"units", "area", 'i', "102"},
      {"units", "decplaces", 'i', "2"},
      {"units", "area decplaces", 'i', "2"},
      {"options", "show polygon area", 'b', "no"},
      {"options", "show area", 'b', "no"},
      {"options", "show guides", 'b', "no"},
      {"options", "show distance", 'b', "no"},
      {"options", "show segments", 'b', "no"},
      {"options", "snap to existing", 'b', "no"},
      {"options", "infill vertices", 'b', "no"},
      {"options", "automatic digitizing", 'b', "no"},
      {"options", "cutter snap to existing", 'b', "no"},
      {"options", "cutter infill vertices", 'b', "no"},
      {"options", "cutter automatic digitizing", 'b', "no"},
      {"options", "snap to grid", 'b', "no"},
      {"options", "grid", 'f', "5"},
      {"options", "with cursor circle", 'b', "no"},
      {"options", "cursor circle", 'f', "10"},
      {"options", "drag influence range", 'i', "0"},
      {"options", "select buffer range", 'f', "25"},
      {"options", "close line gaps", 'b', "no"},
      {"options", "flood to edge", 'b', "no"},
      {"options", "cutter width", 'f', "0"},
      {"options", "cutter mode", 'i', "2"},
      {"options", "retain cutter islands", 'b', "no"},
      {"options", "add brush diameter", 'f', "40"},
      {"options", "erase brush diameter", 'f', "40"},
      {"options", "modify brush diameter", 'f', "40"},
      {"options", "add brush in metres", 'b', "no"},
      {"options", "erase brush in metres", 'b', "no"},
      {"options", "modify brush in metres", 'b', "no"},
      {"options", "add brush shape", 'i', "0"},
      {"options", "erase brush shape", 'i', "0"},
      {"options", "modify brush shape", 'i', "0"},
      {"options", "add brush clip", 'b', "no"},
      {"options", "erase brush clip", 'b', "no"},
      {"options", "add brush clip to live", 'b', "no"},
      {"options", "modify brush clip to live", 'b', "no"},
      {"options", "add brush clip to existing", 'b', "no"},
      {"options", "modify brush clip to existing", 'b', "no"},
      {"options", "add brush allow overlaps", 'b', "no"},
      {"options", "allow new islands", 'b', "no"},
      {"options", "allow modified islands", 'b', "no"},
      {"options", "query layers", 's', "live layer"},
      {"options", "query object type", 's', "all"},
      {"options", "picker", 's', ""},
      {"options", "auto-increment id", 'b', "no"},
      {"options", "point uid", 'u', "2000000000"},
      {"options", "line uid", 'u', "1000000000"},
      {"options", "polygon uid", 'u', "0"},
      {"options", "text uid", 'u', "3000000000"},
      {"options", "text autosize", 'b', "yes"},
      {"options", "text height", 'f', "5"},
      {"options", "temp cutter width", 'f', "0"},
      {"options", "temp cutter option", 'i', "0"},
      {"options", "buffer width", 'f', "10"},
      {"options", "buffer option", 'i', "0"},
      {"options", "buffer numbers", 'i', "1"},
      {"options", "retain original polygons", 'b', "yes"},
      {"options", "merge", 's', "all"},
      {"options", "sliver size", 'f', "50"},
      {"options", "absorb slivers", 'b', "yes"},
  };
  return keys;
}

std::string toolOptionsPath(const std::string& configDir) {
  if (configDir.empty()) return kToolOptionsFile;
  if (configDir.back() == '/') return configDir + kToolOptionsFile;
  return configDir + "/" + kToolOptionsFile;
}

std::unique_ptr<TZQini> openToolOptions(const std::string& configDir) {
  return std::make_unique<TZQini>(toolOptionsPath(configDir));
}

bool readYesNo(const TZQini& ini, const std::string& group, const std::string& key, bool def) {
  const std::string v = ini.readString(group, key, def ? "yes" : "no");
  return v == "yes";
}

bool writeYesNo(TZQini& ini, const std::string& group, const std::string& key, bool value) {
  return ini.writestring(group, key, value ? "yes" : "no");
}

void readToolUnits(const TZQini& ini, TunitsRec& units) {
  units.LinearUnits = ini.readInteger("units", "linear", u_metric_m);
  units.AreaUnits = ini.readInteger("units", "area", 102);
  units.LinearDecPlaces = ini.readInteger("units", "decplaces", 2);
  units.areaDecPlaces = ini.readInteger("units", "area decplaces", 2);
}

const char* styleUidKey(int32_t objectType) {
  switch (objectType) {
  case o_point:
    return "point uid";
  case o_line:
    return "line uid";
  case o_polyGon:
    return "polygon uid";
  case o_text:
    return "text uid";
  default:
    return "";
  }
}

uint32_t currentStyleUid(const TZQini& ini, int32_t objectType) {
  switch (objectType) {
  case o_point:
    return ini.readCardinal("options", "point uid", 2000000000u);
  case o_line:
    return ini.readCardinal("options", "line uid", 1000000000u);
  case o_polyGon:
    return ini.readCardinal("options", "polygon uid", 0u);
  case o_text:
    return ini.readCardinal("options", "text uid", 3000000000u);
  default:
    return 0;
  }
}

} // namespace korvane
