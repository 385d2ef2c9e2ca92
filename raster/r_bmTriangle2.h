#pragma once
// The quad-to-quad warper: draws a whole 24-bit source bitmap into a
// four-corner area of a target, P1 taking the source's top-left corner, P2
// the top-right, P3 the bottom-right and P4 the bottom-left. The area is split
// along P2-P4 into two triangles; in each, the source position of a target
// pixel is linear in the target position (two planes), sampled bilinearly
// with truncation. Web tiles warp from their projected corners with it.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/r_base.h"
#include "graphics/r_ColourBase.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class TplaneMin;
class Trgn;

class TbmTriangle2 : public TzqObject {
public:
  TbmTriangle2();
  ~TbmTriangle2() override;
  const char* moduleName() const override { return "r_bmTriangle2"; }

  // The source: a 24-bit bitmap that keeps its size while it is the source.
  void setBM(const TdibSection* bm);
  // Warps into a 24-bit target, limited to the target and to clipBox when set.
  void Draw(TdibSection& target, double x1, double y1, double x2, double y2, double x3, double y3,
            double x4, double y4);
  // No target: every pixel inside clipBox goes to onPixel; without clipBox
  // or onPixel nothing is drawn.
  void Draw(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
  // Bilinear colour of the source at (x, y), edges extended, truncated mix.
  Tbgr sample(double x, double y) const;

  std::function<void(TbmTriangle2*)> onPixel;
  int32_t pendingX = 0, pendingY = 0;
  Tbgr pendingC;
  const TRect* clipBox = nullptr; // not owned; right and bottom exclusive

private:
  void drawQuad(TdibSection* target, const double* xs, const double* ys);
  const TdibSection* fbm = nullptr;
  std::unique_ptr<TplaneMin> xpm, ypm;
};

} // namespace korvane
