#pragma once
// The conversions of the Utilities tab's 3D terrain section, as routines that
// run without any window: ESRI ASCII grids to terrain files, spot heights
// (".csv" with a header, ".xyz" with commas or blanks) read into points, a
// triangulation sampled onto a terrain file, extracts of a terrain file or
// of a terrain set, contours of either, and the shaded bitmap's size and
// georeferenced save. Each returns false with the cause in `why` and leaves
// no partial output file behind.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class TTerRead;
class TterSet;
class Tslope;
class Ttri;
class TprogressReport;
class Tbm24;
class Tbitmap;

// Largest grids and bitmaps the section makes.
constexpr int64_t terMaxSide = 100000;           // columns or rows of a terrain file made
constexpr int64_t terMaxNodes = 200000000;       // nodes of one terrain file made
constexpr int32_t terMaxBitmapSide = 20000;      // pixels a side of a shaded bitmap
constexpr int64_t terMaxBitmapBytes = 400 << 20; // pixel memory of a shaded bitmap

// ESRI ASCII grid to terrain file: the grid's columns, rows, left, bottom and
// step; cells holding the grid's no-data value stay -999.
bool terImportAsc(const std::string& source, const std::string& target, std::string& why);

// What a spot-height file gave.
struct TspotHeights {
  Txyzvalues points;
  int64_t lines = 0; // data lines (the header not counted)
  int64_t blank = 0; // blank lines skipped
  int64_t bad = 0;   // lines skipped: a field missing or not a finite number
  std::string why;   // the refusal, when the file is refused
  // "N blank and M non-numeric lines were skipped", empty when none were.
  std::string skippedText() const;
};

// Reads spot heights from the text of a file. With a header (".csv" and
// ".loc" files) its comma-separated, quote-aware names give the columns of
// the named x, y and z fields (exact names, blanks and quotes around them
// dropped); a header lacking one is refused. Without one (".xyz") the first
// three fields are x, y and z, separated by commas when the first line holds
// one, else by blanks or tabs. Numbers use '.'; blank lines and lines whose
// x, y or z is missing or not a finite number are skipped and counted.
bool readSpotHeights(const std::string& text, bool withHeader, const std::string& xField,
                     const std::string& yField, const std::string& zField, TspotHeights& out,
                     TprogressReport* progress = nullptr);
// The same from a file by its type (file_csv, file_loc, file_xyz).
bool readSpotHeightsFile(const std::string& file, const std::string& xField,
                         const std::string& yField, const std::string& zField, TspotHeights& out,
                         TprogressReport* progress = nullptr);
// The header names of a spot-height CSV file, in order.
std::vector<std::string> spotHeaderNames(const std::string& file);
// The list position of a name, ignoring letter case; 0 when absent.
int32_t spotFieldIndex(const std::vector<std::string>& names, const std::string& want);

// The grid of a triangulation's samples: left and bottom taken down to a
// multiple of the cell, right and top up to one.
struct TterGridBox {
  double left = 0, bottom = 0, right = 0, top = 0;
  int64_t cols = 0, rows = 0;
};
// False with `why` for a cell that is not a positive number, an empty or
// inverted box, or more nodes than the limits allow.
bool terSnapGrid(double x1, double y1, double x2, double y2, double cellsize, TterGridBox& g,
                 std::string& why);
// Samples the triangulation at the grid's nodes into a terrain file: the
// height of the triangle holding a node, -999 outside every real triangle.
bool terTriToTer(Ttri& tri, const std::string& target, double x1, double y1, double x2, double y2,
                 double cellsize, std::string& why, TprogressReport* progress = nullptr);

// The source of an extract: its cell, its node extent and its node heights.
struct TterExtractSource {
  double k = 0;
  double left = 0, bottom = 0, right = 0, top = 0; // outer nodes
  // The height of the source node (col, row) counted from (left, bottom).
  std::function<double(int64_t col, int64_t row)> node;
};
TterExtractSource terFileSource(TTerRead& ter);
// The GB terrain set's nodes; initView is called for the extract's box.
TterExtractSource terSetSource(TterSet& set);
// The box snapped to the source's nodes and clipped to it. False with `why`
// for an empty or inverted box, one outside the source, or one too large.
bool terExtractBox(const TterExtractSource& s, double x1, double y1, double x2, double y2,
                   TterGridBox& g, std::string& why);
bool terMakeExtract(TterExtractSource& s, const std::string& target, double x1, double y1,
                    double x2, double y2, std::string& why, TprogressReport* progress = nullptr,
                    TterSet* prepare = nullptr);

// Contours every `spacing` metres into `g` (its contents replaced): of a
// terrain file over its whole extent, or of a terrain set over a box.
bool terFileContours(TTerRead& ter, double spacing, bool singleOnly, bool withZero, TgobArray& g,
                     std::string& why);
bool terSetContours(TterSet& set, double x1, double y1, double x2, double y2, double spacing,
                    bool singleOnly, bool withZero, TgobArray& g, std::string& why);

// The shaded bitmap's height for a width over an area; false with `why`
// (naming the size) for a width or height outside 1..terMaxBitmapSide or
// pixel memory beyond terMaxBitmapBytes.
bool terBitmapSize(int64_t width, double x1, double y1, double x2, double y2, int32_t& height,
                   std::string& why);
// Hill shading of a terrain file or set over an area into a white bitmap of
// that width (sized by terBitmapSize). `image`, when given, is drawn first.
bool terShadeBitmap(TTerRead* ter, TterSet* set, double x1, double y1, double x2, double y2,
                    int32_t width, Tbm24& out, std::string& why, const Tbitmap* under = nullptr,
                    int32_t option = 3, int32_t intensity = 100);
// The same area shaded by the terrain shading model with its settings
// (altitude colours, slope, contours, catchment, ridges). A bitmap whose
// model would pass the model's memory limit is refused before anything is
// allocated.
bool terSlopeBitmap(TTerRead* ter, TterSet* set, double x1, double y1, double x2, double y2,
                    int32_t width, Tbm24& out, Tslope& model, std::string& why);
// Saves the bitmap (BMP, TIFF or JPEG by the extension), its world file and
// a ".prj" of the system; all or nothing.
bool terSaveBitmap(Tbm24& bm, const std::string& target, double x1, double y1, double x2,
                   int32_t projType, int32_t epsgCode, std::string& why);

// The SRTM extract's box: tiles of the folder into the system's grid.
bool terSrtmExtract(const std::string& folder, const std::string& target, int32_t projType,
                    int32_t epsgCode, double x1, double y1, double x2, double y2, std::string& why,
                    TprogressReport* progress = nullptr);

// The EPSG code a coordinate system of the projection list brings: its own
// for the built-in ones, none (0) for "undefined XY", `epsg` for "EPSG".
int32_t terSystemEpsg(int32_t projType, int32_t epsg);

// "GB focus": the four edges rounded to whole numbers, joined by commas;
// parsed back (false for an empty or malformed text).
std::string terFocusText(double x1, double y1, double x2, double y2);
bool terParseFocus(const std::string& text, double& x1, double& y1, double& x2, double& y2);

} // namespace korvane
