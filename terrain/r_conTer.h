#pragma once
// Terrain from contours (TconTer): the line objects of a drawing file or
// shapefile, each with its height in a column, are painted into a raster of
// ten pixels per grid cell whose colours encode the heights; every grid node
// then sends eight straight probes through itself in random directions, reads
// the heights where they cross contours, smooths each profile and takes its
// value at the node. The mean over the probes that met a contour is the
// node's height; a node no probe connects keeps the grid's no-data height.
//
// Raster pixels: white (all channels 255) is "no contour"; any other pixel
// holds (height in centimetres + encodeOffset) as red + 256 green + 65536
// blue, so heights from -10,000 m to 157,772.14 m are encoded.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TTer;
class TgobArray;
class TrawBitmap24;

class TconTer : public TzqObject {
public:
  static constexpr int32_t pixCell = 10;               // raster pixels per grid cell
  static constexpr int64_t encodeOffset = 1000000;     // centimetres added before encoding
  static constexpr int64_t maxRasterBytes = 256 << 20; // largest height raster made
  static constexpr uint64_t defaultSeed = 0x5eed;      // the probe directions' seed

  TconTer();
  ~TconTer() override;
  const char* moduleName() const override { return "r_conTer"; }

  // Reads the contour file (a drawing file or shapefile) into a new drawing;
  // false, with no drawing, for any other file or one that cannot be read.
  bool setFile(const std::string& filename);
  const std::string& contourFile() const { return fname; }
  // Makes ter() from the drawing with the given cell (map units). False, with
  // the cause in err(), without a drawing, for a cell that is not above 0, or
  // when the raster would pass maxRasterBytes (the message names the finest
  // cell that fits); nothing is allocated then.
  bool make(double cell);
  TTer* ter() const { return fter.get(); }
  // The raster's bytes for a cell over the drawing's extent (-1 without one).
  int64_t rasterBytes(double cell) const;

  std::string fname;
  std::unique_ptr<TTer> fter;       // the grid made by make
  std::unique_ptr<TgobArray> g;     // the contour drawing
  std::unique_ptr<TrawBitmap24> bm; // the height raster, kept after make
  int32_t dataCol = -10;            // column holding each line's height (caption)
  uint64_t seed = defaultSeed;      // the probe directions start from it on each make
  int32_t linesPainted = 0;         // lines with a height, painted by the last make
  int32_t linesWithoutHeight = 0;   // lines whose height text is not a number
  int32_t linesOutOfRange = 0;      // lines whose height cannot be encoded, left out
  int32_t nodesWithoutData = 0;     // nodes no probe connected to a contour

private:
  struct Extent {
    double x1 = 0, y1 = 0;
    int64_t cols = 0, rows = 0;
  };
  bool extent(double cell, Extent& e) const;
};

// A contour height text as a number: '.' or ',' as the decimal separator;
// false when it is not one.
bool conTerHeight(const std::string& text, double& z);

} // namespace korvane
