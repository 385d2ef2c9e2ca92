#pragma once
// Shared by the terrain tests: GDAL's Python bindings that make fixture
// rasters, and gdallocationinfo, which reads them back at map positions.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
class TTerRead;
class TgobArray;
} // namespace korvane

namespace kvterrain {

// The Python that has GDAL's bindings; empty when none has.
const std::string& gdalPython();
// Runs a Python script; its standard error when it fails, else empty.
std::string runPython(const std::string& script);
// gdallocationinfo -valonly -geoloc of every position, in order; empty on failure.
std::vector<double> gdalValues(const std::string& file,
                               const std::vector<std::pair<double, double>>& xy);

// A one-band Float32 GeoTIFF in the British grid made with gdal_create and
// gdal_calc.py: cols x rows cells of `cell` metres whose upper-left corner is
// (ulx, uly); `calc` is a numpy expression of the cell centre X and Y. False
// with the cause in `why`.
bool makeRaster(const std::string& file, double ulx, double uly, int cols, int rows, double cell,
                const std::string& calc, std::string& why);
// An ESRI ASCII grid cut from a raster with gdal_translate -srcwin; extra
// options (such as -a_nodata) go before the file names.
bool cutAscii(const std::string& raster, const std::string& out, int xoff, int yoff, int cols,
              int rows, const std::vector<std::string>& extra = {});

// The four 200 x 200-cell quarters of a 400 x 400-cell raster written as the
// program's own terrain files SU00, SU10, SU01 and SU11 in `dir` (made when
// missing). False with the cause in `why`.
bool writeTerQuarters(const std::string& raster, const std::string& dir, std::string& why);

// The root mean square of the terrain file's nodes less the raster's values
// at them, over the nodes where the raster holds at least `floor` and the
// file is not the no-data -999; `n` is their count. Negative when GDAL
// cannot be read.
double terrainRms(korvane::TTerRead& t, const std::string& raster, double floor, int& n);

// A 3-arc-second SRTM tile N51W002 written by GDAL's SRTMHGT driver to
// `file`, heights 100 + 0.5 a column east + 0.25 a row north. Python's
// standard error when it fails, else empty.
std::string makeSrtmTile(const std::string& file);

// A level's lines: how many, and their length.
struct TlevelLines {
  int lines = 0;
  double length = 0;
};
// gdal_contour's lines of an ESRI grid every `step` (written to dir +
// "g.gpkg"), clipped to the box of its nodes (gdal_contour runs its lines on
// half a cell to the edge of the raster's box, where ours end at the outer
// nodes), by level; why is set when gdal_contour or the clipping fails.
std::map<long, TlevelLines> gdalContourLines(const std::string& asc, const std::string& dir,
                                             double step, double x1, double y1, double x2,
                                             double y2, std::string& why);
// The lines of line objects by level (their heights rounded).
std::map<long, TlevelLines> levelLines(korvane::TgobArray& g);

} // namespace kvterrain

#define KV_NEED_GDAL_PYTHON()                                                                      \
  do {                                                                                             \
    if (kvterrain::gdalPython().empty()) GTEST_SKIP() << "python3-gdal is not installed";          \
    KV_NEED_TOOL("gdallocationinfo");                                                              \
  } while (0)
