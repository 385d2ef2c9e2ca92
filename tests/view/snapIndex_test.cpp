// The snap index against the drawing's own scan: the same hit records in the
// same order on random drawings, and its upkeep through the drawing's events.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "view/r_snapIndex.h"

using namespace korvane;

namespace {

std::string describe(ThitList& list) {
  std::string s;
  for (int32_t i = 0; i < list.count(); ++i) {
    const Thitrec* h = list.getitem(i);
    char buf[200];
    std::snprintf(buf, sizeof buf, "[%d t%d p%d v%d u%.17g (%.17g,%.17g) h%d] ", h->index,
                  h->obType, h->loop, h->vertex, h->u, h->x, h->y, h->hittype);
    s += buf;
  }
  return s;
}

// A drawing of lines, rings, polygons with holes, points and texts on a
// coarse lattice (so that vertices, cursor positions and cell borders
// coincide often), some hidden, some with repeated points.
// Offset moves it to national grid coordinates, where a float is coarser
// than the lattice; long adds lines across the whole drawing.
void randomDrawing(TgobArray& g, std::mt19937& rng, int32_t objects, double offset = 0,
                   bool longLines = false) {
  std::uniform_int_distribution<int> coord(0, 400);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> len(2, 12);
  auto pt = [&]() { return xyrec{offset + coord(rng) * 0.25, offset + coord(rng) * 0.25}; };
  if (longLines)
    for (int i = 0; i < 5; ++i) {
      const xyrec a = pt(), b = pt();
      g.add(o_line, Txyvalues{{a.x, offset}, {b.x, offset + 100}, {offset + 100, a.y}});
    }
  for (int32_t i = 0; i < objects; ++i) {
    const int k = kind(rng);
    if (k == 0) {
      const xyrec p = pt();
      g.addPoint(p.x, p.y);
    } else if (k == 1) {
      Txyvalues t{pt()};
      if (rng() % 2) t.push_back(pt());
      g.getItem(g.add(o_text, t))->fHjustify = (rng() % 2) ? 32 : 0;
    } else if (k <= 5) {
      Txyvalues line;
      const int n = len(rng);
      xyrec p = pt();
      for (int j = 0; j < n; ++j) {
        line.push_back(p);
        if (rng() % 8)
          p = {p.x + (int(rng() % 41) - 20) * 0.25, p.y + (int(rng() % 41) - 20) * 0.25};
      }
      if (k == 5) line.push_back(line.front());
      g.add(o_line, line);
    } else {
      TpolyXyValues parts;
      const xyrec c = pt();
      const double r = 1 + double(rng() % 20);
      const int n = 3 + int(rng() % 8);
      Txyvalues ring;
      for (int j = 0; j < n; ++j)
        ring.push_back({c.x + r * std::cos(j * 6.283185307179586 / n),
                        c.y + r * std::sin(j * 6.283185307179586 / n)});
      ring.push_back(ring.front());
      parts.push_back(ring);
      if (k == 9) {
        Txyvalues hole;
        for (const xyrec& q : ring) hole.push_back({c.x + (q.x - c.x) / 2, c.y + (q.y - c.y) / 2});
        parts.push_back(hole);
      }
      g.add(o_polyGon, parts);
    }
    if (rng() % 13 == 0) g.getItem(g.count() - 1)->state = gob_hidden;
  }
  g.updateBounds();
}

void expectSameHits(TgobArray& g, TsnapIndex& index, double x, double y, double snap,
                    bool withInside, bool justOne, const TtypeSet& types) {
  ThitList a, b;
  const bool ra = g.doHit(a, x, y, snap, withInside, justOne, types);
  const int32_t bitsA = g.hittest;
  const bool endA = a.isAnEnd;
  const bool rb = index.doHit(b, x, y, snap, withInside, justOne, types);
  ASSERT_EQ(ra, rb) << x << "," << y << " snap " << snap;
  EXPECT_EQ(bitsA, g.hittest);
  EXPECT_EQ(endA, b.isAnEnd);
  ASSERT_EQ(describe(a), describe(b)) << x << "," << y << " snap " << snap;
  for (int32_t i = 0; i < a.count(); ++i) EXPECT_EQ(a.getitem(i)->tag, b.getitem(i)->tag);
}

} // namespace

// Random drawings, cursor positions on the lattice, on vertices and anywhere;
// every form of the hit test (inside or not, all or the first, type sets).
TEST(SnapIndex, GivesTheScansRecordsInItsOrderOnRandomDrawings) {
  std::mt19937 rng(53);
  const TtypeSet allTypes = typeSet({o_point, o_line, o_polyGon, o_text});
  const TtypeSet edges = typeSet({o_line, o_polyGon});
  const TtypeSet polys = typeSet({o_polyGon});
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const double offset = round >= 6 ? 456789.0 : 0;
    TgobArray g;
    randomDrawing(g, rng, 60 + (round % 6) * 80, offset, round % 2 == 1);
    TsnapIndex index(&g);
    std::uniform_real_distribution<double> any(-5, 105);
    for (int q = 0; q < 400; ++q) {
      double x = any(rng), y = any(rng);
      if (q % 3 == 0) x = std::round(x * 4) / 4, y = std::round(y * 4) / 4;
      x += offset, y += offset;
      if (q % 5 == 0 && g.count() > 0) {
        const Tgob* ob = g.getItem(int32_t(rng() % uint32_t(g.count())));
        if (!ob->xy.empty() && !ob->xy[0].empty()) x = ob->xy[0][0].x, y = ob->xy[0][0].y;
      }
      const double snaps[] = {0, 0.25, 0.6, 3};
      const double snap = snaps[q % 4];
      expectSameHits(g, index, x, y, snap, false, false, edges);
      expectSameHits(g, index, x, y, snap, true, false, allTypes);
      expectSameHits(g, index, x, y, snap, true, true, allTypes);
      expectSameHits(g, index, x, y, 0, true, true, polys);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SnapIndex, FollowsTheDrawingsEventsAndHooksInAgainWhenReplaced) {
  TgobArray g;
  int32_t theirs = 0;
  g.onChanged = [&](TgobArray*) { theirs++; };
  g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
  TsnapIndex index(&g);
  EXPECT_TRUE(index.hitEdge(5, 0.5, 1));
  EXPECT_EQ(index.builds(), 1);
  EXPECT_TRUE(index.hitEdge(5, 0.5, 1));
  EXPECT_EQ(index.builds(), 1) << "no change, no rebuild";

  // A vertex moved and reported: the index follows, the old handler still runs.
  const int32_t before = theirs;
  g.getItem(0)->xy[0][1] = {10, 20};
  g.getItem(0)->updateBounds();
  g.setChanged(true);
  EXPECT_EQ(theirs, before + 1);
  EXPECT_FALSE(index.hitEdge(8, 0.5, 1));
  EXPECT_TRUE(index.hitEdge(5, 10, 1));

  // A handler set over ours: the next query hooks in again and rebuilds.
  g.onChangeArea = nullptr;
  g.getItem(0)->xy[0][1] = {30, 0};
  g.getItem(0)->updateBounds();
  EXPECT_TRUE(index.hitEdge(20, 0.5, 1));

  // Added and deleted objects.
  g.add(o_line, Txyvalues{{50, 50}, {60, 50}});
  EXPECT_TRUE(index.hitEdge(55, 50, 1));
  EXPECT_EQ(g.hits().getitem(0)->index, 1);
  g.delete_(0);
  EXPECT_TRUE(index.hitEdge(55, 50, 1));
  EXPECT_EQ(g.hits().getitem(0)->index, 0);

  // The index going away leaves working handlers behind.
  {
    TsnapIndex other(&g);
    EXPECT_TRUE(other.hitEdge(55, 50, 1));
  }
  g.setChanged(true);
  g.add(o_line, Txyvalues{{0, 0}, {1, 1}});
  g.delete_(1);
}

TEST(SnapIndex, ListsSegmentsMeetingABoxInDrawingOrder) {
  TgobArray g;
  g.add(o_line, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  g.addPoint(5, 5);
  g.add(o_polyGon, TpolyXyValues{{{4, 4}, {6, 4}, {6, 6}, {4, 4}}});
  TsnapIndex index(&g);
  std::vector<TsegRef> segs;
  index.segmentsIn(5, -1, 11, 5, segs);
  std::string s;
  for (const TsegRef& r : segs)
    s += std::to_string(r.slot) + "." + std::to_string(r.part) + "." + std::to_string(r.vertex) +
         " ";
  EXPECT_EQ(s, "0.0.0 0.0.1 2.0.0 2.0.1 2.0.2 ");
}
