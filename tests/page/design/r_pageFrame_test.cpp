// A page's map box and scale bar as the page canvas shows them and as the
// georeferenced PDF prints them (poppler's pdftoppm renders the PDF): what
// the map's layers draw stays inside the map frame, and the scale bar shows
// one length, whose label lies inside its box, on screen and on paper.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_pageOutput.h"
#include "page/model/r_scaleBar.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr double kFrameLeft = 20, kFrameTop = 15, kFrameW = 200, kFrameH = 150; // box, mm
constexpr double kBarLeft = 20, kBarTop = 172, kBarW = 120.1, kBarH = 14;       // box, mm

// Red road, blue caption: hues the collar, the grid and the bar never use;
// a collar blended over them still shows their hue.
bool frameRoad(TColorRef c) {
  const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
  return r - std::max(g, b) > 50;
}
bool frameCaption(TColorRef c) {
  const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
  return b - std::max(r, g) > 50;
}
bool frameDark(TColorRef c) {
  return (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255) < 3 * 160;
}

// An A4 landscape page: a map box at 1:25,000 with the default collar, whose
// layers draw a green fill kept to the frame as the layers keep fills, a
// road 1.2 mm wide from corner to corner of the whole box and a caption
// running from inside the frame over its right edge; and a scale bar of
// the default kind for that map in a box 120.1 mm wide.
void framePage(Tfurniture& f) {
  f.root->fwidth = 297;
  f.root->fheight = 210;
  f.onDrawMap = [](Tview& v, const TRect& box, const TRect& inner, double, double, double mp,
                   TmapCore*) {
    Tcanvas& cv = *v.canvas;
    cv.Brush.Color = 0xA0D0A0;
    cv.Brush.Style = bsSolid;
    cv.FillRect(inner);
    const double ppmm = 25 / mp; // pixels a paper mm: 25 m of ground a mm
    cv.Pen.Color = 0x0000E0;
    cv.Pen.Style = psSolid;
    cv.Pen.Width = std::max(1, int32_t(std::lround(1.2 * ppmm)));
    cv.MoveTo(box.left, box.top);
    cv.LineTo(box.right, box.bottom);
    cv.MoveTo(box.left, (box.top + box.bottom) / 2);
    cv.LineTo(box.right, (box.top + box.bottom) / 2);
    cv.Font.Name = "Liberation Sans";
    cv.Font.Height = -std::max(4, int32_t(std::lround(6 * ppmm)));
    cv.Font.Color = 0xE00000;
    cv.Brush.Style = bsClear;
    cv.TextOut(inner.right - int32_t(std::lround(15 * ppmm)), inner.top + int32_t(20 * ppmm),
               "CAPTIONED POLYGON");
  };
  Tpageitem* m = f.root->getItem(f.root->add(t_map));
  m->leftmm = kFrameLeft;
  m->topmm = kFrameTop;
  m->fwidth = kFrameW;
  m->fheight = kFrameH;
  m->colour = -1;
  Tmapdata& d = *m->mapData;
  d.specifyCentre = d.specifyScale = true;
  d.showPreview = true; // the page canvas draws the map too
  d.scale = 25000;
  d.centrex = 412000;
  d.centrey = 301000;
  Tpageitem* s = f.root->getItem(f.root->add(t_scale));
  s->leftmm = kBarLeft;
  s->topmm = kBarTop;
  s->fwidth = kBarW;
  s->fheight = kBarH;
  s->colour = -1;
  s->scaleData->showNumericScale = false;
  s->scaleData->mapdata = m->mapData.get();
}

// Pixels of `bm` (ppmm a paper mm) outside the rectangle l, t, w, h (mm,
// grown by `slack` pixels) for which `hit` holds, within the rectangle
// grown by `reach` mm (the whole picture when reach is 0).
int64_t frameOutside(const TdibSection& bm, double ppmm, double l, double t, double w, double h,
                     int32_t slack, double reach, bool (*hit)(TColorRef)) {
  const int32_t x0 = int32_t(std::floor(l * ppmm)) - slack;
  const int32_t y0 = int32_t(std::floor(t * ppmm)) - slack;
  const int32_t x1 = int32_t(std::ceil((l + w) * ppmm)) + slack;
  const int32_t y1 = int32_t(std::ceil((t + h) * ppmm)) + slack;
  const int32_t r = int32_t(reach * ppmm);
  int64_t n = 0;
  for (int32_t y = 0; y < bm.height(); ++y)
    for (int32_t x = 0; x < bm.width(); ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      if (reach > 0 && (x < x0 - r || x >= x1 + r || y < y0 - r || y >= y1 + r)) continue;
      if (hit(bm.pixel(x, y))) ++n;
    }
  return n;
}

// The longest run of dark pixels along one row inside the scale bar's box:
// the bar's bracket, pixels.
int32_t frameBarPixels(const TdibSection& bm, double ppmm) {
  int32_t best = 0;
  for (int32_t y = int32_t(kBarTop * ppmm); y < int32_t((kBarTop + kBarH) * ppmm); ++y) {
    int32_t run = 0;
    for (int32_t x = int32_t(kBarLeft * ppmm); x < int32_t((kBarLeft + kBarW) * ppmm); ++x) {
      run = frameDark(bm.pixel(x, y)) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// "2km" -> 2000, "500m" -> 500.
double frameMetres(const std::string& text) {
  const double v = std::atof(text.c_str());
  return text.find("km") != std::string::npos ? v * 1000 : v;
}

} // namespace

TEST(PageFrame, MapAndScaleBarStayInTheirFramesOnScreenAndInThePdf) {
  KV_NEED_TOOL("pdftoppm");
  createOs();
  Application().Initialize();
  const std::string dir = kvtest::freshDir("pageframe");
  Tfurniture f;
  framePage(f);

  // The map frame lies inside the box by the collar's width.
  Tmapdata def;
  const double c = def.marginmm();
  ASSERT_GT(c, 0);
  const double fl = kFrameLeft + c, ft = kFrameTop + c, fw = kFrameW - 2 * c, fh = kFrameH - 2 * c;

  // The page canvas, the whole page in view.
  auto tv = std::make_unique<TtemplateView>(nullptr);
  tv->setFurniture(&f, false);
  tv->SetBounds(0, 0, 800, 600);
  tv->supressredraw = false;
  tv->doResize();
  tv->redraw(true);
  ASSERT_TRUE(f.scalebar);
  const TscaleLayout screen = f.scalebar->drawn;
  ASSERT_TRUE(screen.drawn);
  {
    // The screen shows the page from a corner point: frame pixels from the view.
    int32_t ax, ay, bx, by;
    tv->view->screenXY(fl / 1000, (f.root->fheight - ft) / 1000, ax, ay);
    tv->view->screenXY((fl + fw) / 1000, (f.root->fheight - ft - fh) / 1000, bx, by);
    const TdibSection& bm = tv->bm->Dib();
    int64_t out = 0;
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x) {
        if (x >= ax - 1 && x <= bx + 1 && y >= ay - 1 && y <= by + 1) continue;
        const TColorRef c = bm.pixel(x, y);
        if (frameRoad(c) || frameCaption(c)) ++out;
      }
    EXPECT_EQ(out, 0) << "road or caption pixels outside the frame on screen";
  }

  // The georeferenced PDF at 10 pixels a mm, rendered back by poppler.
  TpageSaveRequest rq;
  rq.fileType = file_pdf;
  rq.filename = dir + "page.pdf";
  rq.width = 2970;
  std::string why;
  ASSERT_TRUE(savePage(f, rq, why)) << why;
  const TscaleLayout printed = f.scalebar->drawn;
  EXPECT_EQ(printed.totalText, screen.totalText) << "the screen shows what prints";
  ASSERT_EQ(
      kvtest::runTool({"pdftoppm", "-r", "254", "-png", "-singlefile", rq.filename, dir + "page"})
          .exitCode,
      0);
  TdibSection bm;
  ASSERT_TRUE(readImage(dir + "page.png", bm));
  const double ppmm = bm.width() / 297.0;
  ASSERT_NEAR(ppmm, 10, 0.05);
  EXPECT_EQ(frameOutside(bm, ppmm, fl, ft, fw, fh, 2, 0, frameRoad), 0)
      << "road pixels outside the map frame in the PDF";
  EXPECT_EQ(frameOutside(bm, ppmm, fl, ft, fw, fh, 2, 0, frameCaption), 0)
      << "caption pixels outside the map frame in the PDF";
  // Inside the frame the road is drawn.
  EXPECT_GT(frameOutside(bm, ppmm, 0, 0, 0, 0, 0, 0, frameRoad), 1000);
  // The bar's bracket is as long as its label says on the ground, and
  // nothing of the bar runs out of its box (its near surroundings are paper).
  const double metres = frameBarPixels(bm, ppmm) / ppmm * 25;
  EXPECT_NEAR(metres, frameMetres(printed.totalText), 25 * 0.5) << printed.totalText;
  EXPECT_EQ(frameOutside(bm, ppmm, kBarLeft, kBarTop, kBarW, kBarH, 1, 4, frameDark), 0)
      << "the scale bar's label runs out of its box";
}

// The length a bar chooses does not follow the output's pixels: the page
// drawn at screen, print and image resolutions gives one text.
TEST(PageFrame, ScaleBarLengthIsTheSameAtEveryResolution) {
  createOs();
  const double widths[] = {120.1, 100, 121, 125, 84.3};
  for (double w : widths) {
    Tfurniture f;
    framePage(f);
    f.onDrawMap = nullptr;
    f.root->getItem(1)->fwidth = w;
    std::string first;
    for (int32_t px : {301, 446, 555, 1123, 2970, 3508}) {
      SCOPED_TRACE(std::to_string(w) + " mm at " + std::to_string(px) + " pixels");
      TdibSection bm;
      ASSERT_TRUE(f.saveToBitmap(bm, px));
      ASSERT_TRUE(f.scalebar && f.scalebar->drawn.drawn);
      if (first.empty()) first = f.scalebar->drawn.totalText;
      EXPECT_EQ(f.scalebar->drawn.totalText, first);
    }
  }
}
