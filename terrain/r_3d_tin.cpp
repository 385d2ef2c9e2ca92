// TTriangles3d: building with the context ring, heights, slopes and bearings
// per triangle, the network's contours, and the ".ZQtri" settings file.
#include "terrain/r_3d_tin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundation/r_ini.h"
#include "geometry/r_trig.h"
#include "raster/r_planeMin.h"
#include "terrain/r_3d_internal.h"

namespace korvane {

namespace {

// One comma-separated field of a settings value, read as a number. False for
// an empty field, text that is not a number, or a number that is not finite.
bool tinNumber(const std::string& s, size_t& pos, double& v) {
  size_t end = s.find(',', pos);
  if (end == std::string::npos) end = s.size();
  size_t b = pos, e = end;
  pos = end < s.size() ? end + 1 : end;
  while (b < e && s[b] == ' ') b++;
  while (e > b && s[e - 1] == ' ') e--;
  if (b == e) return false;
  const char* first = s.data() + b;
  if (*first == '+') first++;
  auto r = std::from_chars(first, s.data() + e, v);
  return r.ec == std::errc() && r.ptr == s.data() + e && std::isfinite(v);
}

// Node numbers of a triangle or edge value; false (with why) when one is not
// a whole number below nodes.
bool tinNodes(const std::string& value, int n, int64_t nodes, uint32_t* out, std::string& why) {
  size_t pos = 0;
  for (int k = 0; k < n; k++) {
    double v = 0;
    if (!tinNumber(value, pos, v) || v != std::floor(v)) {
      why = "\"" + value + "\" is not a list of node numbers";
      return false;
    }
    if (v < 0 || v >= double(nodes)) {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, v);
      why = "names node " + std::string(buf, r.ptr) + ", the file has " + std::to_string(nodes) +
            " nodes";
      return false;
    }
    out[k] = uint32_t(v);
  }
  return true;
}

// The value of a settings line (the text after its first '=').
std::string tinValue(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

} // namespace

TTriangles3d::TTriangles3d() = default;

TTriangles3d::~TTriangles3d() = default;

void TTriangles3d::setXYZ(const Txyzvalues& points) {
  datacnt = int32_t(points.size());
  xy1.clear();
  xy1.reserve(points.size() + 8);
  Tdlist heights;
  heights.reserve(points.size() + 8);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (size_t i = 0; i < points.size(); i++) {
    const xyzrec& q = points[i];
    xy1.push_back({q.x, q.y});
    heights.push_back(q.z);
    if (i == 0) {
      x1 = x2 = q.x, y1 = y2 = q.y, minz = maxz = q.z;
      continue;
    }
    x1 = std::min(x1, q.x), x2 = std::max(x2, q.x);
    y1 = std::min(y1, q.y), y2 = std::max(y2, q.y);
    minz = std::min(minz, q.z), maxz = std::max(maxz, q.z);
  }
  if (withContext && !points.empty()) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double z0 = defaultZ != unsetZ ? defaultZ : (minz + maxz) / 2;
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    const xyrec ring[8] = {{x1 - dx, y1 - dy}, {x1 - dx, my}, {x1 - dx, y2 + dy}, {mx, y2 + dy},
                           {x2 + dx, y2 + dy}, {x2 + dx, my}, {x2 + dx, y1 - dy}, {mx, y1 - dy}};
    for (const xyrec& r : ring) {
      xy1.push_back(r);
      heights.push_back(z0);
    }
  }
  setXY(xy1);
  z = heights;
  // A failed build leaves no nodes: the heights go with them.
  if (fxy.size() != xy1.size()) z.clear();
  minx = x1, miny = y1, maxx = x2, maxy = y2;
  lastIndex = -1;
}

void TTriangles3d::loadPlane(int32_t index) {
  if (!p) p = std::make_unique<TplaneLite>();
  if (index == lastIndex) return;
  const TriRec& r = tri[size_t(index)];
  auto h = [this](uint32_t n) { return n < z.size() ? z[n] : 0.0; };
  p->init(fxy[r.a].x, fxy[r.a].y, h(r.a), fxy[r.b].x, fxy[r.b].y, h(r.b), fxy[r.c].x, fxy[r.c].y,
          h(r.c));
  p->slopeBearing(lastSlope, lastBearing);
  lastIndex = index;
}

bool TTriangles3d::getZ(double x, double y, double& zout) {
  int32_t i = InTriangle(x, y);
  // A point on an edge or a node lies on the surface too.
  if (i < 0) i = InOrOnTriangle(x, y);
  if (i < 0) return false;
  loadPlane(i);
  zout = p->z(x, y);
  return true;
}

double TTriangles3d::getZ(double x, double y) {
  double v = 0;
  return getZ(x, y, v) ? v : 0;
}

double TTriangles3d::getZ(int32_t index, double x, double y) {
  if (index < 0 || index >= getcount()) return 0;
  loadPlane(index);
  return p->z(x, y);
}

double TTriangles3d::getZ(int32_t index, double x, double y, double& slope, double& bearing) {
  if (index < 0 || index >= getcount()) return 0;
  loadPlane(index);
  slope = lastSlope;
  bearing = lastBearing;
  return p->z(x, y);
}

bool TTriangles3d::getSlopeBearing(int32_t index, double& slope, double& bearing) {
  if (index < 0 || index >= getcount()) return false;
  loadPlane(index);
  slope = lastSlope;
  bearing = lastBearing;
  return true;
}

bool TTriangles3d::isDataTriangle(int32_t index) const {
  if (index < 0 || index >= getcount()) return false;
  const TriRec& r = tri[size_t(index)];
  const uint32_t n = uint32_t(std::max(datacnt, 0));
  return r.a < n && r.b < n && r.c < n;
}

bool TTriangles3d::GetContour(double level, TpolyXyValues& lines) const {
  if (!(level >= minz && level <= maxz && minz < maxz) || getcount() == 0) return false;
  lines.clear();
  auto h = [this](uint32_t n) { return n < z.size() ? z[n] : 0.0; };
  for (int32_t i = 0; i < getcount(); i++) {
    if (!isDataTriangle(i)) continue;
    const TriRec& r = tri[size_t(i)];
    const double za = h(r.a), zb = h(r.b), zc = h(r.c);
    if (!(level >= std::min({za, zb, zc}) && level < std::max({za, zb, zc}))) continue;
    Txyvalues line;
    const uint32_t ends[3][2] = {{r.a, r.b}, {r.b, r.c}, {r.c, r.a}};
    for (const auto& e : ends) {
      uint32_t lo = e[0], hi = e[1];
      if (h(hi) < h(lo)) std::swap(lo, hi);
      const double zl = h(lo), zh = h(hi);
      if (level >= zl && level < zh) {
        const double u = (level - zl) / (zh - zl);
        line.push_back(
            {fxy[lo].x + u * (fxy[hi].x - fxy[lo].x), fxy[lo].y + u * (fxy[hi].y - fxy[lo].y)});
      }
    }
    lines.push_back(std::move(line));
  }
  if (!lines.empty()) terrain::stitchPieces(lines, getTrig().equality);
  return !lines.empty();
}

bool TTriangles3d::savetofile(const std::string& filename) {
  setproc("savetofile");
  ProcGuard guard(*this);
  std::error_code ec;
  std::filesystem::remove(filename, ec);
  TZQini ini;
  SaveToIni(ini, true);
  if (!ini.saveAs(filename)) {
    seterr("cannot write " + filename);
    return guard.result(false);
  }
  return true;
}

bool TTriangles3d::setname(const std::string& value) {
  setproc("setname");
  ProcGuard guard(*this);
  std::error_code ec;
  if (!std::filesystem::exists(value, ec)) return true;
  if (!std::filesystem::is_regular_file(value, ec)) {
    seterr("not a regular file: " + value);
    return guard.result(false);
  }
  const auto size = std::filesystem::file_size(value, ec);
  if (ec || size > uint64_t(maxFileBytes)) {
    seterr(value + ": " + (ec ? "cannot read its size" : "larger than 64 MB"));
    return guard.result(false);
  }
  std::ifstream f(value, std::ios::binary);
  std::string text(size_t(size), '\0');
  if (!f || !f.read(text.data(), std::streamsize(size))) {
    seterr("cannot read " + value);
    return guard.result(false);
  }
  if (!loadText(text, value)) return guard.result(false);
  fname = value;
  return true;
}

bool TTriangles3d::loadText(const std::string& text, const std::string& name) {
  setproc("loadText");
  ProcGuard guard(*this);
  std::unique_ptr<TZQini> ini = TZQini::fromText(text);
  if (!ini) {
    seterr(name + ": not a settings file");
    return guard.result(false);
  }
  Txyvalues nodes;
  Tdlist heights;
  std::vector<TriRec> tris;
  std::vector<edgeRec> edges;
  auto fail = [&](const std::string& section, int32_t i, const std::string& why) {
    seterr(name + ": [" + section + "] line " + std::to_string(i + 1) + ": " + why);
    return guard.result(false);
  };
  if (TiniLines* s = ini->getSection("nodes"))
    for (int32_t i = 0; i < s->count(); i++) {
      const std::string v = tinValue((*s)[i]);
      size_t pos = 0;
      double x = 0, y = 0, h = 0;
      if (!tinNumber(v, pos, x) || !tinNumber(v, pos, y))
        return fail("nodes", i, "\"" + v + "\" is not a finite x,y[,z]");
      if (pos < v.size() && !tinNumber(v, pos, h))
        return fail("nodes", i, "\"" + v + "\" is not a finite x,y[,z]");
      nodes.push_back({x, y});
      heights.push_back(h);
    }
  const int64_t n = int64_t(nodes.size());
  std::string why;
  if (TiniLines* s = ini->getSection("triangles"))
    for (int32_t i = 0; i < s->count(); i++) {
      uint32_t c[3];
      if (!tinNodes(tinValue((*s)[i]), 3, n, c, why)) return fail("triangles", i, why);
      TriRec r;
      r.a = c[0], r.b = c[1], r.c = c[2];
      tris.push_back(r);
    }
  if (TiniLines* s = ini->getSection("edges"))
    for (int32_t i = 0; i < s->count(); i++) {
      uint32_t c[2];
      if (!tinNodes(tinValue((*s)[i]), 2, n, c, why)) return fail("edges", i, why);
      edgeRec e;
      e.a = c[0], e.b = c[1], e.flags = 1;
      edges.push_back(e);
    }
  // Everything checked: the network is replaced.
  clear();
  fxy = std::move(nodes);
  z = std::move(heights);
  for (const TriRec& r : tris) addTri(r.a, r.b, r.c);
  edge = std::move(edges);
  datacnt = int32_t(fxy.size());
  for (size_t i = 0; i < fxy.size(); i++) {
    if (i == 0) {
      minx = maxx = fxy[0].x, miny = maxy = fxy[0].y, minz = maxz = z[0];
      continue;
    }
    minx = std::min(minx, fxy[i].x), maxx = std::max(maxx, fxy[i].x);
    miny = std::min(miny, fxy[i].y), maxy = std::max(maxy, fxy[i].y);
    minz = std::min(minz, z[i]), maxz = std::max(maxz, z[i]);
  }
  if (fxy.empty()) minz = maxz = 0;
  xy1 = fxy;
  lastIndex = -1;
  return true;
}

} // namespace korvane
