#pragma once
// The image manager: the raster images that layers, page boxes and utilities
// have open, one object per file, read once for size, depth and calibration;
// drawn into views at any scale and opacity, copied out as pixel rectangles,
// resized, merged from several calibrated files and saved with calibration.
// Tile sets (.ZQtiles) open and draw through their own reader.
//
// File names compare exactly (names are case-sensitive here). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class TdibSection;
class TecwLite;
class Tview;
class Twic;
class TzqTiles;
class TbmSmooth;
struct TimageDrawn;

class TimageOb : public TzqObject {
public:
  TimageOb();
  ~TimageOb() override;
  const char* moduleName() const override { return "r_imageMan"; }

  int32_t width = 0, height = 0;
  uint32_t depth = 0;                    // bits per pixel of BMP, TIFF and JPEG images; 0 otherwise
  int32_t filetype = 0;                  // file-type code from the name
  TRect box;                             // pixel window of the last ECW draw
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // left, bottom, right, top in world units
  double mp = 1;
  double targetMp = 0; // metres per pixel of the view last drawn into
  bool calibrated = false;
  std::unique_ptr<TzqTiles> zqTiles;
  std::unique_ptr<Twic> wic;
  std::unique_ptr<TecwLite> ecw; // ECW file view, made on the first ECW draw
  // The last draw into a view that nothing but the image decides (8- or
  // 24-bit, no mask): its view and the pixels it gave, copied back when the
  // same view of the unchanged file is drawn again; none until then.
  std::unique_ptr<TimageDrawn> drawn;
  std::string filename;
  TNotifyEvent onChanged; // free for the owner; the manager never raises it
};

// One tile of an image directory: its world extent, the image opened for it
// in the manager while it is in view, and an object of the directory's owner.
struct TtileLite {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TimageOb* imageOb = nullptr; // owned by the manager
  void* ob = nullptr;          // the owner's; freed by the owner on onFreeTile
};

// A tiled coverage: tile files with their world extents, from a folder of
// calibrated images or from lines "key=x1,y1,x2,y2,file name".
class TimageDir {
public:
  TimageDir(const std::string& dir, const std::string& ext, bool withSubdirs);
  TimageDir(const std::string& rootdir, const std::vector<std::string>& list);
  ~TimageDir();
  TimageDir(const TimageDir&) = delete;
  TimageDir& operator=(const TimageDir&) = delete;

  void refresh(const std::string& dir, const std::string& ext, bool withSubdirs);
  // The first tile whose extent holds the point, edges included; -1 when none.
  int32_t find(double x, double y) const;
  // The colour at a point: white (0xFFFFFF) where no tile holds it; else the
  // tile's image is opened in the manager (when not yet open) and the colour
  // of its pixel under the point is returned (white when it cannot be read).
  TColorRef colour(double x, double y);
  // Closes the image of every tile in the manager.
  void clearUseage();
  // Frees every tile entry (raising onFreeTile first); images stay open.
  void clear();
  int32_t count() const { return int32_t(names.size()); }
  TtileLite* getItem(int32_t index) const;
  const std::string& fileName(int32_t index) const { return names[size_t(index)]; }
  const std::string& directory() const { return fdirectory; }

  std::function<void(TtileLite*)> onFreeTile;
  int32_t fileType = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // union of the tile extents
  double fmp = 0;

private:
  void addTile(const std::string& name, double tx1, double ty1, double tx2, double ty2);
  std::string fdirectory;
  std::vector<std::string> names;
  std::vector<std::unique_ptr<TtileLite>> tiles;
};

class TimageMan : public TzqObject {
public:
  TimageMan();
  ~TimageMan() override;
  const char* moduleName() const override { return "r_imageMan"; }

  // Opens an image and returns its index; -1 (logged "not found: " + name)
  // for a missing file. Does not look for an open entry: callers find first.
  int32_t add(const std::string& filename);
  int32_t find(const std::string& filename) const;
  int32_t count() const { return int32_t(files.size()); }
  TimageOb* getItem(int32_t index) const;
  void delete_(int32_t index);
  // Frees and removes the object when listed; the reference is cleared always.
  void delete_(TimageOb*& ob);
  void clear();
  // Rereads size, depth and calibration by file type; frees the WIC reader.
  void updateFromFile(TimageOb& ob);
  // Extent and mp of a file: from its open object, else from the file
  // (BMP, TIFF, JPEG); other types leave the outputs as they were.
  void getbounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2,
                 double& mp);
  void getbounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2) {
    double mp = 0;
    getbounds(filename, x1, y1, x2, y2, mp);
  }

  // Draws one image into the view's bitmap at an opacity 0..100. BMP, TIFF
  // and JPEG images of depth 1, 8, 24 or 32 draw directly through their
  // reader; others clip the view to the image, snap to pixel edges and draw
  // the source rectangle (tile sets through their reader).
  void Draw(Tview& view, TimageOb& ob, int32_t opacity = 100);
  // Draws the tiles of a directory that lie in the view over white, opening
  // their images on first use and closing those of tiles out of view.
  void Draw(Tview& view, TimageDir& dir, int32_t opacity = 100);
  // Draws a source pixel rectangle (right and bottom exclusive, clamped to
  // the image) into a target rectangle of a bitmap; in bands from 2,000,000
  // source pixels. Tile sets and ECW images are not drawn here.
  void DrawRect(Tbitmap& target, const TRect& targetRect, const TRect& source, TimageOb& ob);
  // Copies a pixel rectangle (clamped to the image, right and bottom
  // exclusive) into a 24-bit bitmap of its size.
  void makeExtract(Tbitmap& bm24, TRect box, TimageOb& ob);
  // A new bitmap of the whole image scaled by 0.01 .. 5; false outside.
  bool resize(std::unique_ptr<Tbitmap>& bm24, double multiply, TimageOb& ob);
  // Draws calibrated files into one bitmap whose larger side is at most
  // maxPixels; false (nothing drawn) at the first uncalibrated file.
  bool merge(Tbitmap& bm24, const std::vector<std::string>& names, int32_t maxPixels, double& minx,
             double& miny, double& maxx, double& maxy, double& mp);
  // A new bitmap of the whole image: BMP read directly, ECW and JPEG 2000
  // decoded at their own resolution, others through the image's reader (a
  // temporary one when it has none). False, bm empty, when it cannot be read.
  bool getAsBM(std::unique_ptr<Tbitmap>& bm, TimageOb& ob);
  // Writes a bitmap as BMP, TIFF or JPEG with its world file and calibration
  // block, (x1, y1) its bottom-left; false for other types.
  bool saveAs(Tbitmap& bm, double x1, double y1, double mp, const std::string& filename);
  // Writes an open image to another file by the target's type: ECW and JPEG
  // 2000 targets through the external writer "ecwWrite" in the program folder
  // when it is there, else in process (JP2 lossless through OpenJPEG, ECW
  // through the compression library); false for tile sets, bare JPEG 2000
  // codestreams and whenever the target was not written.
  bool saveAs(TimageOb& ob, const std::string& filename);
  void AmendCalibration(const std::string& filename, int32_t width, int32_t height, double x1,
                        double y1, double mp);

  std::vector<std::unique_ptr<TimageOb>> files; // open images, in opening order
  uint32_t blackColour = 0; // not 0: replaces black pixels of 1-bit images in extracts
  bool transparent = false; // near-white pixels let the view's previous content show
  uint32_t transparentColour = 0xFFFFFF;
  int32_t lastBands = 0;             // bands of the last DrawRect
  std::unique_ptr<Tbitmap> temp;     // work bitmap of extracts and decoded windows
  std::unique_ptr<TbmSmooth> smooth; // smoothed drawer of enlarged extracts; made on first use

private:
  bool ensureWic(TimageOb& ob);
  bool drawAligned(Tview& view, TimageOb& ob);
  void saveView(Tview& view);
  void blendBack(Tview& view, int32_t opacity);
  void drawGeneral(Tview& view, TimageOb& ob, int32_t opacity);
  // ECW (through the ECW file view) and JPEG 2000 (through OpenJPEG) windows
  // decoded at the view's resolution, never finer than the image's own.
  void doEcw(Tview& view, TimageOb& ob, const TRect& source, const TRect& target);
  void doJp2(Tview& view, TimageOb& ob, const TRect& source, const TRect& target);
  bool ecwWrite(TimageOb& ob, const std::string& filename);
  std::unique_ptr<TdibSection> opacityBm;
};

// The process-wide manager, made on first use; freeImageMan frees it.
TimageMan& imageManGet();
void freeImageMan();

} // namespace korvane
