#pragma once
// Raster to vector. `Tr2v` turns a calibrated image into drawing objects in
// two ways: thinning a one-bit image to one-pixel lines and tracing them
// (optionally building polygons from the lines), and following the pixel
// edges between regions of different value (`simple`, for 1-, 8- and 24-bit
// images). `TpolyPts` holds the traced rows as 16-bit pixel points in large
// blocks, with the nodes at the rows' ends.
//
// Pixels and the world: pixel (c, r) covers x from left + c·mp to
// left + (c + 1)·mp and y from top − (r + 1)·mp to top − r·mp. A traced
// centre-line point lies at its pixel's centre; a pixel-edge corner (X, Y)
// is (left + X·mp, top − Y·mp); a temporary line is burnt into the pixels
// that contain its points.
//
// One-bit pixels are the bitmap's own bits, most significant bit leftmost.
// Images wider or taller than 65,535 pixels are refused before any work.
// Main thread only; progress repaints the busy window and Escape stops a
// conversion between two image rows.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TdibSection;
class TgobArray;
class TlinksLite;

struct PointRec {
  uint32_t start = 0;    // sequence number of the row's first point
  uint32_t count = 0;    // points in the row
  bool deleted = false;  // withdrawn; its points stay stored
  int32_t startNode = 0; // node at the first point
  int32_t endNode = 0;   // node at the last point; valid once settled
};

struct NodeRec {
  uint16_t x = 0, y = 0; // pixel column and row
  uint16_t count = 0;    // row ends attached (saturates at 65535)
};

class TpolyPts : public TzqObject {
public:
  static constexpr uint32_t blockPoints = 1000000;

  TpolyPts();
  ~TpolyPts() override;
  const char* moduleName() const override { return "r_geomBits"; }

  // Frees every block and empties rows and nodes; numbering starts at 0 again.
  void clear();
  // A new empty row; returns its index.
  int32_t newRow();
  void deleteRow(int32_t row);
  // Appends a point to the newest row. A row's first point is moved onto the
  // lowest-numbered node within one pixel (both axes), else makes a node;
  // the previous row's end node is settled then. False (nothing stored)
  // without a row or when memory for a new block cannot be had.
  bool add(uint16_t x, uint16_t y);
  void getXY(int32_t row, int32_t index, uint16_t& x, uint16_t& y) const;
  void setXY(int32_t row, int32_t index, uint16_t x, uint16_t y);
  // Settles the node at the row's last point; nothing for a row without points.
  void setEndNode(int32_t row);
  int32_t getRlength(int32_t row) const { return int32_t(a[size_t(row)].count); }
  int32_t rowcount() const { return frows; }
  uint32_t pointCount() const { return cnt; }
  size_t blockCount() const { return mem.size(); }

  std::vector<PointRec> a;
  std::vector<NodeRec> node;

private:
  int32_t addNode(uint16_t& x, uint16_t& y);
  int32_t frows = 0;
  uint32_t cnt = 0;
  std::vector<std::unique_ptr<uint16_t[]>> mem;  // blocks of blockPoints (x, y) pairs
  std::unordered_map<uint32_t, int32_t> fnodeAt; // pixel (x << 16 | y) -> node
};

// Result codes of a conversion (`Tr2v::error`).
constexpr int32_t err_abort = 1, err_notmono = 2, err_empty = 3, err_nopolys = 4,
                  err_notcalibrated = 5, err_toolarge = 6, err_notread = 7;
// The largest image side the converter takes, in pixels.
constexpr int32_t r2vMaxSide = 65535;

class Tr2v : public TzqObject {
public:
  Tr2v();
  ~Tr2v() override;
  const char* moduleName() const override { return "r_geomBits"; }

  // Normalises a one-bit bitmap so that set bits are black (palette entry 1
  // black, entry 0 white), inverting the bits when entry 0 was dark.
  void checkMono(TdibSection& bm);
  // Option 0 keeps outline pixels, 1 thins to one-pixel lines (Zhang and
  // Suen with Lü and Wang's three-neighbour rule, which keeps diagonal
  // strokes two pixels thick; each line end then runs on along the line to
  // the end of its stroke), 2 removes redundant corner pixels and marks
  // junctions. One-bit bitmaps only; stops between rows on Escape.
  void Thin(TdibSection& bm, int32_t option);
  // Traces a bitmap thinned by options 1 and 2 into line objects appended
  // to g (none: only the point stores are filled). Clears every traced pixel.
  void ThinnedToVec(TdibSection& bm, double leftx, double topy, double mp, TgobArray* g);
  // The thinned pipeline on a one-bit image whose top-left corner is at
  // (leftx, topy). Success replaces g's objects by lines, or polygons with
  // asPolys; any failure (error set, cause in the error text) leaves g as it
  // was. Without g the bitmap is only thinned, with err_abort.
  bool convert(TdibSection& bm, double leftx, double topy, double mp, TgobArray* g);
  // Loads a calibrated one-bit BMP or TIFF and runs the thinned pipeline.
  bool convert(const std::string& filename, TgobArray& g);
  // Loads a calibrated one-bit image into `bitmap()`; none on failure.
  TdibSection* Open(const std::string& filename, double& leftx, double& topy, double& mp);
  // Boundaries between regions of different value of a 1-, 8- or 24-bit
  // image, as lines or (asPolys) polygons with a "colour" column holding the
  // region's colour (red + 256·green + 65536·blue). False with g as it was
  // on abort (err_abort) and for images over 65,535 pixels a side
  // (err_toolarge); false with g empty for other depths (err_notmono) and
  // when no boundary was found (err_empty).
  bool simple(TdibSection& bm, double leftx, double topy, double mp, TgobArray& g);

  bool aborted() const { return fabort; }
  TdibSection* bitmap() { return fbm.get(); }
  // A one-line reason for the last failure, for the user ("nothing traced" ...).
  std::string reason() const;
  // Traces that failed in the last tracing (logged, not shown one by one).
  int32_t failedTraces = 0;
  // The cause of the last failure (kept after the procedure ends); empty on success.
  std::string message;
  // Records a cause: message and error text.
  void note(const std::string& text);

  std::vector<uint8_t> buf; // junction mask: height rows of ceil(width / 8) bytes, MSB leftmost
  int32_t bufRow = 0;       // bytes per junction-mask row
  std::unique_ptr<TpolyPts> a, b;
  int32_t lastP = -1;
  std::string lasts;
  bool fabort = false;
  std::unique_ptr<TlinksLite> nal;
  std::unique_ptr<TdibSection> fbm;
  int32_t error = 0;
  TgobArray* tempLines = nullptr; // borrowed for one call
  double smallestPoly = 0;        // square world units; set by convert
  int32_t smallestPolyPixels = 0; // 0 off
  bool asPolys = false;
  bool RemoveSelfBorders = true;
  bool withBounds = false;
  bool deleteDangles = true;
  bool tidyLines = true;
  bool withIslands = true;

  void progress(double fraction, const std::string& caption);

private:
  bool sizeOk(const TdibSection& bm);
  void burnTempLines(TdibSection& bm, double leftx, double topy, double mp);
  void traceJunctions(TdibSection& bm);
  void traceFree(TdibSection& bm);
  void cleanUp();
  void buildPolys(TgobArray& g);
};

} // namespace korvane
