#pragma once
// GeoTIFF georeference of TIFF files for the raster manager: reads the pixel
// scale and tie point of a file's first image directory, and georeferences an
// existing TIFF by giving that directory the pixel scale, tie point and geo
// keys (raster type PixelIsArea, the EPSG code when known). The first
// directory is the one every GeoTIFF reader takes; later directories (image
// pyramids, further pages) are neither read nor changed.
//
// The extent is in map units: x1 the west edge, y2 the north edge (outer
// pixel borders), mp the width of one pixel; x2 and y1 follow from the size.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TgeoTiff : public TzqObject {
public:
  const char* moduleName() const override { return "r_geoTiff"; }

  // Reads the georeference. True when a pixel scale above 0 was found with a
  // tie point; mp 1, x1 and y2 0 otherwise (false, the cause in err()). A
  // tie point on the raster position (I, J) and a PixelIsPoint raster type
  // (the tie point is a pixel centre) are moved to the outer corner. A
  // model transformation (34264) without rotation terms places the image
  // as a pixel scale and tie point would; a rotated, sheared or south-up
  // image (rotation terms, a positive pixel height or a negative scale
  // height) is refused with the reason in err() and `unplaceable` set.
  // Afterwards x2, y1, width, height and imageDescription hold the rest.
  bool getcalibration(const std::string& filename, double& mp, double& x1, double& y2);
  // Gives the first image directory of a classic TIFF the georeference of an
  // image whose west edge is x1 and north edge y2 at mp per pixel: the
  // directory is rewritten at the end of a copy of the file, with every
  // other entry kept and any earlier georeference replaced, and the copy
  // replaces the file only when complete. epsg > 0 is written as the
  // coordinate system (4326 geographic, any other code projected). False,
  // the file unchanged, when it is no classic TIFF or cannot be rewritten.
  bool setcalibration(const std::string& filename, double mp, double x1, double y2,
                      int32_t epsg = 0);

  double x2 = 0, y1 = 0;        // east and south edges found by the reader
  double mpy = 0;               // pixel height found by the reader (mp when not given)
  std::string imageDescription; // ImageDescription (270); empty when none
  bool unplaceable = false;     // the last read met a rotated or south-up georeference
  int32_t width = 0;            // ImageWidth (256) of the first directory
  int32_t height = 0;           // ImageLength (257) of the first directory
};

} // namespace korvane
