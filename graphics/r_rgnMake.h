#pragma once
// Regions from polygons and bitmaps. TrgnMake rasterises a multi-part screen
// polygon (or a thick polyline) into a 1-bit work bitmap and collects its
// white pixels row by row into a region of one rectangle per run; it scans
// any 1-bit bitmap the same way, and traces a region's boundary pixel by pixel
// into closed rings. TmaskOp applies a 1-bit mask to a 24-bit bitmap: one
// operation inside the mask (and an optional clip), another outside.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class Trgn;
class Tview;

// One run of white pixels: columns x1 .. x2 (both included) of row y.
struct yxxRec {
  int32_t x1 = 0, x2 = 0, y = 0;
};

class TrgnMake : public TzqObject {
public:
  TrgnMake();
  ~TrgnMake() override;
  const char* moduleName() const override { return "r_rgnMake"; }

  // Makes the work bitmap exactly width x height (1 bit) unless it is already.
  void refreshBm(int32_t width, int32_t height);
  // Grows the work bitmap to at least width x height; a grown bitmap is new
  // (its pixels undefined). False when the memory cannot be had.
  bool growBm(int32_t width, int32_t height);
  // Region of the filled polygon (points a, part counts polys, screen pixels)
  // inside (0, 0, width - 1, height - 1).
  Trgn* PolyRgn(int32_t width, int32_t height, const Tpoints& a, const TiList& polys);
  // Inside the box (maxima included); other (may be nullptr) combined with
  // mode clips the drawing; linewidth > 0 strokes the outline that wide
  // instead of filling it (the region of a thick line).
  Trgn* PolyRgn(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy, const Tpoints& a,
                const TiList& polys, const Trgn* other = nullptr, int32_t mode = 0,
                int32_t linewidth = 0);
  // Region of the white (or, with whiteAsBlack, black) pixels of a 1-bit
  // bitmap, whole or inside a box (maxima included). nullptr when none; the
  // region belongs to this object until its next scan.
  Trgn* MonoToRgn(const TdibSection& mono);
  Trgn* MonoToRgn(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy, const TdibSection& mono);
  // (x, y) inside the last polygon box (right and bottom excluded) and white
  // in the work bitmap.
  bool ptInRgn(int32_t x, int32_t y) const;
  // A copy of a region that the caller owns.
  static std::unique_ptr<Trgn> CopyRgn(const Trgn& source);
  // Calls onPixel once per pixel of the runs of the last scan (pendingX, pendingY).
  void ProcessRgn(const std::function<void(TrgnMake*)>& onPixel);
  // The closed rings of pixels along the inside of the region's boundary,
  // each walked with the left-hand rule from its top-left pixel eastwards;
  // rings of 3 points or fewer are dropped. Always true.
  bool RgnToXY(const Trgn& r, TpolyPoints& xy);
  // The same rings as world polygons: each pixel column and row is a screen
  // position for view.worldXY; repeated points and spikes are removed and
  // rings left without area dropped. Each polygon is an outer ring (clockwise,
  // y up) followed by the holes directly inside it (anticlockwise); an island
  // inside a hole is a polygon of its own. minx .. maxy become the pixel bounds
  // of all ring points. True when at least one polygon results.
  bool RgnToXY(const Tview& view, const Trgn& r, TpolyPolyXYvalues& polys);

  const TRect& box() const { return fbox; }
  const std::vector<yxxRec>& runs() const { return yxx; }
  int32_t count() const { return cnt; }
  int32_t capacity() const { return limit; }
  TdibSection& mono() { return *bm; }
  Trgn* region() const { return r.get(); }
  // Number of scans so far: a region taken from scan n is valid while this is n.
  int64_t scans() const { return fscans; }
  // Bounding rectangle of the last scan's region data (right and bottom are
  // the last column and row covered).
  const TRect& dataBounds() const { return fdataBounds; }
  // Pixel bounds of the rings of the last RgnToXY through a view.
  double minx() const { return fx1; }
  double miny() const { return fy1; }
  double maxx() const { return fx2; }
  double maxy() const { return fy2; }

  int32_t pendingX = 0, pendingY = 0; // the pixel under way in ProcessRgn
  bool whiteAsBlack = false;          // scans collect black pixels instead

private:
  std::vector<yxxRec> yxx;
  TRect fbox;
  TRect fdataBounds;
  int32_t cnt = 0;
  int32_t limit = 2000;
  int64_t fscans = 0;
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0; // pixel bounds of the last traced outline
  std::unique_ptr<TdibSection> bm;           // work bitmap, 1 bit
  std::unique_ptr<TdibSection> mBm;          // tracing bitmap, 1 bit
  std::unique_ptr<Trgn> r;
};

constexpr int32_t maskOp_nochange = 0;
constexpr int32_t maskOp_copy = 1;
constexpr int32_t maskOp_colour = 2;
constexpr int32_t maskOp_grey = 3;
constexpr int32_t maskOp_metaclip = 4;
constexpr int32_t maskOpMetaColour = 0x00FFFF; // yellow

class TmaskOp : public TzqObject {
public:
  TmaskOp();
  ~TmaskOp() override;
  const char* moduleName() const override { return "r_rgnMake"; }

  // The clip: width x height, black, the polygon filled white.
  void setClip(int32_t width, int32_t height, const Tpoints& a, const TiList& polys);
  void clearClip();
  // Rewrites the pixels of target24 inside t (right and bottom included,
  // clipped to the target): where mono is white (and the clip too) innermode
  // with innercolour at inneropacity percent, elsewhere the outer ones.
  // Without a mask only innermode applies. source24 is read by copy and grey.
  void doMask(TdibSection& target24, const TdibSection* source24, const TdibSection* mono,
              const TRect& t, int32_t innermode, int32_t innercolour, double inneropacity,
              int32_t outermode, int32_t outercolour, double outeropacity);

  const TdibSection* metaClipBM = nullptr; // the map mask (1 bit), not owned

private:
  std::unique_ptr<TdibSection> fclipBm;
};

} // namespace korvane
