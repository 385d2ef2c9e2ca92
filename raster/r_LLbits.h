#pragma once
// Raster reprojection: a georeferenced bitmap turned from one coordinate
// system into another. The source is cut into a grid of cells whose corners
// are converted exactly; each cell is split along its diagonal from lower
// left to upper right and each half mapped affinely onto its converted
// corners, the target pixels taking the source pixel under their centres.
// The target keeps the source's width in pixels. Use: set sLL and tLL, then
// setsource, convert, saveToFile.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TdibSection;
class TlatLong2;

class TLLbits : public TzqObject {
public:
  TLLbits();
  ~TLLbits() override;
  const char* moduleName() const override { return "r_LLbits"; }

  // Takes a source bitmap (kept by the caller) whose lower-left corner is
  // (x1, y1) at mp source units per pixel, sizes the target to the box of the
  // source points that convert into the target system's valid area (all
  // points that convert where none is valid) and fills it white. False (no
  // target) for an empty bitmap, mp <= 0, missing systems, a source that
  // does not convert at all, or a target of more than sixteen times the
  // source's pixels (at least 2^26, at most 2^28), refused before allocation.
  bool setsource(TdibSection* bm, double x1, double y1, double mp);
  // Fills the target in two passes over grids of c - 1 and c cells a side,
  // progress 0 to 50 and 50 to 100, then 0. A cell with a corner that does
  // not convert is left undrawn. Nothing without a source.
  void convert();
  // Saves the target through the raster manager with its georeference (the
  // lower-left corner of its pixels and tmp), the target system's EPSG code
  // in GeoTIFF keys. False when there is no target or it cannot be written.
  bool saveToFile(const std::string& filename);
  TdibSection* target() const { return tbm.get(); }
  // Bottom edge of the target's pixels: ty2 - height x tmp.
  double targetBottom() const;

  int32_t c = 20;           // cells per side of the finer grid
  double sx1 = 0, sy1 = 0;  // source lower-left corner, source units
  double sx2 = 0, sy2 = 0;  // source upper-right corner
  double smp = 0;           // source units per pixel
  double tmp = 0;           // target units per pixel
  double tx1 = 0, ty1 = 0;  // target extent: lower-left corner, target units
  double tx2 = 0, ty2 = 0;  // upper-right corner
  TlatLong2* sLL = nullptr; // source system, not owned
  TlatLong2* tLL = nullptr; // target system, not owned
  int64_t cellsSkipped = 0; // cells left undrawn by the last convert

private:
  bool transform(double x, double y, double& X, double& Y);
  void pass(int32_t n, int32_t pcStart);

  TdibSection* sbm = nullptr;       // source, not owned
  std::unique_ptr<TdibSection> tbm; // target, owned
};

} // namespace korvane
