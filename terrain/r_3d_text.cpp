// The text grids: TArcGrid (ESRI ASCII grid) and TxyzGrid (x,y,z lines of a
// complete regular grid).
//
// ESRI ASCII grid: keyword lines ("ncols", "nrows", "cellsize", "xllcorner"
// or "xllcenter", "yllcorner" or "yllcenter", "nodata_value"; any case),
// then nrows rows of ncols heights, the northern row first, west to east.
// The corner keywords give the outer corner of the south-west cell, so its
// node lies half a cell further in; the centre keywords give the node.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "foundation/r_stream.h"
#include "platform/core/pl_file.h"
#include "terrain/r_3d.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

bool textBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool textNumber(const char* a, const char* b, double& v) {
  if (a < b && *a == '+') a++;
  if (a >= b) return false;
  auto r = std::from_chars(a, b, v);
  return r.ec == std::errc() && r.ptr == b && std::isfinite(v);
}

bool textNumber(const std::string& s, double& v) {
  size_t a = 0, b = s.size();
  while (a < b && textBlank(s[a])) a++;
  while (b > a && textBlank(s[b - 1])) b--;
  return textNumber(s.data() + a, s.data() + b, v);
}

struct ArcHeader {
  double cols = 0, rows = 0, cell = 0, x = 0, y = 0, nodata = -999;
  bool haveX = false, haveY = false, xCorner = false, yCorner = false;
  size_t dataStart = 0; // where the heights begin
  std::string bad;      // a keyword whose value is not a number
};

// Reads the keyword lines at the start of `t`.
void arcHeader(const std::string& t, ArcHeader& h) {
  size_t pos = 0;
  while (pos < t.size()) {
    const char c = t[pos];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) break;
    size_t end = t.find('\n', pos);
    if (end == std::string::npos) end = t.size();
    std::string line;
    for (size_t i = pos; i < end; i++)
      if (t[i] != '\r') line += t[i] == '\t' ? ' ' : t[i];
    pos = end < t.size() ? end + 1 : end;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) break;
    std::string key = line.substr(0, blank);
    asciiLowerInPlace(key);
    const std::string value = line.substr(blank + 1);
    double v = 0;
    const bool known = key == "ncols" || key == "nrows" || key == "cellsize" ||
                       key == "xllcorner" || key == "xllcenter" || key == "yllcorner" ||
                       key == "yllcenter" || key == "nodata_value";
    if (!known) continue;
    if (!textNumber(value, v)) {
      if (h.bad.empty()) h.bad = key;
      continue;
    }
    if (key == "ncols")
      h.cols = v;
    else if (key == "nrows")
      h.rows = v;
    else if (key == "cellsize")
      h.cell = v;
    else if (key == "xllcorner" || key == "xllcenter") {
      h.x = v;
      h.haveX = true;
      h.xCorner = key == "xllcorner";
    } else if (key == "yllcorner" || key == "yllcenter") {
      h.y = v;
      h.haveY = true;
      h.yCorner = key == "yllcorner";
    } else
      h.nodata = v;
  }
  h.dataStart = pos;
}

// A usable header: whole positive counts, a positive cell, numbers throughout.
bool arcUsable(const ArcHeader& h, std::string& why) {
  if (!h.bad.empty()) {
    why = "the value of " + h.bad + " is not a number";
    return false;
  }
  if (!(h.cols >= 1 && h.rows >= 1 && h.cols == std::floor(h.cols) &&
        h.rows == std::floor(h.rows) && h.cols < 2147483648.0 && h.rows < 2147483648.0)) {
    why = "the header gives no positive whole ncols and nrows";
    return false;
  }
  if (!(h.cell > 0)) {
    why = "the header gives no positive cellsize";
    return false;
  }
  // The corner and the cell must place the nodes at distinct finite
  // positions: a corner or cell near the largest number gives none.
  const double x2 = h.x + h.cols * h.cell, y2 = h.y + h.rows * h.cell;
  if (!std::isfinite(h.x) || !std::isfinite(h.y) || !std::isfinite(h.cell) || !std::isfinite(x2) ||
      !std::isfinite(y2) || !(std::fabs((x2 - h.x) / h.cols - h.cell) <= h.cell * 1e-6) ||
      !(std::fabs((y2 - h.y) / h.rows - h.cell) <= h.cell * 1e-6)) {
    why = "the header's corner and cellsize place its nodes beyond the range of coordinates";
    return false;
  }
  return true;
}

} // namespace

// ---- TArcGrid ----

bool TArcGrid::read(Tgrid& g, const std::string& filename) {
  setproc("read");
  ProcGuard guard(*this);
  std::string bytes, why;
  fvalid = false;
  if (!platform::readRegularFile(filename, bytes, why)) {
    seterr("cannot read " + filename + ": " + why);
    return guard.fail();
  }
  const bool ok = readBytes(g, bytes);
  if (!ok) seterr(filename + ": " + err());
  return guard.result(ok);
}

bool TArcGrid::readBytes(Tgrid& g, const std::string& t) {
  fvalid = false;
  ArcHeader h;
  arcHeader(t, h);
  std::string why;
  if (!arcUsable(h, why)) {
    seterr(why);
    return false;
  }
  const uint64_t cols = uint64_t(h.cols), rows = uint64_t(h.rows);
  // Every height takes a character and a separator (the last needs none):
  // a header asking for more than the whole file could hold is refused.
  const uint64_t room = (uint64_t(t.size()) + 1) / 2;
  if (cols * rows > room) {
    seterr("the header's " + std::to_string(cols) + " x " + std::to_string(rows) +
           " heights cannot fit in the file's " + std::to_string(t.size()) + " bytes");
    return false;
  }
  const double x = h.x + (h.xCorner ? h.cell / 2 : 0);
  const double y = h.y + (h.yCorner ? h.cell / 2 : 0);
  if (!g.resize(uint32_t(cols), uint32_t(rows), x, y, h.cell)) {
    seterr(g.err());
    return false;
  }
  g.nullvalue = nullvalue;
  fvalid = true;
  const char* p = t.data() + h.dataStart;
  const char* end = t.data() + t.size();
  bool ended = false;
  for (int64_t r = int64_t(rows) - 1; r >= 0; r--) {
    if (aborted) continue;
    setpercent(int32_t(std::lround((double(rows) * 100 - double(r) * 100) / double(rows))));
    double* row = &g.gmem[size_t(r) * cols];
    for (uint64_t c = 0; c < cols; c++) {
      while (p < end && textBlank(*p)) p++;
      if (p >= end) ended = true;
      if (ended) {
        // The data end early: the rest of the nodes have no height.
        row[c] = g.nullvalue;
        g.hasnulls = true;
        continue;
      }
      const char* a = p;
      while (p < end && !textBlank(*p)) p++;
      double v = 0;
      if (!textNumber(a, p, v) || v == h.nodata) v = g.nullvalue;
      g.setItem(int64_t(c), r, v);
    }
  }
  return true;
}

bool TArcGrid::setname(const std::string& value) {
  fname = value;
  return read(*this, value);
}

bool TArcGrid::getBounds(const std::string& filename, double& x1, double& y1, double& x2,
                         double& y2, double& cellsize) {
  setproc("getBounds");
  ProcGuard guard(*this);
  std::string bytes, why;
  if (!platform::readRegularFile(filename, bytes, why, 65536)) {
    seterr("cannot read " + filename + ": " + why);
    return guard.fail();
  }
  ArcHeader h;
  arcHeader(bytes, h);
  if (!arcUsable(h, why)) {
    seterr(filename + ": " + why);
    return guard.fail();
  }
  const Treadstream s(filename);
  if (h.cols * h.rows > (double(s.size()) + 1) / 2) {
    seterr(filename + ": the header's heights cannot fit in the file");
    return guard.fail();
  }
  if (h.haveX) x1 = h.x + (h.xCorner ? h.cell / 2 : 0);
  if (h.haveY) y1 = h.y + (h.yCorner ? h.cell / 2 : 0);
  cellsize = h.cell;
  x2 = x1 + (h.cols - 1) * h.cell;
  y2 = y1 + (h.rows - 1) * h.cell;
  lastcols = int32_t(h.cols);
  lastrows = int32_t(h.rows);
  return true;
}

// ---- TxyzGrid ----

bool TxyzGrid::check(const std::string& t, double& x1, double& y1, double& x2, double& y2,
                     double& cellsize) {
  fvalid = false;
  lastcols = lastrows = 0;
  fpts.clear();
  size_t pos = 0, lineNo = 0;
  while (pos < t.size()) {
    size_t end = t.find('\n', pos);
    if (end == std::string::npos) end = t.size();
    lineNo++;
    const char* a = t.data() + pos;
    const char* b = t.data() + end;
    pos = end + 1;
    while (a < b && textBlank(*a)) a++;
    while (b > a && textBlank(b[-1])) b--;
    if (a == b) continue;
    const char* c1 = std::find(a, b, ',');
    const char* c2 = c1 < b ? std::find(c1 + 1, b, ',') : b;
    auto field = [](const char* s, const char* e, double& v) {
      while (s < e && textBlank(*s)) s++;
      while (e > s && textBlank(e[-1])) e--;
      return textNumber(s, e, v);
    };
    xyzrec q;
    if (c2 >= b || !field(a, c1, q.x) || !field(c1 + 1, c2, q.y) || !field(c2 + 1, b, q.z)) {
      seterr("line " + std::to_string(lineNo) + " is not x,y,z");
      return false;
    }
    fpts.push_back(q);
  }
  if (fpts.empty()) {
    seterr("no points");
    return false;
  }
  std::vector<double> xs, ys;
  xs.reserve(fpts.size());
  ys.reserve(fpts.size());
  for (const xyzrec& q : fpts) {
    xs.push_back(q.x);
    ys.push_back(q.y);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  lastcols = uint32_t(xs.size());
  lastrows = uint32_t(ys.size());
  x1 = xs.front();
  x2 = xs.back();
  y1 = ys.front();
  y2 = ys.back();
  if (lastcols < 2 || lastrows < 2) {
    seterr("a grid needs two distinct x and two distinct y values");
    return false;
  }
  cellsize = (x2 - x1) / (lastcols - 1);
  if (uint64_t(lastcols) * lastrows != fpts.size()) {
    seterr(std::to_string(fpts.size()) + " points cannot make a grid of " +
           std::to_string(lastcols) + " x " + std::to_string(lastrows) + " nodes");
    return false;
  }
  const double tol = cellsize * 1e-9;
  auto even = [&](const std::vector<double>& v) {
    for (size_t i = 1; i < v.size(); i++)
      if (std::abs(v[i] - v[i - 1] - cellsize) > tol) return false;
    return true;
  };
  if (!even(xs) || !even(ys)) {
    seterr("the x and y values are not evenly spaced by one cell");
    return false;
  }
  std::vector<bool> seen(size_t(lastcols) * lastrows);
  for (const xyzrec& q : fpts) {
    const size_t c = size_t(std::lround((q.x - x1) / cellsize));
    const size_t r = size_t(std::lround((q.y - y1) / cellsize));
    const size_t k = r * lastcols + c;
    if (seen[k]) {
      seterr("the node at " + std::to_string(q.x) + ", " + std::to_string(q.y) + " occurs twice");
      return false;
    }
    seen[k] = true;
  }
  fvalid = true;
  return true;
}

bool TxyzGrid::getBounds(const std::string& filename, double& x1, double& y1, double& x2,
                         double& y2, double& cellsize) {
  setproc("getBounds");
  ProcGuard guard(*this);
  std::string bytes, why;
  if (!platform::readRegularFile(filename, bytes, why)) {
    seterr("cannot read " + filename + ": " + why);
    fvalid = false;
    return guard.fail();
  }
  try {
    if (!check(bytes, x1, y1, x2, y2, cellsize)) {
      seterr(filename + ": " + err());
      return guard.fail();
    }
  } catch (const std::exception&) {
    seterr(filename + ": no memory for its points");
    fvalid = false;
    return guard.fail();
  }
  return true;
}

bool TxyzGrid::readBytes(Tgrid& g, const std::string& bytes) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, cell = 0;
  try {
    if (!check(bytes, x1, y1, x2, y2, cell)) return false;
  } catch (const std::exception&) {
    seterr("no memory for the points");
    return false;
  }
  const uint32_t cols = lastcols, rows = lastrows;
  if (!g.resize(cols, rows, x1, y1, cell)) {
    seterr(g.err());
    return false;
  }
  double lo = 0, hi = 0;
  for (size_t i = 0; i < fpts.size(); i++) {
    const xyzrec& q = fpts[i];
    g.gmem[size_t(std::lround((q.y - y1) / cell)) * cols + size_t(std::lround((q.x - x1) / cell))] =
        q.z;
    if (i == 0 || q.z < lo) lo = q.z;
    if (i == 0 || q.z > hi) hi = q.z;
  }
  g.fminz = lo;
  g.fmaxz = hi;
  if (&g != this) {
    fpts.clear();
    fpts.shrink_to_fit();
  }
  return true;
}

bool TxyzGrid::read(Tgrid& g, const std::string& filename) {
  setproc("read");
  ProcGuard guard(*this);
  std::string bytes, why;
  if (!platform::readRegularFile(filename, bytes, why)) {
    seterr("cannot read " + filename + ": " + why);
    fvalid = false;
    return guard.fail();
  }
  const bool ok = readBytes(g, bytes);
  if (!ok) seterr(filename + ": " + err());
  return guard.result(ok);
}

bool TxyzGrid::setname(const std::string& value) {
  fname = value;
  return read(*this, value);
}

} // namespace korvane
