#pragma once
// The triangle warper of the bitmap utilities (TbmTriangle): draws a source
// image, or a rectangle or triangle of it, affinely into a target triangle or
// quadrilateral of any shape, blended at an opacity, every other pixel in
// draft mode, or turned about a pivot. Sources: a 24-bit bitmap (nearest
// pixel), a raw 24-bit bitmap or an image file (both bilinear). Targets: a
// 24-bit bitmap or a raw 24-bit bitmap. The pixels of a target triangle are
// those whose centres lie inside it, an edge pixel going to exactly one of
// two triangles that share the edge (top-left rule), so the two triangles of
// a quadrilateral cover each of its pixels once.
//
// Main thread only; the warper never owns its sources or targets.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class Tbm24;
class Twic;

// Walks the pixels of the integer triangle whose centres lie inside it (on
// an edge: only on a top or left edge), row by row from the top, within
// clip (right and bottom exclusive). span(y, x0, x1) gets the columns x0 to
// x1 - 1 of row y. A triangle without area gives no spans.
void triangleSpans(const int64_t (&x)[3], const int64_t (&y)[3], const TRect& clip,
                   const std::function<void(int32_t, int32_t, int32_t)>& span);

class TbmTriangle : public TzqObject {
public:
  TbmTriangle();
  ~TbmTriangle() override;
  const char* moduleName() const override { return "r_bmTriangle"; }

  // The source rectangle: c becomes its corners from the top left clockwise;
  // an image-file source loads that rectangle's pixels.
  void setBox(const TRect& box);
  // The source triangle: the first three corners; an image-file source
  // loads the triangle's bounding rectangle.
  void setTri(const TPoint (&tri)[3]);
  // Sources; each replaces the others and takes its whole image as the box.
  void setBm(Tbitmap* bitmap);
  void setBm24(Tbm24* bitmap);
  void setWic(Twic* image);
  Tbitmap* bm() const { return fbm; }
  Tbm24* raw24() const { return fbm2424; }
  Twic* wic() const { return fwic; }
  const TRect& sourceBox() const { return fBox; }

  // The source triangle (c0, c1, c2 when isTopRight, else c0, c2, c3) onto
  // the target triangle, corner k onto corner k. A bitmap target that is
  // not 24-bit draws nothing.
  void DrawTriangle(Tbitmap& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                    int32_t y3);
  void DrawTriangle(Tbm24& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                    int32_t y3);
  // The source rectangle onto the quadrilateral given clockwise from its top left.
  void Draw(Tbitmap& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
            int32_t x4, int32_t y4);
  void Draw(Tbm24& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
            int32_t x4, int32_t y4);
  // The whole source turned clockwise by `rotation` degrees about the source
  // pixel (pivotx, pivoty), which lands on (centrex, centrey), scaled so that
  // the image is `width` target pixels wide. The target corners are kept in
  // x1, y1 .. x4, y4. False (nothing drawn) without a bitmap or image source
  // or for values that are not finite.
  bool DrawRotated(Tbitmap& target, double centrex, double centrey, double pivotx, double pivoty,
                   double width, double rotation);
  bool DrawRotated(Tbm24& target, double centrex, double centrey, double pivotx, double pivoty,
                   double width, double rotation);

  TPoint c[4]; // source corners
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0,
          y4 = 0;                          // last DrawRotated corners
  double cornerX[4] = {}, cornerY[4] = {}; // the same before rounding
  bool isTopRight = true;                  // which source triangle DrawTriangle uses
  int32_t opacity = 100;                   // percent; below 100 blended with the target
  bool draft = false;                      // only pixels whose x + y is even
  const TRect* clipBox = nullptr;          // not owned; right and bottom exclusive

private:
  // The target corners of DrawRotated; false for values that give none.
  bool placeRotated(double centrex, double centrey, double pivotx, double pivoty, double width,
                    double rotation);
  // Source colour at continuous source coordinates (pixel i spans i..i+1).
  void sample(double sx, double sy, uint8_t* bgr) const;
  void drawInto(int32_t width, int32_t height, const std::function<uint8_t*(int32_t)>& rowOf,
                int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, int32_t tx3, int32_t ty3);
  void loadWic(const TRect& box);
  // One source replaces the others; its whole image becomes the box.
  void setSource(Tbitmap* bitmap, Tbm24* raw, Twic* image, int32_t w, int32_t h);

  Tbitmap* fbm = nullptr;
  Tbm24* fbm2424 = nullptr;
  Twic* fwic = nullptr;
  TRect fBox;
  std::vector<uint8_t> wicPix; // the loaded rectangle of an image source, top-down BGR rows
  TRect wicArea;               // where wicPix lies in the image
};

} // namespace korvane
