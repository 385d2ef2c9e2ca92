// Scale arithmetic of the scale bar: neat-scale menu rows and the slider's
// proposal.
#include "app/r_scaleBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_units.h"

namespace korvane {

namespace {

const Tunits& sbUnits() {
  static const Tunits fallback;
  return units ? *units : fallback;
}

} // namespace

std::vector<TscaleRow> scaleBarNeatRows(double scale, int32_t rowsBefore, int32_t& topy) {
  // Each value is formed as factor x 10^decade (rounded once it is 100 or
  // more), so no rounding error builds up along the 141 steps.
  static const double cycle[14] = {1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9};
  std::vector<TscaleRow> rows;
  topy = -1;
  if (!(scale > 0) || !std::isfinite(scale)) return rows;
  auto value = [&](int32_t i) {
    const double v = cycle[i % 14] * std::pow(10.0, i / 14);
    return v >= 100 ? std::nearbyint(v) : v;
  };
  int32_t c = rowsBefore;
  for (int32_t i = 0; i < 141; ++i) {
    const double x = value(i);
    if (scale / 5 <= x && x <= scale * 5) {
      rows.push_back({sbUnits().scalestr(x), int64_t(std::llround(x))});
      ++c;
    }
    if (value(i + 1) >= scale && topy < 0) topy = c;
  }
  return rows;
}

double scaleBarProposal(double scale, double fraction) {
  if (!(scale > 0) || !std::isfinite(scale)) return 0;
  const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  const double la = std::log(scale / 25), lb = std::log(scale * 25);
  return sbUnits().NeatScale(std::exp(la + (lb - la) * f));
}

} // namespace korvane
