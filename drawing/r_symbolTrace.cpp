// traceGlyph, glyphSymbolName, symbolFromDrawing.
#include "drawing/r_symbolTrace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_object.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/font.h"

namespace korvane {

namespace {

constexpr double traceFrame = 1200; // pixels; y is turned up inside this frame
constexpr int32_t tracePoints = 500;

// Non-zero winding number of the glyph's own contours (y up) at (x, y): the
// fill the glyph bitmap would show there.
int32_t traceWinding(const TpolyXyValues& contours, double x, double y) {
  int32_t w = 0;
  for (const Txyvalues& c : contours) {
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
      const xyrec& a = c[i];
      const xyrec& b = c[(i + 1) % n];
      if (a.y <= y) {
        if (b.y > y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) > 0) ++w;
      } else if (b.y <= y && (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y) < 0) {
        --w;
      }
    }
  }
  return w;
}

bool traceSameRing(const Txyvalues& a, const Txyvalues& b) {
  if (a.size() != b.size()) return false;
  auto eq = [](const xyrec& p, const xyrec& q) { return p.x == q.x && p.y == q.y; };
  return std::equal(a.begin(), a.end(), b.begin(), eq) ||
         std::equal(a.begin(), a.end(), b.rbegin(), eq);
}

} // namespace

std::string glyphSymbolName(const std::string& fontname, char32_t character) {
  return fontname + ":" + std::to_string(uint32_t(character));
}

bool traceGlyph(char32_t character, const std::string& fontname, bool bold, bool italic,
                TgobArray& into, std::string& why) {
  into.clearObjects();
  TlogFont lf;
  lf.faceName = fontname;
  lf.height = -int32_t(std::lround(tracePoints * 96.0 / 72.0));
  lf.weight = bold ? FW_BOLD : FW_NORMAL;
  lf.italic = italic;
  Tfont font(lf);
  std::string text;
  appendUtf8(text, character);
  TglyphOutline out;
  if (!font.outline(text, out)) {
    why = "no font face for " + fontname;
    return false;
  }
  // The glyph's top-left cell corner is at (0, 0): the baseline lies the
  // ascent below it. Every point is kept as (x, 1200 - y).
  const double base = font.metrics().tmAscent;
  TlineMan& lm = getLineman();
  TpolyXyValues rings, contours;
  for (const auto& c : out.contours) {
    Txyvalues ring;
    for (const TPointF& p : c) {
      const xyrec q{p.x, traceFrame - (base + p.y)};
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      if (!ring.empty() && ring.back().x == q.x && ring.back().y == q.y) continue;
      ring.push_back(q);
    }
    if (ring.size() < 3) continue;
    contours.push_back(ring);
    lm.closeLoop(ring);
    lm.eliminateDuplicates(ring);
    if (ring.size() < 4) continue;
    if (lm.area(ring) < 0) std::reverse(ring.begin(), ring.end());
    rings.push_back(std::move(ring));
  }
  if (rings.empty()) {
    why = "the character has no outline";
    return false;
  }
  // Every ring as a polygon with its direct children as holes; a ring's
  // depth follows from whose hole it is.
  TpolyXyValues work = rings;
  TpolyPolyXYvalues polys;
  lm.ParentPolys(work, polys, true);
  const size_t n = work.size();
  std::vector<int32_t> parent(n, -1);
  if (polys.size() == n)
    for (size_t i = 0; i < n; ++i)
      for (size_t h = 1; h < polys[i].size(); ++h)
        for (size_t j = 0; j < n; ++j)
          if (j != i && parent[j] < 0 && traceSameRing(polys[i][h], work[j])) {
            parent[j] = int32_t(i);
            break;
          }
  for (size_t i = 0; i < polys.size() && i < n; ++i) {
    int32_t depth = 0;
    for (int32_t p = parent[i]; p >= 0 && depth <= int32_t(n); p = parent[size_t(p)]) ++depth;
    if (depth % 2 != 0) continue;
    double sx = 0, sy = 0;
    if (!lm.seedPoint(sx, sy, polys[i])) continue;
    if (traceWinding(contours, sx, sy) == 0) continue;
    into.add(o_polyGon, polys[i]);
  }
  into.updateBounds();
  if (into.getcount() == 0) {
    why = "the character has no outline";
    return false;
  }
  return true;
}

bool symbolFromDrawing(TgobArray& drawing, const std::string& name, std::string& definition,
                       std::string& why) {
  definition.clear();
  auto used = [](Tgob* ob) {
    return ob != nullptr && (ob->obType() == o_line || ob->obType() == o_polyGon);
  };
  // The extent of what becomes elements: lines' first parts and polygons.
  double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
  for (int32_t i = 0; i < drawing.getcount(); ++i) {
    Tgob* ob = drawing.getItem(i);
    if (!used(ob) || ob->xy.empty()) continue;
    const size_t parts = ob->obType() == o_line ? 1 : ob->xy.size();
    for (size_t k = 0; k < parts; ++k)
      for (const xyrec& q : ob->xy[k]) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        x1 = std::min(x1, q.x);
        y1 = std::min(y1, q.y);
        x2 = std::max(x2, q.x);
        y2 = std::max(y2, q.y);
      }
  }
  const double size = std::max(x2 - x1, y2 - y1);
  if (!(size > 0) || !std::isfinite(size)) {
    why = x1 > x2 ? "the drawing has no lines or polygons" : "the drawing has no extent";
    return false;
  }
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, factor = 200 / size;
  TsymbolElements symbol;
  symbol.name = name;
  for (int32_t i = 0; i < drawing.getcount(); ++i) {
    Tgob* ob = drawing.getItem(i);
    if (!used(ob) || ob->xy.empty()) continue;
    const size_t parts = ob->obType() == o_line ? 1 : ob->xy.size();
    Txyvalues pts;
    for (size_t k = 0; k < parts; ++k) {
      Txyvalues part;
      for (const xyrec& q : ob->xy[k])
        if (std::isfinite(q.x) && std::isfinite(q.y))
          part.push_back({(q.x - cx) * factor, (q.y - cy) * factor});
      if (part.empty()) continue;
      if (parts > 1) pts.push_back({-999, double(part.size())});
      pts.insert(pts.end(), part.begin(), part.end());
    }
    if (pts.size() < 2) continue;
    TelementRec* e = symbol.getitem(symbol.add());
    e->obType = ob->obType();
    e->linewidth = 0.1;
    e->xy = std::move(pts);
  }
  const std::string def = symbol.getdef();
  const size_t eq = def.find('=');
  definition = eq == std::string::npos ? def : def.substr(eq + 1);
  return true;
}

} // namespace korvane
