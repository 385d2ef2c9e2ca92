#pragma once
// The scripted map image: the project's layer stack drawn into a bitmap of a
// chosen size about a chosen centre and scale, saved as an image with its
// calibration (world file, and GeoTIFF keys for TIFF) and a ".prj" naming
// the map's coordinate system. A PDF target goes to the page output, which
// installs `pdfPageWriter`.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/r_object.h"
#include "web/r_imagePrj.h"

namespace korvane {

class Tproject;
class Tview;
class TdibSection;

// What a "save screen" command asked for. x, y and scale count only when
// their flags say the script gave them, so that 0 is a coordinate.
struct TimageRequest {
  std::string filename;
  int32_t width = 0, height = 0; // pixels; 0 takes the map view's (height: at its aspect)
  double x = 0, y = 0;           // centre, world units
  double scale = 0;              // 1 : scale
  double ppmm = 0;               // output pixels per mm; 0 the view's times width / view width
  bool hasX = false, hasY = false, hasScale = false;
};

class TimageSave : public TzqObject {
public:
  TimageSave() : TzqObject("") {}
  const char* moduleName() const override { return "r_imageSave"; }

  // Draws `project`'s layers as the request says, starting from the map
  // view's size, centre, scale and resolution, and writes the file with its
  // companions. False (cause in err()) for an image that cannot be held in
  // memory, a failed write, or a coordinate system whose ".prj" text is
  // unknown (the image and world file are then written). Pixels keep the
  // map view's shape (its own pixel height where it has one). Leaves the
  // calibration used in leftx, bottomy, mp and mpy.
  bool saveImage(Tproject& project, const Tview& mapView, const TimageRequest& request);

  int32_t width = 0, height = 0; // pixels of the last image
  double leftx = 0, bottomy = 0; // world position of its lower left corner
  double mp = 0;                 // metres per pixel across of the last image
  double mpy = 0;                // metres per pixel down of the last image
};

// The page output's one-page PDF of a bitmap `widthMM` wide; none until that
// subsystem installs it, and a PDF target then fails clearly.
extern std::function<bool(TdibSection& bm, const std::string& filename, double widthMM)>
    pdfPageWriter;

} // namespace korvane
