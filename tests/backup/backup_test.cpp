// Snapshots and the undo history: snapshot layout and filters, the undo
// table, delayed saves on a fake clock, and recovery after a killed session.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/kvtest.h"
#include "backup/r_backUp.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {
struct Backup : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("backup");
  }
  std::string dir;
};

uint32_t le32(const TsnapStream& m, size_t at) {
  return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 |
         uint32_t(m[at + 3]) << 24;
}
uint32_t le16(const TsnapStream& m, size_t at) {
  return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8;
}

// Three objects side by side: a point, a line and a polygon.
void threeObjects(TgobArray& g) {
  g.addColumn("name", "", ftString);
  g.add(o_point, TpolyXyValues{{{1, 1}}});
  g.add(o_line, TpolyXyValues{{{10, 10}, {12, 12}}});
  g.add(o_polyGon, TpolyXyValues{{{20, 20}, {20, 22}, {22, 22}, {20, 20}}});
  g.a[0]->getDataList()[0] = "Tŵr\r\ny Castell ŷ \\ end";
  g.a[1]->fcaption = "Caerd";
  g.a[2]->fid = "p-3";
  g.updateBounds();
}
} // namespace

TEST_F(Backup, snapshotLayoutAndRoundTrip) {
  TgobMem gm;
  TgobArray empty;
  TsnapStream m;
  ASSERT_TRUE(gm.saveToMem(empty, m));
  EXPECT_EQ(m.size(), 48u);
  EXPECT_EQ(le32(m, 40), 0u);
  EXPECT_EQ(le16(m, 44), 0u);
  TgobArray back;
  EXPECT_FALSE(gm.loadFromMem(back, m));
  EXPECT_EQ(back.getcount(), 0);

  TgobArray g;
  threeObjects(g);
  g.a[1]->xy.push_back({{50, 50}, {51, 51}}); // a second part: lines keep only the first
  ASSERT_TRUE(gm.saveToMem(g, m));
  EXPECT_EQ(le32(m, 0), m.size());
  EXPECT_EQ(le32(m, 40), 3u);
  const size_t line = gm.obStart() + size_t(gm.sizes[0]);
  EXPECT_EQ(le16(m, line + 136), 10u); // "Caerd": 5 UTF-16 units
  EXPECT_EQ(le16(m, line + 138), 0u);
  ASSERT_TRUE(gm.loadFromMem(back, m));
  ASSERT_EQ(back.getcount(), 3);
  EXPECT_EQ(back.getColumns().getcount(), 1);
  EXPECT_EQ(back.a[0]->getDataList()[0], "Tŵr\r\ny Castell ŷ \\ end");
  EXPECT_EQ(back.a[0]->xy, (TpolyXyValues{{{1, 1}}}));
  EXPECT_EQ(back.a[1]->xy, (TpolyXyValues{{{10, 10}, {12, 12}}}));
  EXPECT_EQ(back.a[1]->fcaption, "Caerd");
  EXPECT_EQ(back.a[2]->fid, "p-3");
  EXPECT_EQ(back.a[2]->xy, g.a[2]->xy);

  TgobArray multi;
  Tgob* mp = multi.a[size_t(multi.add())];
  mp->setType(o_multipolygon);
  mp->polyxy = {
      {{{0, 0}, {0, 1}, {1, 1}, {0, 0}}},
      {{{5, 5}, {5, 6}, {6, 6}, {5, 5}}, {{5.2, 5.2}, {5.2, 5.4}, {5.4, 5.4}, {5.2, 5.2}}}};
  ASSERT_TRUE(gm.saveToMem(multi, m));
  ASSERT_TRUE(gm.loadFromMem(back, m));
  EXPECT_EQ(back.a[0]->polyxy, mp->polyxy);
}

// A block reused from a larger snapshot must give the same bytes as a fresh
// one (padding included), and captions and ids count UTF-16 units, cut at
// 32,767 of them.
TEST_F(Backup, snapshotBytesAndTextSizes) {
  TgobMem gm;
  TgobArray g;
  threeObjects(g);
  g.a[0]->fcaption = "\xF0\x9F\x98\x80";      // one code point, two units
  g.a[0]->fid = "\xC3";                       // a cut sequence: one U+FFFD
  g.a[2]->fcaption = std::string(40000, 'q'); // cut to 32,767 units
  TsnapStream fresh, reused(3 * 1024 * 1024, 0xAA);
  ASSERT_TRUE(gm.saveToMem(g, fresh));
  ASSERT_TRUE(gm.saveToMem(g, reused));
  EXPECT_EQ(reused, fresh);
  const size_t first = gm.obStart(), third = first + size_t(gm.sizes[0] + gm.sizes[1]);
  EXPECT_EQ(le16(fresh, first + 136), 4u);
  EXPECT_EQ(le16(fresh, first + 138), 2u);
  EXPECT_EQ(le16(fresh, third + 136), 2u * 0x7FFF);
  TgobArray back;
  ASSERT_TRUE(gm.loadFromMem(back, fresh));
  EXPECT_EQ(back.a[0]->fcaption, g.a[0]->fcaption);
  EXPECT_EQ(back.a[0]->fid, "\xEF\xBF\xBD");
  EXPECT_EQ(back.a[2]->fcaption, std::string(0x7FFF, 'q'));
  EXPECT_EQ(back.a[2]->xy, g.a[2]->xy);
}

TEST_F(Backup, snapshotFiltersAndCutBlocks) {
  TgobMem gm;
  TgobArray g;
  threeObjects(g);
  TsnapStream m;
  ASSERT_TRUE(gm.saveToMem(g, m));
  TgobArray back;
  EXPECT_FALSE(gm.loadFromMem(back, 100, 100, 200, 200, m)); // misses the extent
  EXPECT_EQ(back.getcount(), 0);
  ASSERT_TRUE(gm.loadFromMem(back, 9, 9, 13, 13, m)); // only the line
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.a[0]->index, 0u);
  EXPECT_EQ(back.a[0]->fobtype, o_line);
  EXPECT_EQ(back.x1, 10);
  EXPECT_EQ(back.x2, 12);
  ASSERT_TRUE(gm.loadFromMem(back, typeSet({o_polyGon}), m));
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.a[0]->fobtype, o_polyGon);
  for (size_t cut = 0; cut < m.size(); ++cut) {
    TsnapStream part(m.begin(), m.begin() + long(cut));
    TgobArray any;
    gm.loadFromMem(any, part); // clean failure, never a read past the block
  }
}

// Every field of an object survives a snapshot and an undo; the first
// snapshot form (records ending with their geometry) still reads; a head
// whose block size is not the block's is refused.
TEST_F(Backup, snapshotKeepsEveryObjectField) {
  TgobArray g;
  threeObjects(g);
  Tgob& ob = *g.a[1];
  ob.z = 123.5;
  ob.notes = "Nodiadau; ŵ\r\nline two";
  ob.category = "roads";
  ob.microstyle = {{3, 255}, {7, -1}};
  ob.validTimes = {{44000.5, 45000.25}};
  ob.attachments.emplace_back("/tmp/a.png", std::make_unique<TfileImage>());
  ob.attachments.back().second->original = "/home/u/a.png";
  ob.attachments.back().second->size = 1234;
  ob.attachments.emplace_back("/tmp/b.txt", nullptr);
  ob.flags = 5;
  ob.uid = 77;
  ob.parentuid = 9;
  ob.state = 2;
  ob.dataid = 4242;
  ob.seedx = 11;
  ob.seedy = 11.5;
  ob.setHjustify(2);
  ob.symbolElements = std::make_unique<TsymbolElements>();
  ob.symbolElements->setdef("12=Tree;circle,0,0,90,255:255,9");
  ob.symbolElements->name = "Tree;odd \"name\"";
  // what the object holds, kept apart from it: an undo replaces the object
  const std::string notes = ob.notes;
  const Tpoints styles = ob.microstyle;
  const Txyvalues times = ob.validTimes;
  const int32_t elements = ob.symbolElements->count();

  TgobMem gm;
  TsnapStream m;
  ASSERT_TRUE(gm.saveToMem(g, m));
  TgobArray back;
  ASSERT_TRUE(gm.loadFromMem(back, m));
  const auto same = [&](const Tgob& r) {
    EXPECT_EQ(r.z, 123.5);
    EXPECT_EQ(r.notes, notes);
    EXPECT_EQ(r.category, "roads");
    EXPECT_EQ(r.microstyle, styles);
    EXPECT_EQ(r.validTimes, times);
    ASSERT_EQ(r.attachments.size(), 2u);
    EXPECT_EQ(r.attachments[0].first, "/tmp/a.png");
    ASSERT_TRUE(r.attachments[0].second);
    EXPECT_EQ(r.attachments[0].second->original, "/home/u/a.png");
    EXPECT_EQ(r.attachments[0].second->size, 1234u);
    EXPECT_FALSE(r.attachments[1].second);
    EXPECT_EQ(r.flags, 5);
    EXPECT_EQ(r.uid, 77u);
    EXPECT_EQ(r.parentuid, 9u);
    EXPECT_EQ(r.state, 2);
    EXPECT_EQ(r.dataid, 4242u);
    EXPECT_EQ(r.seedx, 11);
    EXPECT_EQ(r.seedy, 11.5);
    EXPECT_EQ(r.fHjustify, 2);
    ASSERT_TRUE(r.symbolElements);
    EXPECT_EQ(r.symbolElements->name, "Tree;odd \"name\"");
    EXPECT_EQ(r.symbolElements->count(), elements);
    EXPECT_EQ(r.fcaption, "Caerd");
  };
  ASSERT_EQ(back.getcount(), 3);
  {
    SCOPED_TRACE("snapshot");
    same(*back.a[1]);
  }
  EXPECT_EQ(back.a[0]->z, 0);
  EXPECT_TRUE(back.a[0]->notes.empty());
  EXPECT_FALSE(back.a[0]->symbolElements);
  // one record decoded on its own
  const Tgob* one = gm.getGob(m.data() + gm.obStart() + gm.sizes[0], size_t(gm.sizes[1]));
  ASSERT_NE(one, nullptr);
  {
    SCOPED_TRACE("getGob");
    same(*one);
  }
  EXPECT_EQ(gm.getGob(m.data() + gm.obStart(), size_t(gm.sizes[0]) - 1), nullptr);

  // through the undo history
  TbackUpLive h(dir + "backUpLive.db");
  h.setG(&g);
  ASSERT_TRUE(h.save("fields"));
  g.add(o_point, TpolyXyValues{{{5, 5}}});
  ASSERT_TRUE(h.save("another"));
  ASSERT_TRUE(h.undo());
  ASSERT_EQ(g.getcount(), 3);
  SCOPED_TRACE("undo");
  same(*g.a[1]);

  // the first form: one line whose record ends with its geometry
  TgobArray l;
  l.add(o_line, TpolyXyValues{{{1, 2}, {3, 4}}});
  l.a[0]->fcaption = "old";
  ASSERT_TRUE(gm.saveToMem(l, m));
  const size_t rec = gm.obStart();
  // the extension follows the head, the caption (3 units) and two points
  const uint32_t extBytes = le32(m, rec + 144 + 6 + 4 + 32) + 4;
  ASSERT_EQ(rec + le32(m, rec), m.size());
  ASSERT_EQ(rec + 144 + 6 + 4 + 32 + extBytes, m.size());
  m.resize(m.size() - extBytes);
  const auto put32 = [&m](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) m[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(rec, le32(m, rec) - extBytes);
  put32(0, uint32_t(m.size()));
  m[4] = 1;
  ASSERT_TRUE(gm.loadFromMem(back, m)) << gm.err();
  EXPECT_EQ(back.a[0]->fcaption, "old");
  EXPECT_EQ(back.a[0]->xy, l.a[0]->xy);

  const struct {
    const char* id;
    uint32_t size;
  } heads[] = {
      {"head-1 huge", 0xFFFFFFFFu}, {"head-2 short", uint32_t(m.size() - 1)}, {"head-3 zero", 0}};
  for (const auto& c : heads) {
    SCOPED_TRACE(c.id);
    TsnapStream bad = m;
    for (int i = 0; i < 4; ++i) bad[size_t(i)] = uint8_t(c.size >> (8 * i));
    EXPECT_FALSE(gm.loadFromMem(back, bad));
    EXPECT_NE(gm.err().find("bytes for a block"), std::string::npos) << gm.err();
    Tcolumns cols;
    EXPECT_FALSE(gm.getColumns(cols, bad));
  }
}

TEST_F(Backup, undoTable) {
  TbackUpLive h(dir + "backUpLive.db");
  ASSERT_TRUE(h.hasDatabase());
  TgobArray g;
  h.setG(&g);
  for (int i = 1; i <= 5; ++i) {
    g.add(o_point, TpolyXyValues{{{double(i), 0}}});
    ASSERT_TRUE(h.save("step " + std::to_string(i)));
  }
  EXPECT_EQ(h.count(), 5);
  ASSERT_TRUE(h.undo());
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(h.position(), 3);
  EXPECT_EQ(g.getcount(), 3);
  EXPECT_TRUE(h.redoAvailable());
  g.add(o_point, TpolyXyValues{{{9, 9}}});
  ASSERT_TRUE(h.save("new object"));
  EXPECT_EQ(h.count(), 4);
  EXPECT_EQ(h.position(), 4);
  const TStrings& list = h.getList();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].substr(list[3].size() - 12), "  new object");
  EXPECT_FALSE(h.redo());

  // Changes made after the newest step come back with redo.
  g.add(o_point, TpolyXyValues{{{10, 10}}});
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(g.getcount(), 3);
  ASSERT_TRUE(h.redo());
  EXPECT_EQ(g.getcount(), 5);
  h.setPos(1);
  ASSERT_TRUE(h.undo());
  EXPECT_EQ(g.getcount(), 0);
  ASSERT_TRUE(h.redo());
  EXPECT_EQ(g.getcount(), 1);
  h.setPos(99);
  EXPECT_EQ(h.position(), 1);
  h.clearToPosition(2);
  EXPECT_EQ(h.count(), 2);
  EXPECT_EQ(h.position(), 2);
}

// An opened drawing, one edit announced with applyPending and stored: undo
// gives the opened drawing back (not an empty one), a second undo does
// nothing more, redo brings the edit back; the kept drawing is no step of
// the list and goes with clear. A history with no kept drawing still
// empties it on the first undo.
TEST_F(Backup, firstUndoAfterOpeningGivesTheOpenedDrawing) {
  TgobArray g;
  {
    TbackUpLive h(dir + "opened.db");
    ASSERT_TRUE(h.hasDatabase());
    h.setG(&g);
    h.clear(); // a project is opened: its drawing is loaded into an empty history
    for (int i = 1; i <= 3; ++i) g.add(o_point, TpolyXyValues{{{double(i), 0}}});
    h.applyPending();
    g.add(o_line, TpolyXyValues{{{0, 0}, {5, 5}}});
    ASSERT_TRUE(h.save("new object"));
    ASSERT_EQ(h.getList().size(), 1u);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(h.position(), 0);
    ASSERT_EQ(g.getcount(), 3) << "the opened objects come back";
    for (Tgob* ob : g.a) EXPECT_EQ(ob->obType(), o_point);
    EXPECT_FALSE(h.undoAvailable());
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(g.getcount(), 3);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(g.getcount(), 4);
    h.setPos(0);
    EXPECT_EQ(g.getcount(), 3);
    // a new edit from the opened state drops the redo branch and keeps it
    h.applyPending();
    g.add(o_point, TpolyXyValues{{{7, 7}}});
    ASSERT_TRUE(h.save("new object"));
    EXPECT_EQ(h.count(), 1);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(g.getcount(), 3);

    h.clear();
    g.clearObjects();
    g.add(o_point, TpolyXyValues{{{1, 1}}});
    ASSERT_TRUE(h.save("new object")); // stored with no announcement
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(g.getcount(), 0);
  }
}

TEST_F(Backup, delayedAndMinorSavesOnAFakeClock) {
  double now = 1000;
  TbackUpLive h(dir + "delayed.db");
  h.clock = [&] { return now; };
  TgobArray g;
  h.setG(&g);
  g.add(o_point, TpolyXyValues{{{1, 1}}});
  h.DelayedSave("a");
  now += 1;
  h.DelayedSave("b");
  now += 2;
  h.DelayedSave("c");
  now += 2.9;
  h.poll();
  EXPECT_EQ(h.count(), 0);
  EXPECT_TRUE(h.pending());
  now += 0.2;
  h.poll();
  EXPECT_EQ(h.count(), 1);
  EXPECT_NE(h.getList()[0].find("c"), std::string::npos);

  // Minor saves: the first after a full save is a step, later ones merge.
  h.DelayedMinorSave("m1");
  now += 10;
  h.poll();
  EXPECT_EQ(h.count(), 2);
  g.add(o_point, TpolyXyValues{{{2, 2}}});
  h.DelayedMinorSave("m2");
  EXPECT_FALSE(h.redoAvailable());
  now += 10;
  h.poll();
  EXPECT_EQ(h.count(), 2);
  TgobArray step;
  ASSERT_TRUE(h.retrieve(step, 2));
  EXPECT_EQ(step.getcount(), 2);

  // A fresh history's first save is a full one, even a minor one.
  TbackUpLive fresh(dir + "fresh.db");
  fresh.clock = [&] { return now; };
  fresh.setG(&g);
  fresh.DelayedMinorSave("first");
  now += 10;
  fresh.poll();
  EXPECT_EQ(fresh.count(), 1);
}

// Changes announced without applyPending first (an attribute edit, a vertex or
// topology step) on a freshly opened drawing: undoing that first step never
// empties the layer.
TEST_F(Backup, aFirstStepAnnouncedWithoutApplyPendingUndoesToTheOpenedObjects) {
  double now = 1000;
  const struct {
    const char* name;
    bool minor, before; // a minor save; keepBaseIfNone before the change
    int32_t afterUndo;  // objects after undoing the step
  } cases[] = {{"attribute changed", true, false, 3},
               {"vertex operation", false, true, 2},
               {"topography", false, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TbackUpLive h(dir + c.name + ".db");
    h.clock = [&] { return now; };
    TgobArray g;
    h.setG(&g);
    h.clear();
    g.add(o_point, TpolyXyValues{{{1, 1}}});
    g.add(o_point, TpolyXyValues{{{2, 2}}});
    if (c.before) h.keepBaseIfNone();
    g.add(o_point, TpolyXyValues{{{3, 3}}});
    if (c.minor)
      h.DelayedMinorSave(c.name);
    else
      h.DelayedSave(c.name);
    now += 11;
    h.poll();
    ASSERT_EQ(h.count(), 1);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(g.getcount(), c.afterUndo);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(g.getcount(), 3);
  }
}

// A child stores three edits and is killed; the next start recovers step 3.
// While the child runs, a second history leaves the child's file alone.
TEST_F(Backup, killedSessionIsRecovered) {
  const std::string file = dir + "backUpLive.db";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TbackUpLive h(file);
    TgobArray g;
    h.setG(&g);
    g.addColumn("name", "", ftString);
    bool ok = true;
    for (int i = 1; i <= 3; ++i) {
      Tgob* p = g.a[size_t(
          g.add(o_polyGon, TpolyXyValues{{{0, 0}, {0, double(i)}, {double(i), 0}, {0, 0}}}))];
      p->getDataList()[0] = "Ŵ edit " + std::to_string(i) + "\nline two";
      p->fcaption = "cap" + std::to_string(i);
      p->styleNumber = 40 + i;
      ok = ok && h.save("edit " + std::to_string(i));
    }
    const char c = ok ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  {
    TbackUpLive second(file); // the child's history is in use
    EXPECT_FALSE(second.restore().found);
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  TbackUpLive next(file);
  ASSERT_TRUE(next.restore().found);
  TgobArray& g = *next.restore().g;
  ASSERT_EQ(g.getcount(), 3);
  for (int i = 1; i <= 3; ++i) {
    Tgob& p = *g.a[size_t(i - 1)];
    EXPECT_EQ(p.fobtype, o_polyGon);
    EXPECT_EQ(p.xy, (TpolyXyValues{{{0, 0}, {0, double(i)}, {double(i), 0}, {0, 0}}}));
    EXPECT_EQ(p.getDataList()[0], "Ŵ edit " + std::to_string(i) + "\nline two");
    EXPECT_EQ(p.fcaption, "cap" + std::to_string(i));
    EXPECT_EQ(p.styleNumber, 40 + i);
  }
  EXPECT_EQ(g.getColumns().getcount(), 1);
  if (kvtest::haveTool("sqlite3")) {
    const auto r =
        kvtest::runTool({"sqlite3", dir + "priorlive.db",
                         "SELECT serial, clue, length(data) > 48 FROM live ORDER BY serial"});
    EXPECT_EQ(r.out, "1|edit 1|1\n2|edit 2|1\n3|edit 3|1\n");
  }
}

namespace {
// Starts a session in a child: a history on `file` that stores `steps`
// steps of a drawing whose objects carry `tag` as caption, then waits to be
// killed. Answers the child, or -1 when it could not store its steps.
pid_t session(const std::string& file, int steps, const std::string& tag) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    TbackUpLive h(file);
    TgobArray g;
    h.setG(&g);
    bool ok = true;
    for (int i = 1; i <= steps; ++i) {
      g.a[size_t(g.add(o_point, TpolyXyValues{{{double(i), 1}}}))]->fcaption = tag;
      ok = ok && h.save("edit");
    }
    const char c = ok ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  const bool ok = child > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
  close(ready[0]);
  return ok ? child : -1;
}

void killSession(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}
} // namespace

// A second running copy that crashes leaves a history the next start
// offers; a start that crashes while recovering loses nothing; histories
// go once a later session has stored its own first step.
TEST_F(Backup, everyEndedSessionIsOfferedUntilALaterOneHasAStep) {
  const std::string file = dir + "backUpLive.db";
  const pid_t first = session(file, 1, "first");
  ASSERT_GT(first, 0);
  const pid_t second = session(file, 2, "second"); // on a file of its own
  ASSERT_GT(second, 0);
  killSession(second);
  {
    TbackUpLive next(file);
    ASSERT_TRUE(next.restore().found);
    ASSERT_EQ(next.restore().g->getcount(), 2);
    EXPECT_EQ(next.restore().g->a[0]->fcaption, "second");
  }
  killSession(first);

  // both ended sessions are offered, the last written first; a start that ends
  // before storing a step keeps them
  const pid_t recovering = session(file, 0, "none");
  ASSERT_GT(recovering, 0);
  killSession(recovering);
  TgobArray g;
  {
    TbackUpLive next(file);
    ASSERT_TRUE(next.restore().found);
    ASSERT_EQ(next.restore().candidates.size(), 2u);
    EXPECT_EQ(next.restore().g->a[0]->fcaption, "second"); // written last
    ASSERT_TRUE(next.restore().open(1));
    EXPECT_EQ(next.restore().g->a[0]->fcaption, "first");
    next.setG(&g);
    g.add(o_point, TpolyXyValues{{{5, 5}}});
    ASSERT_TRUE(next.save("own step"));
    for (const std::string& f : next.restore().candidates)
      EXPECT_FALSE(std::filesystem::exists(f)) << f;
  }
  TbackUpLive after(file);
  EXPECT_FALSE(after.restore().found); // the session before ended normally
}

TEST_F(Backup, simpleBackupNumbersAndDropsRedoCopies) {
  TsimplebackUp b(dir + "copies/");
  TgobArray g;
  g.add(o_point, TpolyXyValues{{{1, 1}}});
  b.openProject(g);
  EXPECT_FALSE(b.undoAvailable()); // count 1
  g.add(o_point, TpolyXyValues{{{2, 2}}});
  b.backUp(g);
  g.add(o_point, TpolyXyValues{{{3, 3}}});
  b.backUp(g);
  EXPECT_EQ(b.count, 3);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(kvtest::readFile(b.copyName(n)).empty());
  ASSERT_TRUE(b.undo(g));
  ASSERT_TRUE(b.undo(g));
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(g.getcount(), 1);
  EXPECT_FALSE(b.undo(g));
  EXPECT_TRUE(b.redoAvailable());
  g.add(o_point, TpolyXyValues{{{4, 4}}});
  b.backUp(g);
  EXPECT_EQ(b.count, 2);
  EXPECT_FALSE(b.redoAvailable());
  EXPECT_TRUE(kvtest::readFile(b.copyName(3)).empty());
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, b.copyName(2)));
  EXPECT_EQ(back.getcount(), 2);
  EXPECT_EQ(back.a[1]->xy[0][0].x, 4);
  b.clear();
  EXPECT_TRUE(kvtest::readFile(b.copyName(1)).empty());
}
