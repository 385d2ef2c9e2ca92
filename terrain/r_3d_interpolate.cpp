// Tinterpolate: the inverse-distance-squared average over the nearest point
// of each 45-degree sector around a position.
#include <cmath>

#include "geometry/r_trig.h"
#include "terrain/r_3d.h"

namespace korvane {

void Tinterpolate::clear() {
  for (Tnear& s : p) s = Tnear{};
  xyz.clear();
}

int32_t Tinterpolate::sectorOf(double bearing) {
  constexpr double pi = 3.14159265358979323846;
  const int32_t k = int32_t(std::trunc(getTrig().in2pi(bearing + 0.39269908169872414) / pi * 4));
  return k >= 8 || k < 0 ? 0 : k;
}

double Tinterpolate::getZ(double x, double y) {
  if (xyz.empty()) return 0;
  if (xyz.size() == 1) return xyz[0].z;
  for (Tnear& s : p) s = Tnear{};
  const Ttrig& trig = getTrig();
  for (size_t i = 0; i < xyz.size(); i++) {
    const double dx = xyz[i].x - x, dy = xyz[i].y - y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0) return xyz[i].z;
    const int32_t k = sectorOf(trig.arcTan(dx, dy));
    if (p[k].index < 0 || d < p[k].d) p[k] = {d, int32_t(i)};
  }
  double sw = 0, swz = 0;
  for (const Tnear& s : p) {
    if (s.index < 0) continue;
    const double w = 1 / (s.d * s.d);
    sw += w;
    swz += w * xyz[size_t(s.index)].z;
  }
  return sw > 0 ? swz / sw : 0;
}

} // namespace korvane
