// Fonts: the family list, GDI's height rule and metrics (checked against the
// font files' own tables), extents, outlines, process fonts and threads.
#include "platform/gdi/font.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/core/pl_error.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The few sfnt values the tests compare with, read straight from the file:
// the table directory (tag, checksum, offset, length; big-endian), head's
// unitsPerEm (offset 18) and OS/2's xAvgCharWidth (2), usWinAscent (74),
// usWinDescent (76) and sCapHeight (88, version 2 and later).
struct SfntValues {
  bool ok = false;
  int upem = 0, winAscent = 0, winDescent = 0, avgWidth = 0, capHeight = 0;
};

SfntValues readSfnt(const std::string& path) {
  SfntValues v;
  std::string f = kvtest::readFile(path);
  auto u16 = [&](size_t o) -> int {
    return o + 2 <= f.size() ? (uint8_t(f[o]) << 8) | uint8_t(f[o + 1]) : 0;
  };
  auto u32 = [&](size_t o) -> size_t { return (size_t(u16(o)) << 16) | size_t(u16(o + 2)); };
  if (f.size() < 12) return v;
  size_t head = 0, os2 = 0;
  for (int i = 0, n = u16(4); i < n; ++i) {
    size_t rec = 12 + size_t(i) * 16;
    std::string tag = f.substr(rec, 4);
    if (tag == "head") head = u32(rec + 8);
    if (tag == "OS/2") os2 = u32(rec + 8);
  }
  if (!head || !os2) return v;
  v.upem = u16(head + 18);
  v.avgWidth = int16_t(u16(os2 + 2));
  v.winAscent = u16(os2 + 74);
  v.winDescent = u16(os2 + 76);
  v.capHeight = u16(os2) >= 2 ? int16_t(u16(os2 + 88)) : 0;
  v.ok = v.upem > 0;
  return v;
}

std::string fontFile(const std::string& family) {
  auto r = kvtest::runTool({"fc-match", "-f", "%{file}", family});
  return r.exitCode == 0 ? r.out : std::string();
}

TlogFont logFont(const std::string& face, int32_t height) {
  TlogFont lf;
  lf.faceName = face;
  lf.height = height;
  return lf;
}

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};

Box boxOf(const std::vector<TPointF>& c) {
  Box b;
  for (const TPointF& p : c) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

} // namespace

TEST(Font, InstalledFamilies) {
  auto names = installedFontFamilies();
  for (const char* want :
       {"Arial", "Times New Roman", "Courier New", "Open Sans", "Lato", "DejaVu Sans"}) {
    SCOPED_TRACE(want);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(want)), 1);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_FALSE(names[i].empty());
    EXPECT_NE(names[i][0], '@');
    if (i == 0) continue;
    std::string a = names[i - 1], b = names[i];
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    EXPECT_LT(a, b) << "sorted and unique: " << names[i - 1] << " / " << names[i];
  }
}

TEST(Font, MetricsFollowTheFontFile) {
  struct Case {
    const char* id;
    const char* face;
    const char* twin;
  } cases[] = {{"met-1 Arial", "Arial", "Liberation Sans"},
               {"met-2 Times New Roman", "Times New Roman", "Liberation Serif"},
               {"met-3 Courier New", "Courier New", "Liberation Mono"},
               {"met-4 Open Sans", "Open Sans", "Open Sans"}};
  KV_NEED_TOOL("fc-match");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    SfntValues v = readSfnt(fontFile(c.face));
    ASSERT_TRUE(v.ok);
    Tfont f(logFont(c.face, -100));
    EXPECT_EQ(f.actualFamily(), c.twin);
    TtextMetric tm = f.metrics();
    double s = 100.0 / v.upem;
    EXPECT_NEAR(tm.tmAscent, v.winAscent * s, 1);
    EXPECT_NEAR(tm.tmDescent, v.winDescent * s, 1);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 100);
    EXPECT_NEAR(tm.tmAveCharWidth, v.avgWidth * s, 1);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_GT(tm.underlineThickness, 0);
    EXPECT_GT(tm.strikeoutPosition, 0);
    EXPECT_LT(tm.strikeoutPosition, tm.tmAscent);
  }
  // Arial's twin at an em of 100 pixels: ascent 91, descent 21.
  TtextMetric tm = Tfont(logFont("Arial", -100)).metrics();
  EXPECT_NEAR(tm.tmAscent, 91, 1);
  EXPECT_NEAR(tm.tmDescent, 21, 1);
}

TEST(Font, HeightSignRule) {
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "Lato"})
    for (int32_t h : {1, 8, 13, 16, 40, 255}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(h));
      // Positive: the cell (ascent + descent) is the height.
      TtextMetric cell = Tfont(logFont(face, h)).metrics();
      EXPECT_NEAR(cell.tmHeight, h, 1);
      // Negative: the em square is the height, so the cell is larger by the
      // internal leading.
      TtextMetric em = Tfont(logFont(face, -h)).metrics();
      EXPECT_GE(em.tmHeight, h);
      EXPECT_NEAR(em.tmHeight - em.tmInternalLeading, h, 1);
    }
  // 0 and the default font: a 16-pixel cell of Arial.
  EXPECT_EQ(Tfont(logFont("Arial", 0)).metrics().tmHeight, 16);
  Tfont def;
  EXPECT_EQ(def.metrics().tmHeight, 16);
  EXPECT_EQ(def.logFont().faceName, "Arial");
  EXPECT_EQ(def.actualFamily(), "Liberation Sans");
}

TEST(Font, ExtremeRequestsAreClamped) {
  struct Case {
    const char* id;
    int32_t height, width, weight;
  } cases[] = {{"ext-1 huge negative height", INT32_MIN, 0, FW_NORMAL},
               {"ext-2 huge width", -20, INT32_MIN, FW_NORMAL},
               {"ext-3 bad weights", -20, 0, -7},
               {"ext-4 heavy weight", -20, 0, 5000},
               {"ext-5 huge positive height", INT32_MAX, INT32_MAX, FW_BOLD}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TlogFont lf = logFont("Arial", c.height);
    lf.width = c.width;
    lf.weight = c.weight;
    Tfont f(lf);
    TtextMetric tm = f.metrics();
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_GE(f.textExtent("Wide text", INT32_MAX).cx, 0);
    TglyphOutline o;
    EXPECT_TRUE(f.outline("W", o));
  }
}

TEST(Font, ExtentsGrowLinearlyAndAddUp) {
  const std::string text = "Hello";
  TSize s20 = Tfont(logFont("Arial", -20)).textExtent(text);
  TSize s40 = Tfont(logFont("Arial", -40)).textExtent(text);
  TSize s80 = Tfont(logFont("Arial", -80)).textExtent(text);
  EXPECT_GT(s20.cx, 0);
  // Advances are whole pixels per glyph: at most half a pixel of rounding each.
  EXPECT_NEAR(s40.cx, 2 * s20.cx, 5);
  EXPECT_NEAR(s80.cx, 2 * s40.cx, 5);
  Tfont f(logFont("Arial", -40));
  EXPECT_EQ(s40.cy, f.metrics().tmHeight);

  auto ends = f.partialExtents(text);
  ASSERT_EQ(ends.size(), text.size());
  EXPECT_EQ(ends.back(), s40.cx);
  EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
  // Kerning is off: a pair's extent is the sum of the single advances.
  EXPECT_EQ(f.textExtent("AV").cx, f.textExtent("A").cx + f.textExtent("V").cx);
  // Character extra is added after every code point.
  EXPECT_EQ(f.textExtent(text, 3).cx, s40.cx + 3 * 5);
  EXPECT_EQ(f.partialExtents(text, 3)[1], ends[1] + 6);
  EXPECT_EQ(f.textExtent(""), (TSize{0, f.metrics().tmHeight}));
}

TEST(Font, CodePointsCountInUtf8) {
  Tfont f(logFont("DejaVu Sans", -20));
  struct Case {
    const char* id;
    std::string text;
    size_t n;
  } cases[] = {{"utf-1 ascii", "Ab", 2},
               {"utf-2 two-byte", "\xC3\xA9t\xC3\xA9", 3}, // été
               {"utf-3 three-byte",
                "\xE2\x82\xAC"
                "1",
                2},                                        // €1
               {"utf-4 four-byte", "\xF0\x9F\x98\x80", 1}, // one emoji
               {"utf-5 stray bytes", "a\xFF\x80z", 4},     // each bad byte counts
               {"utf-6 cut sequence", "a\xE2\x82", 3},
               {"utf-7 overlong", "\xC0\xAF", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(f.partialExtents(c.text).size(), c.n);
    TglyphOutline o;
    EXPECT_TRUE(f.outline(c.text, o));
    EXPECT_EQ(o.advance, f.textExtent(c.text).cx);
  }
}

TEST(Font, MonospacedWidthsAreEqual) {
  Tfont f(logFont("Courier New", -30));
  const std::string text = "iW.m|@ x";
  auto ends = f.partialExtents(text);
  ASSERT_EQ(ends.size(), text.size());
  int32_t w = ends[0];
  EXPECT_GT(w, 0);
  for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], w) << i;
  EXPECT_NEAR(f.metrics().tmAveCharWidth, w, 1);
}

TEST(Font, WidthStretchesHorizontally) {
  Tfont plain(logFont("Arial", -40));
  TlogFont lf = logFont("Arial", -40);
  lf.width = 2 * plain.metrics().tmAveCharWidth;
  Tfont wide(lf);
  EXPECT_EQ(wide.metrics().tmHeight, plain.metrics().tmHeight);
  EXPECT_NEAR(wide.metrics().tmAveCharWidth, lf.width, 1);
  EXPECT_NEAR(wide.textExtent("Hello").cx, 2 * plain.textExtent("Hello").cx, 6);
}

TEST(Font, OutlineOfCapitalI) {
  KV_NEED_TOOL("fc-match");
  SfntValues v = readSfnt(fontFile("Arial"));
  ASSERT_TRUE(v.ok);
  ASSERT_GT(v.capHeight, 0);
  Tfont f(logFont("Arial", -100));
  TglyphOutline o;
  ASSERT_TRUE(f.outline("I", o));
  ASSERT_EQ(o.contours.size(), 1u);
  Box b = boxOf(o.contours[0]);
  // y grows downwards from the baseline: the stem runs from the cap height to 0.
  EXPECT_NEAR(b.y0, -100.0 * v.capHeight / v.upem, 0.5);
  EXPECT_NEAR(b.y1, 0, 0.5);
  EXPECT_GT(b.x0, 0);
  EXPECT_LT(b.x1, o.advance);
  EXPECT_EQ(o.advance, f.textExtent("I").cx);
  // Arial's cap height is about 0.716 em.
  EXPECT_NEAR(-b.y0 / 100, 0.716, 0.04);

  // Character extra moves the second glyph and widens the advance.
  TglyphOutline two, spaced;
  ASSERT_TRUE(f.outline("II", two));
  ASSERT_TRUE(f.outline("II", spaced, 7));
  ASSERT_EQ(spaced.contours.size(), 2u);
  EXPECT_DOUBLE_EQ(boxOf(spaced.contours[1]).x0, boxOf(two.contours[1]).x0 + 7);
  EXPECT_DOUBLE_EQ(spaced.advance, two.advance + 14);
}

TEST(Font, UnderlineAndStrikeOutAddRectangles) {
  TlogFont lf = logFont("Arial", -50);
  Tfont plainFont(lf);
  lf.underline = true;
  Tfont ul(lf);
  lf.underline = false;
  lf.strikeOut = true;
  Tfont so(lf);
  TglyphOutline plain, u, s;
  ASSERT_TRUE(plainFont.outline("Hi", plain));
  ASSERT_TRUE(ul.outline("Hi", u));
  ASSERT_TRUE(so.outline("Hi", s));
  ASSERT_EQ(u.contours.size(), plain.contours.size() + 1);
  ASSERT_EQ(s.contours.size(), plain.contours.size() + 1);
  TtextMetric tm = ul.metrics();
  EXPECT_TRUE(tm.tmUnderlined);
  Box ub = boxOf(u.contours.back());
  EXPECT_EQ(u.contours.back().size(), 4u);
  EXPECT_DOUBLE_EQ(ub.x0, 0);
  EXPECT_DOUBLE_EQ(ub.x1, u.advance);
  EXPECT_DOUBLE_EQ(ub.y0, tm.underlinePosition);
  EXPECT_DOUBLE_EQ(ub.y1, tm.underlinePosition + tm.underlineThickness);
  Box sb = boxOf(s.contours.back());
  EXPECT_DOUBLE_EQ(sb.y0, -so.metrics().strikeoutPosition);
  EXPECT_LT(sb.y1, 0); // above the baseline

  // The rectangles wind like the glyphs' outer contours, so the non-zero rule
  // unites them with the letters they cross.
  auto area = [](const std::vector<TPointF>& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
      const TPointF &p = c[i], &q = c[(i + 1) % c.size()];
      a += p.x * q.y - q.x * p.y;
    }
    return a;
  };
  EXPECT_GT(area(s.contours.back()) * area(s.contours.front()), 0);
}

TEST(Font, BoldAndItalicFaces) {
  TlogFont lf = logFont("Arial", -40);
  Tfont regular(lf);
  lf.weight = FW_BOLD;
  Tfont bold(lf);
  EXPECT_EQ(bold.actualFamily(), "Liberation Sans");
  EXPECT_EQ(bold.metrics().tmWeight, FW_BOLD);
  EXPECT_GT(bold.textExtent("Hello").cx, regular.textExtent("Hello").cx);
  lf.weight = FW_NORMAL;
  lf.italic = true;
  Tfont italic(lf);
  EXPECT_TRUE(italic.metrics().tmItalic);
  TglyphOutline up, slanted;
  ASSERT_TRUE(regular.outline("l", up));
  ASSERT_TRUE(italic.outline("l", slanted));
  // An upright stem's top and bottom line up; a slanted one leans right.
  auto lean = [](const TglyphOutline& o) {
    double topX = 0, botX = 0, topY = 1e9, botY = -1e9;
    for (const TPointF& p : o.contours[0]) {
      if (p.y < topY) topY = p.y, topX = p.x;
      if (p.y > botY) botY = p.y, botX = p.x;
    }
    return topX - botX;
  };
  EXPECT_NEAR(lean(up), 0, 4);
  EXPECT_GT(lean(slanted), 4);
}

TEST(Font, MissingFacesAreSynthesised) {
  // "Lato Hairline" has no bold face: bold is made by widening the outlines,
  // which also widens the advances.
  TlogFont lf = logFont("Lato Hairline", -60);
  Tfont thin(lf);
  lf.weight = FW_BOLD;
  Tfont bold(lf);
  EXPECT_EQ(bold.actualFamily(), "Lato Hairline");
  EXPECT_GT(bold.textExtent("Hello").cx, thin.textExtent("Hello").cx);
  TglyphOutline a, b;
  ASSERT_TRUE(thin.outline("l", a));
  ASSERT_TRUE(bold.outline("l", b));
  Box ta = boxOf(a.contours[0]), tb = boxOf(b.contours[0]);
  EXPECT_GT(tb.x1 - tb.x0, ta.x1 - ta.x0 + 1);

  // A family without an italic or oblique face gets sheared outlines.
  KV_NEED_TOOL("fc-list");
  std::string family;
  for (const char* f : {"DejaVu Sans Mono", "DejaVu Sans", "Noto Mono", "Droid Sans Fallback"}) {
    auto all = kvtest::runTool({"fc-list", std::string(f), "family"});
    auto slanted = kvtest::runTool({"fc-list", std::string(f) + ":slant=100", "family"});
    auto oblique = kvtest::runTool({"fc-list", std::string(f) + ":slant=110", "family"});
    if (!all.out.empty() && slanted.out.empty() && oblique.out.empty()) {
      family = f;
      break;
    }
  }
  if (family.empty()) GTEST_SKIP() << "every candidate family has an italic face";
  SCOPED_TRACE(family);
  lf = logFont(family, -60);
  Tfont upright(lf);
  lf.italic = true;
  Tfont sheared(lf);
  EXPECT_EQ(sheared.actualFamily(), upright.actualFamily());
  TglyphOutline u, s;
  ASSERT_TRUE(upright.outline("l", u));
  ASSERT_TRUE(sheared.outline("l", s));
  ASSERT_EQ(u.contours.size(), s.contours.size());
  // Points on the baseline stay; points above it move right by 0.21 of their height.
  for (size_t i = 0; i < u.contours[0].size(); ++i) {
    const TPointF &p = u.contours[0][i], &q = s.contours[0][i];
    EXPECT_NEAR(q.y, p.y, 1e-9);
    EXPECT_NEAR(q.x - p.x, -p.y * 0.2126, 1e-6);
  }
}

TEST(Font, MissingCharactersComeFromAnotherFace) {
  // Arial's twin has no chess king (U+2654); DejaVu Sans has one. The glyph
  // is drawn from there at the same size instead of as the missing-glyph box.
  KV_NEED_TOOL("fc-list");
  if (kvtest::runTool({"fc-list", "DejaVu Sans:charset=2654", "family"}).out.empty())
    GTEST_SKIP() << "no installed font has U+2654";
  const std::string king = "\xE2\x99\x94";
  Tfont arial(logFont("Arial", -40)), dejavu(logFont("DejaVu Sans", -40));
  EXPECT_EQ(arial.textExtent(king).cx, dejavu.textExtent(king).cx);
  TglyphOutline a, d;
  ASSERT_TRUE(arial.outline(king, a));
  ASSERT_TRUE(dejavu.outline(king, d));
  ASSERT_EQ(a.contours.size(), d.contours.size());
  ASSERT_FALSE(a.contours.empty());
  Box ba = boxOf(a.contours[0]), bd = boxOf(d.contours[0]);
  EXPECT_NEAR(ba.y0, bd.y0, 1e-6);
  EXPECT_NEAR(ba.x1, bd.x1, 1e-6);
  // Control characters are never looked up elsewhere and still count.
  EXPECT_EQ(arial
                .partialExtents("\x01"
                                "A")
                .size(),
            2u);
}

TEST(Font, UnknownFamilyFallsBack) {
  Tfont f(logFont("No Such Family 12345", -20));
  EXPECT_FALSE(f.actualFamily().empty());
  EXPECT_EQ(f.logFont().faceName, "No Such Family 12345");
  TglyphOutline o;
  EXPECT_TRUE(f.outline("A", o));
  EXPECT_FALSE(o.contours.empty());
  EXPECT_GT(f.textExtent("A").cx, 0);
}

TEST(Font, ProcessFonts) {
  std::string dir = kvtest::freshDir("fonts");
  EXPECT_FALSE(addProcessFont(dir + "missing.ttf"));
  EXPECT_NE(platform::lastError().find("missing.ttf"), std::string::npos);
  EXPECT_FALSE(addProcessFont(dir));
  ASSERT_TRUE(kvtest::writeFile(dir + "junk.ttf", std::string(300, 'x')));
  EXPECT_FALSE(addProcessFont(dir + "junk.ttf"));

  KV_NEED_TOOL("fc-match");
  std::string src = fontFile("Lato");
  ASSERT_FALSE(src.empty());
  ASSERT_TRUE(kvtest::writeFile(dir + "copy.ttf", kvtest::readFile(src)));
  EXPECT_TRUE(addProcessFont(dir + "copy.ttf"));
  EXPECT_EQ(Tfont(logFont("Lato", -20)).actualFamily(), "Lato");
  // Registered for this process only: the user's font folders stay untouched.
  EXPECT_TRUE(kvtest::runTool({"fc-list", ":file=" + dir + "copy.ttf"}).out.empty());
}

TEST(Font, MeasuresFromSeveralThreads) {
  const std::vector<std::string> faces = {"Arial", "Times New Roman", "Courier New", "Lato"};
  std::vector<int32_t> want;
  for (const auto& face : faces) want.push_back(Tfont(logFont(face, -17)).textExtent("Thread").cx);
  std::vector<std::vector<int32_t>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string& face = faces[size_t((t + i) % 4)];
        TlogFont lf = logFont(face, -17 - (i % 3 ? 0 : i));
        Tfont f(lf);
        TglyphOutline o;
        f.outline("Thread", o);
        if (i % 3) got[size_t(t)].push_back(f.textExtent("Thread").cx);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    size_t k = 0;
    for (int i = 0; i < 50; ++i)
      if (i % 3) {
        EXPECT_EQ(got[size_t(t)][k++], want[size_t((t + i) % 4)]);
      }
  }
}
