#pragma once
// The quad-to-quad warper: draws a whole 24-bit source bitmap (or a 32-bit
// one whose alpha lays it over the target) into a
// four-corner area of a target, P1 taking the source's top-left corner, P2
// the top-right, P3 the bottom-right and P4 the bottom-left. The area is split
// along P2-P4 into two triangles; in each, the source position of a target
// pixel is linear in the target position (two planes), sampled bilinearly
// with truncation. Web tiles warp from their projected corners with it.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/r_object.h"
#include "graphics/r_ColourBase.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbm24;
class Tcanvas;
class TdibSection;
class TplaneMin;
class Trgn;

class TbmTriangle2 : public TzqObject {
public:
  TbmTriangle2();
  ~TbmTriangle2() override;
  const char* moduleName() const override { return "r_bmTriangle2"; }

  // The source: a 24-bit bitmap, or a 32-bit one with alpha (its pixels laid
  // over the target's), that keeps its size while it is the source.
  void setBM(const TdibSection* bm);
  // A raw 24-bit source, used when no setBM source is set (sampled alike).
  void set24(Tbm24* bm24);
  // Warps into a 24-bit target, limited to the target and to clipBox when set.
  void Draw(TdibSection& target, double x1, double y1, double x2, double y2, double x3, double y3,
            double x4, double y4);
  // Warps into a raw 24-bit target through its pixel setter, limited to the
  // target and to clipBox when set.
  void Draw(Tbm24& bm24, double x1, double y1, double x2, double y2, double x3, double y3,
            double x4, double y4);
  // Warps onto a canvas pixel by pixel within clipBox, else within canvasBox
  // (right and bottom exclusive).
  void Draw(Tcanvas& canvas, const TRect& canvasBox, double x1, double y1, double x2, double y2,
            double x3, double y3, double x4, double y4);
  // No target: every pixel inside clipBox goes to onPixel; without clipBox
  // or onPixel nothing is drawn.
  void Draw(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
  // One triangle A, B, C of a quad into a 24-bit or raw target, limited to
  // the target and to clipBox when set: upperLeft for A = P1, B = P2, C = P4
  // (source corners top-left, top-right, bottom-left), else A = P2, B = P3,
  // C = P4 (top-right, bottom-right, bottom-left). Drawn alone, a triangle
  // includes its whole diagonal; Draw leaves the diagonal to the first.
  void drawTriangle(TdibSection& target, double ax, double ay, double bx, double by, double cx,
                    double cy, bool upperLeft);
  void drawTriangle(Tbm24& bm24, double ax, double ay, double bx, double by, double cx, double cy,
                    bool upperLeft);
  // Bilinear colour of the source at (x, y), edges extended, truncated mix.
  Tbgr sample(double x, double y) const;

  std::function<void(TbmTriangle2*)> onPixel;
  int32_t pendingX = 0, pendingY = 0;
  Tbgr pendingC;
  const TRect* clipBox = nullptr; // not owned; right and bottom exclusive
  const uint8_t* pt02 = nullptr;  // setBM source's lowest address (its bottom row); null when none
  int32_t rowL2 = 0;              // bytes of one row of that source, a multiple of 4

private:
  // Walks both triangles inside area, handing each pixel and its colour to
  // put, else writing it into `into` (whose bounds hold area); onPixel takes
  // precedence over both.
  // `under`, when given, reads the colour beneath a pixel handed to put, over
  // which a source with alpha is laid.
  void drawQuad(const Trgn& area, const double* xs, const double* ys,
                const std::function<void(int32_t, int32_t, const Tbgr&)>& put,
                TdibSection* into = nullptr,
                const std::function<Tbgr(int32_t, int32_t)>& under = nullptr);
  // One triangle (corners xs, ys; upperLeft as drawTriangle) inside area,
  // less the pixels of `exclude` when given, its pixels handed on as
  // drawQuad's; its own pixels go to `drawn` when given.
  void walkTriangle(const Trgn& area, const double* xs, const double* ys, bool upperLeft,
                    const Trgn* exclude, Trgn* drawn,
                    const std::function<void(int32_t, int32_t, const Tbgr&)>& put,
                    TdibSection* into = nullptr,
                    const std::function<Tbgr(int32_t, int32_t)>& under = nullptr);
  const TdibSection* source() const;
  const TdibSection* fbm = nullptr;
  Tbm24* fbm24 = nullptr; // not owned
  std::unique_ptr<TplaneMin> xpm, ypm;
};

} // namespace korvane
