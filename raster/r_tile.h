#pragma once
// A raster image object of the raster manager's cache: one raster file with
// its size, calibration and type, and the date it was cached; draws any
// pixel rectangle of itself into a rectangle of a 24-bit bitmap.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class Tecw;
class Tsid;

class Ttile : public TzqObject {
public:
  Ttile();
  ~Ttile() override;
  const char* moduleName() const override { return "r_tile"; }
  // Takes the file: its type, size and calibration (uncalibrated: 0, 0,
  // width, height, mp 1). False, the object empty, when the file is missing.
  bool setfile(const std::string& filename);
  // The same taking the file as of type filetype (a file-type code).
  bool setfile(const std::string& filename, int32_t filetype);
  // Opens the file, then imposes the extent x1, y1 (bottom-left) to x2, y2;
  // mp becomes (x2 - x1) / width for BMP, TIFF, JPEG and PNG, and stays the
  // file's own for other types.
  bool setfile(const std::string& filename, int32_t filetype, double ax1, double ay1, double ax2,
               double ay2);
  // Hooks around drawing that do nothing here: rest after a view drawing,
  // wakeup before drawing when resting.
  virtual void rest() {}
  virtual void wakeup() {}
  // Forgets the file, the decoded and lent bitmaps and the calibration; id,
  // alias and stretchMode become -1.
  void clear();
  // An image held in memory of file type ftype (BMP, TIFF, JPEG or PNG),
  // decoded whole into memBm. With mp 0 the calibration is not touched, with
  // mp < 0 it becomes (x2 - x1) / width; then x1, y1, x2, y2 and mp are set.
  // False, the object empty, for another type or bytes that do not decode.
  bool setmem(int32_t ftype, const std::vector<uint8_t>& mem);
  bool setmem(int32_t ftype, const std::vector<uint8_t>& mem, double ax1, double ay1, double ax2,
              double ay2, double amp);
  // Lends a bitmap (not owned: it must outlive the object's drawing, or the
  // next clear); its bottom-left corner at (x1, y1) with mp per pixel. A null
  // bitmap leaves the object empty.
  void setBm(const TdibSection* bm);
  void setBm(const TdibSection* bm, double ax1, double ay1, double amp);
  // Opens the file again (its type, size and calibration re-read); false
  // without a file.
  bool RefreshFromFile();
  // A BMP or TIFF image of one bit a pixel.
  bool isMono() const;
  // bitdepth for BMP and TIFF, else 24.
  int32_t getBitDepth() const;

  // Draws the source box (image pixels, right and bottom exclusive) into the
  // rectangle viewX, viewY, viewwidth x viewheight of a 24-bit bitmap,
  // stretched (averaged when reducing). An empty box draws nothing and is
  // true; false when the pixels cannot be read.
  bool Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
            int32_t viewheight, const TRect& sourcebox);
  // The same for a source box in fractional pixels: clamped to the image and
  // snapped outwards to whole pixels, the target rectangle moving alike.
  bool Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
            int32_t viewheight, double sourceX1, double sourceY1, double sourceX2, double sourceY2);
  // The whole image as large as fits, centred in the box.
  bool DrawToBox(TdibSection& target, const TRect& box);
  // The source box into the whole of a 24-bit target of viewwidth x viewheight.
  bool DrawToBitmap(TdibSection& target, int32_t viewwidth, int32_t viewheight,
                    const TRect& sourcebox);
  // The opacity of the source box (0 transparent .. 255 opaque) into a new
  // 8-bit bitmap of viewwidth x viewheight, nearest pixel: from the alpha of a
  // file with an alpha channel or its transparent palette index. False when
  // the file cannot be read.
  bool DrawAlphaToBitmap(TdibSection& alpha, int32_t viewwidth, int32_t viewheight,
                         const TRect& sourcebox);
  // The whole-pixel source box and target rectangle of a fractional source
  // box drawn into viewX, viewY, viewwidth x viewheight of an image of
  // width x height; false when nothing of the image is wanted.
  static bool fractionalBox(int32_t viewX, int32_t viewY, int32_t viewwidth, int32_t viewheight,
                            double sourceX1, double sourceY1, double sourceX2, double sourceY2,
                            int32_t width, int32_t height, TRect& source, TRect& target);

  // The stretch step: the source box of src into the rectangle of a 24-bit
  // target, by `mode` when reducing (BLACKONWHITE: the covered pixels ANDed,
  // so black wins; COLORONCOLOR: the nearest; HALFTONE or below 0: averaged),
  // 1:1 at the same size. Enlarging doubles the box pixel by pixel into the
  // raster manager's zoomBm and stretches that doubled area by the same
  // rules (between 1 and 2 times it is reduced by the mode). A 1-bit source
  // with a black colour draws its black pixels in that colour.
  static bool stretchFrom(const TdibSection& src, const TRect& sourcebox, TdibSection& target,
                          int32_t viewX, int32_t viewY, int32_t viewwidth, int32_t viewheight,
                          int32_t mode, int32_t blackcolour);

  std::string fname;     // the file; empty when none
  double filedate = 0;   // when the object was cached (Tos date and time)
  int32_t fType = 0;     // file-type code
  int32_t width = 0;     // pixels
  int32_t height = 0;    // pixels
  int32_t bitdepth = 0;  // bits per pixel; 0 when not known
  double x1 = 0, y1 = 0; // bottom-left corner, grid metres
  double x2 = 0, y2 = 0; // top-right corner, grid metres
  double mp = 1;         // metres per pixel
  bool calibrated = false;
  bool hasAlpha = false;    // the file has transparent pixels (alpha or a transparent index)
  int32_t id = -1;          // uid in the raster manager's cache; -1 unset
  int32_t alias = -1;       // the alias bitmap's number; -1 none
  int32_t tag = 0;          // free for the caller
  int32_t stretchMode = -1; // stretch mode when scaling; below 0: HALFTONE
  int32_t blackcolour = 0;  // colour of the black pixels of 1-bit images; 0 black
  bool blackTakesPrecedence = false;         // 1-bit images reduce with BLACKONWHITE
  bool resting = false;                      // drawing calls wakeup first
  double centrex = 0, centrey = 0;           // world centre wanted from a MrSID image
  std::unique_ptr<TdibSection> memBm;        // decoded from memory; owned
  std::unique_ptr<TdibSection> monochromeBm; // a 1-bit file read whole on first draw; owned
  const TdibSection* externalBm = nullptr;   // the lent bitmap; never freed here
  std::unique_ptr<Tecw> ecw;                 // ECW reader, made on first draw; owned
  std::unique_ptr<Tsid> sid;                 // MrSID reader, made on first draw; owned
};

} // namespace korvane
