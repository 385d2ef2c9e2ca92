// Drawing files, writer side: six-byte reals, golden record bytes, the empty
// file, head counts, refused objects, failed writes, custom symbols.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/kvtest.h"
#include "dra_helpers.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"

using namespace korvane;
using dratest::le16;
using dratest::le32;

namespace {
struct DraWrite : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("drawrite");
  }
  std::string dir;
};

std::string hex(const uint8_t* b, size_t n) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(t, sizeof t, "%02X", b[i]);
    s += (i ? " " : "") + std::string(t);
  }
  return s;
}
} // namespace

TEST_F(DraWrite, sixByteReals) {
  struct Case {
    const char* id;
    double v;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"r48-1", 1.0, true, "81 00 00 00 00 00"},
      {"r48-2", -2.5, true, "82 00 00 00 00 A0"},
      {"r48-3", 100.0, true, "87 00 00 00 00 48"},
      {"r48-4", 0.0, true, "00 00 00 00 00 00"},
      {"r48-5", 1e-40, true, "00 00 00 00 00 00"},
      {"r48-6", 1.8e38, false, ""},
      {"r48-7", std::ldexp(1.0, 127), false, ""},
      // 1 + 2^-40 rounds (half up) to 1 + 2^-39.
      {"r48-8", 1.0 + std::ldexp(1.0, -40), true, "81 01 00 00 00 00"},
      // All 39 fraction bits set plus a half: the carry raises the exponent.
      {"r48-9", 2.0 - std::ldexp(1.0, -40), true, "82 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uint8_t b[6];
    ASSERT_EQ(dra::real48Encode(c.v, b), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(hex(b, 6), c.bytes);
  }
  for (double v : {1.0, -2.5, 100.0, 654321.015625, -0.001953125, 1234567.5}) {
    uint8_t b[6];
    ASSERT_TRUE(dra::real48Encode(v, b));
    EXPECT_EQ(dra::real48Decode(b), v);
  }
}

TEST_F(DraWrite, emptyDrawingGivesHeadVersionSettingsAndTrailer) {
  TgobArray g;
  const std::string f = dir + "empty.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  const std::string b = kvtest::readFile(f);
  ASSERT_GE(b.size(), 24u * 4);
  EXPECT_EQ(uint8_t(b[0]), 0xF0);
  EXPECT_EQ(b[1], 8);
  EXPECT_EQ(le32(b, 2), 24);
  for (size_t at = 6; at < 22; at += 4) EXPECT_EQ(le32(b, at), 0);
  EXPECT_EQ(le16(b, 22), 0u);
  // Version record: its own position at 6, version 5 at 10.
  EXPECT_EQ(b[25], 69);
  EXPECT_EQ(le32(b, 30), 24);
  EXPECT_EQ(b[34], 5);
  // Settings record, then the trailer pointing back at it.
  EXPECT_EQ(b[49], 65);
  const int32_t iniLen = le32(b, 50);
  ASSERT_EQ(size_t(48 + iniLen + 24), b.size());
  EXPECT_NE(b.find("highest id=0"), std::string::npos);
  const size_t t = b.size() - 24;
  EXPECT_EQ(b[t + 1], 68);
  EXPECT_EQ(le32(b, t + 2), 24);
  EXPECT_EQ(le32(b, t + 6), 48);
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(b.data()) + t + 20, 4), "F0 44 F0 44");
  double x1, y1, x2, y2;
  EXPECT_TRUE(DraBounds(f, x1, y1, x2, y2));
  EXPECT_EQ(x1 + y1 + x2 + y2, 0);
  for (int32_t type : {o_point, o_line, o_polyGon, o_text, o_attribute})
    EXPECT_FALSE(DRAcontains(f, typeSet({type})));
}

TEST_F(DraWrite, pointRecordBytes) {
  TgobArray g;
  Tgob* p = g.a[size_t(g.add(o_point, TpolyXyValues{{{100.0, -2.5}}}))];
  p->fcaption = "A";
  p->fid = "7";
  p->styleNumber = 20012;
  p->dataid = 9;
  const std::string f = dir + "point.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  const std::string b = kvtest::readFile(f);
  const size_t r = 48; // after the file head and the version record
  EXPECT_EQ(b[r + 1], 3);
  EXPECT_EQ(le32(b, r + 2), 84);
  EXPECT_EQ(le32(b, r + 6), 10000);  // min x in hundredths
  EXPECT_EQ(le32(b, r + 14), 10001); // max x: plus 1
  EXPECT_EQ(le32(b, r + 10), -250);
  EXPECT_EQ(le16(b, r + 22), 34u);
  const size_t body = r + 24;
  EXPECT_EQ(uint8_t(b[body]), 254);
  EXPECT_EQ(le32(b, body + 2), 12); // 20012 mod 10000
  EXPECT_EQ(le32(b, body + 6), 9);
  EXPECT_EQ(b[body + 10], 1);
  EXPECT_EQ(b[body + 11], 19); // C = 1 + 18
  EXPECT_EQ(uint8_t(b[body + 12]), 254);
  EXPECT_EQ(le32(b, body + 17), 1);
  EXPECT_EQ(b[body + 21], 'A');
  EXPECT_EQ(b[body + 31], 1); // N
  EXPECT_EQ(b[body + 32], '7');
  const size_t entry = body + 34;
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(b.data()) + entry, 12),
            "87 00 00 00 00 48 82 00 00 00 00 A0");
  EXPECT_EQ(b[entry + 12], 0x10);
  EXPECT_EQ(b[r + 83], 0x40); // label block mark
  // The attribute record follows with tags 10 and 2 first.
  EXPECT_EQ(b[r + 84 + 1], 54);
  EXPECT_EQ(le32(b, r + 84 + 24), 10);
  EXPECT_EQ(le32(b, r + 84 + 28), 9);
  EXPECT_EQ(le32(b, r + 84 + 32), 2);
  EXPECT_EQ(le32(b, r + 84 + 36), 20012);
}

TEST_F(DraWrite, partFlagsTextStyleAndLongCaption) {
  TgobArray g;
  g.add(o_multiline, TpolyXyValues{{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}, {7, 5}}});
  Tgob* t = g.a[size_t(g.add(o_text, TpolyXyValues{{{3, 3}}}))];
  t->styleNumber = 300;
  t->fcaption = "text";
  Tgob* p = g.a[size_t(g.add(o_point, TpolyXyValues{{{1, 1}}}))];
  p->fcaption = std::string(236, 'c'); // C = 254: the 16-bit-size block
  p->fid = "x";
  const std::string f = dir + "flags.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  const std::string b = kvtest::readFile(f);
  size_t r = 48;
  ASSERT_EQ(b[r + 1], 11);
  const size_t entries = r + 24 + le16(b, r + 22);
  std::string flags;
  for (int i = 0; i < 6; ++i)
    flags += std::to_string(uint8_t(b[entries + 13 * size_t(i) + 12])) + " ";
  EXPECT_EQ(flags, "16 0 144 16 0 16 ");
  EXPECT_EQ(size_t(le32(b, r + 2)), 6 * 13 + 50 + 18 + 1); // empty caption, id "0"
  r += size_t(le32(b, r + 2));
  r += size_t(le32(b, r + 2)); // the attribute record
  ASSERT_EQ(b[r + 1], 4);
  EXPECT_EQ(b[r + 24], 0); // style 300 does not fit the byte
  EXPECT_EQ(le32(b, r + 2), 22 + 13 + 36);
  const size_t attr = r + size_t(le32(b, r + 2));
  EXPECT_EQ(le32(b, attr + 32), 2);
  EXPECT_EQ(le32(b, attr + 36), 300);
  r = attr + size_t(le32(b, attr + 2));
  ASSERT_EQ(b[r + 1], 3);
  EXPECT_EQ(uint8_t(b[r + 24 + 11]), 254);
  EXPECT_EQ(le16(b, r + 24 + 12), 254u);
  EXPECT_EQ(le32(b, r + 2), 254 + 1 + 64);
}

TEST_F(DraWrite, headCountWrapsAt65536) {
  TgobArray g;
  g.setlengthOfArray(70000);
  for (int32_t i = 0; i < 70000; ++i) {
    auto* ob = new Tgob;
    ob->g = &g;
    ob->index = uint32_t(i);
    ob->fobtype = o_point;
    ob->xy = {{{double(i % 300), double(i / 300)}}};
    g.a[size_t(i)] = ob;
  }
  const std::string f = dir + "many.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  const std::string b = kvtest::readFile(f);
  EXPECT_EQ(le16(b, 22), 4464u);
  EXPECT_EQ(le32(b, 14), 29900); // max x 299, no plus 1 in the file head
  TfastDra r;
  ASSERT_TRUE(r.Open(f));
  EXPECT_EQ(r.Count(), 70000u);
}

TEST_F(DraWrite, refusedObjectsAreReportedAndKept) {
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 1}}});
  g.add(o_line, TpolyXyValues{{{2, 2}}}); // a line of one point
  g.add(o_multipolygon, TpolyXyValues{}); // no parts: skipped, not refused
  const std::string f = dir + "refused.dra";
  TwriteDra w;
  EXPECT_FALSE(w.write(g, f));
  EXPECT_NE(w.err().find("1 object(s) could not be written"), std::string::npos) << w.err();
  EXPECT_EQ(w.refused, 1);
  ASSERT_EQ(g.getcount(), 3);
  EXPECT_EQ(g.a[1]->state, gob_invalid);
  EXPECT_EQ(g.a[2]->state, gob_normal);
  TfastDra r;
  ASSERT_TRUE(r.Open(f));
  EXPECT_EQ(r.Count(), 1u);
  EXPECT_EQ(r.pointCnt, 1u);
}

TEST_F(DraWrite, selectedStateOnly) {
  TgobArray g;
  for (int i = 0; i < 5; ++i) g.add(o_point, TpolyXyValues{{{double(i), 0}}});
  g.a[1]->state = gob_select;
  g.a[3]->state = gob_select;
  const std::string f = dir + "sel.dra";
  TwriteDra w;
  ASSERT_TRUE(w.writeState(g, f, gob_select));
  EXPECT_EQ(le16(kvtest::readFile(f), 22), 2u);
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, f));
  ASSERT_EQ(back.getcount(), 2);
  EXPECT_EQ(back.a[0]->xy[0][0].x, 1);
  EXPECT_EQ(back.a[1]->xy[0][0].x, 3);
}

TEST_F(DraWrite, failedWriteLeavesTheOldFileAndReplacingLeavesNothingOld) {
  const std::string f = dir + "keep.dra";
  TgobArray big;
  for (int i = 0; i < 50; ++i) big.add(o_point, TpolyXyValues{{{double(i), 1}}});
  big.a[3]->fcaption = "OLD CONTENT";
  ASSERT_TRUE(SaveDraFile(big, f));
  const std::string before = kvtest::readFile(f);

  TgobArray bad;
  bad.add(o_point, TpolyXyValues{{{1, 1}}});
  bad.add(o_point, TpolyXyValues{{{1e40, 1}}}); // too large for a six-byte real
  TwriteDra w;
  EXPECT_FALSE(w.write(bad, f));
  EXPECT_TRUE(w.abort);
  EXPECT_EQ(kvtest::readFile(f), before);
  EXPECT_EQ(bad.getcount(), 2);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1); // no temporary file left behind

  TgobArray small;
  small.add(o_point, TpolyXyValues{{{7, 7}}});
  ASSERT_TRUE(SaveDraFile(small, f));
  const std::string after = kvtest::readFile(f);
  EXPECT_EQ(after.find("OLD CONTENT"), std::string::npos);
  EXPECT_LT(after.size(), before.size());

  EXPECT_FALSE(SaveDraFile(small, dir + "no/such/folder/x.dra"));
}

// An attached file whose working copy is gone, or is a pipe, stops the
// writer at once: an object's own attachment fails that object with its
// step, the drawing's attachment fails the settings, and each leaves the
// cause with the file's name in err and no file behind.
TEST_F(DraWrite, lostAttachmentStopsTheWriterWithItsCause) {
  const std::string src = dir + "note.txt";
  kvtest::writeFile(src, "attached");
  struct Case {
    const char* id;
    int32_t owner; // slot whose attachment is lost; -1 the drawing's own
    const char* cause;
  };
  const Case cases[] = {{"attach-1 object", 0, "object not written (e3): "},
                        {"attach-2 drawing", -1, "settings not written: "}};
  for (const bool pipe : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.id) + (pipe ? " as a pipe" : ""));
      TgobArray g;
      g.add(o_point, TpolyXyValues{{{1, 1}}});
      const std::string copy = g.FindOrAddFile(c.owner, src, false);
      ASSERT_FALSE(copy.empty());
      ASSERT_TRUE(std::filesystem::remove(copy));
      if (pipe) {
        ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
      }
      const std::string target = dir + "lost.dra";
      kvtest::returnsWithoutWaitingOnPipe(copy, "the writer", [&] {
        TwriteDra w;
        EXPECT_FALSE(w.write(g, target));
        EXPECT_TRUE(w.abort);
        EXPECT_NE(w.err().find(std::string(c.cause) + "attached file cannot be read: " + copy),
                  std::string::npos)
            << w.err();
      });
      EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// Rewriting a file keeps its permissions and writes through a symbolic link
// to the file it names; temporary files that killed writers left beside the
// target go, while one a running writer holds stays; a disk that fills up
// leaves the old file as it was.
TEST_F(DraWrite, rewritingKeepsModeLinksAndTheOldFileOnFailure) {
  namespace fs = std::filesystem;
  TgobArray g;
  for (int i = 0; i < 200; ++i) g.add(o_point, TpolyXyValues{{{double(i), 1}}});
  const std::string f = dir + "private.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
  ASSERT_TRUE(SaveDraFile(g, f));
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string link = dir + "link.dra";
  fs::create_symlink("private.dra", link);
  TgobArray small;
  small.add(o_point, TpolyXyValues{{{7, 7}}});
  ASSERT_TRUE(SaveDraFile(small, link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(kvtest::readFile(f), kvtest::readFile(link));
  EXPECT_LT(kvtest::readFile(f).size(), 200u * 20);

  const std::string stale = f + ".part-0123456789abcdef";
  const std::string held = f + ".part-fedcba9876543210";
  const std::string other = f + ".part-notours";
  for (const std::string& n : {stale, held, other}) kvtest::writeFile(n, std::string(1000, 'x'));
  const int lock = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  ASSERT_TRUE(SaveDraFile(small, f));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(other));
  ::close(lock);
  fs::remove(held);
  fs::remove(other);

  // a full disk, as a file-size limit in a child
  ASSERT_TRUE(SaveDraFile(small, f));
  const std::string before = kvtest::readFile(f);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{before.size() + 100, before.size() + 100};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(SaveDraFile(g, f) ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(kvtest::readFile(f), before);
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() && !e.is_symlink();
  EXPECT_EQ(files, 1);
}

TEST_F(DraWrite, customSymbolsUsedByObjectsTravelInTheFile) {
  customSymbols = std::make_unique<TcustomSymbols>(); // this run's store, no file
  TcustomSymbols& store = getCustomSymbols();
  ASSERT_TRUE(store.add("1000123", "name=star"));
  TgobArray g;
  Tgob* p = g.a[size_t(g.add(o_polyGon, TpolyXyValues{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}))];
  p->microstyle = {{fill_symbol_customid, 1000123}, {fill_symbol2_customid, 1000999}};
  const std::string f = dir + "sym.dra";
  ASSERT_TRUE(SaveDraFile(g, f));
  TStrings lines;
  g.getIni().ReadSectionWithValues("symbols", lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "1000123=name=star");
  TreadDraIni ini;
  ini.setname(f);
  EXPECT_TRUE(ini.ini().sectionExists("symbols"));
  EXPECT_FALSE(ini.ini().sectionExists("columns"));
  EXPECT_EQ(ini.columns().getcount(), 0);
}

TEST_F(DraWrite, modelHooksWriteAndReadDrawingFiles) {
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 2}}});
  g.addColumn("name", "", ftString);
  g.a[0]->getDataList()[0] = "x";
  const std::string f = dir + "hook.dra";
  ASSERT_TRUE(g.SaveAttributes(f, TiList{0}));
  TgobArrays list;
  ASSERT_EQ(list.add(f), 0);
  ASSERT_EQ(list.getitem(0)->getcount(), 1);
  EXPECT_EQ(list.getitem(0)->a[0]->getDataList()[0], "x");
}
