// Small hostile drawings (repeated and collinear vertices, empty parts, rings
// of no area, coordinates near 1e15, values that are not finite) and hostile
// parameters (0, negative and huge widths, spacings and factors, key columns
// out of range) through every code of the vector utility engine. None may
// crash, hang or leave the shared equality tolerance changed; coordinates
// that are not finite are refused before any work.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "fuzz/common/fuzz_common.h"
#include "geometry/r_trig.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;

namespace {

struct TbytesUF {
  const uint8_t* p;
  size_t n;
  uint8_t take() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  double coord() {
    const uint8_t kind = take();
    const int16_t v = int16_t(take() | (take() << 8));
    switch (kind % 16) {
    case 0:
      return std::numeric_limits<double>::quiet_NaN();
    case 1:
      return 1e15 + v;
    case 2:
      return v * 1e-9;
    default:
      return v / 4.0;
    }
  }
  // 0, negative, tiny, ordinary or huge.
  double param() {
    const uint8_t kind = take();
    const double v = int8_t(take());
    switch (kind % 8) {
    case 0:
      return 0;
    case 1:
      return -v;
    case 2:
      return 1e-6;
    case 3:
      return 1e12;
    case 4:
      return std::numeric_limits<double>::infinity();
    default:
      return v / 2.0;
    }
  }
};

void drawingUF(TbytesUF& in, TgobArray& g) {
  g.addColumn("k", "", ftString);
  const int objects = 1 + in.take() % 6;
  for (int k = 0; k < objects && in.n; k++) {
    const uint8_t t = in.take();
    const int type = t % 4 == 0 ? o_point : t % 4 == 1 ? o_line : t % 4 == 2 ? o_polyGon : o_text;
    TpolyXyValues parts;
    const int nparts = 1 + (t >> 4) % 3;
    for (int q = 0; q < nparts; q++) {
      Txyvalues r;
      const int pts = type == o_point || type == o_text ? 1 : in.take() % 12;
      for (int i = 0; i < pts; i++) {
        const uint8_t rep = in.take();
        if (rep % 7 == 0 && !r.empty()) {
          r.push_back(r.back()); // a repeated vertex
          continue;
        }
        if (rep % 5 == 0 && r.size() > 1) { // collinear
          r.push_back({2 * r.back().x - r[r.size() - 2].x, 2 * r.back().y - r[r.size() - 2].y});
          continue;
        }
        r.push_back({in.coord(), in.coord()});
      }
      if (type == o_polyGon && !r.empty() && (t & 8)) r.push_back(r.front());
      parts.push_back(std::move(r)); // empty parts too
    }
    const int32_t i = g.add(type, parts);
    g.getItem(i)->setcol(0, std::to_string(int(in.take() % 20) - 2));
    g.getItem(i)->fcaption = std::string(1, char('A' + in.take() % 3));
  }
  g.updateBounds();
}

bool finiteUF(TgobArray& g) {
  for (int32_t i = 0; i < g.count(); ++i)
    for (const Txyvalues& part : g.getItem(i)->xy)
      for (const xyrec& p : part)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

constexpr int32_t kCodesUF[] = {12,   501,  504,  601,  602,  1001, 1003, 1004, 1007, 1009,
                                1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019,
                                1021, 1023, 1101, 1102, 1103, 1104, 1105, 1107, 1108, 1109,
                                1110, 1111, 1401, 1402, 1601, 1602, 1603, 1604, 1605};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  TbytesUF in{data, size};
  const uint8_t pick = in.take();
  TutilityVec e;
  e.dx = in.param();
  e.dy = in.param();
  e.df = in.param();
  e.dr = in.param();
  e.dw = in.param();
  e.clipx1 = in.param();
  e.clipy1 = in.param();
  e.clipx2 = in.param();
  e.clipy2 = in.param();
  e.snap = in.param();
  e.iValue = int8_t(in.take()) * 37;
  e.iValue2 = int8_t(in.take()) * 41;
  e.includeCropBox = pick & 1;
  e.colList = {int32_t(int8_t(in.take()))};
  if (pick & 2) e.field = "k";
  TgobArray g;
  drawingUF(in, g);
  auto second = std::make_unique<TgobArray>();
  drawingUF(in, *second);
  e.setG2(std::move(second));
  const double tol = getTrig().equality;
  // One code picked, then the rest of the input's choice, each on its own copy.
  for (size_t k = 0; k < sizeof kCodesUF / sizeof *kCodesUF; ++k) {
    if (((pick >> 2) + k) % 5 != 0) continue;
    const int32_t code = kCodesUF[k];
    // Spacings the engine accepts may still ask for millions of points, which
    // is work, not a fault: those runs are left to the refusal test.
    const double extent = std::max(g.x2 - g.x1, g.y2 - g.y1);
    if ((code == 1021 || code == 1401 || code == 1402) && e.dx > 0 && !(e.dx * 1e4 > extent * 20))
      continue;
    TgobArray work;
    work.copy(g);
    e.id = code;
    const bool done = e.Transform(work, code);
    if (getTrig().equality != tol) fuzz::fail("Transform", "the shared tolerance changed");
    if (done && !finiteUF(g)) fuzz::fail("Transform", "ran on coordinates not finite");
  }
  for (int32_t id : {vec_bufferlines, vec_bufferinternal, vec_bufferexternal}) {
    TgobArray work;
    work.copy(g);
    e.doBuffer(work, id, pick & 4 ? 0 : col_none, std::fabs(e.dw) < 1e6 ? e.dw : 1, pick & 8);
    if (getTrig().equality != tol) fuzz::fail("doBuffer", "the shared tolerance changed");
  }
  TgobArray a, b;
  a.copy(g);
  b.copy(*e.g2());
  e.mergeFiles(a, b, int8_t(pick) % 4 == 0 ? col_caption : int32_t(int8_t(pick)), 1 + pick % 4);
  return 0;
}
