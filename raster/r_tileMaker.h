#pragma once
// The tile-set builder: a tile-set file from a folder of calibrated square
// tiles of one size and resolution, or from one large calibrated image cut
// into tiles first; the given tiles become the base level and five coarser
// levels at 2, 4, 8, 16 and 32 times its metres per pixel are rendered, each
// from the level below.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TzqTiles;
class Tbitmap;
class Twic;

class TtileMaker : public TzqObject {
public:
  TtileMaker();
  ~TtileMaker() override;
  const char* moduleName() const override { return "r_tileMaker"; }

  // From the files of `dir` with the extension of fType. False with
  // lastError() for no files, an uncalibrated file or tiles that differ in
  // size or resolution (the target is then left untouched).
  bool makeFile(const std::string& dir, const std::string& filename, int32_t fType);
  // From one large calibrated image: cut into 1000, 500 or 250 pixel TIFF
  // tiles in a work folder, then built as a folder. False when uncalibrated.
  bool makeFile(const std::string& sourceFile, const std::string& targetFile);
  const std::string& lastError() const { return ferror; }
  // The tile size the cutter uses for an image of width x height pixels.
  static int32_t cutSize(int32_t width, int32_t height);

private:
  struct rec {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  };
  bool buildFromList(const std::vector<std::string>& files, const std::string& dir,
                     const std::string& filename);
  bool addlayer(double mp);

  double defmp = 0;
  int32_t cell = 0;
  int32_t ftype = 0;
  std::unique_ptr<TzqTiles> mmt;
  std::unique_ptr<Tbitmap> bm;
  std::unique_ptr<Twic> wic;
  std::vector<uint8_t> mem;
  std::string ferror;
};

} // namespace korvane
