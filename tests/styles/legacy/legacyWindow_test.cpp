// Legacy styles in a real window on an X server: a style set written by
// the set writer and read back is drawn through the object drawer, with
// each style's preview beside it, and the window is compared with its
// reference picture. No road into the program is added for this: the
// drawers have no caller there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "styles/legacy/r_legacyCaptionDraw.h"
#include "styles/legacy/r_legacyRange.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

struct WindowStyle {
  int32_t type;
  std::vector<std::string> lines;
};

const std::vector<WindowStyle>& windowStyles() {
  static const std::vector<WindowStyle> styles = {
      {6, {"name=solid", "fill.colour=green", "fill.opacity=100"}},
      {6,
       {"name=hatched", "fill.type=cross hatch", "fill.opacity=0", "fill.hatch.colour=blue",
        "fill.hatch.spacing=1.5"}},
      {6,
       {"name=trees", "fill.type=symbols", "fill.opacity=30", "fill.colour=green",
        "fill.symbol.type=solid circle", "fill.symbol.size=2", "fill.symbol.spacing=3",
        "fill.symbols spill out=yes"}},
      {6,
       {"name=edged", "fill.colour=yellow", "fill.opacity=100", "fill.edge width=2",
        "fill.edge colour=red", "fill.edge out=yes", "fill.edge opacity=60"}},
      {2,
       {"name=road", "line.type=dashed", "line.width=0.75", "line.colour=red", "line.back line=yes",
        "line.back colour=black", "line.back extra width=0.5", "line.start.type=arrow",
        "line.start.size=4", "line.finish.type=sharp arrow"}},
      {2,
       {"name=posts", "line.type=symbol", "line.spacing=4", "line.symbol.type=solid square",
        "line.symbol.size=1.5", "line.symbol.colour=blue"}},
      {2, {"name=zigzag", "line.type=zig-zag", "line.width=0.25", "line.dash=1", "line.gap=1"}},
      {2,
       {"name=bank", "line.width=1", "line.colour=gray", "line.right.type=solid",
        "line.right.colour=blue", "line.left.type=dashed", "line.left.colour=red",
        "line.right effect.type=hedge", "line.right effect.colour=green",
        "line.right effect.width=2", "line.right effect.spacing=3"}},
      {1,
       {"name=church", "symbol.type=solid square", "symbol.colour=red", "symbol.size=3",
        "caption.location=horizontal label", "caption.panel.type=round cornered panel",
        "caption.panel.colour=yellow", "caption.panel.opacity=100", "caption.font=Liberation Sans",
        "caption.height=2.5"}},
      {20,
       {"name=label", "text.font=Liberation Sans", "text.height=5", "text.colour=blue",
        "text.effect=halo", "caption=Halo"}},
  };
  return styles;
}

class RealXLegacy : public kvui::RealXTest {};

} // namespace

TEST(XvfbLegacyStyles, AStyleSetDrawnInARealWindow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("import");
  EXPECT_TRUE(kvui::runRealXChild("RealXLegacy.*", 1));
}

TEST_F(RealXLegacy, objectsAndPreviewsOfAWrittenSet) {
  KV_NEED_TOOL("compare");
  const std::string file = kvtest::freshDir("legacy_window") + "/styles.ZQstyles";
  {
    Tstylesetrec out;
    for (const WindowStyle& w : windowStyles()) out.add(w.type)->a = w.lines;
    ASSERT_TRUE(out.savetofile(file));
  }
  Tstylesetrec ssr(file);
  ASSERT_EQ(ssr.getcount(), int32_t(windowStyles().size()));
  TcolourRange range;
  range.setdef("range type=colour\r\ntop value=30\r\nband 0=mincolour=green,min=0\r\n"
               "band 1=mincolour=yellow,maxcolour=red,mode=use max,min=10");

  Tform f;
  f.SetColor(clWhite);
  Tcontrol panel(&f);
  panel.SetBounds(0, 0, 640, 560);
  panel.SetColor(clWhite);
  int32_t paints = 0;
  panel.onPaint = [&](Tcontrol&, Tcanvas& c) {
    ++paints;
    r_style::TstyleMan& m = r_style::styleman();
    Tview vw;
    vw.canvas = &c;
    vw.box = {0, 0, 640, 560};
    vw.xyBox = vw.box;
    vw.setppmm(4);
    Tstyledef sd;
    for (int32_t i = 0; i < ssr.getcount(); ++i) {
      Tstylerec* sr = ssr.getrec(i);
      const int32_t col = i % 2, row = i / 2;
      const int32_t x = 10 + col * 320, y = 10 + row * 100;
      ssr.apply(sr, sd);
      switch (sr->obType) {
      case 6:
        m.Polygon(vw,
                  Tpoints{{x + 10, y + 10},
                          {x + 140, y + 20},
                          {x + 120, y + 80},
                          {x + 20, y + 70},
                          {x + 10, y + 10}},
                  TiList{5});
        break;
      case 2:
        m.Polyline(
            vw, Tpoints{{x + 10, y + 60}, {x + 60, y + 20}, {x + 100, y + 50}, {x + 150, y + 30}});
        break;
      case 1:
        m.Point(vw, x + 40, y + 45);
        // A sharp arrow from the panel to the point.
        m.caption().panel.arrowType = 4;
        m.caption().panel.arrowPath = 0;
        m.DrawCaption(vw, x + 110, y + 20, x + 40, y + 45, "Church");
        m.caption().panel.arrowType = 0;
        break;
      case 20:
        m.TextObject(vw, x + 80, y + 45, m.PixelWidthD(sd.Text ? sd.Text->height : 2), sd.caption);
        break;
      default:
        break;
      }
      m.setStyleDef(nullptr);
      if (const TdibSection* p = sr->getPreview()) {
        Tdc src(const_cast<TdibSection*>(p));
        c.Handle()->BitBlt(x + 165, y + 10, p->width(), p->height(), &src, 0, 0, SRCCOPY);
      }
    }
    m.RangePatch(c, TRect{10, 515, 310, 545}, &ssr, range, 4);
    m.currentMp = 1;
    m.ppmm = 4;
  };
  f.SetBounds(0, 0, 640, 560);
  f.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing() && paints > 0; }));
  EXPECT_TRUE(kvui::matchesGolden(f, "tests/styles/legacy/ref/", "window_styles", 200));
}
