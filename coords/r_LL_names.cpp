// Names and codes of coordinate systems: projString, projCode, writeWKT.
#include <string>

#include "coords/r_LL.h"
#include "foundation/r_os_numbers.h"
#include "storage/r_sqlite.h"
#include "platform/core/pl_save.h"

namespace korvane {

std::string projString(int32_t, int32_t epsgcode) {
  int32_t type = p_epsg;
  if (epsgcode == 0 || epsgcode == 27700)
    type = p_UKgrid;
  else if (epsgcode == 2154)
    type = 500;
  else if (epsgcode == 2157)
    type = p_irishtm;
  else if (epsgcode == 3857)
    type = 69;
  else if (epsgcode >= 3942 && epsgcode <= 3950)
    type = epsgcode - 3400;
  else if (epsgcode == 4326)
    type = p_latlong_wgs84;
  else if (epsgcode == 28992)
    type = 70;
  else if (epsgcode == 29902)
    type = p_irish;
  switch (type) {
  case p_irish:
    return "Irish National Grid";
  case p_irishtm:
    return "Irish Transverse Mercator";
  case 69:
    return "Web Psuedo-Mercator";
  case 70:
    return "Netherlands RD New";
  case p_latlong_wgs84:
    return "Lat/Long (WGS84)";
  case 500:
    return "France RGF93 / Lambert-93";
  case p_epsg:
    return "EPSG:" + std::to_string(epsgcode);
  case p_UKgrid:
    return "Great Britain National Grid";
  default:
    return "France RGF93 v1 / CC" + std::to_string(type - 500);
  }
}

void projCode(const std::string& s, int32_t& projType, int32_t& epsgcode) {
  epsgcode = 0;
  if (s == "UK National Grid" || s == "Great Britain National Grid")
    projType = p_UKgrid;
  else if (s == "Irish National Grid")
    projType = p_irish;
  else if (s == "Irish Transverse Mercator")
    projType = p_irishtm;
  else if (s == "Unspecified XY")
    projType = p_genericXY;
  else if (s == "Lat/Long (WGS84)")
    projType = p_latlong_wgs84;
  else if (s == "Web Psuedo-Mercator")
    projType = 69;
  else if (s == "Netherlands RD New")
    projType = 70;
  else if (s == "France RGF93" || s == "France RGF93 / Lambert-93")
    projType = 500;
  else if (s.rfind("France RGF93 v1", 0) == 0)
    projType = 500 + (s.size() >= 2 ? osNumbers().StrToInt(s.substr(s.size() - 2)) : 0);
  else if (s.find("EPSG") != std::string::npos) {
    projType = p_epsg;
    epsgcode = s.size() > 5 ? osNumbers().StrToInt(s.substr(5)) : 0;
  } else if (s.find("CRS") != std::string::npos) {
    projType = p_epsg;
    epsgcode = s.size() > 4 ? osNumbers().StrToInt(s.substr(4)) : 0;
  }
  switch (projType) {
  case p_UKgrid:
    epsgcode = 27700;
    break;
  case p_irish:
    epsgcode = 29902;
    break;
  case p_irishtm:
    epsgcode = 2157;
    break;
  case 69:
    epsgcode = 3857;
    break;
  case 70:
    epsgcode = 28992;
    break;
  case p_genericXY:
    epsgcode = 0;
    break;
  case p_latlong_wgs84:
    epsgcode = 4326;
    break;
  case 500:
    epsgcode = 2154;
    break;
  default:
    if (projType >= 542 && projType <= 550) epsgcode = projType + 3400;
  }
}

bool writeWKT(int32_t epsgCode, const std::string& target) {
  Tepsg2 e(epsgDatabasePath());
  const std::string wkt = e.getWKT(epsgCode);
  if (wkt.empty()) return false;
  // Saved by rename; a folder that is missing or not writable is a failure,
  // not a file written.
  std::string why;
  return platform::saveFileBytes(target, wkt, why);
}

} // namespace korvane
