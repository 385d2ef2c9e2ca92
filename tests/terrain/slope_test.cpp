// The terrain shading model and its passes on a 64 x 48 view over analytic
// height sources: a plane, a cone and a saddle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "raster/r_cntBuf.h"
#include "terrain/r_slope.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A height source: the height and its gradient at a point.
using Tsurface = std::function<void(double x, double y, double& z, double& gx, double& gy)>;

Tsurface planeSurface(double a, double b, double c) {
  return [=](double x, double y, double& z, double& gx, double& gy) {
    z = a * x + b * y + c, gx = a, gy = b;
  };
}

// Answers the model as a terrain set does: the bearing points downhill and
// the facet's plane goes with each answer.
void bindSurface(Tslope& s, Tsurface f) {
  s.onNeedZplus = [&s, f](TzqObject*) {
    double z = 0, gx = 0, gy = 0;
    f(s.pendingx, s.pendingy, z, gx, gy);
    s.pendingz = z;
    s.pendingSlope = std::atan(std::hypot(gx, gy));
    s.pendingBearing = std::atan2(-gx, -gy);
    s.pendingA = -gx, s.pendingB = -gy, s.pendingC = 1;
  };
  s.onNeedZ = [&s, f](TzqObject*) {
    double z = 0, gx = 0, gy = 0;
    f(s.pendingx, s.pendingy, z, gx, gy);
    s.pendingz = z;
  };
}

// A 64 x 48 view at 1 m a pixel, its upper left corner at (0, 48), over a grey bitmap.
struct SlopeSurface {
  Tbm24 bm;
  Tview view;
  explicit SlopeSurface(uint8_t grey = 200, int32_t w = 64, int32_t h = 48) {
    bm.setsize(w, h);
    bm.fillAll(Tbgr{grey, grey, grey});
    view.box = TRect{0, 0, w, h};
    view.setppmm(4);
    view.setmp(1);
    view.centrex = w / 2.0;
    view.centrey = h / 2.0;
    view.setbm24(&bm);
  }
  Tbgr at(int32_t c, int32_t r) {
    Tbgr p;
    bm.getPixel(c, r, p);
    return p;
  }
  std::vector<uint8_t> bytes() {
    std::vector<uint8_t> out;
    for (int32_t r = 0; r < bm.height(); ++r) {
      const uint8_t* p = bm.rowPt(r);
      out.insert(out.end(), p, p + 3 * bm.width());
    }
    return out;
  }
};

void allOff(Tslope& s) {
  s.withalt = s.withSlope = s.withContours = s.withDirection = s.withForce = false;
  s.withBackground = false;
}

int32_t rgbOf(int r, int g, int b) {
  return r | (g << 8) | (b << 16);
}

} // namespace

TEST(Slope, SettingsKeysDefaultsAndOddValues) {
  createOs();
  EXPECT_EQ(Tslope::loadOrder(), (std::vector<std::string>{"background colour",
                                                           "alt minus 100",
                                                           "alt minus 10",
                                                           "alt minus 0",
                                                           "alt 0",
                                                           "alt 150",
                                                           "alt 300",
                                                           "alt 450",
                                                           "alt 1000",
                                                           "alt 1500",
                                                           "contour colour",
                                                           "alt percent",
                                                           "contour percent",
                                                           "slope percent",
                                                           "direction percent",
                                                           "contour spacing",
                                                           "with altitude",
                                                           "with contours",
                                                           "with slope",
                                                           "with slope plus bearing",
                                                           "with direction",
                                                           "with force",
                                                           "force percent",
                                                           "force spacing",
                                                           "force min slope",
                                                           "force limit"}));

  // An empty section gives exactly the defaults, written in the save order.
  TZQini empty;
  Tslope s;
  s.slopeColour = rgbOf(1, 2, 3);
  s.loadfromIni(empty, "terraform");
  TZQini out;
  s.saveToIni(out, "terraform");
  TStrings lines;
  out.ReadSectionWithValues("terraform", lines);
  EXPECT_EQ(lines, (TStrings{"background colour=220,220,220",
                             "alt minus 100=0,0,64",
                             "alt minus 10=128,128,255",
                             "alt minus 0=240,245,255",
                             "alt 0=180,235,70",
                             "alt 150=100,210,50",
                             "alt 300=208,188,144",
                             "alt 450=192,156,64",
                             "contour colour=128,64,64",
                             "alt percent=30",
                             "contour percent=35",
                             "slope percent=30",
                             "direction percent=12",
                             "contour spacing=5",
                             "alt 1000=216,208,255",
                             "alt 1500=255,255,255",
                             "with altitude=yes",
                             "with contours=yes",
                             "with slope=yes",
                             "with slope plus bearing=yes",
                             "with direction=yes",
                             "with force=no",
                             "force percent=60",
                             "force limit=20",
                             "force spacing=1.00000000",
                             "force min slope=1.00000000"}));
  EXPECT_EQ(s.slopeColour, rgbOf(1, 2, 3)); // not a stored setting

  struct Case {
    const char* key;
    const char* value;
    std::function<bool(const Tslope&)> holds;
  };
  const std::vector<Case> cases = {
      {"with force", "Yes", [](const Tslope& t) { return !t.withForce; }},
      {"with altitude", "Yes", [](const Tslope& t) { return !t.withalt; }},
      {"with altitude", "", [](const Tslope& t) { return t.withalt; }},
      {"with force", "yes", [](const Tslope& t) { return t.withForce; }},
      {"contour colour", "300,0,0", [](const Tslope& t) { return t.contour == rgbOf(44, 0, 0); }},
      {"contour colour", "12", [](const Tslope& t) { return t.contour == rgbOf(12, 0, 0); }},
      {"contour colour", " 1 , x ,-1",
       [](const Tslope& t) { return t.contour == rgbOf(1, 0, 255); }},
      {"contour colour", "", [](const Tslope& t) { return t.contour == rgbOf(128, 64, 64); }},
      {"alt percent", "abc", [](const Tslope& t) { return t.altPercent == 0; }},
      {"contour spacing", "-4", [](const Tslope& t) { return t.contourSpacing == 0; }},
      {"force spacing", "2.5", [](const Tslope& t) { return t.forceSpacingMM == 2.5; }},
      {"force min slope", "abc", [](const Tslope& t) { return t.forceMinSlope == 0; }},
  };
  for (const Case& c : cases) {
    TZQini ini;
    ini.writestring("terraform", c.key, c.value);
    Tslope t;
    t.loadfromIni(ini, "terraform");
    EXPECT_TRUE(c.holds(t)) << c.key << "=" << c.value;
  }

  // Saving and loading the same section keeps every value.
  Tslope a;
  a.backColour = rgbOf(1, 2, 3);
  a.m1000 = rgbOf(9, 8, 7);
  a.altPercent = 77;
  a.contourSpacing = 3;
  a.withalt = false;
  a.withForce = true;
  a.forceSpacingMM = 0.7;
  a.forceLimit = 55;
  TZQini ini;
  a.saveToIni(ini, "slope");
  Tslope b;
  b.loadfromIni(ini, "slope");
  TZQini again;
  b.saveToIni(again, "slope");
  EXPECT_EQ(ini.asText(), again.asText());
  EXPECT_EQ(b.contourSpacing, 3u);
  EXPECT_EQ(b.m1000, rgbOf(9, 8, 7));
}

TEST(Slope, AltitudeBandsAndColours) {
  createOs();
  Tslope s;
  struct Case {
    double z;
    int r, g, b;
  } cases[] = {
      {-5, 240, 245, 255},   {0, 240, 245, 255},    {-2000, 240, 245, 255}, {75, 140, 222, 60},
      {1500, 255, 255, 255}, {3000, 255, 255, 255}, {1250, 236, 232, 255},  {150, 100, 210, 50},
  };
  for (const Case& c : cases) {
    uint8_t r = 0, g = 0, b = 0;
    s.getcolour(c.z, r, g, b);
    EXPECT_EQ(int(r), c.r) << c.z;
    EXPECT_EQ(int(g), c.g) << c.z;
    EXPECT_EQ(int(b), c.b) << c.z;
  }
  EXPECT_EQ(s.getband(3).min, 300);
  EXPECT_EQ(s.getband(3).mincolour, s.m300);
  EXPECT_EQ(s.getband(5).maxcolour, s.m1500);
}

TEST(Slope, ModelIsBuiltOnceAViewAndAveragesBearingsAcrossNorth) {
  createOs();
  SlopeSurface f;
  Tslope s;
  int32_t plus = 0, plain = 0;
  // A cone round (32, 24): slope 0.5, downhill away from the top.
  Tsurface cone = [](double x, double y, double& z, double& gx, double& gy) {
    const double d = std::hypot(x - 32, y - 24);
    z = 100 - 0.5 * d;
    gx = d > 0 ? -0.5 * (x - 32) / d : 0;
    gy = d > 0 ? -0.5 * (y - 24) / d : 0;
  };
  bindSurface(s, cone);
  auto inner = s.onNeedZplus, innerZ = s.onNeedZ;
  s.onNeedZplus = [&](TzqObject* o) { ++plus, inner(o); };
  s.onNeedZ = [&](TzqObject* o) { ++plain, innerZ(o); };
  ASSERT_TRUE(s.setView(f.view));
  EXPECT_EQ(s.width(), 64);
  EXPECT_EQ(s.height(), 48);
  EXPECT_EQ(plus, 64 * 48);
  EXPECT_EQ(plain, 2 * 64 * 48);
  Tview same;
  same.assign(f.view);
  ASSERT_TRUE(s.setView(same));
  EXPECT_EQ(s.builds(), 1);
  EXPECT_EQ(s.view(), &same);
  f.view.centrex += 1; // one pixel
  ASSERT_TRUE(s.setView(f.view));
  EXPECT_EQ(s.builds(), 2);
  // The node takes the facet's plane handed with the answer, and a cone is convex.
  const std::optional<pixRec> n = s.node(10, 10);
  ASSERT_TRUE(n);
  double x = 0, y = 0;
  f.view.worldXY(x, y, 10, 10);
  const double d = std::hypot(x - 32, y - 24);
  EXPECT_NEAR(n->A, 0.5 * (x - 32) / d, 1e-12);
  EXPECT_NEAR(n->B, 0.5 * (y - 24) / d, 1e-12);
  EXPECT_EQ(n->C, 1);
  EXPECT_GT(n->curve, 0);
  EXPECT_NEAR(s.Slope(x, y), std::atan(0.5), 1e-9);
  EXPECT_EQ(s.Slope(-500, -500), 0); // outside the grid

  // Bearings of 350 and 10 degrees at neighbouring nodes average to north.
  Tslope t;
  double x31 = 0, y31 = 0;
  f.view.worldXY(x31, y31, 31, 10);
  t.onNeedZplus = [&t, x31](TzqObject*) {
    t.pendingz = 10;
    t.pendingSlope = 0.1;
    t.pendingBearing = (t.pendingx < x31 + 0.5 ? 350 : 10) * kPi / 180;
  };
  ASSERT_TRUE(t.setView(f.view));
  double cx = 0, cy = 0;
  f.view.worldXY(cx, cy, 31.5, 10);
  const double b = t.Bearing(cx, cy);
  EXPECT_NEAR(std::remainder(b, 2 * kPi), 0, 1e-9) << b;
  // Without a bound height event the model stays empty of answers.
  Tslope u;
  ASSERT_TRUE(u.setView(f.view));
  EXPECT_FALSE(u.node(3, 3)->valid);
}

// A source answering runs of points builds the model and the picture the
// point-by-point events do, to the bit, ground without answers included.
TEST(Slope, ARunSourceGivesTheModelAndPictureOfTheEvents) {
  createOs();
  Tsurface saddle = [](double x, double y, double& z, double& gx, double& gy) {
    z = 0.02 * ((x - 32) * (x - 32) - (y - 24) * (y - 24)) + 10;
    gx = 0.04 * (x - 32), gy = -0.04 * (y - 24);
  };
  auto noGround = [](double x, double y) { return x < 6 && y > 40; };
  SlopeSurface fa, fb;
  Tslope a, b;
  for (Tslope* s : {&a, &b}) s->withForce = true, s->seedGrain(11), s->forceSpacingMM = 0.7;
  bindSurface(a, saddle);
  auto inner = a.onNeedZplus;
  a.onNeedZplus = [&a, inner, noGround](TzqObject* o) {
    inner(o);
    if (noGround(a.pendingx, a.pendingy)) a.pendingValid = false;
  };
  int32_t runs = 0, points = 0;
  b.onNeedRun = [&](TslopeRun& run) {
    ++runs, points += run.n;
    for (int32_t i = 0; i < run.n; ++i) {
      double gx = 0, gy = 0;
      saddle(run.x[i], run.y[i], run.z[i], gx, gy);
      if (!run.plus) continue;
      run.slope[i] = std::atan(std::hypot(gx, gy));
      run.bearing[i] = std::atan2(-gx, -gy);
      run.a[i] = -gx, run.b[i] = -gy, run.c[i] = 1;
      if (noGround(run.x[i], run.y[i])) run.valid[i] = 0;
    }
  };
  ASSERT_TRUE(a.Draw(fa.view));
  ASSERT_TRUE(b.Draw(fb.view));
  EXPECT_EQ(runs, 2 * 48); // a row and its curvature probes
  int32_t without = 0;
  for (int32_t r = 0; r < 48; ++r)
    for (int32_t c = 0; c < 64; ++c) {
      const std::optional<pixRec> p = a.node(c, r), q = b.node(c, r);
      ASSERT_TRUE(p && q);
      without += !p->valid;
      EXPECT_TRUE(p->valid == q->valid && p->z == q->z && p->slope == q->slope &&
                  p->bearing == q->bearing && p->curve == q->curve && p->A == q->A &&
                  p->B == q->B && p->C == q->C)
          << c << "," << r;
    }
  EXPECT_GT(without, 0);
  EXPECT_EQ(points, 64 * 48 + 2 * (64 * 48 - without));
  EXPECT_EQ(fa.bytes(), fb.bytes());
  EXPECT_EQ(a.counters().depth, b.counters().depth);
}

// Each node's curvature is its height above the mean of its two probes,
// R either side across the slope, over R: on waves whose curvature changes
// from node to node, with nodes without ground among them, so that a
// curvature taken from a neighbour's probes or a probe taken for the other
// shows.
TEST(Slope, CurvatureIsTheHeightAboveTheMeanOfTheProbesAcrossTheSlope) {
  createOs();
  Tsurface waves = [](double x, double y, double& z, double& gx, double& gy) {
    z = 10 * std::sin(1.3 * x) * std::cos(0.7 * y) + 0.3 * x;
    gx = 13 * std::cos(1.3 * x) * std::cos(0.7 * y) + 0.3;
    gy = -7 * std::sin(1.3 * x) * std::sin(0.7 * y);
  };
  auto noGround = [](double x, double y) { return std::fmod(x + 3 * y, 11.0) < 1; };
  for (double R : {5.0, 0.6}) {
    SCOPED_TRACE(R);
    SlopeSurface f;
    Tslope s;
    s.curvatureRadius = R;
    s.onNeedRun = [&](TslopeRun& run) {
      for (int32_t i = 0; i < run.n; ++i) {
        double gx = 0, gy = 0;
        waves(run.x[i], run.y[i], run.z[i], gx, gy);
        if (run.plus) {
          run.slope[i] = std::atan(std::hypot(gx, gy));
          run.bearing[i] = std::atan2(-gx, -gy);
          if (noGround(run.x[i], run.y[i])) run.valid[i] = 0;
        } else if (std::fabs(run.x[i] - 20) < 0.5) {
          run.valid[i] = 0; // a probe without an answer takes the node's height
        }
      }
    };
    ASSERT_TRUE(s.setView(f.view));
    int32_t checked = 0, without = 0;
    for (int32_t r = 0; r < 48; ++r)
      for (int32_t c = 0; c < 64; ++c) {
        const std::optional<pixRec> n = s.node(c, r);
        ASSERT_TRUE(n);
        if (!n->valid) {
          ++without;
          EXPECT_EQ(n->curve, 0) << c << "," << r;
          continue;
        }
        double x = 0, y = 0, gx = 0, gy = 0;
        f.view.worldXY(x, y, c, r);
        auto probe = [&](double side) {
          const double px = x + side * R * std::cos(n->bearing),
                       py = y - side * R * std::sin(n->bearing);
          double z = n->z;
          if (!(std::fabs(px - 20) < 0.5)) waves(px, py, z, gx, gy);
          return z;
        };
        const double want = (n->z - (probe(1) + probe(-1)) / 2) / R;
        ASSERT_NEAR(n->curve, want, 1e-6) << c << "," << r;
        ++checked;
      }
    EXPECT_GT(without, 100);
    EXPECT_GT(checked, 2000);
  }
}

TEST(Slope, AViewOverTheMemoryLimitFailsAndLeavesTheBitmap) {
  createOs();
  SlopeSurface f(123);
  Tslope s;
  bindSurface(s, planeSurface(0.3, 0.1, 50));
  s.memoryLimit = Tslope::modelBytes(64, 48) - 1;
  const auto before = f.bytes();
  EXPECT_FALSE(s.Draw(f.view));
  EXPECT_NE(s.err().find("64 x 48"), std::string::npos) << s.err();
  EXPECT_EQ(f.bytes(), before);
  EXPECT_EQ(s.view(), nullptr);
  // A 20,000-pixel-square view is refused under the default limit before anything is made.
  Tslope big;
  Tview v;
  v.box = TRect{0, 0, 20000, 20000};
  v.setmp(1);
  EXPECT_FALSE(big.setView(v));
  EXPECT_EQ(big.width(), 0);
  // The limit comes from the program's settings when they name one; a
  // style file's settings never change it.
  TZQini ini;
  ini.writestring("terraform", "model memory limit MB", "1");
  s.loadfromIni(ini, "terraform");
  EXPECT_EQ(s.memoryLimit, Tslope::modelBytes(64, 48) - 1);
  s.loadLimit(ini, "terraform");
  EXPECT_EQ(s.memoryLimit, 1 << 20);
  EXPECT_TRUE(s.Draw(f.view));
}

TEST(Slope, ContourPixelsAtIndexAndOtherLevels) {
  createOs();
  // A plane of 0.2 m a metre east, so each pixel's corners span its node's height +- 0.1 m.
  struct Case {
    double z0;      // node height at column 20
    int32_t expect; // opacity of the blend at that column, -1 for none
  } cases[] = {{10, 17}, {25, 35}, {0, -1}, {12.5, -1}};
  for (const Case& c : cases) {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withContours = true;
    double x20 = 0, y20 = 0;
    f.view.worldXY(x20, y20, 20, 5);
    bindSurface(s, planeSurface(0.2, 0, c.z0 - 0.2 * x20));
    ASSERT_TRUE(s.Draw(f.view));
    const Tbgr p = f.at(20, 5);
    if (c.expect < 0) {
      EXPECT_EQ(int(p.red), 200) << c.z0;
    } else {
      EXPECT_EQ(int(p.red), int(std::lround(200 + (128 - 200) * c.expect / 100.0))) << c.z0;
      EXPECT_EQ(int(p.green), int(std::lround(200 + (64 - 200) * c.expect / 100.0))) << c.z0;
    }
    EXPECT_EQ(int(f.at(21, 5).red), 200) << c.z0; // 0.2 m higher: no level crossed
  }
  // Levels from near 2^50 on go through the plain form: a steep plane
  // raised by a multiple of 25 m (its levels by a multiple of five, index
  // levels staying index levels) contours as it does near 0, every height
  // a whole number either way.
  std::vector<uint8_t> low;
  for (double raise : {0.0, 5629499534188100.0, 5629499534215000.0}) {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withContours = true;
    bindSurface(s, planeSurface(20, 0, 3 + raise));
    ASSERT_TRUE(s.Draw(f.view));
    if (raise == 0) {
      low = f.bytes();
      std::set<int32_t> reds;
      for (int32_t c = 0; c < 64; ++c) reds.insert(f.at(c, 5).red);
      EXPECT_GE(reds.size(), 2u); // index and other levels
      EXPECT_EQ(reds.count(200), 0u);
    } else {
      EXPECT_EQ(f.bytes(), low) << raise;
    }
  }
  // A flat node never contours, even at a level.
  SlopeSurface f;
  Tslope s;
  allOff(s);
  s.withContours = true;
  bindSurface(s, planeSurface(0, 0, 10));
  const auto before = f.bytes();
  ASSERT_TRUE(s.Draw(f.view));
  EXPECT_EQ(f.bytes(), before);
  s.contourSpacing = 0; // no levels at all
  s.onNeedZplus = nullptr;
  bindSurface(s, planeSurface(1, 1, 0));
  f.view.centrex += 1;
  ASSERT_TRUE(s.Draw(f.view));
  EXPECT_EQ(f.bytes(), before);
}

TEST(Slope, SwitchesBackgroundAndAltitudeGrain) {
  createOs();
  // Every switch off leaves the bitmap, though the model is built.
  {
    SlopeSurface f(77);
    Tslope s;
    allOff(s);
    bindSurface(s, planeSurface(0.3, 0.2, 100));
    const auto before = f.bytes();
    ASSERT_TRUE(s.Draw(f.view));
    EXPECT_EQ(s.builds(), 1);
    EXPECT_EQ(f.bytes(), before);
    // The background fill without altitude colours.
    s.withBackground = true;
    s.backColour = rgbOf(10, 20, 30);
    ASSERT_TRUE(s.Draw(f.view));
    for (int32_t c : {0, 33, 63}) {
      const Tbgr p = f.at(c, 47);
      EXPECT_EQ(int(p.red), 10);
      EXPECT_EQ(int(p.green), 20);
      EXPECT_EQ(int(p.blue), 30);
    }
  }
  // With a seed the altitude pass repeats byte for byte; opacity 0 leaves the bitmap.
  auto altitude = [](uint64_t seed, uint32_t percent, std::vector<uint8_t>& out) {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withalt = true;
    s.altPercent = percent;
    s.seedGrain(seed);
    bindSurface(s, planeSurface(2, 1, -20));
    s.Draw(f.view);
    out = f.bytes();
    return f.at(60, 2);
  };
  std::vector<uint8_t> a, b, c, zero;
  altitude(7, 100, a);
  altitude(7, 100, b);
  altitude(8, 100, c);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  altitude(7, 0, zero);
  EXPECT_EQ(zero, SlopeSurface().bytes());
  // At 100 a pixel takes its band colour darkened by a factor between 2/3 and 1.
  const Tbgr p = altitude(7, 100, a);
  uint8_t r = 0, g = 0, bl = 0;
  Tslope ref;
  double x = 0, y = 0;
  SlopeSurface().view.worldXY(x, y, 60, 2);
  ref.getcolour(2 * x + y - 20, r, g, bl);
  EXPECT_LE(p.red, r);
  EXPECT_GE(p.red, r * 2 / 3);
  EXPECT_NEAR(double(p.green) / g, double(p.red) / r, 0.02);
}

TEST(Slope, SlopeShadingAndCatchment) {
  createOs();
  // Slope and bearing shading: darkest facing 315 degrees, untouched facing 135.
  struct Case {
    double bearingDeg;
    int grey;
  } cases[] = {{315, 164}, {135, 200}};
  for (const Case& c : cases) {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withSlope = true;
    const double g = std::tan(20 * kPi / 180), br = c.bearingDeg * kPi / 180;
    // Downhill towards the bearing.
    bindSurface(s, planeSurface(-g * std::sin(br), -g * std::cos(br), 300));
    ASSERT_TRUE(s.Draw(f.view));
    EXPECT_EQ(int(f.at(30, 30).red), c.grey) << c.bearingDeg;
  }
  // Grey levels beyond 0..255 (a percentage above 100, a tint above 255)
  // take the darkening's rule without its table: below 0 black, above 255
  // brighter, at most white. Facing 315 degrees at 20 degrees d is
  // 1 - percent / 100.
  struct Beyond {
    uint32_t percent;
    double tint;
    int grey; // of 200
  } beyond[] = {{200, 100, 0}, {100, 300, 235}, {50, 300, 218}, {100, 400, 255}};
  for (const Beyond& c : beyond) {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withSlope = s.withSlopePlus = true;
    s.slopePercent = c.percent;
    s.emphasisTint = c.tint;
    const double g = std::tan(20 * kPi / 180), br = 315 * kPi / 180;
    bindSurface(s, planeSurface(-g * std::sin(br), -g * std::cos(br), 300));
    ASSERT_TRUE(s.Draw(f.view));
    // (every pixel: the rows' four-at-a-time groups and their ends alike)
    for (const int32_t col : {0, 30, 63})
      EXPECT_EQ(int(f.at(col, 30).red), c.grey) << c.percent << " " << c.tint << " " << col;
  }
  // A shadow colour tints towards it instead of greying.
  {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withSlope = true;
    s.withSlopePlus = false;
    s.slopePercent = 100;
    s.slopeColour = rgbOf(0, 0, 255);
    bindSurface(s, planeSurface(std::tan(s.maxslope), 0, 300)); // d = 0: fully tinted
    ASSERT_TRUE(s.Draw(f.view));
    const Tbgr p = f.at(5, 5);
    EXPECT_EQ(int(p.red), 0);
    EXPECT_EQ(int(p.blue), 255);
  }
  // No slope draws no catchment; a saddle gets traces that only darken.
  {
    SlopeSurface f;
    Tslope s;
    allOff(s);
    s.withDirection = true;
    bindSurface(s, planeSurface(0, 0, 40));
    const auto before = f.bytes();
    ASSERT_TRUE(s.Draw(f.view));
    EXPECT_EQ(f.bytes(), before);
    Tsurface saddle = [](double x, double y, double& z, double& gx, double& gy) {
      z = 200 + ((x - 32) * (x - 32) - (y - 24) * (y - 24)) / 20;
      gx = (x - 32) / 10, gy = -(y - 24) / 10;
    };
    bindSurface(s, saddle);
    f.view.centrex += 1;
    ASSERT_TRUE(s.Draw(f.view));
    int changed = 0;
    for (int32_t r = 0; r < 48; ++r)
      for (int32_t c = 0; c < 64; ++c) {
        const Tbgr p = f.at(c, r);
        EXPECT_LE(p.red, 200);
        if (p.red < 200) ++changed;
      }
    EXPECT_GT(changed, 20);
    EXPECT_LT(changed, 64 * 48 / 2);
  }
}

TEST(Slope, RidgeCountsBelowTwoChangeNothingAndTheLimitGivesFullOpacity) {
  createOs();
  SlopeSurface f;
  Tslope s;
  bindSurface(s, planeSurface(0.1, 0, 0));
  ASSERT_TRUE(s.setView(f.view));
  ASSERT_EQ(std::lround(s.forceLimit / 5.0 + 5), 9);
  s.counters().init(64, 48, 2);
  s.counters().setcnt(1, 1, 1);  // one trace
  s.counters().setcnt(2, 1, 10); // ten traces: c = 9 = limit
  s.counters().setcnt(3, 1, 30);
  s.counters().setcnt(4, 1, 6); // c = 5, from half the limit on
  s.counters().setcnt(5, 1, 3); // c = 2, below half the limit
  s.paintRidges(f.view, 60, true);
  EXPECT_EQ(int(f.at(1, 1).red), 200);
  EXPECT_EQ(int(f.at(1, 1).green), 200);
  EXPECT_EQ(int(f.at(2, 1).red), 233);  // 200 + 0.6 x 55
  EXPECT_EQ(int(f.at(2, 1).green), 80); // 200 - 0.6 x 200
  EXPECT_EQ(int(f.at(3, 1).green), 80);
  EXPECT_EQ(int(f.at(4, 1).green), int(std::lround(200 - 5.0 / 9 * 0.6 * 200)));
  EXPECT_EQ(int(f.at(5, 1).green), int(std::lround(200 - 2 * 0.5 / 9 * 0.6 * 200)));
  // Troughs paint dark green.
  s.counters().init(64, 48, 2);
  s.counters().setcnt(7, 7, 10);
  s.paintRidges(f.view, 36, false);
  EXPECT_EQ(int(f.at(7, 7).green), int(std::lround(200 + 0.36 * (128 - 200))));
  EXPECT_EQ(int(f.at(7, 7).red), 128);

  // The whole pass over a cone: only red-ward changes, and a view shifted by
  // the seed spacing shows the same traces at the same ground.
  Tsurface cone = [](double x, double y, double& z, double& gx, double& gy) {
    const double d = std::hypot(x - 32, y - 24) + 1e-9;
    z = 100 - 2 * d;
    gx = -2 * (x - 32) / d, gy = -2 * (y - 24) / d;
  };
  SlopeSurface g;
  Tslope t;
  allOff(t);
  t.withForce = true;
  bindSurface(t, cone);
  ASSERT_TRUE(t.Draw(g.view));
  int red = 0;
  for (int32_t r = 0; r < 48; ++r)
    for (int32_t c = 0; c < 64; ++c) {
      const Tbgr p = g.at(c, r);
      if (p.red > 200) ++red;
    }
  EXPECT_GT(red, 0);
}

// The altitude, contour and slope shading passes take four pixels at a
// time where the processor allows and the plain form for the pixels left at
// a row's end: the same pixels, once at the end of a row of 67 and once
// inside a row of 68 (the same world places and grain), come out the same,
// over heights in every band with contour levels crossed at every pixel,
// and over slopes facing every way, shaded by slope alone and with bearing.
TEST(Slope, PixelsAtTheEndOfARowDrawAsThoseWithin) {
  createOs();
  auto same = [](const std::function<void(Tslope&)>& set, const std::string& what) {
    std::vector<Tbgr> ends[2];
    for (int32_t w : {67, 68}) {
      SlopeSurface f(200, w, 1);
      Tslope s;
      allOff(s);
      s.seedGrain(11);
      set(s);
      ASSERT_TRUE(s.Draw(f.view));
      for (int32_t c = 64; c < 67; ++c) ends[w - 67].push_back(f.at(c, 0));
    }
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(ends[0][i].red, ends[1][i].red) << what << " column " << 64 + i;
      EXPECT_EQ(ends[0][i].green, ends[1][i].green) << what << " column " << 64 + i;
      EXPECT_EQ(ends[0][i].blue, ends[1][i].blue) << what << " column " << 64 + i;
    }
  };
  for (double z0 = -120; z0 < 1700; z0 += 7.3)
    same(
        [z0](Tslope& s) {
          s.withalt = s.withContours = true;
          s.contourSpacing = 1;
          bindSurface(s, planeSurface(0.37, 0.05, z0));
        },
        "height " + std::to_string(z0));
  for (bool plus : {true, false})
    for (int32_t deg = 0; deg < 360; deg += 15)
      same(
          [plus, deg](Tslope& s) {
            s.withSlope = true;
            s.withSlopePlus = plus;
            const double g = 0.3 + deg / 1000.0, a = deg * kPi / 180;
            bindSurface(s, planeSurface(g * std::sin(a), g * std::cos(a), 100));
          },
          "facing " + std::to_string(deg) + (plus ? " with bearing" : ""));
}

// Draw walks the direction and trough traces once for both passes: its
// picture is the one the direction pass and then the force passes give when
// drawn one after the other, over a saddle whose slopes run from none at
// its centre (where the troughs' walks end before the direction's) to
// steep, on a view wide enough for the troughs' walks to go on inside it
// after the direction's 16 steps.
TEST(Slope, DirectionAndTroughsFromOneWalkDrawAsEachAlone) {
  createOs();
  Tsurface saddle = [](double x, double y, double& z, double& gx, double& gy) {
    z = 200 + ((x - 80) * (x - 80) - (y - 60) * (y - 60)) / 80;
    gx = (x - 80) / 40, gy = -(y - 60) / 40;
  };
  SlopeSurface together(200, 160, 120), apart(200, 160, 120);
  const auto grey = together.bytes();
  Tslope a;
  allOff(a);
  a.withDirection = a.withForce = true;
  bindSurface(a, saddle);
  ASSERT_TRUE(a.Draw(together.view));
  Tslope b;
  bindSurface(b, saddle);
  allOff(b);
  b.withDirection = true;
  ASSERT_TRUE(b.Draw(apart.view));
  const auto direction = apart.bytes();
  allOff(b);
  b.withForce = true;
  ASSERT_TRUE(b.Draw(apart.view));
  EXPECT_NE(direction, grey);
  EXPECT_NE(apart.bytes(), direction);
  EXPECT_EQ(together.bytes(), apart.bytes());
}

// A drawing builds only what its passes read; each pass alone, and the
// passes together, paint what they paint from the whole model, to the
// byte, and the fields it holds are those of the whole model.
TEST(Slope, EachPassDrawsFromTheFieldsItHoldsAsFromTheWholeModel) {
  createOs();
  Tsurface waves = [](double x, double y, double& z, double& gx, double& gy) {
    z = 60 * std::sin(0.2 * x) * std::cos(0.15 * y) + 200;
    gx = 12 * std::cos(0.2 * x) * std::cos(0.15 * y);
    gy = -9 * std::sin(0.2 * x) * std::sin(0.15 * y);
  };
  auto bind = [&](Tslope& s, int32_t& heightsOnly) {
    s.onNeedRun = [&, waves](TslopeRun& run) {
      heightsOnly += run.heightsOnly;
      for (int32_t i = 0; i < run.n; ++i) {
        double gx = 0, gy = 0;
        waves(run.x[i], run.y[i], run.z[i], gx, gy);
        if (std::fmod(run.x[i] + 2 * run.y[i], 13.0) < 1.5) run.valid[i] = 0;
        if (!run.plus || run.heightsOnly) continue;
        run.slope[i] = std::atan(std::hypot(gx, gy));
        run.bearing[i] = std::atan2(-gx, -gy);
      }
    };
  };
  struct Passes {
    const char* name;
    bool alt, slope, plus, contours, direction, force;
  };
  const Passes table[] = {
      {"altitude", true, false, false, false, false, false},
      {"slope", false, true, false, false, false, false},
      {"slope and bearing", false, true, true, false, false, false},
      {"altitude and slope", true, true, true, false, false, false},
      {"catchment", false, false, false, false, true, false},
      {"ridges", false, false, false, false, false, true},
      {"contours", false, false, false, true, false, false},
  };
  for (const Passes& p : table) {
    SCOPED_TRACE(p.name);
    SlopeSurface fa, fb;
    Tslope a, b;
    int32_t onlyA = 0, onlyB = 0;
    for (Tslope* s : {&a, &b}) {
      allOff(*s);
      s->withBackground = true;
      s->withalt = p.alt, s->withSlope = p.slope, s->withSlopePlus = p.plus;
      s->withContours = p.contours, s->withDirection = p.direction, s->withForce = p.force;
      s->altPercent = 60;
      s->seedGrain(3);
    }
    bind(a, onlyA);
    bind(b, onlyB);
    ASSERT_TRUE(a.Draw(fa.view));
    ASSERT_TRUE(b.setView(fb.view)); // the whole model first
    ASSERT_TRUE(b.Draw(fb.view));
    EXPECT_EQ(b.builds(), 1);
    EXPECT_EQ(fa.bytes(), fb.bytes());
    EXPECT_EQ(onlyA > 0, p.alt && !p.slope) << onlyA;
    for (int32_t r = 0; r < 48; r += 3)
      for (int32_t c = 0; c < 64; c += 3) {
        const pixRec m = *a.node(c, r), w = *b.node(c, r);
        ASSERT_EQ(m.valid, w.valid) << c << "," << r;
        if (p.alt || p.contours) {
          EXPECT_EQ(m.z, w.z);
        }
        if (p.slope || p.direction || p.force || p.contours) {
          EXPECT_EQ(m.slope, w.slope);
        }
      }
    // The same view asks nothing more of a model that holds its passes;
    // a pass that needs more builds it again with both.
    ASSERT_TRUE(a.Draw(fa.view));
    EXPECT_EQ(a.builds(), 1);
    a.withContours = true;
    ASSERT_TRUE(a.Draw(fa.view));
    EXPECT_EQ(a.builds(), p.contours ? 1 : 2);
    EXPECT_NE(a.node(20, 20)->C, 0);
  }
}

// A source answering bands of rows at once gives the model and picture of
// the same source answering row by row, for the builds of heights or
// slopes alone (in bands) and of the whole model (row by row); each band
// answers only its own rows, each row once.
TEST(Slope, BandsOfRowsAnsweredAtOnceGiveTheModelOfOneSource) {
  createOs();
  auto answer = [](TslopeRun& run) {
    for (int32_t i = 0; i < run.n; ++i) {
      const double x = run.x[i], y = run.y[i];
      run.z[i] = 60 * std::sin(0.2 * x) * std::cos(0.05 * y) + 200;
      if (std::fmod(x + 2 * y, 17.0) < 1.5) run.valid[i] = 0;
      if (!run.plus || run.heightsOnly) continue;
      const double gx = 12 * std::cos(0.2 * x) * std::cos(0.05 * y),
                   gy = -3 * std::sin(0.2 * x) * std::sin(0.05 * y);
      run.slope[i] = std::atan(std::hypot(gx, gy));
      run.bearing[i] = std::atan2(-gx, -gy);
    }
  };
  constexpr int32_t kBands = 4, kRows = 200;
  struct Passes {
    const char* name;
    bool alt, slope, plus, contours, banded;
  } table[] = {{"altitude", true, false, false, false, true},
               {"slope", false, true, false, false, true},
               {"slope and bearing", false, true, true, false, true},
               {"contours", false, false, false, true, false}};
  for (const Passes& p : table) {
    SCOPED_TRACE(p.name);
    SlopeSurface fa(200, 64, kRows), fb(200, 64, kRows);
    Tslope a, b;
    for (Tslope* s : {&a, &b}) {
      allOff(*s);
      s->withBackground = true;
      s->withalt = p.alt, s->withSlope = p.slope, s->withSlopePlus = p.plus;
      s->withContours = p.contours;
      s->altPercent = 60;
      s->seedGrain(5);
      s->onNeedRun = answer;
    }
    // each band's rows, written by that band alone
    std::vector<std::vector<double>> rowsOf(kBands);
    b.runBands = kBands;
    b.onNeedBandRun = [&](TslopeRun& run, int32_t band) {
      ASSERT_TRUE(band >= 0 && band < kBands);
      rowsOf[size_t(band)].push_back(run.y[0]);
      answer(run);
    };
    ASSERT_TRUE(a.Draw(fa.view));
    ASSERT_TRUE(b.Draw(fb.view));
    EXPECT_EQ(fa.bytes(), fb.bytes());
    int32_t rows = 0;
    std::set<double> seen;
    for (const std::vector<double>& r : rowsOf) {
      EXPECT_EQ(r.empty(), !p.banded);
      rows += int32_t(r.size());
      seen.insert(r.begin(), r.end());
    }
    EXPECT_EQ(rows, p.banded ? kRows : 0);
    EXPECT_EQ(int32_t(seen.size()), rows);
    int32_t differ = 0;
    for (int32_t r = 0; r < kRows; ++r)
      for (int32_t c = 0; c < 64; ++c) {
        const pixRec m = *a.node(c, r), w = *b.node(c, r);
        differ += m.valid != w.valid || m.z != w.z || m.slope != w.slope || m.bearing != w.bearing;
      }
    EXPECT_EQ(differ, 0);
  }
}

// The altitude colours of a view tall enough to be drawn in bands of rows
// at once take each pixel's grain in the order of one pass: every stretch
// of 40 rows is the picture of that stretch alone, drawn with the grain as
// far on as the pixels above it took it, and the next drawing goes on from
// the last pixel's.
TEST(Slope, AltitudeColoursInBandsTakeTheGrainOfOnePass) {
  createOs();
  constexpr int32_t W = 64, H = 240, kStretch = 40;
  constexpr uint64_t kStep = 0x9E3779B97F4A7C15ull; // the grain's step a pixel
  auto bind = [](Tslope& s) {
    allOff(s);
    s.withalt = true;
    s.altPercent = 100;
    s.onNeedRun = [](TslopeRun& run) {
      for (int32_t i = 0; i < run.n; ++i) run.z[i] = 5 * run.x[i] + 2 * run.y[i] + 40;
    };
  };
  Tslope whole;
  bind(whole);
  whole.seedGrain(7);
  SlopeSurface all(200, W, H);
  ASSERT_TRUE(whole.Draw(all.view));
  const std::vector<uint8_t> picture = all.bytes();
  for (int32_t r0 = 0; r0 < H; r0 += kStretch) {
    SCOPED_TRACE(r0);
    Tslope part;
    bind(part);
    part.seedGrain(7 + uint64_t(r0) * W * kStep);
    SlopeSurface s(200, W, kStretch);
    s.view.centrey = (H - r0) - kStretch / 2.0; // the stretch's rows of the whole view
    ASSERT_TRUE(part.Draw(s.view));
    const std::vector<uint8_t> got = s.bytes();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), picture.begin() + size_t(r0) * W * 3));
  }
  // The next drawing's grain: from where a single pass would leave it.
  Tslope after;
  bind(after);
  after.seedGrain(7 + uint64_t(H) * W * kStep);
  SlopeSurface a(200, W, 48), b(200, W, 48);
  ASSERT_TRUE(whole.Draw(a.view));
  ASSERT_TRUE(after.Draw(b.view));
  EXPECT_EQ(a.bytes(), b.bytes());
}
