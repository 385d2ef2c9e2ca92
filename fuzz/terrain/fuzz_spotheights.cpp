// Spot-height files on arbitrary bytes: a CSV with a header naming x, y and
// z, and x,y,z lines with commas or blanks. Every line is a point, a blank
// line or a counted bad line; every point is finite; the points take no more
// memory than their text allows.
#include <cmath>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "utilities/terrain/r_terConvert.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const bool header = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TspotHeights s;
  const bool ok = readSpotHeights(text, header, "x", "y", "z", s);
  if (!ok && s.why.empty()) fuzz::fail("refusal", "no cause given");
  if (ok && s.points.size() < 3) fuzz::fail("points", "a surface from fewer than 3 points");
  if (int64_t(s.points.size()) + s.blank + s.bad != s.lines &&
      s.why.find("header") == std::string::npos)
    fuzz::fail("count", std::to_string(s.points.size()) + " points, " + std::to_string(s.blank) +
                            " blank, " + std::to_string(s.bad) + " bad of " +
                            std::to_string(s.lines));
  // "1,2,3" and a line end at the least: 6 bytes a point.
  if (s.points.size() * 6 > size) fuzz::fail("memory", "more points than the text can carry");
  for (const xyzrec& p : s.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      fuzz::fail("point", "a point that is not finite");
  return 0;
}
