// Print jobs of the page: each sheet of a poster is a one-page PDF of the
// paper's size carrying its part of the page centred, with grey cut marks
// on its inner sides only; trim and overlap values that leave no paper for
// a sheet are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/r_os_numbers.h"
#include "page/model/r_furniture.h"
#include "page/model/r_pageOutput.h"
#include "page/model/r_poster.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// Non-white pixels of a region of a picture, through ImageMagick.
long printInk(const std::string& png, int x, int y, int w, int h) {
  const auto r = kvtest::runTool({"convert", png, "-crop",
                                  std::to_string(w) + "x" + std::to_string(h) + "+" +
                                      std::to_string(x) + "+" + std::to_string(y),
                                  "+repage", "-fuzz", "2%", "-fill", "black", "+opaque", "white",
                                  "-format", "%[fx:int(w*h*(1-mean)+0.5)]", "info:"});
  return r.exitCode == 0 ? std::stol(r.out) : -1;
}

double printRmse(const std::string& a, const std::string& b) {
  const auto r = kvtest::runTool({"compare", "-metric", "RMSE", a, b, "null:"});
  const size_t open = r.err.find('(');
  return open == std::string::npos ? 1 : std::stod(r.err.substr(open + 1));
}

} // namespace

// A 297 x 210 mm page on A4 portrait paper, trim 5 and overlap 10: two
// sheets, x 5 to 205 and 195 to 297 mm; each job the paper in whole points,
// its part of the page centred, cut marks on its inner side only.
TEST(PagePrintJobs, PosterSheetsAreCentredWithInnerCutMarks) {
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("pageprint-sheets");
  Tfurniture f;
  f.root->fwidth = 297;
  f.root->fheight = 210;
  Tpageitem* b = f.root->getItem(f.root->add(t_blank));
  b->leftmm = 20;
  b->topmm = 20;
  b->fwidth = 257;
  b->fheight = 170;
  b->colour = 0x3080E0;
  Tpageitem* c = f.root->getItem(f.root->add(t_blank));
  c->leftmm = 120;
  c->topmm = 60;
  c->fwidth = 60;
  c->fheight = 60;
  c->colour = 0x208020;
  TposterData pd;
  pd.posterwidth = 297;
  pd.posterHeight = 210;
  pd.maxpagewidthmm = 210;
  pd.maxpageHeightmm = 297;
  pd.getDefaults(5, 10);
  ASSERT_EQ(pd.count(), 2) << pd.message;
  EXPECT_NEAR(pd.getItem(0).left2, 5, 1e-9);
  EXPECT_NEAR(pd.getItem(0).right2, 205, 1e-9);
  EXPECT_NEAR(pd.getItem(1).left2, 195, 1e-9);
  EXPECT_NEAR(pd.getItem(1).right2, 297, 1e-9);
  constexpr double dpi = 100;
  TdibSection whole;
  ASSERT_TRUE(f.saveToBitmap(whole, int32_t(std::lround(297 * dpi / 25.4))));
  ASSERT_TRUE(writePng(dir + "whole.png", whole));
  for (int32_t i = 0; i < pd.count(); ++i) {
    SCOPED_TRACE(i + 1);
    const paneRec s = pd.getItem(i);
    TsheetJob job;
    job.dpi = dpi;
    job.sheet = s;
    job.innerTop = s.rownum > 0;
    job.innerBottom = !s.isBottom;
    job.innerLeft = s.colnum > 0;
    job.innerRight = !s.isRight;
    job.filename = dir + "sheet" + std::to_string(i + 1) + ".pdf";
    std::string why;
    ASSERT_TRUE(writeSheetPdf(f, job, why)) << why;
    EXPECT_NE(kvtest::runTool({"pdfinfo", job.filename}).out.find("595 x 842 pts"),
              std::string::npos);
    const std::string png = dir + "sheet" + std::to_string(i + 1);
    ASSERT_EQ(kvtest::runTool({"pdftoppm", "-r", "100", "-png", "-singlefile", job.filename, png})
                  .exitCode,
              0);
    // The part, centred: compared with the same part of our own render,
    // 3 pixels inside its edges.
    const double W = s.right2 - s.left2, H = s.top2 - s.bottom2;
    const double px = dpi / 25.4;
    const int L = int(std::lround((210 - W) / 2 * px)), T = int(std::lround((297 - H) / 2 * px));
    const int w = int(W * px) - 6, h = int(H * px) - 6;
    const int sx = int(std::lround(s.left2 * px)), sy = int(std::lround((210 - s.top2) * px));
    auto crop = [&](const std::string& from, int x, int y, const std::string& to) {
      return kvtest::runTool({"convert", from, "-crop",
                              std::to_string(w) + "x" + std::to_string(h) + "+" +
                                  std::to_string(x + 3) + "+" + std::to_string(y + 3),
                              "+repage", to})
                 .exitCode == 0;
    };
    ASSERT_TRUE(crop(png + ".png", L, T, dir + "a.png"));
    ASSERT_TRUE(crop(dir + "whole.png", sx, sy, dir + "b.png"));
    EXPECT_LT(printRmse(dir + "a.png", dir + "b.png"), 0.03);
    // Cut marks of a right or left inner side: vertical lines at the image's
    // edge, 2 to 10 mm above its top; none at an outer side.
    const int R = int(std::lround((210 + W) / 2 * px));
    const int above = int(std::lround(10 * px)) - 2, span = int(std::lround(8 * px)) - 4;
    const long right = printInk(png + ".png", R - 3, T - above, 6, span);
    const long left = printInk(png + ".png", L - 3, T - above, 6, span);
    EXPECT_EQ(right > 0, job.innerRight) << right;
    EXPECT_EQ(left > 0, job.innerLeft) << left;
  }
}

TEST(PagePrintJobs, TrimAndOverlapThatLeaveNoPaperAreRefused) {
  const double nan = std::nan(""), inf = INFINITY;
  const struct {
    const char* id;
    double trim, overlap, pageW, pageH;
    bool ok;
  } cases[] = {
      {"defaults", 5, 10, 297, 420, true},
      {"trim-negative", -1, 10, 297, 420, false},
      {"trim-200", 200, 10, 297, 420, false},
      {"trim-nan", nan, 10, 297, 420, false},
      {"overlap-inf", 5, inf, 297, 420, false},
      {"overlap-negative", 5, -1, 297, 420, false},
      {"no-paper-across", 100, 10, 297, 200, false},
      {"wide-trim-on-a-page-that-fits-down", 5, 280, 420, 297, false},
      {"page-fits", 200, 10, 210, 297, true},
      {"overlap-just-leaves-paper", 5, 199.9, 297, 210, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string why;
    EXPECT_EQ(posterSettingsValid(c.trim, c.overlap, c.pageW, c.pageH, 210, 297, why), c.ok);
    EXPECT_EQ(why.empty(), c.ok) << why;
  }
}

TEST(PagePrintJobs, QualitiesPosterModeAndImageSize) {
  EXPECT_EQ(printQualities(600), (std::vector<int32_t>{150, 200, 300, 450, 600}));
  EXPECT_EQ(printQuality(600, 1200), 150);
  EXPECT_EQ(printQuality(600, 450), 450);
  EXPECT_TRUE(printQualities(100).empty());
  EXPECT_EQ(printQuality(100, 200), 150);
  const struct {
    const char* id;
    double pageW, pageH, paperW, paperH;
    bool poster;
  } modes[] = {
      {"a4-on-a4", 210, 297, 210, 297, false},
      {"a4-on-a4-landscape", 210, 297, 297, 210, true},
      {"0.4-larger", 210.4, 297, 210, 297, false},
      {"0.6-larger", 210, 297.6, 210, 297, true},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.id);
    EXPECT_EQ(printPosterMode(m.pageW, m.pageH, m.paperW, m.paperH), m.poster);
  }
  EXPECT_EQ(osNumbers().DoubleToStrUK(printImageMegabytes(210, 297, 200), 2), "11.07");
  EXPECT_EQ(osNumbers().DoubleToStrUK(printImageMegabytes(841, 1189, 2400), 2), "25542.00");
}
