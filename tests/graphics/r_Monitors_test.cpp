// Monitor list: display names and finding a remembered monitor, boxes and
// their minimum size, selection and refresh, screen-information conversions.
#include <cmath>

#include "graphics/r_Font.h"
#include "graphics/r_Monitors.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

TmyMonitor monitor(const char* name, int32_t left, int32_t w, int32_t h) {
  TmyMonitor m;
  m.name = name;
  m.box = {left, 0, left + w, h};
  return m;
}

} // namespace

TEST(Monitors, displayNamesAndFindingThemAgain) {
  TmyMonitors m;
  m.a = {monitor("Model X", 0, 1920, 1080), monitor("Model X", 1920, 1920, 1080)};
  EXPECT_EQ(m.getFullName(0), "1 Model X  (1920 x 1080)");
  EXPECT_EQ(m.getFullName(1), "2 Model X  (1920 x 1080)");
  EXPECT_EQ(m.getFullName(7), m.getFullName(0));
  EXPECT_EQ(m.findFromFullName("2 Model X  (1920 x 1080)"), 1);
  // only one such monitor left, now enumerated first: found by its description
  m.a = {monitor("Model X", 0, 1920, 1080), monitor("Other", 1920, 1280, 1024)};
  const struct {
    const char* stored;
    int32_t index;
  } cases[] = {{"2 Model X  (1920 x 1080)", 0},
               {"1 Other  (1280 x 1024)", 1},
               {"5 Gone  (800 x 600)", 0},
               {"", 0},
               {"Other", 1}};
  for (const auto& k : cases) EXPECT_EQ(m.findFromFullName(k.stored), k.index) << k.stored;
  EXPECT_EQ(m.findLeftmost(), 0);
  EXPECT_EQ(m.getName(1), "Other");
  EXPECT_EQ(m.getName(9), "Model X");
}

TEST(Monitors, boxesWidthsAndEmptyList) {
  TmyMonitors m;
  m.a = {monitor("Small", 100, 300, 200)};
  m.a[0].box.top = 50;
  m.a[0].box.bottom = 250;
  const TRect b = m.getBox(0);
  EXPECT_EQ(b.left, 100);
  EXPECT_EQ(b.top, 50);
  EXPECT_EQ(b.width(), 500);
  EXPECT_EQ(b.height(), 400);
  m.findex = -3;
  EXPECT_EQ(m.getwidth(), 300);
  m.a.clear();
  EXPECT_EQ(m.getwidth(), 1920);
  const TRect e = m.getBox(0);
  EXPECT_EQ(e.right, 1920);
  EXPECT_EQ(e.bottom, 960);
  TRect r;
  getMonitorRect(0, r);
  EXPECT_GE(r.width(), 500);
}

TEST(Monitors, selectionAndRefresh) {
  TmyMonitors m;
  ASSERT_GE(m.count(), 1);
  int changes = 0;
  m.onChange = [&](TzqObject*) { ++changes; };
  m.si->fmagnify = 2;
  m.setIndex(-1); // names no monitor: fires without updating
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.findex, -1);
  EXPECT_EQ(m.si->fmagnify, 2);
  // a monitor was removed: the selected index is beyond the new list
  m.findex = m.count() + 3;
  m.refresh();
  EXPECT_EQ(m.findex, 0);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(m.si->fmagnify, 1);
  const TmyMonitor& p = m.getItem(m.findPrimary());
  EXPECT_EQ(p.handle, getPrimaryMonitor());
  EXPECT_EQ(p.dpi, getdPI(p.handle));
  EXPECT_DOUBLE_EQ(p.scalefactor, double(p.rawwidth) / p.box.width());
  bool primary = false;
  GetMonitorName(p.handle, primary);
  EXPECT_TRUE(primary);
  primary = false;
  EXPECT_EQ(GetMonitorName(-5, primary), "");
  EXPECT_FALSE(primary);
}

TEST(Monitors, millimetresToPixels) {
  TscreenInfo2 si;
  si.ppmm = 4;
  const struct {
    double mm, magnify;
    int32_t px;
  } cases[] = {{0.01, 1, 1}, {0, 1, 0}, {-0.01, 1, 0}, {2.5, 1, 10}, {0.625, 1, 2}, {1, 1.5, 6}};
  for (const auto& k : cases) {
    si.magnify = k.magnify;
    EXPECT_EQ(si.px(k.mm), k.px) << k.mm;
  }
  si.magnify = 1;
  EXPECT_EQ(si.fontSize("Arial", 10), 42); // Arial's factor is 1; x 1.05
  TmyMonitors m;
  EXPECT_EQ(m.si->px(10), int32_t(std::nearbyint(10 * m.si->ppmm())));
  EXPECT_NEAR(m.si->ppmm(), 96 / 25.4, 1e-9);
}
