#pragma once
// Bitmap operations of the point calibrations (TBMoperations): four-corner
// rectification of a scan through four reference points, saving a bitmap as
// a calibrated image (image, world file and calibration block, each written
// whole or not at all), and the outlines of a monochrome bitmap's set pixels
// as world rings. Also the calibration point record the calibration panels
// share, and the pixel budget of every bitmap these utilities make.
//
// Main thread only. Failures return false with the cause in err().
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tbitmap;
class TdibSection;

// One calibration point: where it is to go on the ground, where the image's
// present calibration puts it, its pixel, and its place in the preview.
struct TcalPoint {
  double targetx = 0, targety = 0;  // world position it is to receive
  double imagex = 0, imagey = 0;    // world position under the present calibration
  int32_t column = 0, row = 0;      // pixel, 0 at the left and the top
  int32_t screenx = 0, screeny = 0; // preview pixel
};

// The most pixels one new bitmap of these utilities may have: the smaller
// of a gigapixel and what the machine's available memory holds at
// bytesPerPixel (a quarter of it, leaving room for the source and encoder).
int64_t bitmapPixelBudget(int32_t bytesPerPixel);
// Empty when a width x height bitmap fits the budget; else the message
// naming its size and the budget.
std::string bitmapTooLarge(double width, double height, int32_t bytesPerPixel);

// True for names of the image types the calibrated writers make: BMP, TIFF, JPEG.
bool isCalibratedImageName(const std::string& filename);

class TBMoperations : public TzqObject {
public:
  const char* moduleName() const override { return "r_bmOperations"; }

  // Writes bm under filename (BMP, TIFF or JPEG by the extension) with its
  // world file for the bottom-left corner (x1, y1) and mp metres per pixel
  // and its calibration block; an image open in the image manager takes the
  // new calibration. False, with the file named in the cause, when the name
  // is of another type, the bitmap is empty, the calibration is not finite
  // and above 0, or a file could not be written.
  bool saveas(Tbitmap& bm, double x1, double y1, double mp, const std::string& filename);
  // Rectifies bm through cp (top left, top right, bottom right, bottom left)
  // and saves the result under filename with a margin of 5 pixels, white
  // where the image does not reach. False (nothing written) when the points
  // make no usable mapping or the output would exceed the pixel budget, or
  // when saving fails.
  bool fourcorners(Tbitmap& bm, const std::string& filename);
  // The rectified bitmap alone, with its bottom-left corner and pixel size;
  // false (result empty) as fourcorners.
  bool rectify(Tbitmap& bm, std::unique_ptr<Tbitmap>& result, double& left, double& bottom,
               double& mp);
  // The outlines of the set pixels of a 1-bit bitmap as world rings through
  // the pixel centres, (x1, y2) the bitmap's top-left corner. True when at
  // least one ring results.
  bool flood(const TdibSection& mono, double x1, double y2, double mp, TpolyXyValues& out);

  TcalPoint cp[4];       // top left, top right, bottom right, bottom left
  int64_t maxPixels = 0; // a caller's cap on the output's pixels; 0: the memory budget
};

} // namespace korvane
