// Tgob: defaults, types and data ids, values by column code, areas and
// lengths with ring orientation, style overrides, validity, justification, and
// the storage of many objects made and freed one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {
struct Gob : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
  }
};

Txyvalues square(double x, double y, double side, bool clockwise) {
  Txyvalues r = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
  if (!clockwise) std::reverse(r.begin(), r.end());
  return r;
}
} // namespace

TEST_F(Gob, defaultsAndClear) {
  Tgob ob;
  EXPECT_EQ(ob.textheight, 0);
  EXPECT_EQ(ob.seedx, seed_unset);
  EXPECT_EQ(ob.symbolMultiply, 100);
  ob.uid = 4;
  ob.fcaption = "x";
  ob.clear();
  EXPECT_EQ(ob.textheight, 5.0);
  EXPECT_EQ(ob.uid, 4u);
  EXPECT_EQ(ob.fcaption, "");
}

TEST_F(Gob, setTypeTakesTheNextDataId) {
  TgobArray g;
  g.highestDataId = 7;
  Tgob* line = g.a[size_t(g.add())];
  line->setType(o_line);
  EXPECT_EQ(line->dataid, 8u);
  EXPECT_EQ(line->tipx, 50);
  EXPECT_EQ(line->symbolMultiply, 0);
  Tgob* text = g.a[size_t(g.add())];
  text->setType(o_text);
  EXPECT_EQ(text->dataid, 0u);
}

// A decimal column shows its own places; one of more places than a user
// chooses (GDAL writes shapefile reals as 24 digits with 15 decimals; the
// texts below are those it stored) shows the shortest text that reads back
// as the stored value.
TEST_F(Gob, decimalsOfAFileColumnShowAsTheValueNeeds) {
  const struct {
    const char* id;
    int32_t places;
    const char* stored;
    const char* shown;
  } cases[] = {
      {"dec-15.1", 15, "12.500000000000000", "12.5"},
      {"dec-15.2", 15, "0.300000000000000", "0.3"},
      {"dec-15.3", 15, "123456789.12299999594688", "123456789.123"},
      {"dec-15.4", 15, "-333.374485596332988", "-333.374485596333"},
      {"dec-15.5", 15, "7.000000000000000", "7"},
      {"dec-12.1", 12, "0.000000000000001", "0"},
      {"dec-2.1", 2, "12.5", "12.50"},
      {"dec-8.1", 8, "12.5", "12.50000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    g.addColumn("v", "", ftDouble, c.places);
    Tgob& ob = *g.a[size_t(g.add())];
    ob.getDataList() = {c.stored};
    const std::string shown = ob.getcol(0);
    EXPECT_EQ(shown, c.shown);
    if (c.places > 8 && std::string(c.id) != "dec-12.1") {
      EXPECT_EQ(std::stod(shown), std::stod(c.stored)); // reads back as stored
    }
  }
}

TEST_F(Gob, attributeValues) {
  TgobArray g;
  g.addColumn("a", "", ftString);
  g.addColumn("b", "", ftString);
  g.addColumn("h", "", ftDouble, 1);
  Tgob& ob = *g.a[size_t(g.add())];
  ob.getDataList() = {"x", "y"};
  g.setChanged(false);
  ob.setcol(5, "1,5");
  ASSERT_EQ(ob.getDataList().size(), 6u);
  EXPECT_EQ(ob.getDataList()[5], "\"1,5\"");
  EXPECT_EQ(ob.getcol(5), "1,5");
  EXPECT_TRUE(g.changed());

  EXPECT_EQ(ob.getcol(2), "0.0"); // empty double value
  ob.setcol(2, "12.345");
  EXPECT_EQ(ob.getcol(2), "12.3");
  os.decimalseparator = ",";
  EXPECT_EQ(ob.getcol(2), "12,3");
  os.decimalseparator = ".";

  ob.setcol(0, "two\nlines");
  EXPECT_EQ(ob.getDataList()[0], "two\nlines"); // a line break is kept
  ob.setcol(0, "a\r\nb\nc\rd");
  EXPECT_EQ(ob.getDataList()[0], "a\nb\nc\nd"); // as LF: the value list's lines end in CR LF
  for (const char* quoted : {"\"old\"", "\"\"", "\"\"\"\""}) { // read back with their quotes
    ob.setcol(0, quoted);
    EXPECT_EQ(ob.getcol(0), quoted);
  }
  ob.setcol(100000, "ignored");
  EXPECT_EQ(ob.getDataList().size(), 6u);
  EXPECT_EQ(ob.getdata("B"), "y");
  ob.setdata("B", "z");
  EXPECT_EQ(ob.getcol(1), "z");
  ob.fcaption = "cap";
  EXPECT_EQ(ob.getdata("default caption"), "cap");
  EXPECT_EQ(ob.getcol(-1), "");
  EXPECT_EQ(ob.getcol(1000), "");
  EXPECT_EQ(ob.getcol(col_none), "");
}

TEST_F(Gob, squareAreasAndAnticlockwiseRing) {
  TgobArray g;
  const int32_t i = g.add(o_polyGon, square(0, 0, 100, false));
  Tgob& ob = *g.a[size_t(i)];
  g.setChanged(false);
  EXPECT_EQ(ob.getcol(col_area), "10000.00");
  EXPECT_EQ(ob.getcol(col_hectares), "1.00");
  EXPECT_EQ(ob.getcol(col_acres), "2.47");
  EXPECT_EQ(ob.getcol(col_length), "400.00");
  EXPECT_TRUE(g.changed());
  EXPECT_EQ(ob.xy[0], square(0, 0, 100, true)); // reversed in place
  g.setChanged(false);
  EXPECT_DOUBLE_EQ(ob.getarea(), 10000.0);
  EXPECT_FALSE(g.changed()); // already clockwise, cached

  // A hole given clockwise is turned and subtracts.
  Tgob holed;
  holed.setType(o_polyGon);
  holed.xy = {square(0, 0, 100, true), square(10, 10, 10, true)};
  EXPECT_DOUBLE_EQ(holed.getarea(), 9900.0);
  EXPECT_EQ(holed.xy[1], square(10, 10, 10, false));

  Tgob multi;
  multi.setType(o_multipolygon);
  multi.polyxy = {{square(0, 0, 10, true)}, {square(20, 0, 10, false)}};
  EXPECT_DOUBLE_EQ(multi.getarea(), 200.0);
  EXPECT_DOUBLE_EQ(multi.getlength(), 80.0);
  multi.updateBounds();
  EXPECT_EQ(multi.x2, 30);
}

TEST_F(Gob, styleOverrides) {
  Tgob ob;
  ob.updateStyle(601, 1);
  ob.updateStyle(700, 2);
  ob.setcol(col_stylecodes, "601,3 602,5");
  EXPECT_EQ(ob.getcol(col_stylecodes), "601,3 700,2 602,5");
  ob.updateStyle(601, 4, 4);
  EXPECT_EQ(ob.styleValue(601, -1), -1);
  EXPECT_EQ(ob.getcol(col_stylecodes), "700,2 602,5");
}

TEST_F(Gob, validityOfReadObjects) {
  struct Case {
    const char* id;
    int32_t type;
    TpolyXyValues xy;
    bool ok;
  } cases[] = {
      {"ok-point", o_point, {{{1, 1}}}, true},
      {"bad-point", o_point, {{{1, 1}, {2, 2}}}, false},
      {"bad-ring", o_polyGon, {{{0, 0}, {0, 1}, {0, 0}}}, false},
      {"ok-multiline", o_multiline, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}, true},
      {"empty", o_line, {}, false},
      {"other-type", o_multipoint, {{{0, 0}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tgob ob;
    ob.setType(c.type);
    ob.xy = c.xy;
    EXPECT_EQ(gobOK(ob), c.ok);
    EXPECT_EQ(ob.fobtype, c.ok ? c.type : 0);
    EXPECT_EQ(ob.state, c.ok ? gob_normal : gob_invalid);
  }
}

TEST_F(Gob, justificationAndNames) {
  Tgob ob;
  ob.setHjustify(2);
  ob.setHjustify(99);
  EXPECT_EQ(ob.fHjustify, 6);
  EXPECT_EQ(ob.justifyFlags & 1, 0);
  ob.setVjustify(99);
  EXPECT_EQ(ob.fVjustify, 99);
  EXPECT_EQ(ob.justifyFlags & 2, 2);

  TgobArray g;
  EXPECT_EQ(gobColIndex(&g, "caption"), col_caption);
  EXPECT_EQ(gobColIndex(&g, "Caption"), col_none);
  g.addColumn("Caption", "", ftString);
  EXPECT_EQ(gobColIndex(&g, "Caption"), 0);
  EXPECT_EQ(ObTypeStrs(o_text), "text");
  EXPECT_EQ(ObTypeStr(o_circle), "");
  EXPECT_EQ(colTypeStr(col_labelx), "-19");
}

TEST_F(Gob, assignCopiesGeometryAndValues) {
  TgobArray g;
  g.addColumn("a", "d", ftString);
  Tgob& s = *g.a[size_t(g.add(o_line, Txyvalues{{0, 0}, {3, 4}}))];
  s.state = gob_select;
  s.fcaption = "c";
  s.getlength();
  s.setHjustify(6);
  Tgob t;
  t.assign(s);
  EXPECT_EQ(t.fobtype, o_line);
  EXPECT_EQ(t.xy, s.xy);
  EXPECT_EQ(t.state, gob_normal);
  EXPECT_EQ(t.fmeasure, 0);
  EXPECT_EQ(t.getDataList(), (TStrings{"d"}));
  EXPECT_EQ(t.justifyFlags, 3);
  EXPECT_EQ(t.seedx, seed_unset);
}

// Objects are made and freed one by one in large numbers: every live object
// keeps its own storage across several slabs of slots, freed slots are reused
// without disturbing their neighbours, and emptied slabs can be taken again.
TEST_F(Gob, manyObjectsMadeAndFreed) {
  constexpr int n = 10000; // several slabs of slots
  std::vector<std::unique_ptr<Tgob>> obs;
  const auto make = [](int i) {
    auto ob = std::make_unique<Tgob>();
    ob->index = uint32_t(i);
    ob->fcaption = "object number " + std::to_string(i);
    ob->xy = {{{double(i), -double(i)}}};
    return ob;
  };
  const auto intact = [](const Tgob& ob, int i) {
    return ob.index == uint32_t(i) && ob.fcaption == "object number " + std::to_string(i) &&
           ob.xy.size() == 1 && ob.xy[0][0].x == double(i);
  };
  for (int i = 0; i < n; ++i) obs.push_back(make(i));
  for (int i = 1; i < n; i += 2) obs[size_t(i)].reset();
  for (int i = 1; i < n; i += 2) obs[size_t(i)] = make(n + i);
  std::vector<uintptr_t> at;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(intact(*obs[size_t(i)], i % 2 ? n + i : i)) << i;
    at.push_back(uintptr_t(obs[size_t(i)].get()));
  }
  std::sort(at.begin(), at.end());
  for (size_t i = 1; i < at.size(); ++i) ASSERT_GE(at[i] - at[i - 1], sizeof(Tgob));
  obs.clear();
  for (int i = 0; i < n; ++i) obs.push_back(make(i));
  for (int i = 0; i < n; ++i) ASSERT_TRUE(intact(*obs[size_t(i)], i)) << i;
}

// Slots taken in runs (a reader making a drawing's objects) serve objects as
// new does, and go back whichever way each object is freed: one by one with
// delete or a run at a time by the drawing, across more than one slab.
TEST_F(Gob, slotsTakenInRunsAreFreedByDeleteOrByTheirDrawing) {
  constexpr int runs = 3, perRun = 5000; // more objects than one slab holds
  TgobArray g;
  g.setlengthOfArray(runs * perRun);
  std::vector<void*> slots(perRun);
  for (int r = 0; r < runs; ++r) {
    Tgob::takeSlots(slots.data(), slots.size());
    for (int k = 0; k < perRun; ++k) {
      const int i = r * perRun + k;
      auto* ob = ::new (slots[size_t(k)]) Tgob;
      ob->index = uint32_t(i);
      ob->fcaption = "object number " + std::to_string(i);
      ob->xy = {{{double(i), 1}}};
      g.a[size_t(i)] = ob;
    }
  }
  for (int i = 0; i < runs * perRun; i += 3) {
    delete g.a[size_t(i)];
    g.a[size_t(i)] = nullptr;
  }
  std::vector<uintptr_t> at;
  for (int i = 0; i < runs * perRun; ++i) {
    const Tgob* ob = g.a[size_t(i)];
    if (i % 3 == 0) continue;
    ASSERT_TRUE(ob && ob->index == uint32_t(i) && ob->xy[0][0].x == double(i) &&
                ob->fcaption == "object number " + std::to_string(i))
        << i;
    at.push_back(uintptr_t(ob));
  }
  std::sort(at.begin(), at.end());
  for (size_t i = 1; i < at.size(); ++i) ASSERT_GE(at[i] - at[i - 1], sizeof(Tgob));
  g.clearObjectsButNotArray(); // the run-at-a-time return, the array kept
  EXPECT_EQ(g.getcount(), runs * perRun);
  EXPECT_EQ(std::count(g.a.begin(), g.a.end(), nullptr), runs * perRun);
  // The slots serve new objects again; none is taken twice.
  std::vector<std::unique_ptr<Tgob>> again;
  for (int i = 0; i < runs * perRun; ++i) again.push_back(std::make_unique<Tgob>());
  std::set<const Tgob*> distinct;
  for (const auto& ob : again) distinct.insert(ob.get());
  EXPECT_EQ(distinct.size(), again.size());
  Tgob::takeSlots(slots.data(), 0); // nothing
  Tgob::giveSlots(slots.data(), 0);
}
