// Terrain style files (section "slope") on arbitrary bytes: the settings
// are read, written back and read again to the same values, and a small
// view over a sloping surface is drawn with them, every pass on.
#include <cmath>
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "terrain/r_slope.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::unique_ptr<TZQini> ini =
      TZQini::fromText(std::string(reinterpret_cast<const char*>(data), size));
  if (!ini) return 0;
  Tslope s;
  s.loadfromIni(*ini, "slope");
  TZQini out;
  s.saveToIni(out, "slope");
  Tslope again;
  again.loadfromIni(out, "slope");
  TZQini out2;
  again.saveToIni(out2, "slope");
  if (out.asText() != out2.asText()) fuzz::fail("round trip", out.asText() + " | " + out2.asText());
  // A 32 x 24 view over a hill, every pass on.
  Tbm24 bm;
  bm.setsize(32, 24);
  bm.fillAll(Tbgr{200, 200, 200});
  Tview view;
  view.box = TRect{0, 0, 32, 24};
  view.setppmm(4);
  view.setmp(2);
  view.centrex = 1000;
  view.centrey = 1000;
  view.setbm24(&bm);
  s.withForce = true;
  s.onNeedZplus = [&s](TzqObject*) {
    const double dx = s.pendingx - 1000, dy = s.pendingy - 1000;
    s.pendingz = 300 - 0.01 * (dx * dx + dy * dy);
    s.pendingSlope = std::atan(0.02 * std::hypot(dx, dy));
    s.pendingBearing = std::atan2(dx, dy);
  };
  s.onNeedZ = [&s](TzqObject*) {
    const double dx = s.pendingx - 1000, dy = s.pendingy - 1000;
    s.pendingz = 300 - 0.01 * (dx * dx + dy * dy);
  };
  if (!s.Draw(view)) fuzz::fail("draw", s.err());
  return 0;
}
