// TpolyPts: rows of 16-bit pixel points in blocks of a million, and the
// nodes at the rows' ends found through a hash keyed by pixel.
#include <new>

#include "utilities/bitmap/r_geomBits.h"

namespace korvane {

namespace {

uint32_t pixelKeyPP(uint32_t x, uint32_t y) {
  return (x << 16) | y;
}

} // namespace

TpolyPts::TpolyPts() = default;
TpolyPts::~TpolyPts() = default;

void TpolyPts::clear() {
  mem.clear();
  a.clear();
  node.clear();
  fnodeAt.clear();
  frows = 0;
  cnt = 0;
}

int32_t TpolyPts::newRow() {
  PointRec r;
  r.start = cnt;
  a.push_back(r);
  frows = int32_t(a.size());
  return frows - 1;
}

void TpolyPts::deleteRow(int32_t row) {
  if (row >= 0 && row < frows) a[size_t(row)].deleted = true;
}

// The lowest-numbered node within one pixel of (x, y) on both axes takes the
// point; otherwise a new node is made there. A node is never made within one
// pixel of another, so each pixel holds at most one node and the nine
// neighbouring pixels are all that need looking at.
int32_t TpolyPts::addNode(uint16_t& x, uint16_t& y) {
  int32_t best = -1;
  for (int32_t dy = -1; dy <= 1; dy++)
    for (int32_t dx = -1; dx <= 1; dx++) {
      const int32_t nx = int32_t(x) + dx, ny = int32_t(y) + dy;
      if (nx < 0 || ny < 0 || nx > 65535 || ny > 65535) continue;
      auto it = fnodeAt.find(pixelKeyPP(uint32_t(nx), uint32_t(ny)));
      if (it != fnodeAt.end() && (best < 0 || it->second < best)) best = it->second;
    }
  if (best >= 0) {
    NodeRec& n = node[size_t(best)];
    x = n.x;
    y = n.y;
    if (n.count < 65535) n.count++;
    return best;
  }
  NodeRec n;
  n.x = x;
  n.y = y;
  n.count = 1;
  node.push_back(n);
  const int32_t index = int32_t(node.size()) - 1;
  fnodeAt.emplace(pixelKeyPP(x, y), index);
  return index;
}

bool TpolyPts::add(uint16_t x, uint16_t y) {
  if (frows == 0) return false;
  if (cnt % blockPoints == 0) {
    uint16_t* block = new (std::nothrow) uint16_t[size_t(blockPoints) * 2];
    if (!block) {
      seterr("no memory for traced points");
      return false;
    }
    mem.emplace_back(block);
  }
  PointRec& row = a[size_t(frows - 1)];
  if (row.count == 0) {
    row.startNode = addNode(x, y);
    if (frows >= 2) setEndNode(frows - 2);
  }
  row.count++;
  uint16_t* p = mem[cnt / blockPoints].get() + size_t(cnt % blockPoints) * 2;
  p[0] = x;
  p[1] = y;
  cnt++;
  return true;
}

void TpolyPts::getXY(int32_t row, int32_t index, uint16_t& x, uint16_t& y) const {
  const uint32_t i = a[size_t(row)].start + uint32_t(index);
  const uint16_t* p = mem[i / blockPoints].get() + size_t(i % blockPoints) * 2;
  x = p[0];
  y = p[1];
}

void TpolyPts::setXY(int32_t row, int32_t index, uint16_t x, uint16_t y) {
  const uint32_t i = a[size_t(row)].start + uint32_t(index);
  uint16_t* p = mem[i / blockPoints].get() + size_t(i % blockPoints) * 2;
  p[0] = x;
  p[1] = y;
}

void TpolyPts::setEndNode(int32_t row) {
  if (row < 0 || row >= frows || a[size_t(row)].count == 0) return;
  const int32_t last = int32_t(a[size_t(row)].count) - 1;
  uint16_t x = 0, y = 0;
  getXY(row, last, x, y);
  a[size_t(row)].endNode = addNode(x, y);
  setXY(row, last, x, y);
}

} // namespace korvane
