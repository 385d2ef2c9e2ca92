// The ".prj" writer of calibrated images.
#include "web/r_imagePrj.h"

#include <filesystem>

#include "coords/r_LL.h"
#include "platform/core/pl_save.h"

namespace korvane {

const char* const ukPrj =
    "PROJCS[\"British_National_Grid\",GEOGCS[\"GCS_OSGB_1936\",DATUM[\"D_OSGB_1936\","
    "SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",400000.0],PARAMETER[\"False_Northing\",-100000.0],"
    "PARAMETER[\"Central_Meridian\",-2.0],PARAMETER[\"Scale_Factor\",0.9996012717],"
    "PARAMETER[\"Latitude_Of_Origin\",49.0],UNIT[\"Meter\",1.0]]";

bool writeImagePrj(const std::string& imageName, int32_t projType, int32_t epsgCode,
                   std::string& error) {
  const std::string prj = std::filesystem::path(imageName).replace_extension(".prj").string();
  if (projType == p_UKgrid || epsgCode == 27700) {
    std::string why;
    if (platform::saveFileBytes(prj, ukPrj, why)) return true;
    error = "cannot write \"" + prj + "\": " + why;
    return false;
  }
  if (epsgCode <= 0) return true;
  if (writeWKT(epsgCode, prj)) return true;
  error = "no projection text for EPSG " + std::to_string(epsgCode);
  return false;
}

} // namespace korvane
