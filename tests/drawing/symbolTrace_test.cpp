// Symbols from font characters and from drawings: traced glyphs against the
// outlines fontTools reads from the same font file (rings, nesting, relative
// areas), islands inside holes, substituted families, characters past
// U+FFFF; drawings scaled into the symbol frame, and drawings without extent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_symbolTrace.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::string symbolTracePython() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Each ring of the glyph as (nesting depth, area over the largest ring's
// area), sorted. The outline is fontTools' (a RecordingPen replayed into a
// pen that flattens every curve into 32 segments).
const char* symbolTraceScript = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.basePen import BasePen
font = TTFont(sys.argv[1], fontNumber=0)
name = font.getBestCmap()[int(sys.argv[2])]
glyphs = font.getGlyphSet()
rec = RecordingPen()
glyphs[name].draw(rec)
class Flat(BasePen):
    def __init__(self):
        super().__init__(glyphs)
        self.rings = []
    def _moveTo(self, p):
        self.rings.append([p])
    def _lineTo(self, p):
        self.rings[-1].append(p)
    def _curveToOne(self, a, b, c):
        p = self._getCurrentPoint()
        for i in range(1, 33):
            t = i / 32; m = 1 - t
            self.rings[-1].append(tuple(m**3*p[k] + 3*m*m*t*a[k] + 3*m*t*t*b[k] + t**3*c[k] for k in (0, 1)))
    def _qCurveToOne(self, a, b):
        p = self._getCurrentPoint()
        for i in range(1, 33):
            t = i / 32; m = 1 - t
            self.rings[-1].append(tuple(m*m*p[k] + 2*m*t*a[k] + t*t*b[k] for k in (0, 1)))
pen = Flat()
rec.replay(pen)
rings = [r for r in pen.rings if len(r) >= 3]
def area(r):
    return abs(sum(r[i][0]*r[(i+1)%len(r)][1] - r[(i+1)%len(r)][0]*r[i][1] for i in range(len(r)))) / 2
def inside(p, r):
    c = False
    for i in range(len(r)):
        a, b = r[i], r[(i+1)%len(r)]
        if (a[1] > p[1]) != (b[1] > p[1]) and p[0] < a[0] + (p[1]-a[1])*(b[0]-a[0])/(b[1]-a[1]):
            c = not c
    return c
areas = [area(r) for r in rings]
big = max(areas)
out = []
for i, r in enumerate(rings):
    d = sum(1 for j, s in enumerate(rings) if j != i and areas[j] > areas[i] and inside(r[0], s))
    out.append((d, areas[i] / big))
for d, a in sorted(out):
    print(d, "%.6f" % a)
)";

using TringList = std::vector<std::pair<int32_t, double>>;

double symbolTraceArea(const Txyvalues& r) {
  double a = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const xyrec& p = r[i];
    const xyrec& q = r[(i + 1) % r.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::abs(a) / 2;
}

bool symbolTraceInside(const xyrec& p, const Txyvalues& r) {
  bool c = false;
  for (size_t i = 0; i < r.size(); ++i) {
    const xyrec& a = r[i];
    const xyrec& b = r[(i + 1) % r.size()];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) c = !c;
  }
  return c;
}

// The same list from a traced drawing: every ring of every polygon.
TringList tracedRings(TgobArray& g) {
  TpolyXyValues rings;
  for (int32_t i = 0; i < g.getcount(); ++i)
    for (const Txyvalues& r : g.getItem(i)->xy) rings.push_back(r);
  std::vector<double> areas;
  for (const Txyvalues& r : rings) areas.push_back(symbolTraceArea(r));
  const double big = *std::max_element(areas.begin(), areas.end());
  TringList out;
  for (size_t i = 0; i < rings.size(); ++i) {
    int32_t d = 0;
    for (size_t j = 0; j < rings.size(); ++j)
      if (j != i && areas[j] > areas[i] && symbolTraceInside(rings[i][0], rings[j])) ++d;
    out.emplace_back(d, areas[i] / big);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TringList fontToolsRings(const std::string& family, char32_t cp) {
  const auto file = kvtest::runTool({"fc-match", "-f", "%{file}", family});
  const auto r = kvtest::runTool(
      {symbolTracePython(), "-c", symbolTraceScript, file.out, std::to_string(uint32_t(cp))});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  TringList out;
  std::istringstream in(r.out);
  int32_t d = 0;
  double a = 0;
  while (in >> d >> a) out.emplace_back(d, a);
  return out;
}

struct TraceCase {
  const char* id;
  const char* family;
  char32_t cp;
  std::vector<int32_t> holesPerPolygon; // sorted
  const char* name;
  bool bold = false;
};

TEST(SymbolTrace, GlyphsNestLikeFontToolsOutlines) {
  createOs();
  const bool judge = kvtest::runTool({symbolTracePython(), "-c", "import fontTools"}).exitCode == 0;
  const TraceCase cases[] = {
      {"O", "Liberation Sans", U'O', {1}, "Liberation Sans:79"},
      {"i", "Liberation Sans", U'i', {0, 0}, "Liberation Sans:105"},
      {"A", "Liberation Sans", U'A', {1}, "Liberation Sans:65"},
      {"B", "Liberation Sans", U'B', {2}, "Liberation Sans:66"},
      {"registered", "Liberation Sans", U'\u00AE', {1, 1}, "Liberation Sans:174"},
      {"circled-dot", "DejaVu Sans", U'\u2299', {0, 1}, "DejaVu Sans:8857"},
      {"fisheye", "DejaVu Sans", U'\u25C9', {0, 1}, "DejaVu Sans:9673"},
      {"beyond-bmp", "DejaVu Serif", U'\U0001D400', {1}, "DejaVu Serif:119808", true},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    std::string why;
    ASSERT_TRUE(traceGlyph(c.cp, c.family, c.bold, false, g, why)) << why;
    std::vector<int32_t> holes;
    for (int32_t i = 0; i < g.getcount(); ++i) {
      EXPECT_EQ(g.getItem(i)->obType(), o_polyGon);
      holes.push_back(int32_t(g.getItem(i)->xy.size()) - 1);
    }
    std::sort(holes.begin(), holes.end());
    EXPECT_EQ(holes, c.holesPerPolygon);
    EXPECT_EQ(glyphSymbolName(c.family, c.cp), c.name);
    if (!judge) continue;
    const TringList ours = tracedRings(g),
                    theirs = fontToolsRings(std::string(c.family) + (c.bold ? ":bold" : ""), c.cp);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].first, theirs[i].first) << "ring " << i;
      EXPECT_NEAR(ours[i].second, theirs[i].second, 0.01 * theirs[i].second) << "ring " << i;
    }
  }
  if (!judge) GTEST_SKIP() << "python3-fonttools is not installed: outlines not compared";
}

// The traced polygons as one comparable text.
std::string symbolTraceText(TgobArray& g) {
  std::string s;
  for (int32_t i = 0; i < g.getcount(); ++i)
    for (const Txyvalues& r : g.getItem(i)->xy)
      for (const xyrec& p : r)
        s += std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y)) + ";";
  return s;
}

TEST(SymbolTrace, StylesSubstitutesAndBlanks) {
  createOs();
  std::string why;
  TgobArray plain, bold, italic, arial, blank;
  ASSERT_TRUE(traceGlyph(U'R', "Liberation Sans", false, false, plain, why)) << why;
  ASSERT_TRUE(traceGlyph(U'R', "Liberation Sans", true, false, bold, why)) << why;
  ASSERT_TRUE(traceGlyph(U'R', "Liberation Sans", false, true, italic, why)) << why;
  // "Arial" is served by its metric twin and traces the same outline.
  ASSERT_TRUE(traceGlyph(U'R', "Arial", false, false, arial, why)) << why;
  EXPECT_NE(symbolTraceText(plain), symbolTraceText(bold));
  EXPECT_NE(symbolTraceText(plain), symbolTraceText(italic));
  EXPECT_NE(symbolTraceText(bold), symbolTraceText(italic));
  EXPECT_EQ(symbolTraceText(plain), symbolTraceText(arial));
  EXPECT_EQ(glyphSymbolName("Arial", U'R'), "Arial:82");
  // y is up: the glyph's box lies in the upper part of the 1200 frame.
  EXPECT_GT(plain.y1, 500);
  EXPECT_LT(plain.y2, 1200);
  EXPECT_GE(plain.x1, 0);
  EXPECT_FALSE(traceGlyph(U' ', "Liberation Sans", false, false, blank, why));
  EXPECT_EQ(blank.getcount(), 0);
  EXPECT_FALSE(why.empty());
}

// ---- drawing to symbol ----

TEST(SymbolFromDrawing, ScalesTheLinesAndPolygonsIntoTheFrame) {
  createOs();
  TgobArray g;
  g.add(o_line, Txyvalues{{100, 200}, {150, 210}});
  g.add(o_polyGon, TpolyXyValues{{{100, 200}, {150, 200}, {150, 210}, {100, 200}},
                                 {{110, 202}, {120, 202}, {120, 204}, {110, 202}}});
  g.addPoint(125, 205);
  g.add(o_multipolygon, TpolyXyValues{{{100, 200}, {101, 200}, {101, 201}, {100, 200}}});
  std::string def, why;
  ASSERT_TRUE(symbolFromDrawing(g, "plan", def, why)) << why;
  TsymbolElements s;
  s.setdef("1000001=" + def);
  EXPECT_EQ(s.name, "plan");
  ASSERT_EQ(s.getcount(), 2);
  const TelementRec& line = *s.getitem(0);
  EXPECT_EQ(line.obType, o_line);
  EXPECT_DOUBLE_EQ(line.linewidth, 0.1);
  ASSERT_EQ(line.xy.size(), 2u);
  EXPECT_NEAR(line.xy[0].x, -100, 1e-9);
  EXPECT_NEAR(line.xy[0].y, -20, 1e-9);
  EXPECT_NEAR(line.xy[1].x, 100, 1e-9);
  EXPECT_NEAR(line.xy[1].y, 20, 1e-9);
  const TelementRec& poly = *s.getitem(1);
  EXPECT_EQ(poly.obType, o_polyGon);
  ASSERT_EQ(poly.xy.size(), 10u);
  EXPECT_EQ(poly.xy[0].x, -999);
  EXPECT_EQ(poly.xy[0].y, 4);
  EXPECT_EQ(poly.xy[5].x, -999);
  EXPECT_NEAR(poly.xy[6].x, -60, 1e-9);
  EXPECT_NEAR(poly.xy[6].y, -12, 1e-9);
}

TEST(SymbolFromDrawing, WithoutExtentMakesNoSymbol) {
  createOs();
  struct Case {
    const char* id;
    void (*fill)(TgobArray&);
  } cases[] = {
      {"empty", [](TgobArray&) {}},
      {"points-only", [](TgobArray& g) { g.addPoint(1, 2), g.addPoint(5, 9); }},
      {"one-place",
       [](TgobArray& g) {
         g.add(o_line, Txyvalues{{3, 4}, {3, 4}, {3, 4}});
       }},
      {"not-numbers",
       [](TgobArray& g) {
         g.add(o_line, Txyvalues{{NAN, 4}, {INFINITY, 5}, {2, 2}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    c.fill(g);
    std::string def = "old", why;
    EXPECT_FALSE(symbolFromDrawing(g, "x", def, why));
    EXPECT_TRUE(def.empty());
    EXPECT_FALSE(why.empty());
  }
}

} // namespace
