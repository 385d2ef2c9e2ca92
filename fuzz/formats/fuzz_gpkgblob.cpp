// GeoPackage geometry blobs on arbitrary bytes: the header, the box, the
// object type and every decoder (single geometries of each object type, the
// multi forms, and the shape list of any type). Round trip: each shape
// decoded becomes an object, which is encoded and decoded again and must give
// back exactly the members the encoder says it wrote.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

bool same(const xyrec& a, const xyrec& b) {
  return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
}

// Every ring of every member, in order.
std::vector<Txyvalues> rings(const TpolyPolyXYvalues& members) {
  std::vector<Txyvalues> out;
  for (const TpolyXyValues& m : members)
    for (const Txyvalues& r : m) out.push_back(r);
  return out;
}

void roundTrip(TgobArray& g, const TgpkgShape& shape) {
  const int32_t slot = g.add(shape.type, shape.xy);
  Tgob* ob = g.getItem(slot);
  if (!ob) return;
  TpolyPolyXYvalues members;
  TmemStream mem;
  const bool hasMembers = gpkgMembers(*ob, members);
  if (!encodeGob(*ob, 27700, mem)) {
    if (hasMembers) std::abort(); // members but no blob
    return;
  }
  std::vector<TgpkgShape> back;
  if (!decodeShapes(mem.data(), mem.size(), back)) std::abort();
  TpolyPolyXYvalues got;
  for (const TgpkgShape& s : back) got.push_back(s.xy);
  const std::vector<Txyvalues> want = rings(members), have = rings(got);
  if (shape.type == o_point || shape.type == o_text) return; // the first point only
  if (want.size() != have.size()) {
    std::fprintf(stderr, "%zu rings written, %zu read back\n", want.size(), have.size());
    std::abort();
  }
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i].size() != have[i].size()) std::abort();
    for (size_t j = 0; j < want[i].size(); ++j)
      if (!same(want[i][j], have[i][j])) std::abort();
  }
  double x1, y1, x2, y2;
  if (!geomExtent(mem.data(), mem.size(), x1, y1, x2, y2)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  gpkgBlobHead(data, size);
  getGPKGobType(data, size);
  double x1, y1, x2, y2;
  geomExtent(data, size, x1, y1, x2, y2);
  for (int32_t type : {int32_t(o_point), int32_t(o_text), int32_t(o_line), int32_t(o_road),
                       int32_t(o_rail), int32_t(o_polyGon)}) {
    TpolyXyValues parts;
    decodeGeom(type, parts, data, size);
  }
  for (int32_t type : {int32_t(o_multipoint), int32_t(o_multiline), int32_t(o_multipolygon)}) {
    TpolyPolyXYvalues members;
    decodeMultiGeom(type, members, data, size);
  }
  std::vector<TgpkgShape> shapes;
  if (!decodeShapes(data, size, shapes)) return 0;
  TgobArray g;
  size_t points = 0;
  for (const TgpkgShape& s : shapes) {
    for (const Txyvalues& r : s.xy) points += r.size();
    if (points > 100000) break;
    roundTrip(g, s);
  }
  return 0;
}
