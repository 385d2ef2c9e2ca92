// The index file kept beside a drawing file: written by the writer and by
// readers that had to walk the drawing, used when it matches, ignored and
// replaced when missing, stale or damaged, never written for a drawing that
// changed under it; box queries through it against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/kvtest.h"
#include "dra_helpers.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_stream.h"

using namespace korvane;

namespace {

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void spit(const std::string& f, const std::string& bytes) {
  std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
}

// The index as a walk of the drawing gives it, and as the index file gives it.
dra::Tindex walked(const std::string& f) {
  Treadstream s(f);
  dra::Tindex ix;
  dra::buildIndex(s, ix);
  return ix;
}

void expectSameIndex(const dra::Tindex& want, const TdraEntries& a,
                     const std::vector<uint32_t>& obList) {
  ASSERT_EQ(a.size(), want.a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].position, want.a[i].position);
    EXPECT_EQ(a[i].size, want.a[i].size);
    EXPECT_EQ(a[i].obType, want.a[i].obType);
    EXPECT_EQ(a[i].kind, want.a[i].kind);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a[i].v[k], want.a[i].v[k]);
  }
  EXPECT_EQ(obList, want.obList);
}

struct DraIndex : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("draindex");
    keep = dra::indexMinBytes;
    dra::indexMinBytes = 0;
  }
  void TearDown() override { dra::indexMinBytes = keep; }
  // A random drawing saved to `name`; its index file, written by the save.
  std::string save(const std::string& name, int32_t n, uint32_t seed) {
    g = std::make_unique<TgobArray>();
    dratest::randomDrawing(*g, n, seed);
    const std::string f = dir + name;
    EXPECT_TRUE(SaveDraFile(*g, f)) << g->err();
    return f;
  }
  // True when the index file of `f` is valid for the drawing as it is now.
  static bool indexValid(const std::string& f) {
    dra::Tstamp st;
    dra::Tindex ix;
    return dra::fileStamp(f, st) && dra::readIndexFile(f, st, ix);
  }
  std::string dir;
  int64_t keep = 0;
  std::unique_ptr<TgobArray> g;
};

} // namespace

// Both readers opened through the index file see what a walk sees: entries,
// object list, counts, version, bounds and settings; a small drawing below
// the size limit gets no index file.
TEST_F(DraIndex, readersThroughTheIndexFileSeeWhatTheWalkSees) {
  const std::string f = save("a.dra", 2000, 3);
  ASSERT_TRUE(std::filesystem::exists(dra::indexFileName(f)));
  ASSERT_TRUE(indexValid(f));
  const dra::Tindex want = walked(f);

  TfastDra fast;
  ASSERT_TRUE(fast.Open(f));
  expectSameIndex(want, fast.a, fast.obList);
  EXPECT_EQ(fast.draVersion, want.version);
  EXPECT_EQ(fast.polyCnt, want.polyCnt);
  EXPECT_EQ(fast.lineCnt, want.lineCnt);
  EXPECT_EQ(fast.pointCnt, want.pointCnt);
  EXPECT_EQ(fast.textCnt, want.textCnt);
  EXPECT_EQ(fast.x2, want.x2);
  EXPECT_EQ(fast.columns().getcount(), g->getColumns().getcount());

  TgobArray back;
  ASSERT_TRUE(ReadDra(back, f));
  ASSERT_EQ(back.getcount(), g->getcount());
  for (int32_t i = 0; i < back.getcount(); i += 97)
    dratest::expectSameObject(*g->a[size_t(i)], *back.a[size_t(i)], std::to_string(i));

  dra::indexMinBytes = 1 << 30;
  const std::string small = save("small.dra", 50, 4);
  EXPECT_FALSE(std::filesystem::exists(dra::indexFileName(small)));
  TfastDra r;
  EXPECT_TRUE(r.Open(small));
  EXPECT_FALSE(std::filesystem::exists(dra::indexFileName(small)));
}

// Missing, stale and damaged index files are ignored: the reader walks the
// drawing, answers as the walk does and leaves a valid index file behind.
// The indexed reader opens by the index file's head alone: a damaged head is
// refused at the open, damaged entries before their first use, and neither
// the count, the bounds nor any object comes from a damaged file.
TEST_F(DraIndex, missingStaleAndDamagedIndexFilesAreReplaced) {
  const std::string f = save("b.dra", 1500, 5);
  const std::string kvx = dra::indexFileName(f);
  std::string good; // the valid index file of the drawing as saved in each case
  // A drawing of another content under the same name, with the old file's
  // index file put back beside it.
  const std::string other = dir + "other.dra";
  TgobArray o;
  dratest::randomDrawing(o, 1400, 6);
  ASSERT_TRUE(SaveDraFile(o, other));
  const auto flip = [&](size_t at, uint8_t bit) {
    return [&, at, bit] {
      std::string b = good;
      b[at] = char(uint8_t(b[at]) ^ bit);
      spit(kvx, b);
    };
  };
  const auto cut = [&](size_t from) { return [&, from] { spit(kvx, good.substr(0, from)); }; };
  const size_t entries = 104, entry10 = entries + 32 * 10;
  struct Case {
    const char* id;
    std::function<void()> damage;
    TgobArray* objects; // the objects the reader must see; none: not checked
  } cases[] = {
      {"missing", [&] { std::filesystem::remove(kvx); }, g.get()},
      {"cut-head", cut(40), g.get()},
      {"cut-head-end", cut(103), g.get()},
      {"cut-in-entries", cut(entry10 + 7), g.get()},
      {"cut-entries", [&] { spit(kvx, good.substr(0, good.size() - 7)); }, g.get()},
      {"flipped-stamp", flip(9, 1), g.get()},
      {"flipped-entry-count", flip(24, 1), g.get()},
      {"flipped-bounds", flip(44, 0x08), g.get()},
      {"flipped-object-count", flip(68, 1), g.get()},
      {"flipped-line-count", flip(76, 2), g.get()},
      {"flipped-entries-sum", flip(88, 0x80), g.get()},
      {"flipped-head-sum", flip(96, 1), g.get()},
      {"flipped-entry-position", flip(entry10 + 1, 0x01), g.get()},
      {"flipped-entry-bounds", flip(entry10 + 17, 0x40), g.get()},
      {"flipped-entry-kind", flip(entry10 + 12, 0x02), g.get()},
      {"flipped-last-entry",
       [&] {
         std::string b = good;
         b[entries + 32 * size_t(loadLe32(reinterpret_cast<const uint8_t*>(&b[24]))) - 3] ^= 4;
         spit(kvx, b);
       },
       g.get()},
      {"flipped-settings",
       [&] {
         std::string b = good;
         b[b.size() - 5] ^= 0x20;
         spit(kvx, b);
       },
       g.get()},
      {"garbage", [&] { spit(kvx, std::string(good.size(), '\x5a')); }, g.get()},
      {"empty", [&] { spit(kvx, ""); }, g.get()},
      {"stale-same-layout",
       [&] {
         // An object's bounds changed in place: same size, same records; the
         // object's record is put back as it was after the index is read.
         std::string d = slurp(f);
         const size_t at = walked(f).a[walked(f).obList[3]].position + 6;
         d[at] ^= 0x10;
         const auto saved = std::filesystem::last_write_time(f);
         spit(f, d);
         // Later than the save by more than the file system's clock step.
         std::filesystem::last_write_time(f, saved + std::chrono::seconds(1));
         spit(kvx, good);
       },
       nullptr},
      {"stale",
       [&] {
         std::filesystem::copy_file(other, f, std::filesystem::copy_options::overwrite_existing);
         spit(kvx, good);
       },
       &o},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(SaveDraFile(*g, f));
    good = slurp(kvx);
    ASSERT_GT(good.size(), entry10 + 32);
    c.damage();
    const bool hasIndex = std::filesystem::exists(kvx);
    const std::string damaged = hasIndex ? slurp(kvx) : "";
    const dra::Tindex want = walked(f);
    {
      TreadDra2 r;
      ASSERT_TRUE(r.Open(f));
      EXPECT_EQ(r.count(), want.obList.size());
      EXPECT_EQ(r.x1, want.x1);
      EXPECT_EQ(r.y2, want.y2);
      EXPECT_EQ(r.polyCnt, want.polyCnt);
      EXPECT_EQ(r.lineCnt, want.lineCnt);
      if (c.objects) {
        ASSERT_EQ(int32_t(r.count()), c.objects->getcount());
        for (int32_t i = 0; i < c.objects->getcount(); i += 37)
          if (Tgob* ob = r.getOb(i)) {
            dratest::expectSameObject(*c.objects->a[size_t(i)], *ob, std::to_string(i));
          } else {
            ADD_FAILURE() << "no object " << i;
          }
      }
      expectSameIndex(want, r.index(), r.objectList());
      EXPECT_TRUE(indexValid(f));
    }
    if (hasIndex) spit(kvx, damaged);
    TfastDra r;
    ASSERT_TRUE(r.Open(f));
    expectSameIndex(want, r.a, r.obList);
    EXPECT_TRUE(indexValid(f));
  }
}

// Where two files' bytes first differ; npos when they are the same.
size_t firstDifference(const std::string& a, const std::string& b) {
  if (a == b) return std::string::npos;
  const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return size_t(m.first - a.begin());
}

// The index file of a walk, encoded here from the layout: what every writer
// of index files must produce, byte for byte.
std::string indexBytesOfWalk(const std::string& f) {
  const dra::Tindex ix = walked(f);
  dra::Tstamp st;
  EXPECT_TRUE(dra::fileStamp(f, st));
  std::vector<uint8_t> b(104 + 32 * ix.a.size() + (ix.hasIni ? ix.iniText.size() : 0), 0);
  std::memcpy(b.data(), "KVX1", 4);
  storeLe32(&b[4], 2);
  storeLe64(&b[8], uint64_t(st.size));
  storeLe64(&b[16], uint64_t(st.mtime));
  storeLe32(&b[24], uint32_t(ix.a.size()));
  storeLe32(&b[28], uint32_t(ix.version));
  const double head[4] = {ix.x1, ix.y1, ix.x2, ix.y2};
  for (int k = 0; k < 4; ++k) storeLe64(&b[32 + 8 * k], std::bit_cast<uint64_t>(head[k]));
  storeLe32(&b[64], ix.hasIni ? uint32_t(ix.iniText.size()) : 0xFFFFFFFFu);
  const uint32_t counts[5] = {uint32_t(ix.obList.size()), ix.polyCnt, ix.lineCnt, ix.pointCnt,
                              ix.textCnt};
  for (int k = 0; k < 5; ++k) storeLe32(&b[68 + 4 * k], counts[k]);
  for (size_t i = 0; i < ix.a.size(); ++i) {
    uint8_t* e = &b[104 + 32 * i];
    storeLe32(e, ix.a[i].position);
    storeLe32(e + 4, uint32_t(ix.a[i].size));
    storeLe32(e + 8, uint32_t(ix.a[i].obType));
    e[12] = ix.a[i].kind;
    for (int k = 0; k < 4; ++k) storeLe32(e + 16 + 4 * k, uint32_t(ix.a[i].v[k]));
  }
  const size_t ini = 104 + 32 * ix.a.size();
  if (ix.hasIni) std::memcpy(&b[ini], ix.iniText.data(), ix.iniText.size());
  storeLe64(&b[88], dra::indexEntriesChecksum(b.data() + 104, 32 * ix.a.size()));
  storeLe64(&b[96], dra::indexHeadChecksum(b.data(), b.data() + ini, b.size() - ini));
  return std::string(b.begin(), b.end());
}

// The index file the writer makes while it writes, held or not, and the one
// a reader writes after walking the drawing, are the bytes of the walk's
// index: drawings of every kind of object, with settings, columns and an
// attached file, one with no objects, and one that only grows past the size
// limit for an index after its first records.
TEST_F(DraIndex, writtenIndexFilesAreTheBytesOfTheWalk) {
  namespace fs = std::filesystem;
  const std::string attached = dir + "attached.bin";
  spit(attached, std::string(5000, 'a'));
  struct Case {
    const char* id;
    int32_t objects;
    bool withFile;
    int64_t minBytes;
    bool hold;
  } cases[] = {
      {"random", 2500, false, 0, false},  {"with-file", 700, true, 0, false},
      {"no-objects", 0, false, 0, false}, {"grows-past-limit", 3000, false, 64 << 10, false},
      {"held", 1200, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    dra::indexMinBytes = c.minBytes;
    TgobArray d;
    dratest::randomDrawing(d, c.objects, 21);
    if (c.withFile) d.fileList.emplace_back(attached, nullptr);
    d.getIni().writestring("test", "key", std::string(300, 'k'));
    const std::string f = dir + c.id + ".dra";
    TwriteDra w;
    w.holdRename = c.hold;
    ASSERT_TRUE(w.write(d, f)) << w.err();
    if (c.hold) {
      const std::string held = w.heldPath();
      ASSERT_TRUE(fs::exists(dra::indexFileName(held)));
      EXPECT_EQ(firstDifference(slurp(dra::indexFileName(held)), indexBytesOfWalk(held)),
                std::string::npos);
      std::string why;
      ASSERT_TRUE(w.commitHeld(why)) << why;
    }
    ASSERT_TRUE(fs::exists(dra::indexFileName(f)));
    const std::string want = indexBytesOfWalk(f);
    EXPECT_EQ(firstDifference(slurp(dra::indexFileName(f)), want), std::string::npos);
    EXPECT_TRUE(indexValid(f));
    // A reader that finds no index walks the drawing and writes the same bytes.
    fs::remove(dra::indexFileName(f));
    {
      Treadstream s(f);
      dra::Tindex ix;
      dra::indexFile(s, f, ix);
    }
    EXPECT_EQ(firstDifference(slurp(dra::indexFileName(f)), want), std::string::npos);
  }
  // Nothing but the drawings, their index files and the attached file.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "attached.bin" || n.ends_with(".dra") || n.ends_with(".dra.kvx")) << n;
  }
}

// A writer killed half-way leaves the drawing and its index file as they
// were; the temporary drawing and index file it left are removed by the next
// write of that drawing, as is the index of a temporary drawing that is gone,
// while a held drawing's index stays. A writer dropped before finishing
// leaves nothing behind.
TEST_F(DraIndex, interruptedWritesLeaveTheOldIndexAndNoTemporaryFiles) {
  namespace fs = std::filesystem;
  const std::string f = save("k.dra", 1500, 31);
  const std::string before = slurp(f), beforeIndex = slurp(dra::indexFileName(f));
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  const std::vector<std::string> clean = {"k.dra", "k.dra.kvx"};

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    TgobArray d;
    dratest::randomDrawing(d, 3000, 32);
    TwriteDra w;
    if (!w.start(f)) ::_exit(1);
    for (int32_t i = 0; i < d.getcount(); ++i) w.writeGob(*d.a[size_t(i)]);
    const char c = 'w';
    if (::write(ready[1], &c, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(slurp(f), before);
  EXPECT_EQ(slurp(dra::indexFileName(f)), beforeIndex);
  EXPECT_TRUE(indexValid(f));
  // The killed writer's temporary drawing and the index file it was filling.
  std::vector<std::string> left = names();
  EXPECT_EQ(left.size(), 4u);
  EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                          [](const std::string& n) { return n.find(".kvx.part-") != n.npos; }));

  // An index whose temporary drawing is gone, and a held drawing with its index.
  TwriteDra held;
  held.holdRename = true;
  ASSERT_TRUE(held.write(*g, f)) << held.err();
  EXPECT_EQ(names().size(), 4u); // the killed writer's files are gone
  const std::string orphan = f + ".part-00000000000000aa";
  spit(dra::indexFileName(orphan), "x");
  ASSERT_TRUE(fs::exists(dra::indexFileName(held.heldPath())));
  EXPECT_EQ(slurp(f), before);
  {
    TwriteDra w;
    ASSERT_TRUE(w.write(*g, f)) << w.err();
  }
  EXPECT_FALSE(fs::exists(dra::indexFileName(orphan)));
  EXPECT_TRUE(fs::exists(held.heldPath()));
  EXPECT_TRUE(fs::exists(dra::indexFileName(held.heldPath())));
  held.cancel();
  EXPECT_EQ(names(), clean);
  EXPECT_TRUE(indexValid(f));

  {
    TwriteDra w;
    ASSERT_TRUE(w.start(f));
    for (int32_t i = 0; i < g->getcount(); ++i) w.writeGob(*g->a[size_t(i)]);
  }
  EXPECT_EQ(names(), clean);
  EXPECT_TRUE(indexValid(f));
}

// An index file cut at any length is refused whole, never partly used, also
// when only its head is read.
TEST_F(DraIndex, cutIndexFilesAreRefused) {
  const std::string f = save("cut.dra", 300, 12);
  const std::string kvx = dra::indexFileName(f);
  const std::string good = slurp(kvx);
  dra::Tstamp st;
  ASSERT_TRUE(dra::fileStamp(f, st));
  dra::Tindex ix;
  ASSERT_TRUE(dra::readIndexFile(f, st, ix));
  for (size_t len = 0; len < good.size(); len += len < 200 ? 1 : 97) {
    SCOPED_TRACE(len);
    spit(kvx, good.substr(0, len));
    for (const auto read : {dra::readIndexFile, dra::openIndexFile}) {
      dra::Tindex got;
      got.version = -7;
      EXPECT_FALSE(read(f, st, got));
      EXPECT_EQ(got.version, -7); // left untouched
      EXPECT_TRUE(got.a.empty());
    }
  }
}

// Entries read in place from the mapped index file stay readable after their
// reader is gone and its index file replaced, and after their memory is
// handed back, and are copied into memory before a change, so the change
// reaches no other holder.
TEST_F(DraIndex, mappedEntriesOutliveTheirReaderAndCopyBeforeAChange) {
  const std::string f = save("m.dra", 900, 11);
  const dra::Tindex want = walked(f);
  TdraEntries kept;
  {
    TfastDra r;
    ASSERT_TRUE(r.Open(f));
    EXPECT_TRUE(r.a.mapped());
    kept = r.a;
  }
  ASSERT_TRUE(kept.mapped());
  dra::Tstamp st;
  ASSERT_TRUE(dra::fileStamp(f, st));
  ASSERT_TRUE(dra::writeIndexFile(f, st, want)); // the file renamed over the mapped one
  expectSameIndex(want, kept, want.obList);
  kept.release(kept.size()); // handed back, read again from the file
  expectSameIndex(want, kept, want.obList);

  TdraEntries other = kept;
  other.own()[1].size += 5;
  EXPECT_FALSE(other.mapped());
  EXPECT_EQ(other[1].size, want.a[1].size + 5);
  EXPECT_EQ(kept[1].size, want.a[1].size);
}

// An index file whose checksum holds but whose entries do not describe the
// drawing (entries out of order, or reaching past its end) is not trusted.
TEST_F(DraIndex, inconsistentEntriesAreNotTrusted) {
  const std::string f = save("c.dra", 800, 7);
  dra::Tstamp st;
  ASSERT_TRUE(dra::fileStamp(f, st));
  const dra::Tindex want = walked(f);
  struct Case {
    const char* id;
    std::function<void(dra::Tindex&)> lie;
  } cases[] = {
      {"swapped", [](dra::Tindex& ix) { std::swap(ix.a.own()[3], ix.a.own()[4]); }},
      {"past-end", [](dra::Tindex& ix) { ix.a.own().back().size += 1000; }},
      {"wrong-kind", [](dra::Tindex& ix) { ix.a.own()[5].obType = o_attribute + 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    dra::Tindex lying = want;
    c.lie(lying);
    ASSERT_TRUE(dra::writeIndexFile(f, st, lying));
    dra::Tindex got;
    EXPECT_FALSE(dra::readIndexFile(f, st, got));
    TreadDra2 lazy;
    ASSERT_TRUE(lazy.Open(f));
    expectSameIndex(want, lazy.index(), lazy.objectList());
    ASSERT_TRUE(dra::writeIndexFile(f, st, lying));
    TfastDra r;
    ASSERT_TRUE(r.Open(f));
    expectSameIndex(want, r.a, r.obList);
  }
}

// A reader that indexed a drawing which a writer replaced meanwhile does not
// store its index under the new drawing's stamp, and leaves no file behind.
TEST_F(DraIndex, indexOfAReplacedDrawingIsNotWritten) {
  const std::string f = save("d.dra", 600, 8);
  dra::Tstamp before;
  ASSERT_TRUE(dra::fileStamp(f, before));
  const dra::Tindex old = walked(f);
  std::filesystem::remove(dra::indexFileName(f));
  {
    TgobArray o;
    dratest::randomDrawing(o, 700, 9);
    ASSERT_TRUE(SaveDraFile(o, f));
  }
  std::filesystem::remove(dra::indexFileName(f));
  EXPECT_FALSE(dra::writeIndexFile(f, before, old));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"d.dra"});
  TfastDra r;
  ASSERT_TRUE(r.Open(f));
  expectSameIndex(walked(f), r.a, r.obList);
}

// Box queries through the index file give the objects whose bounds, in the
// hundredths the record heads keep, touch the box: random boxes of all sizes.
TEST_F(DraIndex, boxQueriesThroughTheIndexMatchBruteForce) {
  const std::string f = save("e.dra", 4000, 10);
  ASSERT_TRUE(indexValid(f));
  const auto low = [](double v) { return std::trunc(v * 100) / 100.0; };
  const auto high = [](double v) { return (std::trunc(v * 100) + 1) / 100.0; };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> ux(-1000, 701000), uy(-1000, 1201000), side(0, 300000);
  TfastDra r;
  ASSERT_TRUE(r.Open(f));
  for (int q = 0; q < 40; ++q) {
    SCOPED_TRACE(q);
    const double bx1 = ux(rng), by1 = uy(rng), bx2 = bx1 + side(rng), by2 = by1 + side(rng);
    std::vector<uint32_t> want, got;
    for (int32_t i = 0; i < g->getcount(); ++i) {
      const Tgob& o = *g->a[size_t(i)];
      if (high(o.x2) < bx1 || low(o.x1) > bx2 || high(o.y2) < by1 || low(o.y1) > by2) continue;
      want.push_back(o.uid);
    }
    r.returnToStart();
    Tgob ob;
    while (r.getNext(ob, bx1, by1, bx2, by2)) got.push_back(ob.uid);
    EXPECT_EQ(got, want);
  }
}

// The integer box test of getNext gives boundsTouch's answer: entries on and
// one hundredth either side of each edge, edges between and on hundredths,
// negative, huge, infinite and NaN edges.
TEST(DraBoxTest, agreesWithBoundsTouch) {
  const double edges[] = {0,     0.005, 0.01, -0.01, 1234.565, 1234.57,  -777.005,  1e-9,
                          -1e-9, 3e7,   -3e7, 1e300, -1e300,   HUGE_VAL, -HUGE_VAL, NAN};
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, int(std::size(edges)) - 1), wiggle(-2, 2);
  for (int round = 0; round < 20000; ++round) {
    double b[4];
    for (double& e : b) e = edges[pick(rng)];
    const double bx1 = std::min(b[0], b[2]), bx2 = std::max(b[0], b[2]);
    const double by1 = std::min(b[1], b[3]), by2 = std::max(b[1], b[3]);
    const dra::TboxTest test(bx1, by1, bx2, by2);
    DraRecord e;
    for (int k = 0; k < 4; ++k) {
      const double near = edges[pick(rng)] * 100;
      const double v = std::isfinite(near) ? std::clamp(near, -2e9, 2e9) : 0;
      e.v[k] = int32_t(v) + wiggle(rng);
    }
    SCOPED_TRACE(::testing::Message() << bx1 << " " << by1 << " " << bx2 << " " << by2 << " | "
                                      << e.v[0] << " " << e.v[1] << " " << e.v[2] << " " << e.v[3]);
    ASSERT_EQ(test.touches(e), dra::boundsTouch(e, bx1, by1, bx2, by2));
  }
}
