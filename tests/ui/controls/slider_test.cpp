// TsliderLite (units, steps, values above max, state changes, degenerate
// ranges, mouse and the number pop-up), Tslider (times, parsing, snapping at
// the ends, the arrow column, degenerate ranges) and TvalueEdit (range check).
#include <cmath>
#include <memory>

#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class Slider : public kvui::MainFormTest {
protected:
  void press(Tcontrol& c, uint32_t msg, int x, int y, uintptr_t keys = 0) {
    c.Perform(msg, keys, MAKELPARAM(x, y));
  }
  // Pixels of the colour (0x00BBGGRR) in the light slider's picture.
  static int count(TsliderLite& s, int32_t colour) {
    int n = 0;
    for (int y = 0; y < s.bm->Height(); ++y)
      for (int x = 0; x < s.bm->Width(); ++x) n += s.bm->Canvas().Pixel(x, y) == colour;
    return n;
  }
};

// The filled part's #E6EEF9 is also the dialog colour: tests give the
// sliders a green background.
constexpr int32_t kFilled = 0xF9EEE6;
constexpr int32_t kSliderGreen = 0x00FF00;

} // namespace

TEST_F(Slider, liteUnitsStepsAndHigherValues) {
  TsliderLite s(main.get());
  s.backColour = kSliderGreen;
  s.SetBounds(10, 10, 300, 20);
  s.setPos(42);
  EXPECT_EQ(s.units, "%");
  EXPECT_EQ(s.valueText(), "42%");
  EXPECT_GT(count(s, kFilled), 0);

  s.setDec(2);
  EXPECT_DOUBLE_EQ(s.step(), 0.01);
  s.setDec(0);
  EXPECT_DOUBLE_EQ(s.step(), 0.01);
  s.setStep(5);
  s.setPos(43);
  EXPECT_DOUBLE_EQ(s.getPos(), 45);

  // Above max: kept and written in full; the thumb stays at the right end.
  s.allowHigher = true;
  s.setPos(150);
  EXPECT_DOUBLE_EQ(s.getPos(), 150);
  EXPECT_EQ(s.valueText(), "150%");
  EXPECT_EQ(s.thumb.left + 1, s.box.right - s.thumbW);
  s.allowHigher = false;
  s.setPos(150);
  EXPECT_DOUBLE_EQ(s.getPos(), 100);

  // Units given: nothing added.
  TsliderLite mm(main.get());
  mm.units = "mm";
  mm.SetBounds(10, 40, 300, 20);
  mm.setPos(3);
  EXPECT_EQ(mm.valueText(), "3mm");
}

TEST_F(Slider, liteStateChangesKeepTheValue) {
  const struct {
    const char* id;
    bool log, higher;
    double v;
  } cases[] = {
      {"state-1 linear", false, false, 37},
      {"state-2 logarithmic", true, false, 37},
      {"state-3 above max", false, true, 250},
      {"state-4 log above max", true, true, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TsliderLite s(main.get());
    s.SetBounds(10, 10, 300, 20);
    s.logarithmic = c.log;
    s.allowHigher = c.higher;
    s.setPos(c.v);
    s.setEnable(false);
    EXPECT_NEAR(s.getPos(), c.v, 1e-9);
    s.setVarious(true);
    s.setEnable(true);
    s.setVarious(false);
    EXPECT_NEAR(s.getPos(), c.v, 1e-9);
  }
}

// A range that is empty or reversed draws no filled part and maps every
// pointer position to min; no NaN reaches a rounding or the value.
TEST_F(Slider, degenerateRangesStayAtMin) {
  const struct {
    const char* id;
    double min, max;
    bool log;
  } cases[] = {
      {"range-1 equal", 5, 5, false},
      {"range-2 reversed", 10, 2, false},
      {"range-3 equal log", 5, 5, true},
      {"range-4 reversed log", 10, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TsliderLite s(main.get());
    s.backColour = kSliderGreen;
    s.min = c.min;
    s.max = c.max;
    s.logarithmic = c.log;
    s.SetBounds(10, 10, 300, 20);
    s.setPos(7);
    EXPECT_EQ(count(s, kFilled), 0);
    EXPECT_FALSE(std::isnan(s.getPos()));
    for (int x : {0, 20, 150, 299}) EXPECT_EQ(s.getV(x), c.min) << x;
    EXPECT_EQ(s.getX(7), s.thumbW);

    Tslider t(main.get());
    t.SetBounds(10, 40, 300, 14);
    t.min = c.min;
    t.max = c.max;
    t.logarithmic = c.log;
    for (int x : {0, 100, 249}) EXPECT_EQ(t.valueAt(x), c.min) << x;
  }
  // A logarithmic Tslider needs min > 0.
  for (double lo : {0.0, -4.0}) {
    SCOPED_TRACE(lo);
    Tslider t(main.get());
    t.SetBounds(10, 40, 300, 14);
    t.min = lo;
    t.logarithmic = true;
    for (int x : {0, 100, 249}) EXPECT_EQ(t.valueAt(x), lo) << x;
    t.setpos(0);
    EXPECT_EQ(t.getpos(), 0);
    t.Repaint();
  }
}

TEST_F(Slider, liteDragArrowsAndPopUp) {
  TsliderLite s(main.get());
  s.SetBounds(10, 10, 300, 20);
  s.setPos(50);
  int changes = 0, tracks = 0;
  s.onChange = [&](void*) { ++changes; };
  s.onTrack = [&](void*) { ++tracks; };

  const int y = 10;
  press(s, WM_LBUTTONDOWN, s.getX(20), y, MK_LBUTTON);
  EXPECT_TRUE(s.tracking());
  press(s, WM_MOUSEMOVE, s.getX(30), y, MK_LBUTTON);
  press(s, WM_MOUSEMOVE, s.getX(40), y, MK_LBUTTON);
  EXPECT_EQ(tracks, 2);
  EXPECT_EQ(changes, 0);
  press(s, WM_LBUTTONUP, s.getX(60), y);
  EXPECT_FALSE(s.tracking());
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(s.getPos(), 56, 2); // getV reads half a thumb to the left

  const double before = s.getPos();
  press(s, WM_LBUTTONUP, s.upBox.left + 2, y);
  EXPECT_DOUBLE_EQ(s.getPos(), before + 1);
  press(s, WM_LBUTTONUP, s.downBox.left + 2, y);
  press(s, WM_LBUTTONUP, s.downBox.left + 2, y);
  EXPECT_DOUBLE_EQ(s.getPos(), before - 1);
  EXPECT_EQ(changes, 4);

  // Right click anywhere and a click on the written value open the pop-up.
  int popups = 0;
  s.onPopup = [&](TvalueEdit& pop) {
    ++popups;
    EXPECT_DOUBLE_EQ(pop.value, before - 1);
    EXPECT_EQ(pop.units, "%");
    pop.value = 12;
    return true;
  };
  press(s, WM_RBUTTONUP, 2, y);
  EXPECT_DOUBLE_EQ(s.getPos(), 12);
  s.onPopup = [&](TvalueEdit&) {
    ++popups;
    return false;
  };
  press(s, WM_LBUTTONUP, s.editBox.left + 3, y);
  EXPECT_EQ(popups, 2);
  EXPECT_DOUBLE_EQ(s.getPos(), 12);
  EXPECT_EQ(changes, 5);
}

TEST_F(Slider, timeTextAndParsing) {
  EXPECT_EQ(Tslider::Timestr(7.5), "7:30");
  EXPECT_EQ(Tslider::Timestr(0.1), "0:06");
  EXPECT_EQ(Tslider::Timestr(23.99), "23:59");
  Tslider t(main.get());
  const struct {
    const char* id;
    int32_t format;
    const char* text;
    bool ok;
    double v;
  } cases[] = {
      {"parse-1 time", slide_time, "7:30", true, 7.5},
      {"parse-2 midnight", slide_time, "0:00", true, 0},
      {"parse-3 24:00", slide_time, "24:00", false, 0},
      {"parse-4 7:60", slide_time, "7:60", false, 0},
      {"parse-5 730", slide_time, "730", false, 0},
      {"parse-6 leading colon", slide_time, ":30", false, 0},
      {"parse-7 sign", slide_time, "-1:30", false, 0},
      {"parse-8 percent", slide_percent, "35%", true, 35},
      {"parse-9 percent bare", slide_percent, "35.5", true, 35.5},
      {"parse-10 decimal", slide_decimal, "2.25", true, 2.25},
      {"parse-11 decimal text", slide_decimal, "abc", false, 0},
      {"parse-12 other format", 7, "5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    t.format = c.format;
    double v = -1;
    EXPECT_EQ(t.parse(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v);
    }
  }
}

TEST_F(Slider, typingATimeSetsTheValue) {
  Tslider t(main.get());
  t.SetBounds(10, 10, 300, 20);
  t.format = slide_time;
  t.min = 0;
  t.max = 24;
  t.setpos(3);
  EXPECT_EQ(t.edit->text(), "3:00");
  int changes = 0;
  t.onChange = [&](void*) { ++changes; };
  kvui::pump();
  ASSERT_TRUE(t.edit->SetFocus());
  kvui::pump();
  t.edit->SetText("");
  for (char c : std::string("7:30")) kvui::text(*main, std::string(1, c));
  kvui::pump();
  EXPECT_EQ(t.edit->text(), "7:30");
  EXPECT_DOUBLE_EQ(t.getpos(), 7.5);
  EXPECT_GE(changes, 1);
  const int before = changes;
  for (char c : std::string("0")) kvui::text(*main, std::string(1, c));
  kvui::pump();
  EXPECT_DOUBLE_EQ(t.getpos(), 7.5); // "7:300" does not parse
  EXPECT_EQ(changes, before);
}

TEST_F(Slider, releaseSnapsOnlyOnALinearScale) {
  const struct {
    const char* id;
    bool log;
    double min, max, at; // value under the pointer at release
    double expect;
  } cases[] = {
      {"snap-1 near max", false, 0, 100, 98, 100},
      {"snap-2 near min", false, 0, 100, 2, 0},
      {"snap-3 middle", false, 0, 100, 60, 60},
      {"snap-4 log near max", true, 1, 1000, 990, 990},
      {"snap-5 log near min", true, 1, 1000, 1.1, 1.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tslider t(main.get());
    t.SetBounds(10, 10, 50 + osScreen().gp(50), 20); // a 50 px bar: only exact pixels
    t.min = c.min;
    t.max = c.max;
    t.logarithmic = c.log;
    const int B = t.getBarRight();
    int x = 0;
    double best = 1e300;
    for (int i = 0; i < B; ++i) {
      if (std::fabs(t.valueAt(i) - c.at) < best) {
        best = std::fabs(t.valueAt(i) - c.at);
        x = i;
      }
    }
    int changes = 0;
    t.onChange = [&](void*) { ++changes; };
    press(t, WM_LBUTTONDOWN, x, 10, MK_LBUTTON);
    press(t, WM_LBUTTONUP, x, 10);
    const double expect = c.expect == c.at ? t.valueAt(x) : c.expect;
    EXPECT_NEAR(t.getpos(), expect, 1e-9);
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(Slider, arrowColumnSetsMaxMinOrOneUnit) {
  Tslider t(main.get());
  t.SetBounds(10, 10, 300, 40);
  t.decplaces = 1;
  const struct {
    const char* id;
    int y;
    double expect;
  } cases[] = {
      {"arrow-1 top fifth", 3, 100},
      {"arrow-2 upper half", 12, 40.1},
      {"arrow-3 lower half", 28, 39.9},
      {"arrow-4 bottom fifth", 37, 0},
  };
  const int x = 300 - 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    t.setpos(40);
    int changes = 0;
    t.onChange = [&](void*) { ++changes; };
    press(t, WM_MOUSEMOVE, x, c.y);
    press(t, WM_LBUTTONDOWN, x, c.y, MK_LBUTTON);
    press(t, WM_LBUTTONUP, x, c.y);
    EXPECT_NEAR(t.getpos(), c.expect, 1e-9);
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(Slider, valueEditRefusesOutOfRange) {
  const int32_t red = 0x1A1AFF; // #FF1A1A
  TvalueEdit v;
  v.min = 1;
  v.max = 10;
  v.decplaces = 1;
  v.value = 4;
  v.units = "mm";
  double seenOutside = 0;
  int32_t seenColour = 0;
  bool seenOk = true;
  Application().CallLater(30, [&] {
    EXPECT_EQ(v.edit->text(), "4.0");
    v.edit->setText("12");
    v.check();
    seenOutside = v.value;
    seenColour = v.edit->colour;
    seenOk = v.okbut->enabled();
    v.edit->setText("7.5");
    v.check();
    EXPECT_EQ(v.edit->colour, 0xFFFFFF);
    EXPECT_TRUE(v.okbut->enabled());
    v.SetModalResult(mrOk);
  });
  EXPECT_EQ(v.execute(), 1);
  EXPECT_EQ(seenColour, red);
  EXPECT_FALSE(seenOk);
  EXPECT_DOUBLE_EQ(seenOutside, 4);
  EXPECT_DOUBLE_EQ(v.value, 7.5);
}

// On a logarithmic scale the value 1 (log 0) reads back as 1, not as 0.
TEST_F(Slider, logarithmicOneReadsBack) {
  Tslider t(main.get());
  t.SetBounds(10, 10, 300, 20);
  t.min = 0.5;
  t.max = 10;
  t.logarithmic = true;
  for (double v : {1.0, 0.5, 2.0, 10.0}) {
    t.setpos(v);
    EXPECT_NEAR(t.getpos(), v, 1e-12) << v;
  }
}
