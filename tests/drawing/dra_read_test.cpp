// Drawing files, reader side: round trips of random drawings through the
// indexed and sequential readers, filters against brute force, loading on
// demand, hand-made files of the older layout, cut and lying files, scanners.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/kvtest.h"
#include "dra_helpers.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_stream.h"

using namespace korvane;

namespace {
struct DraRead : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("draread");
  }
  std::string dir;
};

// An attribute record (its head left zero) holding one UTF-16 text tag.
std::vector<uint8_t> textRecord(int32_t tag, const std::u16string& text) {
  std::vector<uint8_t> rec(size_t(dra::headSize), 0);
  dra::Tbytes a(rec);
  a.i32(tag);
  a.u32(uint32_t(text.size()));
  for (char16_t u : text) a.u16(uint16_t(u));
  return rec;
}

// A record head of `kind`; the length is patched by endRecord.
size_t beginRecord(dra::Tbytes& b, int32_t kind, uint32_t at22 = 0) {
  const size_t start = b.v.size();
  b.u8(0xF0);
  b.u8(uint32_t(kind));
  b.i32(0);
  for (int i = 0; i < 4; ++i) b.i32(0);
  b.u16(at22);
  return start;
}
void endRecord(dra::Tbytes& b, size_t start) {
  b.put32At(start + 2, uint32_t(b.v.size() - start));
}

std::string bytesOf(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// Hundredths as the record heads keep them (truncated, maxima plus 1).
double lowH(double v) {
  return std::trunc(v * 100) / 100.0;
}
double highH(double v) {
  return (std::trunc(v * 100) + 1) / 100.0;
}
} // namespace

TEST_F(DraRead, randomDrawingRoundTripsThroughEveryReader) {
  TgobArray g;
  dratest::randomDrawing(g, 10000, 12);
  const std::string f = dir + "random.dra";
  ASSERT_TRUE(SaveDraFile(g, f)) << g.err();

  TgobArray back;
  TreadDra2 whole;
  ASSERT_TRUE(whole.Read(back, f));
  ASSERT_EQ(back.getcount(), g.getcount());
  EXPECT_EQ(back.getColumns().getcount(), 3);
  for (int32_t i = 0; i < g.getcount(); ++i)
    dratest::expectSameObject(*g.a[size_t(i)], *back.a[size_t(i)], "Read " + std::to_string(i));
  // The bounds gathered while reading are those of a fresh updateBounds.
  const double readBox[4] = {back.x1, back.y1, back.x2, back.y2};
  back.updateBounds();
  EXPECT_EQ(readBox[0], back.x1);
  EXPECT_EQ(readBox[1], back.y1);
  EXPECT_EQ(readBox[2], back.x2);
  EXPECT_EQ(readBox[3], back.y2);
  EXPECT_LT(back.x1, back.x2);

  TreadDra2 lazy;
  ASSERT_TRUE(lazy.Open(f));
  EXPECT_EQ(lazy.pointCnt + lazy.lineCnt + lazy.polyCnt + lazy.textCnt, 10000u);
  for (int32_t i = 9999; i >= 0; i -= 97)
    dratest::expectSameObject(*g.a[size_t(i)], *lazy.getOb(i), "getOb " + std::to_string(i));
  EXPECT_EQ(lazy.gobArray().a[1], nullptr); // never asked for

  TfastDra fast;
  ASSERT_TRUE(fast.Open(f));
  Tgob ob;
  int32_t n = 0;
  while (fast.getNext(ob)) {
    ASSERT_LT(n, g.getcount());
    dratest::expectSameObject(*g.a[size_t(n)], ob, "getNext " + std::to_string(n));
    ++n;
  }
  EXPECT_EQ(n, 10000);
}

// A read of more objects than its slots are taken a run at a time for, with
// a last run cut short: the slots may come from a second thread, the objects
// must be those written, each in its own slot, and the reader used after the
// read still answers from its own drawing.
TEST_F(DraRead, largeReadKeepsEveryObjectAndTheReader) {
  constexpr int32_t n = 45001;
  TgobArray g;
  dratest::randomDrawing(g, n, 29);
  const std::string f = dir + "large.dra";
  ASSERT_TRUE(SaveDraFile(g, f)) << g.err();
  g.updateBounds();
  ASSERT_LT(g.x1, g.x2);

  for (int round = 0; round < 2; ++round) { // the second takes slots the first gave back
    TgobArray back;
    TreadDra2 r;
    ASSERT_TRUE(r.Read(back, f)) << r.err();
    ASSERT_EQ(back.getcount(), n);
    std::vector<Tgob*> at(back.a.begin(), back.a.end());
    std::sort(at.begin(), at.end());
    EXPECT_EQ(std::adjacent_find(at.begin(), at.end()), at.end()) << "a slot given twice";
    for (int32_t i = 0; i < n; i += round == 0 ? 1 : 13) {
      ASSERT_EQ(back.a[size_t(i)]->g, &back);
      ASSERT_EQ(back.a[size_t(i)]->index, uint32_t(i));
      dratest::expectSameObject(*g.a[size_t(i)], *back.a[size_t(i)], "Read " + std::to_string(i));
    }
    const double readBox[4] = {back.x1, back.y1, back.x2, back.y2};
    back.updateBounds();
    EXPECT_EQ(readBox[0], back.x1);
    EXPECT_EQ(readBox[1], back.y1);
    EXPECT_EQ(readBox[2], back.x2);
    EXPECT_EQ(readBox[3], back.y2);
    // The boxes read are the index's, in whole hundredths.
    EXPECT_NEAR(back.x1, g.x1, 0.011);
    EXPECT_NEAR(back.y1, g.y1, 0.011);
    EXPECT_NEAR(back.x2, g.x2, 0.011);
    EXPECT_NEAR(back.y2, g.y2, 0.011);

    EXPECT_EQ(r.gobArray().getcount(), n);
    dratest::expectSameObject(*g.a[size_t(n - 1)], *r.getOb(n - 1), "getOb after Read");
    EXPECT_EQ(r.gobArray().a[0], nullptr); // never asked for
  }
}

// Streaming reads share blocks of the file: objects longer than a block, a
// random read between two streamed ones and a rest in the middle must not
// disturb what getNext returns.
TEST_F(DraRead, streamedReadsAcrossBlocks) {
  TgobArray g;
  dratest::randomDrawing(g, 300, 5);
  for (int32_t k : {10, 11, 150, 299}) {
    Txyvalues big;
    for (int v = 0; v < 9000; ++v) big.push_back({1000.0 + v, 2000.0 + (v % 7) * k});
    g.a[size_t(k)]->xy = TpolyXyValues{big};
    g.a[size_t(k)]->fobtype = o_line;
  }
  g.updateBounds();
  const std::string f = dir + "blocks.dra";
  ASSERT_TRUE(SaveDraFile(g, f)) << g.err();
  TgobArray want;
  ASSERT_TRUE(ReadDra(want, f));
  ASSERT_EQ(want.getcount(), 300);

  TfastDra fast;
  ASSERT_TRUE(fast.Open(f));
  Tgob ob;
  int32_t n = 0;
  while (fast.getNext(ob, -1e9, -1e9, 1e9, 1e9)) {
    ASSERT_LT(n, 300);
    dratest::expectSameObject(*want.a[size_t(n)], ob, "getNext " + std::to_string(n));
    if (n % 37 == 5) {
      const int32_t back = (n * 7) % 300;
      dratest::expectSameObject(*want.a[size_t(back)], *fast.getOb(back), "getOb");
    }
    if (n == 100) fast.rest();
    ++n;
  }
  EXPECT_EQ(n, 300);
}

// Blocks read ahead on a second thread answer every view as blocks read when
// wanted: runs of records in order that cross block ends, a record longer
// than a block, a step back into the block held, a jump ahead past the block
// read, and the file's end.
TEST_F(DraRead, blocksReadAheadAnswerAsBlocksReadWhenWanted) {
  std::string bytes(300000, '\0');
  uint32_t seed = 7;
  for (char& c : bytes) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string f = dir + "blocks.bin";
  ASSERT_TRUE(kvtest::writeFile(f, bytes));
  struct View {
    uint64_t at;
    uint32_t count;
  };
  std::vector<View> views;
  for (uint64_t at = 0; at + 700 < 120000; at += 1 + at % 641)
    views.push_back({at, uint32_t(at % 700)});
  for (const View& v : std::vector<View>{{119000, 9000}, // longer than a block
                                         {127000, 100},
                                         {126000, 900}, // back inside the block held
                                         {200000, 50},  // past the block read ahead
                                         {299990, 10},  // the last bytes
                                         {299990, 11},  // one past the end
                                         {300000, 0}})
    views.push_back(v);
  for (uint64_t at = 200100; at + 400 < 300000; at += 397) views.push_back({at, 400});

  Treadstream plainFile(f), aheadFile(f);
  ASSERT_TRUE(plainFile.opened() && aheadFile.opened());
  dra::Tblocks plain(plainFile, 4096), ahead(aheadFile, 4096);
  ahead.readAhead();
  for (const View& v : views) {
    const uint8_t* want = plain.view(v.at, v.count);
    const uint8_t* got = ahead.view(v.at, v.count);
    ASSERT_EQ(want == nullptr, got == nullptr) << v.at << " " << v.count;
    if (!want) continue;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(got), v.count), bytes.substr(v.at, v.count))
        << v.at << " " << v.count;
  }
}

TEST_F(DraRead, filtersMatchBruteForce) {
  TgobArray g;
  dratest::randomDrawing(g, 3000, 99);
  for (int32_t i = 0; i < g.getcount(); ++i) g.a[size_t(i)]->styleNumber = i % 7;
  const std::string f = dir + "filter.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  struct Query {
    const char* id;
    int32_t type;
    TiList styles;
    TcList dataids;
    double bx1, by1, bx2, by2;
  } queries[] = {
      {"box", 0, {}, {}, 100000, 200000, 300000, 500000},
      {"type-box", o_polyGon, {}, {}, 0, 0, 700000, 1200000},
      {"styles", 0, {2, 5}, {}, 50000, 50000, 650000, 900000},
      {"dataid", 0, {}, {g.a[5]->dataid, g.a[77]->dataid}, 0, 0, 800000, 1300000},
      {"empty", o_line, {}, {}, -10, -10, -5, -5},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.id);
    std::vector<uint32_t> want;
    for (int32_t i = 0; i < g.getcount(); ++i) {
      Tgob& o = *g.a[size_t(i)];
      if (q.type && o.fobtype != q.type) continue;
      if (!q.styles.empty() &&
          std::find(q.styles.begin(), q.styles.end(), o.styleNumber) == q.styles.end())
        continue;
      if (!q.dataids.empty() &&
          std::find(q.dataids.begin(), q.dataids.end(), o.dataid) == q.dataids.end())
        continue;
      if (highH(o.x2) < q.bx1 || lowH(o.x1) > q.bx2 || highH(o.y2) < q.by1 || lowH(o.y1) > q.by2)
        continue;
      want.push_back(o.uid);
    }
    TfastDra r;
    ASSERT_TRUE(r.Open(f));
    std::vector<uint32_t> got;
    Tgob ob;
    while (r.getNext(ob, q.type, q.styles, q.dataids, q.bx1, q.by1, q.bx2, q.by2))
      got.push_back(ob.uid);
    EXPECT_EQ(got, want);
    if (q.type == 0 && q.styles.empty() && q.dataids.empty()) {
      r.returnToStart();
      std::vector<uint32_t> byIndex;
      int32_t ri = 0;
      while (r.getNext(ri, q.bx1, q.by1, q.bx2, q.by2)) {
        r.getgob(ob, ri);
        byIndex.push_back(ob.uid);
      }
      EXPECT_EQ(byIndex, want);
    }
  }
}

TEST_F(DraRead, styleAndDataIdFiltersAndRewind) {
  // One object per style, plus a polygon record without an attribute record.
  TgobArray g;
  const Txyvalues ring = {{0, 0}, {0, 10}, {10, 10}, {0, 0}};
  for (int32_t s : {12, 7, 12}) {
    Tgob* p = g.a[size_t(g.add(o_polyGon, TpolyXyValues{ring}))];
    p->styleNumber = s;
    p->dataid = uint32_t(s == 7 ? 9 : 5);
  }
  const std::string f = dir + "styles.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  TfastDra r;
  ASSERT_TRUE(r.Open(f));
  Tgob ob;
  int hits = 0;
  while (r.getNext(ob, o_polyGon, 12, -1, -1, -1, 1, 1)) ++hits;
  EXPECT_EQ(hits, 2);
  r.returnToStart();
  hits = 0;
  while (r.getNext(ob, 0, TiList{}, TcList{5, 9}, 0, 0, 20, 20)) ++hits;
  EXPECT_EQ(hits, 3);
  EXPECT_FALSE(r.getNext(ob, 0, 0, 1, 1)); // box search ran out: file released
  r.returnToStart();
  ASSERT_TRUE(r.getNext(ob));
  EXPECT_EQ(ob.styleNumber, 12);
  ob.seedx = 3;
  ob.seedy = 4;
  r.getseed(ob);
  EXPECT_EQ(ob.seedx, 3);
  ob.seedx = seed_unset;
  r.getseed(ob);
  EXPECT_NE(ob.seedx, seed_unset);
}

TEST_F(DraRead, indexedReaderLoadsOnDemand) {
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 1}}});
  g.add(o_multiline, TpolyXyValues{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
  Tgob* t = g.a[size_t(g.add(o_point, TpolyXyValues{{{2, 2}}}))];
  t->fcaption = "a\r\nb";
  t->fid = std::string(300, 'i');
  t->symbolMultiply = 100;
  t->uid = 1000000001;
  const std::string f = dir + "three.dra";
  ASSERT_TRUE(SaveDraFile(g, f));

  TreadDra2 r;
  ASSERT_TRUE(r.Open(f));
  EXPECT_EQ(r.count(), 3u);
  EXPECT_EQ(r.objectList(), (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(r.getType(1), o_multiline);
  EXPECT_EQ(r.lineCnt, 1u);
  EXPECT_EQ(r.gobArray().a[1], nullptr);
  Tgob* third = r.getOb(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(r.getOb(2), third);
  EXPECT_EQ(r.gobArray().a[0], nullptr);
  EXPECT_EQ(third->fcaption, "a|b");
  EXPECT_EQ(third->fid, "");
  EXPECT_EQ(third->uid, 1000000001u);
  EXPECT_FALSE(r.gobArray().changed());

  TfastDra fast;
  ASSERT_TRUE(fast.Open(f));
  Tgob* seq = fast.getOb(2);
  EXPECT_EQ(seq->fcaption, "a\r\nb");
  EXPECT_EQ(seq->symbolMultiply, 100);

  r.getOb(0);
  ASSERT_TRUE(r.gobArray().delete_(0));
  Tgob* first = r.getOb(0);
  EXPECT_EQ(first->fobtype, o_multiline);
  EXPECT_EQ(first->xy.size(), 2u);
}

// A drawing read back takes the highest data id its file records, and never
// one below an object's own id, so an object added after a reload gets an id
// above every earlier one, and saving what was read writes the same file.
TEST_F(DraRead, highestIdComesBackWithTheDrawing) {
  const struct {
    const char* id;
    uint32_t written; // "highest id" as the file records it
    uint32_t read;    // the drawing's highest id once read whole
  } cases[] = {
      {"highest-1 as recorded (the deleted 4th point's id stays used)", 4, 4},
      {"highest-2 a record behind its objects' ids", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    for (int i = 0; i < 4; ++i) g.add(o_point, TpolyXyValues{{{double(i), 1}}});
    ASSERT_TRUE(g.delete_(3));
    g.add(o_text, TpolyXyValues{{{5, 5}}});
    ASSERT_EQ(g.highestDataId, 4u);
    g.highestDataId = c.written;
    const std::string a = dir + "a.dra", b = dir + "b.dra";
    ASSERT_TRUE(SaveDraFile(g, a));

    TgobArray back;
    ASSERT_TRUE(ReadDra(back, a));
    EXPECT_EQ(back.highestDataId, c.read);
    ASSERT_TRUE(SaveDraFile(back, b));
    EXPECT_EQ(kvtest::readFile(a) == kvtest::readFile(b), c.written == c.read)
        << "saved again as read";
    Tgob* added = back.getItem(back.add(o_point, TpolyXyValues{{{9, 9}}}));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->dataid, c.read + 1);

    // The indexed reader, whose objects load on demand, takes the record.
    TreadDra2 r;
    ASSERT_TRUE(r.Open(a));
    EXPECT_EQ(r.gobArray().highestDataId, c.written);
  }
}

// The drawing's projection, kept in its embedded settings, comes back with a
// whole read and with the indexed reader, and a drawing read whole and
// saved again keeps it; a file without one reads none.
TEST_F(DraRead, projectionComesBackWithTheDrawing) {
  const std::string def = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000";
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 2}}});
  g.projectionDef = def;
  const std::string a = dir + "proj.dra", b = dir + "again.dra", none = dir + "none.dra";
  ASSERT_TRUE(SaveDraFile(g, a));
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, a));
  EXPECT_EQ(back.projectionDef, def);
  ASSERT_TRUE(SaveDraFile(back, b));
  TgobArray again;
  ASSERT_TRUE(ReadDra(again, b));
  EXPECT_EQ(again.projectionDef, def) << "read then saved";
  TreadDra2 r;
  ASSERT_TRUE(r.Open(b));
  EXPECT_EQ(r.gobArray().projectionDef, def);
  TgobArray plain;
  plain.add(o_point, TpolyXyValues{{{1, 2}}});
  ASSERT_TRUE(SaveDraFile(plain, none));
  ASSERT_TRUE(r.Open(none));
  EXPECT_EQ(r.gobArray().projectionDef, "");
  ASSERT_TRUE(ReadDra(again, none));
  EXPECT_EQ(again.projectionDef, "");
}

// A drawing read whole and saved again keeps every settings section it
// does not itself use, and the keys of the ones it does.
TEST_F(DraRead, settingsSectionsSurviveReadAndSave) {
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 2}}});
  TZQini& ini = g.getIni();
  ini.writestring("datalinks", "link 1", "parcels.csv,ID");
  ini.writestring("context", "projection", "27700");
  ini.writestring("context", "made by", "survey 4");
  const std::string a = dir + "links.dra", b = dir + "links2.dra";
  ASSERT_TRUE(SaveDraFile(g, a));
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, a));
  ASSERT_TRUE(SaveDraFile(back, b));
  TreadDra2 r;
  ASSERT_TRUE(r.Open(b));
  TZQini& again = r.gobArray().getIni();
  EXPECT_EQ(again.readString("datalinks", "link 1", ""), "parcels.csv,ID");
  EXPECT_EQ(again.readString("context", "made by", ""), "survey 4");
  EXPECT_EQ(again.readString("context", "projection", ""), "27700");
}

TEST_F(DraRead, changedReaderRewritesItsFileOnClose) {
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 1}}});
  g.add(o_point, TpolyXyValues{{{2, 2}}});
  const std::string f = dir + "rewrite.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  {
    TreadDra2 r;
    ASSERT_TRUE(r.Open(f));
    r.getOb(1)->fcaption = "edited";
    r.gobArray().setChanged(true);
  }
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, f));
  ASSERT_EQ(back.getcount(), 2);
  EXPECT_EQ(back.a[1]->fcaption, "edited");
  EXPECT_EQ(back.a[0]->xy[0][0].x, 1);
}

TEST_F(DraRead, secondOpenReplacesSettingsAndColumns) {
  TgobArray a, b;
  a.add(o_point, TpolyXyValues{{{1, 1}}});
  a.addColumn("first", "", ftString);
  a.HaDecPlaces = 4;
  b.add(o_point, TpolyXyValues{{{1, 1}}});
  ASSERT_TRUE(SaveDraFile(a, dir + "a.dra"));
  ASSERT_TRUE(SaveDraFile(b, dir + "b.dra"));
  TfastDra r;
  ASSERT_TRUE(r.Open(dir + "a.dra"));
  EXPECT_EQ(r.columns().getcount(), 1);
  EXPECT_EQ(r.HaDecPlaces, 4);
  ASSERT_TRUE(r.Open(dir + "b.dra"));
  EXPECT_EQ(r.columns().getcount(), 0);
  EXPECT_EQ(r.HaDecPlaces, 2);
  EXPECT_FALSE(r.ini().sectionExists("columns"));
}

// A hand-made file of version 4: no attribute record for the text and the
// point (captions and ids in the records, raw caption form), a line whose
// attribute record uses the older justification codes and carries its notes
// after the record's declared end, an arrow record and an open polygon ring.
TEST_F(DraRead, olderLayoutReadsAsDescribed) {
  std::vector<uint8_t> v;
  dra::Tbytes b(v);
  size_t s = beginRecord(b, 8);
  endRecord(b, s);
  s = beginRecord(b, 69);
  v[s + 10] = 4;
  endRecord(b, s);
  // text: style 7, label justification 3, height field 10/1.3, rotation 45.0
  s = beginRecord(b, 4, 12 + 5);
  b.u8(7);
  b.u8(0);
  b.u8(3);
  b.real48(10 / 1.3);
  b.u16(450);
  b.u8(5);
  b.bytes("hello");
  b.real48(1);
  b.real48(2);
  b.u8(0x10);
  endRecord(b, s);
  // point: raw caption "abc", id "p1", label block with justification 2
  s = beginRecord(b, 3, 14 + 3 + 2);
  b.u8(254);
  b.u8(0);
  b.i32(44);
  b.u32(77);
  b.u8(1);
  b.u8(3);
  b.bytes("abc");
  b.u8(2);
  b.bytes("p1");
  b.u8(0);
  b.real48(5);
  b.real48(6);
  b.u8(0x10);
  b.i32(150);
  b.i32(-250);
  b.u16(uint16_t(-300));
  b.u8(2);
  b.u8(150);
  b.u8(0x40);
  endRecord(b, s);
  // line with an attribute record of older codes; notes after its end
  s = beginRecord(b, 1, 13 + 18 + 1);
  b.u8(254);
  b.u8(0);
  b.i32(3);
  b.u32(0);
  b.u8(18);
  b.u8(254);
  b.i32(1);
  b.i32(0);
  b.i32(2);
  b.i32(0);
  b.u8(0);
  b.u8(1);
  b.bytes("L");
  b.u8(0);
  for (int i = 0; i < 2; ++i) {
    b.real48(i);
    b.real48(i);
    b.u8(0x10);
  }
  for (int i = 0; i < 12; ++i) b.u8(0);
  b.u8(0); // label block without the mark
  endRecord(b, s);
  s = beginRecord(b, 54);
  b.i32(10);
  b.u32(31);
  b.i32(2);
  b.i32(3);
  b.i32(4);
  b.i32(1); // older code 1 -> 0
  b.i32(5);
  b.i32(100); // older code 100 -> 24
  b.i32(50);
  b.text16("old line");
  endRecord(b, s);
  b.i32(62);
  b.text16("late notes");
  // arrow (older kind 5): listed, never decoded
  s = beginRecord(b, 5);
  b.i32(0);
  endRecord(b, s);
  // polygon ring stored open: the reader closes it
  s = beginRecord(b, 2, 13 + 18);
  b.u8(254);
  b.u8(0);
  b.i32(1);
  b.u32(2);
  b.u8(18);
  b.u8(254);
  b.i32(1);
  b.i32(0);
  b.i32(2);
  b.i32(0);
  b.u8(0);
  b.u8(0);
  b.u8(0);
  for (auto [x, y] : {std::pair{0, 0}, {0, 4}, {4, 4}, {4, 0}}) {
    b.real48(x);
    b.real48(y);
    b.u8(0);
  }
  for (int i = 0; i < 13; ++i) b.u8(0);
  endRecord(b, s);
  const std::string f = dir + "old.dra";
  ASSERT_TRUE(kvtest::writeFile(f, bytesOf(v)));

  TreadDra2 r;
  ASSERT_TRUE(r.Open(f));
  EXPECT_EQ(r.draVersion, 4);
  ASSERT_EQ(r.count(), 4u);
  EXPECT_TRUE(std::any_of(r.index().begin(), r.index().end(),
                          [](const DraRecord& e) { return e.obType == o_arrow; }));
  Tgob* text = r.getOb(0);
  EXPECT_EQ(text->fobtype, o_text);
  EXPECT_NEAR(text->textheight, 5, 1e-9);
  EXPECT_EQ(text->textrotation, 45);
  EXPECT_EQ(text->fHjustify, 32);
  EXPECT_EQ(text->fVjustify, 24);
  EXPECT_EQ(text->fcaption, "hello");
  EXPECT_EQ(text->styleNumber, 7);
  Tgob* point = r.getOb(1);
  EXPECT_EQ(point->fcaption, "abc");
  EXPECT_EQ(point->fid, "p1");
  EXPECT_EQ(point->styleNumber, 44);
  EXPECT_EQ(point->dataid, 77u);
  EXPECT_EQ(point->fHjustify, 2);
  EXPECT_EQ(point->fVjustify, 6);
  EXPECT_EQ(point->labelx, 1.5);
  EXPECT_EQ(point->labely, -2.5);
  EXPECT_EQ(point->labelRotation, 30);
  EXPECT_EQ(point->labelFactor, 1.5);
  Tgob* line = r.getOb(2);
  EXPECT_EQ(line->fcaption, "old line");
  EXPECT_EQ(line->dataid, 31u);
  EXPECT_EQ(line->fHjustify, 0);
  EXPECT_EQ(line->fVjustify, 24);
  EXPECT_EQ(line->notes, "late notes");
  Tgob* poly = r.getOb(3);
  ASSERT_EQ(poly->fobtype, o_polyGon);
  ASSERT_EQ(poly->xy[0].size(), 5u);
  EXPECT_EQ(poly->xy[0].back(), poly->xy[0].front());

  // The sequential reader decodes justification with the same rule.
  TfastDra fast;
  ASSERT_TRUE(fast.Open(f));
  Tgob ob;
  ASSERT_TRUE(fast.getNext(ob, o_text));
  EXPECT_EQ(ob.fHjustify, 32);
  EXPECT_EQ(ob.fVjustify, 24);
  ASSERT_TRUE(fast.getNext(ob, o_line));
  EXPECT_EQ(ob.notes, "late notes");
  EXPECT_EQ(ob.fVjustify, 24);
  EXPECT_TRUE(DRAcontains(f, typeSet({o_polyGon})));
  TveryFastDra geo(f);
  int geoCount = 0;
  while (geo.getnext()) ++geoCount;
  EXPECT_EQ(geoCount, 3); // point, line, polygon
}

// UTF-16 texts of attribute records read as UTF-8: ASCII, letters of two and
// four UTF-8 bytes, lone surrogates (U+FFFD), the caption and the values of
// one record, and a count that runs past the record.
TEST(DraText16, unitsReadAsUtf8) {
  const struct {
    const char* id;
    std::vector<uint16_t> units;
    std::string want;
  } cases[] = {
      {"t16-1 empty", {}, ""},
      {"t16-2 ascii", {'a', 'b'}, "ab"},
      {"t16-3 two bytes after ascii", {'c', 'a', 'f', 0xE9}, "caf\xC3\xA9"},
      {"t16-4 pair",
       {'a', 0xD83D, 0xDE00, 'b'},
       "a\xF0\x9F\x98\x80"
       "b"},
      {"t16-5 lone high",
       {0xD83D, 'x'},
       "\xEF\xBF\xBD"
       "x"},
      {"t16-6 high last", {'x', 0xD83D}, "x\xEF\xBF\xBD"},
      {"t16-7 lone low", {0xDE00, 0x20AC}, "\xEF\xBF\xBD\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> v;
    dra::Tbytes b(v);
    b.u32(uint32_t(c.units.size()));
    for (uint16_t u : c.units) b.u16(u);
    dra::Treader r(v.data(), v.size());
    EXPECT_EQ(r.text16(), c.want);
    EXPECT_TRUE(r.ok);

    // The same text as a caption, and twice as the values of an attribute record.
    std::vector<uint8_t> rec(size_t(dra::headSize), 0);
    dra::Tbytes a(rec);
    a.i32(50);
    a.u32(uint32_t(c.units.size()));
    for (uint16_t u : c.units) a.u16(u);
    a.i32(54);
    a.u32(uint32_t(2 * c.units.size() + 2));
    for (int k = 0; k < 2; ++k) {
      for (uint16_t u : c.units) a.u16(u);
      if (k == 0) a.u16('\r'), a.u16('\n');
    }
    Tgob ob;
    ASSERT_TRUE(dra::decodeAttributes(rec.data(), rec.size(), dra::TdecodeOptions(), ob));
    EXPECT_EQ(ob.fcaption, c.want);
    EXPECT_EQ(ob.getDataList(), (c.units.empty() ? TStrings{""} : TStrings{c.want, c.want}));
  }
  std::vector<uint8_t> cut;
  dra::Tbytes b(cut);
  b.u32(5);
  b.u16('a');
  dra::Treader r(cut.data(), cut.size());
  EXPECT_EQ(r.text16(), "");
  EXPECT_FALSE(r.ok);
  std::vector<uint8_t> rec(size_t(dra::headSize), 0);
  dra::Tbytes a(rec);
  a.i32(50);
  a.bytes(cut.data(), cut.size());
  Tgob ob;
  EXPECT_FALSE(dra::decodeAttributes(rec.data(), rec.size(), dra::TdecodeOptions(), ob));
}

// The values record splits at each CR LF only: empty values between and
// before line endings stay, a line ending at the end adds no value, a lone
// CR or LF is text, and a surrogate pair split by a line ending is two lone
// halves.
TEST(DraValues, splitAtEachLineEndingOnly) {
  const struct {
    const char* id;
    std::u16string text;
    TStrings want;
  } cases[] = {
      {"val-1 none", u"", {}},
      {"val-2 one", u"a", {"a"}},
      {"val-3 trailing", u"a\r\n", {"a"}},
      {"val-4 empty between", u"a\r\n\r\nb", {"a", "", "b"}},
      {"val-5 empty first", u"\r\nb\r\n", {"", "b"}},
      {"val-6 lone cr and lf", u"a\rb\n\n\r", {"a\rb\n\n\r"}},
      {"val-7 cr cr lf", u"a\r\r\nb", {"a\r", "b"}},
      {"val-8 letters", u"\u0175\r\n\U0001F600", {"\xC5\xB5", "\xF0\x9F\x98\x80"}},
      {"val-9 split pair", u"\xD83D\r\n\xDE00", {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<uint8_t> rec = textRecord(54, c.text);
    Tgob ob;
    ASSERT_TRUE(dra::decodeAttributes(rec.data(), rec.size(), dra::TdecodeOptions(), ob));
    ASSERT_TRUE(bool(ob.fdataList));
    EXPECT_EQ(*ob.fdataList, c.want);
  }
  // A count past the record's end fails and leaves the values as they were.
  std::vector<uint8_t> rec(size_t(dra::headSize), 0);
  dra::Tbytes a(rec);
  a.i32(54);
  a.u32(3);
  a.u16('a');
  Tgob ob;
  EXPECT_FALSE(dra::decodeAttributes(rec.data(), rec.size(), dra::TdecodeOptions(), ob));
  EXPECT_FALSE(ob.fdataList);
}

// Tag 60 lists the values written empty that are NULL; it marks only empty
// values that were read, whatever stands around it, and nothing on text
// that is not a list of column numbers.
TEST(DraValues, nullListMarksOnlyEmptyValuesRead) {
  const struct {
    const char* id;
    std::u16string list;
    bool before; // tag 60 ahead of the values
    std::vector<bool> want;
  } cases[] = {
      {"null-1 one", u"1", false, {false, true, false}},
      {"null-2 two", u"2,1", false, {false, true, true}},
      {"null-3 ahead of the values", u"1", true, {false, true, false}},
      {"null-4 a value with text", u"0", false, {false, false, false}},
      {"null-5 past the values", u"3,99999999999", false, {false, false, false}},
      {"null-6 not numbers", u"x,1a,-1,", false, {false, false, false}},
      {"null-7 empty items", u",1,,", false, {false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::u16string values = u"a\r\n\r\n\r\n";
    std::vector<uint8_t> rec = textRecord(c.before ? 60 : 54, c.before ? c.list : values);
    dra::Tbytes a(rec);
    a.i32(c.before ? 54 : 60);
    const std::u16string& second = c.before ? values : c.list;
    a.u32(uint32_t(second.size()));
    for (char16_t u : second) a.u16(uint16_t(u));
    Tgob ob;
    ASSERT_TRUE(dra::decodeAttributes(rec.data(), rec.size(), dra::TdecodeOptions(), ob));
    ASSERT_EQ(ob.fdataList.size(), c.want.size());
    EXPECT_TRUE(ob.fdataList.packed());
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(ob.isnull(int32_t(i)), c.want[i]) << i;
      EXPECT_EQ(ob.getcol(int32_t(i)), i == 0 ? "a" : "");
    }
  }
}

// Attribute records: numbers read the same wherever they stand, the last
// tag of a record included, a number cut short by the record's end fails,
// and captions turn CR into a bar and drop LF only when they hold a CR.
TEST(DraAttributes, numbersAndCaptionsReadTheSameToTheRecordsEnd) {
  struct Tag {
    int32_t tag;
    double value; // a whole-number tag takes it as int32
  };
  const struct {
    const char* id;
    std::vector<Tag> tags;
    int cut; // bytes taken off the record's end
    bool ok;
    int32_t style;
    uint32_t dataid;
    double z, tipx;
  } cases[] = {
      {"attr-1 word last", {{10, 12}, {2, 7}}, 0, true, 7, 12, 0, 0},
      {"attr-2 real last", {{2, 3}, {33, 1.5}}, 0, true, 3, 0, 1.5, 0},
      {"attr-3 real then word", {{27, 25}, {10, 4}}, 0, true, 0, 4, 0, 25},
      {"attr-4 word cut", {{2, 3}, {10, 9}}, 2, false, 3, 0, 0, 0},
      {"attr-5 real cut", {{2, 3}, {33, 2.5}}, 1, false, 3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> rec(size_t(dra::headSize), 0);
    dra::Tbytes a(rec);
    for (const Tag& t : c.tags) {
      a.i32(t.tag);
      if (t.tag < 20)
        a.i32(int32_t(t.value));
      else
        a.f64(t.value);
    }
    rec.resize(rec.size() - size_t(c.cut));
    Tgob ob;
    EXPECT_EQ(dra::decodeAttributes(rec.data(), rec.size(), dra::TdecodeOptions(), ob), c.ok);
    EXPECT_EQ(ob.styleNumber, c.style);
    EXPECT_EQ(ob.dataid, c.dataid);
    EXPECT_EQ(ob.z, c.z);
    EXPECT_EQ(ob.tipx, c.tipx);
  }

  const struct {
    const char* id;
    std::u16string text;
    std::string barred, plain;
  } captions[] = {
      {"cap-1 lf only", u"a\nb", "a\nb", "a\nb"},
      {"cap-2 cr lf", u"a\r\nb", "a|b", "a\r\nb"},
      {"cap-3 cr and a later lf", u"a\rb\nc\r", "a|bc|", "a\rb\nc\r"},
      {"cap-4 letters", u"\u00E9\r\n\u00E8", "\xC3\xA9|\xC3\xA8", "\xC3\xA9\r\n\xC3\xA8"},
  };
  for (const auto& c : captions) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> rec = textRecord(50, c.text);
    dra::Tbytes a(rec);
    a.i32(2);
    a.i32(5);
    for (bool bar : {true, false}) {
      dra::TdecodeOptions opt;
      opt.barCaptions = bar;
      Tgob ob;
      ASSERT_TRUE(dra::decodeAttributes(rec.data(), rec.size(), opt, ob));
      EXPECT_EQ(ob.fcaption, bar ? c.barred : c.plain);
      EXPECT_EQ(ob.styleNumber, 5);
    }
  }
}

// The numbers the writer puts first in its own order read the same as in any
// other order, followed by texts or cut short; a file older than the fifth
// version still maps its justification codes.
TEST(DraAttributes, theWritersLeadingNumbersReadAsInAnyOrder) {
  struct Tag {
    int32_t tag;
    double value;
  };
  const std::vector<Tag> writers = {{10, 41},    {2, 7},     {4, 2}, {5, 24},  {22, 12.5},
                                    {27, -3.25}, {28, 8.75}, {8, 3}, {9, 150}, {33, 101.5},
                                    {11, 9001},  {15, 9000}, {16, 5}};
  auto record = [](const std::vector<Tag>& tags, bool caption) {
    std::vector<uint8_t> rec(size_t(dra::headSize), 0);
    dra::Tbytes a(rec);
    for (const Tag& t : tags) {
      a.i32(t.tag);
      if (t.tag < 20)
        a.i32(int32_t(t.value));
      else
        a.f64(t.value);
    }
    if (caption) {
      a.i32(50);
      a.u32(2);
      a.u16('o');
      a.u16('k');
    }
    return rec;
  };
  std::vector<Tag> swapped = writers;
  std::swap(swapped[0], swapped[1]);
  std::vector<Tag> longer = writers;
  longer.push_back({33, 7});
  const struct {
    const char* id;
    std::vector<uint8_t> rec;
    double z;
    std::string caption;
  } cases[] = {
      {"lead-1 writer's order", record(writers, false), 101.5, ""},
      {"lead-2 with a caption", record(writers, true), 101.5, "ok"},
      {"lead-3 two swapped", record(swapped, true), 101.5, "ok"},
      {"lead-4 a later tag wins", record(longer, false), 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tgob ob;
    ASSERT_TRUE(dra::decodeAttributes(c.rec.data(), c.rec.size(), dra::TdecodeOptions(), ob));
    EXPECT_EQ(ob.dataid, 41u);
    EXPECT_EQ(ob.styleNumber, 7);
    EXPECT_EQ(ob.fHjustify, 2);
    EXPECT_EQ(ob.fVjustify, 24);
    EXPECT_EQ(double(ob.textrotation), 12.5);
    EXPECT_EQ(double(ob.tipx), -3.25);
    EXPECT_EQ(double(ob.tipy), 8.75);
    EXPECT_EQ(ob.tipType, 3);
    EXPECT_EQ(ob.symbolMultiply, 150);
    EXPECT_EQ(ob.z, c.z);
    EXPECT_EQ(ob.uid, 9001u);
    EXPECT_EQ(ob.parentuid, 9000u);
    EXPECT_EQ(ob.justifyFlags, 5);
    EXPECT_EQ(ob.fcaption, c.caption);
  }
  // Cut inside the last number: the numbers before it are read and the
  // record fails.
  std::vector<uint8_t> cut = record(writers, false);
  cut.resize(cut.size() - 2);
  Tgob ob;
  EXPECT_FALSE(dra::decodeAttributes(cut.data(), cut.size(), dra::TdecodeOptions(), ob));
  EXPECT_EQ(ob.parentuid, 9000u);
  EXPECT_EQ(ob.justifyFlags, 0);
  // Before the fifth version a line's horizontal code 2 stays 2, 1 becomes 0
  // and its vertical 500 becomes 0.
  std::vector<Tag> old = writers;
  old[2].value = 1;
  old[3].value = 500;
  const std::vector<uint8_t> rec = record(old, false);
  dra::TdecodeOptions opt;
  opt.version = 4;
  Tgob o4;
  ASSERT_TRUE(dra::decodeAttributes(rec.data(), rec.size(), opt, o4));
  EXPECT_EQ(o4.fHjustify, 0);
  EXPECT_EQ(o4.fVjustify, 0);
  EXPECT_EQ(o4.uid, 9001u);
}

TEST_F(DraRead, scannersAnswerTheirQuestions) {
  TgobArray g;
  g.add(o_text, TpolyXyValues{{{5, 5}}});
  g.add(o_line, TpolyXyValues{{{0, 0}, {10, 20}}});
  const std::string f = dir + "scan.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  TveryFastDra v(f);
  ASSERT_TRUE(v.getnext());
  EXPECT_EQ(v.obType, o_line);
  EXPECT_EQ(v.ox2, 10);
  EXPECT_EQ(v.oy2, 20);
  EXPECT_FALSE(v.getnext());
  EXPECT_EQ(v.obType, -1);
  double x1, y1, x2, y2;
  ASSERT_TRUE(DraBounds(f, x1, y1, x2, y2));
  EXPECT_EQ(x2, 10);
  EXPECT_EQ(y2, 20);

  TgobArray m;
  m.add(o_multiline, TpolyXyValues{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}});
  m.add(o_point, TpolyXyValues{{{1, 1}}});
  const std::string fm = dir + "multi.dra";
  ASSERT_TRUE(SaveDraFile(m, fm));
  TveryFastDra vm(fm);
  ASSERT_TRUE(vm.getnext());
  EXPECT_EQ(vm.obType, o_multiline);
  EXPECT_EQ(vm.xy.size(), 2u);
  EXPECT_FALSE(DRAcontains(fm, typeSet({o_line})));
  EXPECT_TRUE(DRAcontains(fm, typeSet({o_point})));
  EXPECT_FALSE(DraBounds(dir + "missing.dra", x1, y1, x2, y2));
  TveryFastDra missing(dir + "missing.dra");
  EXPECT_FALSE(missing.getnext());
}

// Every cut of a small file, and heads that lie about their length, give
// clean failures or fewer objects: never a crash or a read past the data.
TEST_F(DraRead, cutAndLyingFilesFailCleanly) {
  TgobArray g;
  dratest::randomDrawing(g, 12, 5);
  const std::string full = dir + "full.dra";
  ASSERT_TRUE(SaveDraFile(g, full));
  const std::string bytes = kvtest::readFile(full);
  const std::string f = dir + "cut.dra";
  auto readAll = [&](const std::string& data) {
    kvtest::writeFile(f, data);
    TgobArray back;
    TreadDra2 r;
    r.Read(back, f);
    TfastDra fast;
    int32_t n = 0;
    if (fast.Open(f)) {
      Tgob ob;
      while (fast.getNext(ob)) ++n;
    }
    TveryFastDra geo(f);
    while (geo.getnext()) ++n;
    TreadDraIni ini;
    ini.setname(f);
    DRAcontains(f, typeSet({o_text}));
    return back.getcount();
  };
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 100 ? 1 : 17))
    readAll(bytes.substr(0, cut));
  EXPECT_EQ(readAll(bytes), 12);
  EXPECT_EQ(readAll(bytes.substr(0, 30)), 0);
  // Lying lengths, offsets and counts in the first object record (at 48).
  const std::pair<size_t, uint32_t> lies[] = {
      {50, 0x7FFFFFF0}, {50, 3}, {70, 0xFFFF}, {48 + 24 + 17, 0x7FFFFFFF}};
  for (const auto& [at, value] : lies) {
    std::string bad = bytes;
    for (int i = 0; i < 4 && at + size_t(i) < bad.size(); ++i)
      bad[at + size_t(i)] = char(value >> (8 * i));
    readAll(bad);
  }
  TgobArray none;
  EXPECT_FALSE(ReadDra(none, dir + "absent.dra"));
  kvtest::writeFile(f, "not a drawing at all, just some text that is long enough");
  EXPECT_FALSE(ReadDra(none, f));
  EXPECT_FALSE(ReadDra(none, dir + "x.txt"));
}
