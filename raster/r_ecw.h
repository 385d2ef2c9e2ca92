#pragma once
// The raster side of ECW and JPEG 2000 files read through the ECW SDK: any
// pixel box of the image read into a bitmap at any size, rows of columns at
// full resolution into a bottom-up band buffer, and the part of the image
// inside a map view drawn onto the view's canvas. The SDK binding and the
// file's extent come from the graphics reader (TecwLite); without the SDK
// nothing opens and nothing is read.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class TecwLite;
class Tview;

class Tecw : public TzqObject {
public:
  Tecw();
  ~Tecw() override;
  const char* moduleName() const override { return "r_ecw"; }

  // Opens a file; afterwards fname is empty when it could not be opened.
  void setname(const std::string& filename);
  void clear();
  bool present() const;

  // Reads the image's pixel box (right and bottom exclusive) into the
  // top-left targetwidth x targetheight pixels of a 24-bit bm: straight at
  // the target's size when reducing, at the data's own size and stretched
  // when enlarging. False without a file, for a box missing the image or a
  // target too small for the size.
  bool DrawToBMP(TdibSection& bm, int32_t targetwidth, int32_t targetheight, const TRect& box);
  // Rows y to y + rows - 1 of columns xleft to xright - 1 at full resolution
  // into pt, a bottom-up buffer of `rows` rows of BMProwL bytes: line i goes
  // to row rows - 1 - i, starting xleft x 3 bytes into the row. False
  // without a file or for columns or rows outside the image.
  bool GetBand(int32_t xleft, int32_t xright, int32_t y, int32_t rows, uint8_t* pt);
  // Draws the part of the image inside the view (unrotated) onto the bitmap
  // selected into the view's canvas, in strips of at most 500 screen rows.
  // False when nothing was drawn.
  bool Draw(Tview& view);
  // Sets the view to width x height pixels of mp from the south-west corner
  // (x1, y1), metres; false when it misses the image. xindent and yindent
  // become the target pixels before the first image pixel when the window
  // starts west or north of the image (0 otherwise, and on failure).
  bool prepareView(int32_t width, int32_t height, double x1, double y1, double mp);
  // The next line of the view as 3-byte blue, green, red pixels; the SDK's
  // status, 0 on success.
  int32_t getNextLine(uint8_t* line);
  // Writes bm as an ECW file (JPEG 2000 by the name's extension) at 0, 0
  // with 1 metre per pixel, or with its bottom-left corner and mp.
  bool NewFile(const std::string& filename, const TdibSection& bm);
  bool NewCalibratedFile(const std::string& filename, const TdibSection& bm, double leftx,
                         double bottomy, double mp);

  std::string fname;       // the open file; empty when none
  int32_t fwidth = 0;      // pixels
  int32_t fheight = 0;     // pixels
  int32_t BMProwL = 0;     // bytes of one 24-bit row of the image's width, a multiple of 4
  double fx1 = 0, fy1 = 0; // bottom-left corner, metres
  double fx2 = 0, fy2 = 0; // top-right corner, metres
  double fmperp = 0;       // metres per pixel
  int32_t xindent = 0;     // view pixels west of the image's first column (last prepareView)
  int32_t yindent = 0;     // view pixels north of the image's first row (last prepareView)

private:
  bool readView(TdibSection& into, int32_t width, int32_t height, double x1, double y1, double mp);

  std::unique_ptr<TecwLite> reader;
  std::unique_ptr<TdibSection> temp;   // the view at the data's size when enlarging
  std::unique_ptr<TdibSection> tempbm; // one strip of a view drawing
};

} // namespace korvane
