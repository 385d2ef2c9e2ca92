// Small hostile drawings (repeated and collinear vertices, rings of no area,
// self-crossing rings, coordinates near 1e15, values that are not finite)
// through every drawing operation of the topology engines: buffers,
// cropping, cleaning, snapping, squaring and the overlay of two drawings. None may crash, hang or
// leave the shared equality tolerance or the list rule changed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "fuzz/common/fuzz_common.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"
#include "topology/r_bufferPolys.h"
#include "topology/r_crop.h"
#include "topology/r_polySquare.h"
#include "topology/r_polyTidy.h"
#include "topology/r_twoFiles.h"

using namespace korvane;

namespace {

struct TbytesFZ {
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
      return std::numeric_limits<double>::infinity();
    case 2:
      return 1e15 + v;
    case 3:
      return v * 1e-9;
    default:
      return v / 4.0;
    }
  }
};

void drawingFZ(TbytesFZ& in, TgobArray& g) {
  g.addColumn("w", "", ftString);
  const int objects = 1 + in.take() % 6;
  for (int k = 0; k < objects && in.n; k++) {
    const uint8_t t = in.take();
    const int type = t % 4 == 0 ? o_point : t % 4 == 1 ? o_line : t % 4 == 2 ? o_polyGon : o_text;
    TpolyXyValues parts;
    const int nparts = 1 + (t >> 4) % 3;
    for (int q = 0; q < nparts; q++) {
      Txyvalues r;
      const int pts = type == o_point || type == o_text ? 1 : 1 + in.take() % 12;
      for (int i = 0; i < pts; i++) {
        const uint8_t rep = in.take();
        if (rep % 7 == 0 && !r.empty()) {
          r.push_back(r.back()); // a repeated vertex
          continue;
        }
        r.push_back({in.coord(), in.coord()});
      }
      if (type == o_polyGon && !r.empty() && (t & 8)) r.push_back(r.front());
      parts.push_back(std::move(r));
    }
    const int32_t i = g.add(type, parts);
    g.getItem(i)->setcol(0, std::to_string(int(in.take() % 20) - 2));
  }
  g.updateBounds();
}

void checkFZ(double tol, bool rule, const char* op) {
  if (getTrig().equality != tol) fuzz::fail(op, "the shared tolerance changed");
  if (getUtil().allowduplicates != rule) fuzz::fail(op, "the list rule changed");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  TbytesFZ in{data, size};
  const uint8_t ops = in.take();
  const double width = 0.5 + in.take() % 40;
  TgobArray g;
  drawingFZ(in, g);
  const double tol = getTrig().equality;
  const bool rule = getUtil().allowduplicates;
  {
    TbufferPolys bp;
    TgobArray copy, res;
    copy.inheritColumns(g);
    for (int32_t i = 0; i < g.count(); i++) copy.getItem(copy.add())->assign(*g.getItem(i));
    const int32_t field = ops & 1 ? 0 : col_none;
    bp.PolygonBuffers(copy, field, width, res, ops & 2);
    checkFZ(tol, rule, "PolygonBuffers");
    bp.ExternalBuffers(copy, field, width, res);
    checkFZ(tol, rule, "ExternalBuffers");
    bp.LineBuffers(copy, field, width, res);
    checkFZ(tol, rule, "LineBuffers");
  }
  {
    TgobArray a, clip;
    for (int32_t i = 0; i < g.count(); i++) a.getItem(a.add())->assign(*g.getItem(i));
    for (int32_t i = 0; i < g.count(); i++) clip.getItem(clip.add())->assign(*g.getItem(i));
    Tcrop c;
    if (g.count() > 0 && !g.getItem(0)->xy.empty()) c.crop(a, g.getItem(0)->xy);
    checkFZ(tol, rule, "crop to a polygon");
    c.crop(a, clip);
    checkFZ(tol, rule, "crop to a drawing");
    TgobArray out;
    c.cropToBox(clip, out, -100, -80, 120, 60, true);
    checkFZ(tol, rule, "cropToBox");
    c.addBoundingBox(clip);
    checkFZ(tol, rule, "addBoundingBox");
  }
  {
    TpolyTidy t;
    TgobArray a;
    for (int32_t i = 0; i < g.count(); i++) a.getItem(a.add())->assign(*g.getItem(i));
    t.eliminateOverlaps(a, ops & 4 ? 0 : ops & 8 ? -1 : 5);
    checkFZ(tol, rule, "eliminateOverlaps");
    t.linesToPolygons(a, ops & 16);
    checkFZ(tol, rule, "linesToPolygons");
    t.stitchLines(a, ops & 32 ? 0.5 : 0);
    checkFZ(tol, rule, "stitchLines");
    t.spaghettiLines(a);
    checkFZ(tol, rule, "spaghettiLines");
    TpolySquare().load(a);
    checkFZ(tol, rule, "squaring");
  }
  {
    TpolyTidy t;
    TgobArray a;
    for (int32_t i = 0; i < g.count(); i++) a.getItem(a.add())->assign(*g.getItem(i));
    t.snapVertices(a, width / 4);
    checkFZ(tol, rule, "snapVertices");
    t.snapToLines(a, width / 4);
    checkFZ(tol, rule, "snapToLines");
    t.eliminateSpikes(a);
    checkFZ(tol, rule, "eliminateSpikes");
    t.snapLinesToVertices(a, width / 4);
    checkFZ(tol, rule, "snapLinesToVertices");
  }
  {
    // A against B: the drawing's first half against its second half.
    TgobArray a, b;
    for (int32_t i = 0; i < g.count(); i++)
      (i < g.count() / 2 ? a : b).getItem((i < g.count() / 2 ? a : b).add())->assign(*g.getItem(i));
    a.addColumn("v", "", ftString);
    b.addColumn("v", "", ftString);
    TtwoFiles tf;
    tf.joinB = ops & 64;
    tf.intersect(a, b, ops & 128 ? 0 : -1);
    checkFZ(tol, rule, "intersect");
    tf.getAandB();
    tf.getNotA();
    tf.getNotB();
    std::unique_ptr<TgobArray> out;
    tf.inheritAttributes(tf.allPolys(), out, true, true);
    tf.inheritAttributesFromPolygons(a, b, {0, col_caption, col_id, col_stylenum}, ops & 1);
    tf.inheritAttributesFromPoints(b, a, {0}, ops & 2);
    tf.inheritAttributesFromLines(b, a, {0}, ops & 4);
    checkFZ(tol, rule, "attribute transfers");
  }
  return 0;
}
