#pragma once
// The raster manager: one object for the process (getBitman) that finds the
// georeference (calibration) of a raster file from its world file, GeoTIFF
// tags, the library of its format, the calibration block appended to it or a
// British National Grid tile name; loads raster files into bitmaps whole,
// magnified or by pixel rectangle; keeps raster image objects by uid; saves
// bitmaps with their calibration; and samples, resizes and masks bitmaps.
//
// Extents are in grid metres: x1 left, y1 bottom, x2 right, y2 top (outer
// pixel borders), mp the ground width of one pixel, x2 = x1 + width x mp and
// y2 = y1 + height x the pixel height, which may differ from mp (non-square
// pixels): (y2 - y1) / height is the pixel height, and drawing uses it. A
// TIFF's GeoTIFF tags win over a world file beside it, as in GDAL (a world
// file that disagrees is noted in the log). An uncalibrated raster is 0, 0,
// width, height, mp 1.
// Saving writes BMP, TIFF, JPEG, PNG and GIF (".gfw" world file) with the
// georeference as every GIS reads it: world-file lines 5 and 6 the centre of the top-left pixel,
// the GeoTIFF tie point its outer corner (PixelIsArea), the calibration block the outer top-left
// corner; so a file read and saved again stays where it was. Files are written beside their target
// and renamed over it when complete.
//
// Failures return false, -1 or null with the cause in err().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class Ttile;
class TProjParams;
class Tview;
class TLLlink;

// Where a calibration was found (calibType).
constexpr int32_t calib_none = 0;     // nothing found
constexpr int32_t calib_world = 1;    // a world file beside the image
constexpr int32_t calib_integral = 2; // inside an ECW, JPEG 2000 or MrSID file
constexpr int32_t calib_geotiff = 3;  // GeoTIFF tags
constexpr int32_t calib_ZQ = 4;       // the calibration block appended to the file
constexpr int32_t calib_OS = 5;       // a British National Grid tile name (set whenever tested)

// Progress of long operations: called with the bitmap being produced, and
// with null at the end; false asks the operation to stop where it says so.
using Tpreview = std::function<bool(TdibSection* bm)>;

class TbitMan : public TzqObject {
public:
  TbitMan();
  ~TbitMan() override;
  const char* moduleName() const override { return "r_bitMan"; }

  bool ecwPresent() const { return fIsECW; }
  bool sidPresent() const { return fIsSid; }

  // ---- cache of raster image objects by uid ----
  Ttile* find(uint32_t uid) const;                 // null for an unknown uid
  Ttile* add(uint32_t uid);                        // the object of uid, made when absent
  uint32_t findOrAdd(const std::string& filename); // a current object for the file
  void freeTile(uint32_t uid);                     // nothing for an unknown uid
  size_t tileCount() const { return tiles.size(); }

  // ---- calibration search ----
  // True when a calibration was found (calibType says where). width, height
  // and bitdepth are read from the header where the type has one. Without a
  // calibration the extent is 0, 0, width, height, mp 1.
  bool calibrated(const std::string& filename, int32_t& width, int32_t& height, int32_t& bitdepth,
                  double& x1, double& y1, double& x2, double& y2, double& mp);
  bool calibrated(const std::string& filename, int32_t& width, int32_t& height, double& x1,
                  double& y1, double& x2, double& y2, double& mp);
  bool calibrated(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
                  double& mp);
  bool calibrated(const std::string& filename);
  bool isMono(const std::string& filename);
  // "W x H pixels, 24bit" (or "monochrome"), and when calibrated a carriage
  // return and "calibrated  <mp> metres per pixel" (mp to 4 decimals at
  // most), the words translated.
  std::string InfoStr(const std::string& filename);
  // Depth from a BMP or TIFF header, 24 for other types; always true.
  bool getBitDepth(const std::string& filename, int32_t& bitdepth);
  // Size from a BMP, TIFF, JPEG or PNG header; false for other types.
  bool getWidthHeight(const std::string& filename, int32_t& width, int32_t& height);
  static int32_t depthFromFormat(int32_t bitCount);

  // ---- loading ----
  // Loads a raster file with its calibration (x1, y1 the bottom-left corner)
  // at a magnification; a magnification other than 1 gives a 24-bit bitmap of
  // round(width x magnify) by round(height x magnify) with mp / magnify,
  // smoothed (bilinear) when enlarging with smoothen, else stretched. False,
  // bm untouched, for types that cannot be loaded.
  bool GetAsBmp(TdibSection& bm, const std::string& filename, double& x1, double& y1, double& mp,
                double magnify, bool smoothen);
  bool GetAsBmp(TdibSection& bm, const std::string& filename, double& x1, double& y1, double& mp);
  bool GetAsBmp(TdibSection& bm, const std::string& filename);
  // The pixel rectangle box of the file (right and bottom exclusive, clamped
  // to the image); false when it misses the image.
  bool GetAsBmp(TdibSection& bm, const std::string& filename, const TRect& box);

  // An image held in memory, of the given file-type code: written to the
  // temporary folder, read with the file forms above, and deleted.
  bool GetAsBmp(TdibSection& bm, int32_t fileType, const std::vector<uint8_t>& stream);
  bool GetAsBmp(TdibSection& bm, int32_t fileType, const std::vector<uint8_t>& stream,
                const TRect& box);

  // ---- saving with the calibration ----
  // Saves without calibration.
  bool savetofile(TdibSection& b, const std::string& filename);
  // Saves with the bottom-left corner (x1, y1) and mp; with UseZQcalibration a
  // calibration block in place of the world file (and GeoTIFF tags).
  bool savetofile(TdibSection& b, const std::string& filename, double x1, double y1, double mp,
                  bool UseZQcalibration = false);
  // Saves with the image centre (cx, cy), mp and a rotation in degrees
  // clockwise (world file only).
  bool savetofile(TdibSection& b, const std::string& filename, double cx, double cy, double mp,
                  double rotation, bool UseZQcalibration);
  // The same for pixels mp wide and mpy high. The world file, the GeoTIFF
  // tags and JPEG 2000 keep mpy; the calibration block holds square pixels
  // only and is refused for others.
  bool savetofile(TdibSection& b, const std::string& filename, double cx, double cy, double mp,
                  double mpy, double rotation, bool UseZQcalibration);
  // Appends or replaces the calibration block: top-left corner (x1, y2).
  bool ZQcalibrate(const std::string& filename, int32_t width, int32_t height, double x1, double y2,
                   double mp);
  // World file of an image with the bottom-left corner (x1, y1).
  bool MakeWorldFile(const std::string& filename, int32_t width, int32_t height, double x1,
                     double y1, double mp);
  // World file of an image centred on (cx, cy), turned clockwise by rotation
  // degrees; false for no size, mp <= 0 or a type without a world file.
  bool MakeWorldFile(const std::string& filename, int32_t w, int32_t h, double cx, double cy,
                     double mp, double rotation);
  // The same for pixels mp wide and mpy high.
  bool MakeWorldFile(const std::string& filename, int32_t w, int32_t h, double cx, double cy,
                     double mp, double mpy, double rotation);
  // World file, and unrotated the GeoTIFF tags (TIFF) and the calibration
  // block; false when any of them could not be written.
  bool CalibrateAllWays(const std::string& filename, int32_t w, int32_t h, double cx, double cy,
                        double mp, double rotation);
  // Reads the source with its calibration and saves it as the target, its
  // pixels keeping their own width and height.
  bool convertFile(const std::string& source, const std::string& target);

  // ---- sampling and resizing ----
  // Bilinear colour (0x00BBGGRR) of bm at a fractional pixel position; white
  // outside the bitmap. Texture sampling wraps at the edges instead of clamping.
  int32_t SmoothenColour(const TdibSection& bm, double x, double y) const;
  int32_t SmoothenTextureColour(const TdibSection& bm, double x, double y) const;
  int32_t doSmoothen(const TdibSection& bm, double x, double y, bool smoothen,
                     bool continuous) const;
  // Resizes bm in place by magnify (bilinear when enlarging, averaged when
  // shrinking). False for an empty bitmap or a size that cannot be made.
  bool Smoothen(TdibSection& bm, double magnify);
  // m becomes a 1-bit bitmap of b's size with the pixels of b equal to colour set.
  void makemask(TdibSection& m, const TdibSection& b, int32_t colour);
  // Height colour ramp of a height in metres.
  int32_t defaultZcolour(double z) const;
  // Rotates a 24-bit bitmap clockwise by degrees about the world point
  // (fixedx, fixedy); x1, y1 (bottom-left corner) move so that point keeps
  // its place. The corners the rotation uncovers are white. False, nothing
  // changed, for an empty bitmap, mp <= 0 or a size that cannot be made.
  bool RotateBitmap(TdibSection& b, double degrees, double fixedx, double fixedy, double& x1,
                    double& y1, double mp);
  // A 24-bit colour bitmap from three single-band images of one size (red,
  // green and blue files of 4, 8 or 16 bits a sample): each band scaled so
  // that 80% of the blue band's largest value becomes 255. Null when the
  // sizes differ, a band cannot be read, or onPreview or the progress window
  // (waitMan) stops it.
  std::unique_ptr<TdibSection> multiChannel(const std::string& red, const std::string& green,
                                            const std::string& blue);
  // Sharpens a colour bitmap with a finer grey image: b is stretched to the
  // grey image's size and each pixel fades by percent towards the grey
  // round((0.3 + 0.7 x value / limit) x 255), limit 255, or for a 16-bit
  // grey file its largest value. The result replaces b, or is
  // saved to target when one is named. False when the grey image cannot be
  // read, the bitmap cannot be made or onPreview stops it.
  bool Sharpen(TdibSection& b, const std::string& greyFile, int32_t percent);
  bool Sharpen(TdibSection& b, const TdibSection& grey, const std::string& target, int32_t percent);
  // Smoothen, Sharpen, removeDots and Reproject also report to the progress
  // window (waitMan) and stop, false, when it is aborted.
  // Removes specks from a bitmap of black (0) and other pixels: single
  // pixels, pixels on a diagonal or a side, 2 x 2 blocks by their ring, then
  // black regions of at most 12 pixels. Positions outside count as black.
  // True when a 2 x 2 block was removed; false when onPreview stopped it.
  bool removeDots(TdibSection& b);

  // ---- palettes (entries 0x00RRGGBB as the bitmaps keep them) ----
  static std::vector<uint32_t> monoPalette(int32_t black); // black colour, white
  static std::vector<uint32_t> grayPalette();              // 256 greys
  // Swaps the first two palette entries of a 1- or 8-bit bitmap.
  static void InvertMonoPalette(TdibSection& b);
  // The source's palette for a target of the same 1- or 8-bit depth; false
  // (nothing done) otherwise.
  static bool copyPalette(const TdibSection& source, TdibSection& target);
  static void applyGreyPalette(TdibSection& b); // 8-bit bitmaps
  // copyPalette from the raster image object's own bitmap (decoded, lent or
  // its 1-bit image) to b; false when it has none with a palette.
  static bool applyPalette(TdibSection& b, const Ttile& tile);
  // Every palette entry of colour old (0x00BBGGRR) becomes colour new; false
  // when none was, or b has no palette.
  static bool modifyPalette(TdibSection& b, int32_t oldColour, int32_t newColour);

  // ---- drawing into views ----
  // Draws a raster image object into the view's pixel box of a 24-bit
  // bitmap at the view's scale and rotation (uncalibrated: placed at 0, 0
  // with one metre per pixel). An image with transparency (an alpha channel
  // or a transparent palette index) is blended by it: its transparent pixels
  // leave what lies under them. False when nothing was drawn (no pixel size,
  // the raster outside the view, pixels that cannot be read).
  bool RenderBitmap(TdibSection& target, Tview& view, uint32_t uid);
  bool RenderBitmap(TdibSection& target, Tview& view, Ttile& tile, bool calibrated = true);
  // The same through a display link: the view's bounds in the raster's own
  // system are cut into 10 x 10 cells, each drawn as two affine triangles
  // onto its corners converted to the display system.
  bool RenderBitmap(TdibSection& target, Tview& view, Ttile& tile, TLLlink& link);
  // A plain bitmap whose bottom-left corner is (x1, y1) at mp per pixel,
  // stretched onto an unrotated view, blended at percent below 100.
  bool DrawCalibrated(TdibSection& target, Tview& view, const TdibSection& b, double x1, double y1,
                      double mp, int32_t percent);
  // ---- drawing onto the view's canvas ----
  // The forms above drawn onto the bitmap selected into view.canvas (24 or
  // 32 bits, device pixels), through refresh. False when nothing was drawn
  // (no canvas, or as above).
  bool RenderBitmap(Tview& view, uint32_t uid);
  bool RenderBitmap(Tview& view, Ttile& tile, bool calibrated = true);
  bool RenderBitmap(Tview& view, Ttile& tile, TLLlink& link);
  // Puts the pixels of b (a 24-bit bitmap of the canvas's size) that cover
  // marks (8 bits, non-zero; null: all of r) inside r onto the view's canvas:
  // greyed first when grayscale; with a mask (maskformat not empty, or
  // percentInMask below 100) blended at percentInMask inside the mask and at
  // percentOutMask outside; else with whiteIsTransparent its white pixels
  // left out (TransparentMerge: the others ANDed with the canvas's brush
  // colour); else copied.
  void refresh(Tview& view, const TRect& r, TdibSection& b, const TdibSection* cover = nullptr);
  // The last drawing's render bitmap put on the view's canvas again at viewBox.
  void refresh(Tview& view);
  // DrawCalibrated onto the bitmap selected into view.canvas (24 or 32 bits).
  bool DrawCalibrated(Tview& view, const TdibSection& b, double x1, double y1, double mp,
                      int32_t percent);
  TRect viewBox; // canvas pixels of the last drawing onto a canvas

  // The mask: "vector" (the polygon xy, world metres, filled on maskBM),
  // "bitmap" (maskBM as the caller made it, canvas-sized, a set bit inside),
  // "colour" (the pixels of maskcolour, 0x00BBGGRR); any other text: no
  // mask, the whole picture at percentInMask.
  std::string maskformat;
  TpolyXyValues xy;                    // mask polygon parts, world metres
  Tpoints maskPt;                      // the polygon in view pixels (last drawing)
  TiList maskPolys;                    // its part point counts
  std::unique_ptr<TdibSection> maskBM; // 1-bit mask, canvas pixels; set = inside
  int32_t maskcolour = 0;
  int32_t percentInMask = 100; // opacity inside the mask, 0..100
  int32_t percentOutMask = 0;  // opacity outside it
  bool grayscale = false;      // pictures drawn in greys
  bool whiteIsTransparent = false;
  bool TransparentMerge = false;
  bool blackTakesPrecedence = false; // 1-bit pictures keep thin black lines when reduced

  // Every pixel to its nearest grey, or to the nearest step from the black
  // colour (0x00BBGGRR) to white.
  void MakeGray(TdibSection& b, int32_t width, int32_t height);
  void MakeTint(TdibSection& b, int32_t width, int32_t height, int32_t black);
  // The largest bitmap (bytes) the page output accepts; 0 or unset: no
  // limit. A rendering counted at 12 bytes a pixel above it is drawn in
  // n = counted / limit + 1 pieces a side (plus one more row and column);
  // one needing more than 1000 a side is refused. Page output sets it;
  // nothing here does.
  std::function<int64_t()> printerLimit;
  int32_t renderPieces = 0;     // pieces the last rendering was drawn in
  double saveR = 0;             // rotation of the view of the last rendering, degrees
  uint32_t maxSize = 104857600; // bytes; kept for callers, no limit applied here

  // ---- reprojection on a grid of control points ----
  // Warps b, whose bottom-left corner is (x1, y1) at mp per pixel in the
  // source system, into a new bitmap t of b's depth in the target system on a
  // grid of 51 x 51 control points, two triangles a cell, with a two-pixel
  // white margin; tx1, ty1 its bottom-left corner and tmp its pixel size.
  // Cells with a control point that does not convert stay white. False (t
  // untouched) without a bitmap or either parameter set.
  bool Reproject(const TdibSection* b, TProjParams* source, double x1, double y1, double mp,
                 TProjParams* targetPP, TdibSection& t, double& tx1, double& ty1, double& tmp);

  // The picture files' pixels come from alias bitmaps: their raster image
  // objects draw nothing themselves.
  bool useAlias = false;
  int32_t calibType = calib_none; // source of the last calibration search
  int32_t epsgCode = 0;           // coordinate system written into GeoTIFF keys; 0 unknown
  bool abort = false;
  Tpreview onPreview;

private:
  bool loadFile(TdibSection& bm, const std::string& filename, int32_t type);
  bool worldFile(const std::string& filename, const char* ext, int32_t width, int32_t height,
                 double& x1, double& y1, double& x2, double& y2, double& mp);
  bool writeImage(TdibSection& b, const std::string& filename, int32_t type, double x1, double y2,
                  double mp, double mpy, bool tiffTags);
  void preview(TdibSection* bm);
  bool canvasRender(Tview& view, const std::function<bool(TdibSection&)>& draw);
  bool doSharpen(TdibSection& b, int32_t gw, int32_t gh,
                 const std::function<double(int32_t, int32_t)>& greyValue, double limit,
                 const std::string& target, int32_t percent);

  std::vector<std::pair<uint32_t, std::unique_ptr<Ttile>>> tiles; // in list order
  bool fIsECW = false;                  // the ECW SDK was found at creation
  bool fIsSid = false;                  // the MrSID SDK was found at creation
  TdibSection* fcover = nullptr;        // while drawing onto a canvas: the pixels drawn
  std::unique_ptr<TdibSection> bm;      // 24-bit render bitmap of the canvas; only grows
  std::unique_ptr<TdibSection> coverBm; // 8-bit: which pixels of bm were drawn
  // 24-bit work bitmap of Ttile's enlargement: the source box doubled; only
  // grows. Null until first used.
  std::unique_ptr<TdibSection> zoomBm;
  friend class Ttile;
};

// The process's raster manager, made on first use; freeBitman frees it.
TbitMan& getBitman();
void freeBitman();

} // namespace korvane
