// Device context state: saved states, the world transform, clipping and paths.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr TColorRef redState = RGB(255, 0, 0), blueState = RGB(0, 0, 255);

std::string bytesState(const TdibSection& d) {
  return std::string(reinterpret_cast<const char*>(d.bits()), d.sizeBytes());
}

Tpen nullPen() {
  Tpen p;
  p.style = PS_NULL;
  return p;
}

Tbrush solidBrushState(TColorRef c) {
  Tbrush b;
  b.colour = c;
  return b;
}

// The pixels of colour c as "x,y " texts, row by row.
std::string pixelsOfState(const TdibSection& d, TColorRef c) {
  std::string s;
  for (int32_t y = 0; y < d.height(); ++y)
    for (int32_t x = 0; x < d.width(); ++x)
      if (d.pixel(x, y) == c) s += std::to_string(x) + "," + std::to_string(y) + " ";
  return s;
}

} // namespace

TEST(DcState, RestoreDcBringsBackTheWholeState) {
  TdibSection dib(20, 20, 24);
  Tdc dc(&dib);
  Tpen p;
  p.colour = redState;
  p.width = 3;
  dc.SelectPen(p);
  dc.SetTextColor(blueState);
  dc.SetBkMode(TRANSPARENT);
  dc.MoveToEx(4, 5);
  EXPECT_EQ(dc.SaveDC(), 1);
  dc.SelectPen(Tpen());
  dc.SelectBrush(solidBrushState(blueState));
  dc.SetTextColor(redState);
  dc.SetBkColor(redState);
  dc.SetBkMode(OPAQUE);
  dc.SetTextAlign(TA_BASELINE | TA_CENTER);
  dc.SetROP2(R2_XORPEN);
  dc.SetPolyFillMode(WINDING);
  dc.SetBrushOrg(3, 3);
  dc.SetGraphicsMode(GM_ADVANCED);
  dc.SetWorldTransform({2, 0, 0, 2, 1, 1});
  dc.IntersectClipRect(0, 0, 5, 5);
  dc.MoveToEx(9, 9);
  EXPECT_EQ(dc.SaveDC(), 2);
  dc.SetTextColor(clWhite);
  EXPECT_TRUE(dc.RestoreDC(-1)); // back to level 2's state
  EXPECT_EQ(dc.GetTextColor(), redState);
  EXPECT_TRUE(dc.RestoreDC(1));
  EXPECT_EQ(dc.pen(), p);
  EXPECT_EQ(dc.brush().colour, clWhite);
  EXPECT_EQ(dc.GetTextColor(), blueState);
  EXPECT_EQ(dc.GetBkColor(), clWhite);
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
  EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
  EXPECT_EQ(dc.GetPolyFillMode(), ALTERNATE);
  EXPECT_EQ(dc.GetBrushOrg(), (TPoint{0, 0}));
  EXPECT_EQ(dc.GetGraphicsMode(), GM_COMPATIBLE);
  EXPECT_EQ(dc.GetWorldTransform(), TxForm());
  EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{4, 5}));
  TRect box;
  EXPECT_EQ(dc.GetClipBox(box), SIMPLEREGION);
  EXPECT_EQ(box, (TRect{0, 0, 20, 20}));
  // Levels that do not exist fail and change nothing.
  EXPECT_FALSE(dc.RestoreDC(1));
  EXPECT_FALSE(dc.RestoreDC(-1));
  EXPECT_FALSE(dc.RestoreDC(0));
  EXPECT_EQ(dc.SaveDC(), 1);
  EXPECT_FALSE(dc.RestoreDC(2));
  EXPECT_FALSE(dc.RestoreDC(-2));
}

TEST(DcState, WorldTransformNeedsAdvancedModeAndComposes) {
  Tdc dc;
  const TxForm scale{2, 0, 0, 3, 0, 0}, move{1, 0, 0, 1, 10, 20};
  EXPECT_FALSE(dc.SetWorldTransform(scale));
  EXPECT_FALSE(dc.ModifyWorldTransform(scale, MWT_LEFTMULTIPLY));
  EXPECT_EQ(dc.SetGraphicsMode(GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_TRUE(dc.SetWorldTransform(scale));
  // Left multiply: the new transform applies first (the move is scaled).
  EXPECT_TRUE(dc.ModifyWorldTransform(move, MWT_LEFTMULTIPLY));
  EXPECT_EQ(dc.GetWorldTransform(), (TxForm{2, 0, 0, 3, 20, 60}));
  EXPECT_TRUE(dc.ModifyWorldTransform({}, MWT_IDENTITY));
  EXPECT_TRUE(dc.SetWorldTransform(scale));
  EXPECT_TRUE(dc.ModifyWorldTransform(move, MWT_RIGHTMULTIPLY));
  EXPECT_EQ(dc.GetWorldTransform(), (TxForm{2, 0, 0, 3, 10, 20}));
  // A singular transform is refused; leaving the advanced mode needs the identity.
  EXPECT_FALSE(dc.SetWorldTransform({1, 2, 2, 4, 0, 0}));
  EXPECT_FALSE(dc.ModifyWorldTransform(move, 99));
  EXPECT_EQ(dc.SetGraphicsMode(GM_COMPATIBLE), 0);
  EXPECT_TRUE(dc.ModifyWorldTransform({}, MWT_IDENTITY));
  EXPECT_EQ(dc.SetGraphicsMode(GM_COMPATIBLE), GM_ADVANCED);
}

TEST(DcState, RotatedRectangleEqualsTheSamePolygonDrawnDirectly) {
  const double a = 30 * 3.14159265358979323846 / 180;
  const TxForm rot{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 32.25, 6.5};
  TdibSection viaTransform(64, 64, 24), direct(64, 64, 24);
  viaTransform.fill(clWhite);
  direct.fill(clWhite);
  {
    Tdc dc(&viaTransform);
    dc.SelectPen(nullPen());
    dc.SelectBrush(solidBrushState(redState));
    dc.SetGraphicsMode(GM_ADVANCED);
    ASSERT_TRUE(dc.SetWorldTransform(rot));
    dc.Rectangle(0, 0, 30, 20);
  }
  {
    Tdc dc(&direct);
    dc.SelectPen(nullPen());
    dc.SelectBrush(solidBrushState(redState));
    std::vector<TPointF> pts;
    for (TPoint p : {TPoint{0, 0}, TPoint{30, 0}, TPoint{30, 20}, TPoint{0, 20}})
      pts.push_back(
          {p.x * rot.eM11 + p.y * rot.eM21 + rot.eDx, p.x * rot.eM12 + p.y * rot.eM22 + rot.eDy});
    const int32_t n = 4;
    dc.PolyPolygonF(pts.data(), &n, 1);
  }
  EXPECT_EQ(pixelsOfState(viaTransform, redState), pixelsOfState(direct, redState));
  EXPECT_GT(pixelsOfState(direct, redState).size(), 500u);
}

TEST(DcState, ClipRectanglesLimitEveryDrawingCall) {
  TdibSection dib(12, 8, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  EXPECT_EQ(dc.IntersectClipRect(2, 1, 10, 7), SIMPLEREGION);
  EXPECT_EQ(dc.ExcludeClipRect(4, 3, 6, 5), COMPLEXREGION);
  TRect box;
  EXPECT_EQ(dc.GetClipBox(box), COMPLEXREGION);
  EXPECT_EQ(box, (TRect{2, 1, 10, 7}));
  dc.SelectPen(nullPen());
  dc.SelectBrush(solidBrushState(redState));
  dc.Rectangle(-5, -5, 50, 50);
  Tpen p;
  p.colour = blueState;
  dc.SelectPen(p);
  dc.MoveToEx(0, 0);
  dc.LineTo(12, 0); // wholly outside the clip
  std::string art;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 12; ++x) art += dib.pixel(x, y) == redState ? '#' : '.';
    art += '\n';
  }
  EXPECT_EQ(art, "............\n"
                 "..########..\n"
                 "..########..\n"
                 "..##..####..\n"
                 "..##..####..\n"
                 "..########..\n"
                 "..########..\n"
                 "............\n");
  EXPECT_EQ(dc.GetPixel(4, 3), CLR_INVALID);
  EXPECT_EQ(dc.GetPixel(2, 1), redState);
  EXPECT_EQ(dc.SetPixel(0, 0, blueState), CLR_INVALID);
  EXPECT_EQ(dc.SetPixel(3, 3, blueState), blueState);
  // A clip that misses everything.
  EXPECT_EQ(dc.IntersectClipRect(20, 20, 30, 30), NULLREGION);
  dc.FillRect({0, 0, 12, 8});
  EXPECT_EQ(dib.pixel(0, 0), clWhite);
}

TEST(DcState, PathsRecordFlattenFillAndClip) {
  TdibSection dib(40, 30, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  std::vector<TPoint> pts;
  std::vector<uint8_t> types;
  EXPECT_FALSE(dc.GetPath(pts, types)); // no path yet
  ASSERT_TRUE(dc.BeginPath());
  dc.MoveToEx(2, 2);
  dc.LineTo(20, 2);
  const TPoint bez[] = {{20, 2}, {30, 10}, {30, 20}, {20, 25}};
  dc.PolyBezier(bez, 4);
  EXPECT_TRUE(dc.CloseFigure());
  EXPECT_FALSE(dc.GetPath(pts, types)); // still recording
  EXPECT_EQ(dib.pixel(10, 2), clWhite); // nothing drawn while recording
  ASSERT_TRUE(dc.EndPath());
  // PolyBezier starts a figure of its own; CloseFigure closes that one.
  ASSERT_TRUE(dc.GetPath(pts, types));
  const std::vector<uint8_t> want = {PT_MOVETO,   PT_LINETO,   PT_MOVETO,
                                     PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};
  EXPECT_EQ(types, want);
  ASSERT_TRUE(dc.FlattenPath());
  ASSERT_TRUE(dc.GetPath(pts, types));
  ASSERT_GT(pts.size(), 6u);
  EXPECT_EQ(pts[0], (TPoint{2, 2}));
  EXPECT_EQ(pts[1], (TPoint{20, 2}));
  EXPECT_EQ(pts[2], (TPoint{20, 2}));
  EXPECT_EQ(types[2], PT_MOVETO);
  for (size_t i = 3; i < types.size(); ++i) {
    const bool last = i + 1 == types.size();
    EXPECT_EQ(types[i], last ? (PT_LINETO | PT_CLOSEFIGURE) : PT_LINETO) << i;
  }
  EXPECT_EQ(pts.back(), (TPoint{20, 25}));
  dc.AbortPath();
  EXPECT_FALSE(dc.GetPath(pts, types));

  // FillPath of a rectangle paints what Rectangle with a null pen paints.
  TdibSection viaPath(40, 30, 24), direct(40, 30, 24);
  viaPath.fill(clWhite);
  direct.fill(clWhite);
  Tdc a(&viaPath), b(&direct);
  for (Tdc* d : {&a, &b}) {
    d->SelectPen(nullPen());
    d->SelectBrush(solidBrushState(redState));
  }
  a.BeginPath();
  a.Rectangle(3, 4, 17, 12);
  a.Ellipse(20, 5, 38, 28);
  a.EndPath();
  EXPECT_TRUE(a.FillPath());
  EXPECT_FALSE(a.FillPath()); // the path is used up
  b.Rectangle(3, 4, 17, 12);
  b.Ellipse(20, 5, 38, 28);
  EXPECT_EQ(bytesState(viaPath), bytesState(direct));

  // SelectClipPath: only the inside of the path takes paint afterwards.
  TdibSection clipped(20, 20, 24);
  clipped.fill(clWhite);
  Tdc c(&clipped);
  c.BeginPath();
  c.Rectangle(5, 5, 10, 10);
  c.EndPath();
  EXPECT_TRUE(c.SelectClipPath(RGN_COPY));
  c.SelectBrush(solidBrushState(redState));
  c.FillRect({0, 0, 20, 20});
  int32_t n = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) n += clipped.pixel(x, y) == redState;
  EXPECT_EQ(n, 25);
  EXPECT_EQ(clipped.pixel(5, 5), redState);
  EXPECT_EQ(clipped.pixel(10, 10), clWhite);
}

TEST(DcState, WidenPathNeedsAWidePen) {
  TdibSection dib(30, 30, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  auto record = [&dc] {
    dc.BeginPath();
    dc.MoveToEx(5, 15);
    dc.LineTo(25, 15);
    dc.EndPath();
  };
  record();
  EXPECT_FALSE(dc.WidenPath()); // cosmetic pen
  Tpen p;
  p.style = PS_GEOMETRIC | PS_ENDCAP_FLAT;
  p.width = 6;
  dc.SelectPen(p);
  record();
  ASSERT_TRUE(dc.WidenPath());
  dc.SelectPen(nullPen());
  dc.SelectBrush(solidBrushState(redState));
  ASSERT_TRUE(dc.FillPath());
  // The widened line covers x 5..24 and the six rows about y = 15.
  int32_t n = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) n += dib.pixel(x, y) == redState;
  EXPECT_EQ(n, 20 * 6);
  EXPECT_EQ(dib.pixel(5, 12), redState);
  EXPECT_EQ(dib.pixel(24, 17), redState);
}

TEST(DcState, StrokePathUnderATransformMatchesDirectDrawing) {
  TdibSection direct(40, 40, 24), viaPath(40, 40, 24);
  direct.fill(clWhite);
  viaPath.fill(clWhite);
  Tdc a(&direct), b(&viaPath);
  Tpen p;
  p.style = PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER;
  p.width = 3;
  p.colour = redState;
  for (Tdc* dc : {&a, &b}) {
    dc->SelectPen(p);
    dc->SetGraphicsMode(GM_ADVANCED);
    dc->SetWorldTransform({2, 0, 0, 2, 0, 0});
  }
  const TPoint pts[] = {{3, 5}, {15, 5}, {15, 17}};
  a.Polyline(pts, 3);
  b.BeginPath();
  b.Polyline(pts, 3);
  b.EndPath();
  ASSERT_TRUE(b.StrokePath());
  EXPECT_EQ(bytesState(direct), bytesState(viaPath));
  EXPECT_EQ(direct.pixel(10, 7), redState); // six device pixels thick: rows 7..12
  EXPECT_EQ(direct.pixel(10, 12), redState);
  EXPECT_EQ(direct.pixel(10, 13), clWhite);
}
