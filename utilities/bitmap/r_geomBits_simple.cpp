// Tr2v::simple: the boundaries between regions of different pixel value,
// followed along pixel edges one image row at a time, joined, split at the
// corners where three or more boundaries meet, and (asPolys) built into
// polygons that carry their region's colour.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/dib.h"
#include "topology/r_nodesLinks.h"
#include "utilities/bitmap/r_geomBits.h"

namespace korvane {

namespace {

// Pixel values of one image: the bit, the palette index, or
// red + 256·green + 65536·blue; -1 outside the image.
struct TvaluesGS {
  const TdibSection& bm;
  int32_t depth, w, h;
  TvaluesGS(const TdibSection& b, int32_t d) : bm(b), depth(d), w(b.width()), h(b.height()) {}
  int32_t at(int32_t c, int32_t r) const {
    if (c < 0 || r < 0 || c >= w || r >= h) return -1;
    const uint8_t* row = bm.scanLine(r);
    switch (depth) {
    case 1:
      return (row[c >> 3] >> (7 - (c & 7))) & 1;
    case 8:
      return row[c];
    default: {
      const uint8_t* p = row + size_t(c) * 3;
      return p[2] + 256 * p[1] + 65536 * p[0];
    }
    }
  }
  // The colour of a value: a palette entry's, or the value itself.
  int32_t colour(int32_t v) const {
    if (depth == 24 || v < 0) return v;
    const std::vector<uint32_t>& pal = bm.palette();
    const uint32_t rgb = size_t(v) < pal.size() ? pal[size_t(v)] : (v ? 0xFFFFFFu : 0u);
    return int32_t(((rgb >> 16) & 0xFF) + 256 * ((rgb >> 8) & 0xFF) + 65536 * (rgb & 0xFF));
  }
};

int64_t cornerKeyGS(int64_t x, int64_t y) {
  return ((x + 2) << 32) | (y + 2);
}

// Lines growing at their last point, one pixel edge a segment; a segment
// extends the first open line (in open-list order) that ends at one of its
// ends, else starts a line.
struct TedgeLinesGS {
  TpolyXyValues lines;
  std::vector<int32_t> open, touched;
  std::vector<int32_t> openPos, touchedRow;
  std::unordered_map<int64_t, std::vector<int32_t>> endAt; // open lines by last point
  int32_t row = 0;

  static int64_t keyOf(const xyrec& p) { return cornerKeyGS(int64_t(p.x), int64_t(p.y)); }
  void dropEnd(int64_t key, int32_t line) {
    auto it = endAt.find(key);
    if (it == endAt.end()) return;
    auto& v = it->second;
    for (size_t i = 0; i < v.size(); i++)
      if (v[i] == line) {
        v.erase(v.begin() + int64_t(i));
        break;
      }
    if (v.empty()) endAt.erase(it);
  }
  int32_t best(int64_t key) const {
    auto it = endAt.find(key);
    if (it == endAt.end()) return -1;
    int32_t b = -1;
    for (int32_t l : it->second)
      if (b < 0 || openPos[size_t(l)] < openPos[size_t(b)]) b = l;
    return b;
  }
  void add(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t k1 = cornerKeyGS(x1, y1), k2 = cornerKeyGS(x2, y2);
    const int32_t l1 = best(k1), l2 = best(k2);
    int32_t line = -1;
    xyrec next;
    if (l1 >= 0 && (l2 < 0 || openPos[size_t(l1)] <= openPos[size_t(l2)])) {
      line = l1;
      next = xyrec{double(x2), double(y2)};
      dropEnd(k1, line);
    } else if (l2 >= 0) {
      line = l2;
      next = xyrec{double(x1), double(y1)};
      dropEnd(k2, line);
    }
    if (line >= 0) {
      lines[size_t(line)].push_back(next);
      endAt[keyOf(next)].push_back(line);
    } else {
      line = int32_t(lines.size());
      lines.push_back(Txyvalues{xyrec{double(x1), double(y1)}, xyrec{double(x2), double(y2)}});
      openPos.push_back(int32_t(open.size()));
      touchedRow.push_back(-1);
      open.push_back(line);
      endAt[k2].push_back(line);
    }
    if (touchedRow[size_t(line)] != row) {
      touchedRow[size_t(line)] = row;
      touched.push_back(line);
    }
  }
  // The lines touched in this row are the ones the next row may extend.
  void endRow() {
    for (int32_t l : open) openPos[size_t(l)] = -1;
    open.swap(touched);
    touched.clear();
    endAt.clear();
    for (size_t i = 0; i < open.size(); i++) {
      const int32_t l = open[i];
      openPos[size_t(l)] = int32_t(i);
      endAt[keyOf(lines[size_t(l)].back())].push_back(l);
    }
  }
};

double shoelaceGS(const Txyvalues& r) {
  double s = 0;
  for (size_t i = 0; i + 1 < r.size(); i++) s += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return s / 2;
}

// Joins boundary lines end to end where exactly one other line meets an end,
// as TlineMan::StitchLines does, with the ends found through a hash of their
// corners (exact integers here) instead of a search of every line: a scan's
// boundaries come in tens of thousands of pieces. A line is grown at its last
// point, then turned round and grown at the other end; one whose ends meet is
// closed.
void stitchCornersGS(TpolyXyValues& lines) {
  auto key = [](const xyrec& p) { return cornerKeyGS(int64_t(p.x), int64_t(p.y)); };
  std::unordered_map<int64_t, std::vector<int32_t>> at;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].size() < 2) continue;
    at[key(lines[i].front())].push_back(int32_t(i));
    if (key(lines[i].back()) != key(lines[i].front()))
      at[key(lines[i].back())].push_back(int32_t(i));
  }
  // The one other line with an end at k, or -1 when none or several.
  auto onlyOther = [&](int64_t k, size_t n) {
    auto it = at.find(k);
    if (it == at.end()) return -1;
    int32_t only = -1;
    for (int32_t j : it->second) {
      if (size_t(j) == n || j == only) continue;
      const Txyvalues& o = lines[size_t(j)];
      if (o.size() < 2 || (key(o.front()) != k && key(o.back()) != k)) continue;
      if (only >= 0) return -1;
      only = j;
    }
    return only;
  };
  for (size_t n = 0; n + 1 < lines.size(); n++) {
    Txyvalues& line = lines[n];
    if (line.size() < 2) continue;
    bool closed = false;
    for (int side = 0; side < 2 && !closed; side++) {
      for (;;) {
        if (key(line.front()) == key(line.back())) {
          closed = true;
          break;
        }
        const int64_t k = key(line.back());
        const int32_t j = onlyOther(k, n);
        if (j < 0) break;
        Txyvalues& o = lines[size_t(j)];
        if (key(o.front()) == k)
          line.insert(line.end(), o.begin() + 1, o.end());
        else
          line.insert(line.end(), o.rbegin() + 1, o.rend());
        Txyvalues().swap(o);
        at[key(line.back())].push_back(int32_t(n));
      }
      if (!closed) std::reverse(line.begin(), line.end());
    }
  }
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](const Txyvalues& l) { return l.empty(); }),
      lines.end());
}

// Outer ring less its holes, square world units, whatever the rings' turn.
double polyAreaGS(const TpolyXyValues& rings) {
  double a = 0;
  for (size_t i = 0; i < rings.size(); i++)
    a += (i == 0 ? 1 : -1) * std::fabs(shoelaceGS(rings[i]));
  return a;
}

} // namespace

bool Tr2v::simple(TdibSection& bm, double leftx, double topy, double mp, TgobArray& g) {
  setproc("simple");
  ProcGuard guard(*this);
  resetCancel();
  error = 0;
  message.clear();
  lastP = -1;
  int32_t depth = 0;
  if (bm.ok())
    depth = bm.bitCount() == 1 || bm.bitCount() == 8 || bm.bitCount() == 24 ? bm.bitCount() : 0;
  if (depth == 0) {
    g.clear();
    error = err_notmono;
    note("only 1-, 8- and 24-bit images can be converted");
    return false;
  }
  if (!sizeOk(bm)) return false;
  burnTempLines(bm, leftx, topy, mp);
  const TvaluesGS val(bm, depth);
  const int32_t W = bm.width(), H = bm.height();
  const int32_t left = withBounds ? -1 : 0, right = withBounds ? W : W - 1;
  const int32_t top = withBounds ? -1 : 0, bottom = withBounds ? H : H - 1;
  TedgeLinesGS e;
  std::unordered_set<int64_t> junctions;
  std::vector<int32_t> cur(size_t(right - left + 2)), prev(size_t(right - left + 2));
  auto fillRow = [&](std::vector<int32_t>& v, int32_t r) {
    for (int32_t c = left; c <= right + 1; c++) v[size_t(c - left)] = val.at(c, r);
  };
  fillRow(prev, top - 1);
  for (int32_t r = top; r <= bottom; r++) {
    if (cancelRequestedNow()) {
      error = err_abort;
      note("stopped");
      return false;
    }
    progress(0.5 * std::max(r, 0) / H, "Finding edges");
    e.row = r;
    fillRow(cur, r);
    if (r > top)
      for (int32_t c = left; c <= right; c++)
        if (cur[size_t(c - left)] != prev[size_t(c - left)]) e.add(c, r, c + 1, r);
    for (int32_t c = left; c < right; c++)
      if (cur[size_t(c - left)] != cur[size_t(c - left + 1)]) e.add(c + 1, r, c + 1, r + 1);
    e.endRow();
    for (int32_t c = left; c <= right; c++) {
      const int32_t p = cur[size_t(c - left)], q = cur[size_t(c - left + 1)];
      const int32_t s = prev[size_t(c - left)], t = prev[size_t(c - left + 1)];
      const int32_t unequal = (p != q) + (q != t) + (p != s) + (s != t);
      if (unequal > 2) junctions.insert(cornerKeyGS(c + 1, r));
    }
    std::swap(cur, prev);
  }
  TpolyXyValues lines = std::move(e.lines);
  if (lines.empty()) {
    g.clear();
    error = err_empty;
    note("no boundary between regions");
    return false;
  }
  TlineMan& lm = getLineman();
  stitchCornersGS(lines);
  const size_t joined = lines.size();
  for (size_t i = 0; i < joined; i++) {
    if (lines[i].size() <= 2) continue;
    std::vector<int32_t> at;
    for (size_t k = 1; k + 1 < lines[i].size(); k++)
      if (junctions.count(e.keyOf(lines[i][k]))) at.push_back(int32_t(k));
    for (size_t j = at.size(); j-- > 0;) {
      Txyvalues tail;
      lm.splitChain(lines[i], tail, at[j]);
      lines.push_back(std::move(tail));
    }
  }
  const size_t n = lines.size();
  for (size_t i = 0; i < n; i++) {
    if (onPercent) setpercent(int32_t(std::lround(75 + 25.0 * double(i) / double(n))));
    for (xyrec& p : lines[i]) p = xyrec{leftx + p.x * mp, topy - p.y * mp};
  }
  g.clear();
  if (!asPolys) {
    for (const Txyvalues& xy : lines)
      if (xy.size() >= 2) g.add(o_line, xy);
    return true;
  }
  if (!nal) nal = std::make_unique<TlinksLite>();
  nal->clear();
  nal->MakeFromLines(std::move(lines));
  g.copy(nal->allPolys());
  // The network snaps its nodes to its own tolerance grid; every point of a
  // boundary is a pixel corner, so it goes back onto the corner exactly.
  for (int32_t i = 0; i < g.count(); i++)
    if (Tgob* ob = g.getItem(i)) {
      for (Txyvalues& ring : ob->xy)
        for (xyrec& p : ring)
          p = xyrec{leftx + std::round((p.x - leftx) / mp) * mp,
                    topy - std::round((topy - p.y) / mp) * mp};
      ob->updateBounds();
    }
  const int32_t col = g.columns().indexOf("colour") >= 0 ? g.columns().indexOf("colour")
                                                         : g.addColumn("colour", "", ftInteger, 0);
  // A polygon's region is the pixel beside the first edge of its outer
  // ring, on the ring's inside.
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].size() < 2) continue;
    const Txyvalues& ring = ob->xy[0];
    const xyrec p0 = ring[0], p1 = ring[1];
    const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
    if (!(len > 0)) continue;
    const double dx = (p1.x - p0.x) / len, dy = (p1.y - p0.y) / len;
    const double side = shoelaceGS(ring) > 0 ? 1 : -1; // anticlockwise: inside on the left
    const double qx = p0.x + 0.5 * mp * dx - side * 0.5 * mp * dy;
    const double qy = p0.y + 0.5 * mp * dy + side * 0.5 * mp * dx;
    const int32_t c = int32_t(std::floor((qx - leftx) / mp));
    const int32_t r = int32_t(std::floor((topy - qy) / mp));
    ob->setcol(col, std::to_string(val.colour(val.at(c, r))));
  }
  if (smallestPolyPixels > 0 && g.count() > 0) {
    const double t = (smallestPolyPixels - 0.1) * mp * mp;
    for (int32_t i = g.count() - 1; i >= 0; i--) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      if (t > polyAreaGS(ob->xy)) {
        g.delete_(i);
        continue;
      }
      for (size_t k = ob->xy.size(); k-- > 1;)
        if (t > std::fabs(shoelaceGS(ob->xy[k]))) ob->xy.erase(ob->xy.begin() + int64_t(k));
      ob->updateBounds();
    }
  }
  return true;
}

} // namespace korvane
