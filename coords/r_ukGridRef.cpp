// TukGridRef: OScoord, GridReftoXY, getTileName, getTileSW, getTileBox (two
// forms), EnumerateTiles.
#include "coords/r_ukGridRef.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/r_messages.h"
#include "foundation/r_units.h"
#include "graphics/r_georef.h"

namespace korvane {

namespace {

constexpr double kGridRefReach = 1e9; // metres from the false origin a reference can name

std::string gridRefDigits(int64_t v) {
  std::string d = std::to_string(v % 100000);
  if (d.size() < 5) d.insert(0, 5 - d.size(), '0');
  return d;
}

bool gridRefFirst(char c, double& e, double& n) {
  switch (c) {
  case 'S':
    e = 0, n = 0;
    return true;
  case 'T':
    e = 500000, n = 0;
    return true;
  case 'N':
    e = 0, n = 500000;
    return true;
  case 'O':
    e = 500000, n = 500000;
    return true;
  case 'H':
    e = 0, n = 1000000;
    return true;
  case 'J':
    e = 500000, n = 1000000;
    return true;
  default:
    return false;
  }
}

// A digit group padded on the right to five figures.
bool gridRefPart(const std::string& digits, double& v) {
  std::string d = digits;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  d.resize(5, '0');
  v = std::stoi(d);
  return true;
}

} // namespace

TukGridRef::TukGridRef() = default;

std::string TukGridRef::OScoord(double x, double y, int32_t figures, bool withsubref,
                                bool withSpaces) const {
  if (!(std::fabs(x) <= kGridRefReach) || !(std::fabs(y) <= kGridRefReach)) return "";
  const bool negX = x < 0, negY = y < 0;
  x = std::fabs(x);
  y = std::fabs(y);
  std::string r;
  const char band = y < 500000 ? 0 : y < 1000000 ? 1 : 2;
  r += x >= 500000 ? "TOJ"[int(band)] : "SNH"[int(band)];
  // The 100 km square inside the 500 km one; eastings of 1,000 km or more
  // keep the eastern column of first letters.
  const int64_t ex = static_cast<int64_t>(x) % 500000, ny = static_cast<int64_t>(y) % 500000;
  r += gridSquareLetter(int32_t(ex / 100000), int32_t(ny / 100000));
  if (figures < 0) return r;
  const std::string E = gridRefDigits(ex), N = gridRefDigits(ny);
  const std::string sx = negX ? "-" : "", sy = negY ? "-" : "";
  auto e = [&](size_t from, size_t to) {
    return (from == 0 ? sx : "") + E.substr(from, to - from);
  };
  auto n = [&](size_t from, size_t to) {
    return (from == 0 ? sy : "") + N.substr(from, to - from);
  };
  switch (figures) {
  case 0:
    if (withsubref) return r + " " + e(0, 3) + n(0, 3);
    if (withSpaces) return r + " " + e(0, 3) + " " + n(0, 3);
    return r + e(0, 3) + n(0, 3);
  case 2:
    if (withsubref) return "";
    return r + e(0, 1) + n(0, 1);
  case 4:
    if (withsubref) return r + " " + e(0, 2) + n(0, 2) + "  (" + e(2, 5) + ", " + n(2, 5) + ")";
    if (withSpaces) return r + " " + e(0, 2) + " " + n(0, 2);
    return r + e(0, 2) + n(0, 2);
  case 6:
    if (withsubref)
      return r + " " + e(0, 3) + " " + n(0, 3) + "  (" + e(3, 5) + ", " + n(3, 5) + ")";
    if (withSpaces) return r + " " + e(0, 3) + " " + n(0, 3);
    return r + e(0, 3) + n(0, 3);
  case 8:
    if (withsubref)
      return r + " " + e(0, 4) + " " + n(0, 4) + "  (" + e(4, 5) + ", " + n(4, 5) + ")";
    if (withSpaces) return r + " " + e(0, 4) + " " + n(0, 4);
    return r + e(0, 4) + n(0, 4);
  case 10:
    if (withsubref) return r + " " + e(0, 5) + ", " + n(0, 5);
    if (withSpaces) return r + " " + e(0, 5) + " " + n(0, 5);
    return r + e(0, 5) + " " + n(0, 5);
  default:
    return "";
  }
}

bool TukGridRef::GridReftoXY(const std::string& ref, double& x, double& y) {
  std::string s;
  for (char c : ref)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) s += c;
  double ox = 0, oy = 0;
  if (s.empty() || !gridRefFirst(s[0], ox, oy)) return false;
  int32_t col = 0, row = 0;
  if (s.size() > 1 && gridSquareOf(s[1], col, row)) {
    ox += 100000.0 * col;
    oy += 100000.0 * row;
  }
  if (s.size() == 2) {
    x = ox;
    y = oy;
    return true;
  }
  const size_t figures = s.size() < 2 ? 0 : s.size() - 2;
  if (figures == 0 || figures % 2 != 0 || figures > 10) return false;
  double e = 0, n = 0;
  if (!gridRefPart(s.substr(2, figures / 2), e) || !gridRefPart(s.substr(2 + figures / 2), n))
    return false;
  x = ox + e;
  y = oy + n;
  lastFormat = int32_t(figures);
  return true;
}

std::string TukGridRef::getTileName(int32_t x, int32_t y, int32_t tilewidth) const {
  switch (tilewidth) {
  case 100000:
    return OScoord(x, y, -1, false, false);
  case 10000:
    return OScoord(x, y, 2, false, false);
  case 5000: {
    const int32_t mx = x % 10000, my = y % 10000;
    return OScoord(double(x) - mx, double(y) - my, 2, false, false) + (my == 5000 ? "N" : "S") +
           (mx == 5000 ? "E" : "W");
  }
  case 1000:
    return OScoord(x, y, 4, false, false);
  default:
    return "";
  }
}

bool TukGridRef::getTileSW(const std::string& name, double& x1, double& y1, double& width) const {
  std::string s = name;
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  return gridTileBox(s, x1, y1, width, double(cell), false);
}

bool TukGridRef::getTileBox(const std::string& prefix, double& x1, double& y1, double& x2,
                            double& y2) const {
  double e = 0, n = 0, side = 0;
  if (!gridTileBox(prefix, e, n, side, double(cell), true)) return false;
  x1 = e;
  y1 = n;
  x2 = e + side;
  y2 = n + side;
  return true;
}

bool TukGridRef::getTileBox(const std::string& prefix, int32_t& x1, int32_t& y1, int32_t& x2,
                            int32_t& y2) const {
  double a = 0, b = 0, c = 0, d = 0;
  if (!getTileBox(prefix, a, b, c, d)) return false;
  // Tile boxes lie within a few thousand kilometres of the origin, well
  // inside 32 bits.
  x1 = int32_t(std::lround(a));
  y1 = int32_t(std::lround(b));
  x2 = int32_t(std::lround(c));
  y2 = int32_t(std::lround(d));
  return true;
}

void TukGridRef::EnumerateTiles(double x1, double y1, double x2, double y2, int32_t tilewidth,
                                const TNotifyEvent& onTile) {
  if (tilewidth <= 0 || !onTile) return;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  const double w = tilewidth;
  const double sx = std::trunc(x1 / w) * w, sy = std::trunc(y1 / w) * w;
  const double cols = x2 > sx ? std::ceil((x2 - sx) / w) : 0;
  const double rows = y2 > sy ? std::ceil((y2 - sy) / w) : 0;
  if (cols <= 0 || rows <= 0) return;
  if (cols * rows > kMaxTiles) {
    log("EnumerateTiles: the box (" + std::to_string(x1) + ", " + std::to_string(y1) + ") to (" +
        std::to_string(x2) + ", " + std::to_string(y2) + ") holds more than a million tiles of " +
        std::to_string(tilewidth) + " m; none walked");
    return;
  }
  constexpr double lo = std::numeric_limits<int32_t>::min(),
                   hi = std::numeric_limits<int32_t>::max();
  // Counted steps: the corner of each tile is worked out from its index, so
  // a box far from the origin cannot stall on a step lost in rounding.
  for (int64_t r = 0; r < int64_t(rows); ++r) {
    const double y = sy + double(r) * w;
    if (!(y < y2)) break;
    for (int64_t c = 0; c < int64_t(cols); ++c) {
      const double x = sx + double(c) * w;
      if (!(x < x2)) break;
      pendingTile = (x >= lo && x <= hi && y >= lo && y <= hi)
                        ? getTileName(int32_t(x), int32_t(y), tilewidth)
                        : std::string();
      onTile(this);
    }
  }
}

} // namespace korvane
