// The Latitude and Longitude section on hostile coordinates: a drawing of
// arbitrary points (NaN, infinities, +-1e300, the poles, +-180, points on
// the orthographic horizon) through each world map's projection and line
// rules, and through the three modes of a change of coordinate system. No
// crash, no hang; the graticule keeps a bounded number of lines, the
// countries never grow in number, and a change either converts every point
// to a finite value or refuses with a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "utilities/vector/r_LLpanel.h"

using namespace korvane;

namespace {

double numberFL(const uint8_t*& p, size_t& n) {
  if (n == 0) return 0;
  const uint8_t kind = *p++;
  --n;
  switch (kind % 16) {
  case 0:
    return std::numeric_limits<double>::quiet_NaN();
  case 1:
    return std::numeric_limits<double>::infinity();
  case 2:
    return -std::numeric_limits<double>::infinity();
  case 3:
    return 1e300;
  case 4:
    return -1e300;
  case 5:
    return 90;
  case 6:
    return -90;
  case 7:
    return 180;
  case 8:
    return -180;
  case 9:
    return 85; // on the horizon of the map centred on 55 N, 5 W (with -5 + 180)
  case 10:
    return 175;
  default:
    break;
  }
  if (n >= 8 && kind % 16 == 11) {
    double d = 0;
    std::memcpy(&d, p, sizeof d);
    p += sizeof d;
    n -= sizeof d;
    return d;
  }
  int16_t v = 0;
  if (n >= 2) {
    v = int16_t(p[0] | (p[1] << 8));
    p += 2;
    n -= 2;
  }
  return double(v) / 100;
}

void drawingFL(const uint8_t*& p, size_t& n, TgobArray& g) {
  g.clear();
  g.columns().Add(ftString, "ISO3166");
  while (n > 2 && g.count() < 8) {
    const uint8_t head = *p++;
    --n;
    const int32_t points = 1 + head % 40;
    Txyvalues l;
    for (int32_t k = 0; k < points && n > 0; ++k) {
      const double x = numberFL(p, n);
      const double y = numberFL(p, n);
      l.push_back({x, y});
    }
    if (l.empty()) break;
    const bool poly = head & 0x40;
    if (poly) l.push_back(l.front());
    Tgob* ob = g.getItem(g.add(poly ? o_polyGon : o_line, l));
    if (head & 0x80) ob->setcol(col_caption, "Antarctica");
  }
}

constexpr int32_t kMapsFL[] = {p_latlong,  p_mercator, p_times,      p_orthographic,
                               ll_rowGall, p_quarnel,  p_webmercator};
constexpr int32_t kSystemsFL[] = {p_UKgrid, p_irish,       p_irishtm,
                                  p_dutch,  p_webmercator, p_latlong_wgs84};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    korvane::fuzz::setUp();
    return true;
  }();
  (void)ready;
  if (size < 4 || size > 4096) return 0;
  const uint8_t* p = data;
  size_t n = size;
  const int32_t code = kMapsFL[*p++ % std::size(kMapsFL)];
  const uint8_t modeByte = *p++;
  n -= 2;
  const double cLong = numberFL(p, n), cLat = numberFL(p, n);
  TgobArray g;
  drawingFL(p, n, g);
  const int32_t before = g.count();
  TgobArray copy;
  copy.copy(g);
  // The world map.
  TlatLong ll;
  ll.setcode(code);
  if (code == p_orthographic && ll.ortho) {
    ll.ortho->setReflongitude(std::isfinite(cLong) ? std::fmod(cLong, 360) : 0);
    ll.ortho->setReflatitude(std::isfinite(cLat) ? std::fmax(-90, std::fmin(90, cLat)) : 0);
  }
  TgobArray sea, grid;
  buildWorldMap(ll, code, g, sea, grid);
  if (grid.count() > 2000)
    korvane::fuzz::fail("graticule", std::to_string(grid.count()) + " lines");
  if (g.count() > before) korvane::fuzz::fail("countries", "more countries than read");
  // The change of coordinate system in each mode.
  static TlatLong2* conv = new TlatLong2();
  const int32_t mode = modeByte % 3 == 0 ? 2 : modeByte % 3 == 1 ? 3 : 5;
  const TLLsystem first{kSystemsFL[(modeByte / 3) % std::size(kSystemsFL)], 0};
  const TLLsystem second{kSystemsFL[(modeByte / 18) % std::size(kSystemsFL)], 0};
  std::string why;
  if (convertDrawing(copy, mode, {first.projType, ownEpsgCode(first)},
                     {second.projType, ownEpsgCode(second)}, *conv, why)) {
    for (int32_t i = 0; i < copy.count(); ++i)
      for (const Txyvalues& part : copy.getItem(i)->xy)
        for (const xyrec& q : part)
          if (!std::isfinite(q.x) || !std::isfinite(q.y))
            korvane::fuzz::fail("change", "a point converted to a value that is no number");
  } else if (why.empty()) {
    korvane::fuzz::fail("change", "a refusal without a reason");
  }
  return 0;
}
