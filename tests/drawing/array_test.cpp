// TgobArray: slots, ownership, events, order, columns with values, copies,
// bounds, embedded settings, on-demand loading and attached files.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {
struct Drawing : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
  }
};

std::vector<std::string> captions(TgobArray& g) {
  std::vector<std::string> r;
  for (Tgob* ob : g.a) r.push_back(ob ? ob->fcaption : "-");
  return r;
}
} // namespace

TEST_F(Drawing, slotsAndDefaults) {
  TgobArray g;
  g.addColumn("a", "x", ftString);
  g.addColumn("b", "", ftString);
  std::vector<std::string> events;
  g.onAdd = [&](Tgob*) { events.push_back("add"); };
  g.onChanged = [&](TgobArray*) { events.push_back("changed"); };
  EXPECT_EQ(g.add(5), 5);
  ASSERT_EQ(g.getcount(), 6);
  EXPECT_EQ(g.a[0], nullptr);
  EXPECT_EQ(g.a[5]->uid, 5u);
  EXPECT_EQ(g.a[5]->index, 5u);
  EXPECT_EQ(g.a[5]->g, &g);
  EXPECT_EQ(g.a[5]->getDataList(), (TStrings{"x", ""}));
  EXPECT_EQ(events, (std::vector<std::string>{"add", "changed"}));
  events.clear();
  g.setChanged(false);
  g.setChanged(true);
  g.setChanged(true);
  EXPECT_EQ(events, (std::vector<std::string>{"changed", "changed"}));
}

TEST_F(Drawing, deleteAndOwnership) {
  TgobArray g;
  g.add();
  int deletes = 0;
  g.onDelete = [&](Tgob*) { ++deletes; };
  EXPECT_FALSE(g.delete_(g.getcount()));
  EXPECT_EQ(deletes, 0);

  Tgob outside;
  TgobArray borrow;
  borrow.add(&outside);
  EXPECT_FALSE(borrow.owned);
  borrow.onDelete = [&](Tgob*) { ++deletes; };
  EXPECT_TRUE(borrow.delete_(0));
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(borrow.getcount(), 0);
  outside.fcaption = "still alive";
}

TEST_F(Drawing, moveAndRenumber) {
  TgobArray g;
  for (const char* c : {"A", "B", "C", "D"}) g.a[size_t(g.add())]->fcaption = c;
  g.MoveItem(0, 2);
  EXPECT_EQ(captions(g), (std::vector<std::string>{"B", "C", "A", "D"}));
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(g.a[size_t(i)]->index, uint32_t(i));
  EXPECT_EQ(g.Bringtotop(0), 3);
  EXPECT_EQ(captions(g), (std::vector<std::string>{"C", "A", "D", "B"}));
  EXPECT_TRUE(g.delete_(1));
  EXPECT_EQ(captions(g), (std::vector<std::string>{"C", "D", "B"}));
  EXPECT_EQ(g.a[2]->index, 2u);
  g.insert(0);
  EXPECT_EQ(g.a[1]->index, 1u);
  EXPECT_EQ(g.IndexOf(g.a[3]), 3);
}

TEST_F(Drawing, columnsCarryValues) {
  TgobArray g;
  g.addColumn("a", "", ftString);
  Tgob& ob = *g.a[size_t(g.add())];
  ob.getDataList() = {"v"};
  int inserts = 0;
  g.getColumns().onInsert = [&](Tcolumns*) { ++inserts; };
  g.insertColumn(0, "n", "", ftInteger);
  EXPECT_EQ(ob.getDataList(), (TStrings{"", "v"}));
  EXPECT_EQ(g.getColumns().getitem(0)->default_, "");
  g.addColumn("m", "", ftInteger);
  EXPECT_EQ(g.getColumns().getitem(2)->default_, "0");
  EXPECT_EQ(ob.getDataList(), (TStrings{"", "v", ""}));
  EXPECT_EQ(inserts, 2);
  g.swapColumns(0, 1);
  EXPECT_EQ(ob.getDataList(), (TStrings{"v", "", ""}));
  EXPECT_EQ(g.getColumns().getName(0), "a");
  g.DeleteColumns({2, 0});
  EXPECT_EQ(ob.getDataList(), (TStrings{""}));
  EXPECT_EQ(g.getColumns().getName(0), "n");
  g.DeleteAllColumns();
  EXPECT_TRUE(ob.getDataList().empty());
  EXPECT_EQ(g.getColumns().getcount(), 0);
}

// A NULL value is no empty text: it moves with its column through every
// edit of the schema and every copy, reads as empty, and a value set clears it.
TEST_F(Drawing, nullValuesMoveWithTheirColumns) {
  TgobArray g;
  g.addColumn("a", "", ftString);
  g.addColumn("b", "", ftString);
  Tgob& ob = *g.a[size_t(g.add())];
  ob.setcol(0, "");
  ob.setnull(1);
  EXPECT_FALSE(ob.isnull(0));
  EXPECT_TRUE(ob.isnull(1));
  EXPECT_FALSE(ob.isnull(2)); // never set
  EXPECT_EQ(ob.getcol(1), "");
  EXPECT_EQ(g.FindFromDataValue(1, ""), 0); // a search for empty text finds it
  g.insertColumn(0, "n", "", ftString);
  EXPECT_TRUE(ob.isnull(2));
  g.swapColumns(2, 0);
  EXPECT_TRUE(ob.isnull(0));
  EXPECT_FALSE(ob.isnull(2));
  g.DeleteColumn(1);
  EXPECT_TRUE(ob.isnull(0));
  EXPECT_FALSE(ob.isnull(1));
  // packed, copied and appended, the mark stays
  ob.fdataList.pack(*ob.fdataList);
  EXPECT_TRUE(ob.isnull(0));
  Tgob copy;
  copy.assign(ob);
  EXPECT_TRUE(copy.isnull(0));
  TgobArray dst;
  dst.append(g, true, false);
  ASSERT_EQ(dst.getcount(), 1);
  EXPECT_TRUE(dst.a[0]->isnull(dst.getColumns().indexOf("b")));
  EXPECT_FALSE(dst.a[0]->isnull(dst.getColumns().indexOf("n")));
  ob.setcol(0, "");
  EXPECT_FALSE(ob.isnull(0));
}

TEST_F(Drawing, boundsSkipEmptySlots) {
  TgobArray g;
  g.setlengthOfArray(5);
  g.add(0, o_point, TpolyXyValues{{{10, 20}}});
  g.add(2, o_point, TpolyXyValues{{{0, 5}}});
  g.add(4, o_point, TpolyXyValues{{{30, 1}}});
  g.updateBounds();
  EXPECT_EQ(g.getcount(), 5); // empty slots stay, so readers on demand keep positions
  EXPECT_EQ(g.x1, 0);
  EXPECT_EQ(g.y1, 1);
  EXPECT_EQ(g.x2, 30);
  EXPECT_EQ(g.y2, 20);
  g.updateBounds(true);
  EXPECT_EQ(g.x1, 10); // the object at x = 0 does not count
  g.add();             // an object without points does not count either
  g.updateBounds(true);
  EXPECT_EQ(g.x1, 10);
}

TEST_F(Drawing, copyAndAppend) {
  TgobArray src;
  src.addColumn("name", "", ftString);
  src.addColumn("h", "", ftDouble, 1);
  for (int i = 0; i < 3; ++i) {
    const int32_t k = src.add(o_point, Txyvalues{{double(i), double(i)}});
    src.a[size_t(k)]->getDataList() = {"n" + std::to_string(i), "1.26"};
  }
  TgobArray none;
  none.copy(src, true);
  EXPECT_EQ(none.getcount(), 0);
  EXPECT_EQ(none.getColumns().getcount(), 2);
  EXPECT_EQ(none.x2, 0);

  src.a[0]->state = gob_select;
  src.a[2]->state = gob_select;
  TgobArray dst;
  dst.addColumn("H", "", ftString);
  dst.add();
  dst.highestDataId = 40;
  dst.append(src, true, true);
  ASSERT_EQ(dst.getcount(), 3);
  EXPECT_EQ(dst.a[1]->index, 1u);
  EXPECT_EQ(dst.a[2]->index, 2u);
  EXPECT_EQ(dst.a[1]->dataid, 41u);
  EXPECT_EQ(dst.a[2]->dataid, 42u);
  EXPECT_EQ(dst.getColumns().getcount(), 2); // "name" added, "h" matched H
  EXPECT_EQ(dst.a[2]->getDataList(), (TStrings{"1.3", "n2"}));
  EXPECT_EQ(dst.x2, 2);
  EXPECT_TRUE(dst.changed());
}

TEST_F(Drawing, embeddedSettingsFileIsTemporary) {
  TgobArray g;
  g.getIni().writestring("x", "k", "v");
  g.getIni().save();
  const std::string first = g.iniFileName();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(os.FileExists(first));
  g.clear();
  EXPECT_FALSE(os.FileExists(first));
  g.getIni();
  EXPECT_NE(g.iniFileName(), first);
  EXPECT_FALSE(g.getIni().sectionExists("x"));
}

TEST_F(Drawing, onDemandLoading) {
  TgobArray g;
  g.setlengthOfArray(3);
  int asks = 0;
  g.onGetItem = [&](TgobArray* d) {
    ++asks;
    if (d->pendingIndex != 1) d->add(d->pendingIndex);
  };
  EXPECT_NE(g.getItem(2), nullptr);
  EXPECT_NE(g.getItem(2), nullptr);
  EXPECT_EQ(g.getItem(1), nullptr);
  EXPECT_EQ(asks, 2);
  EXPECT_EQ(g.getcount(), 3);
}

// Deleting a slot that was never loaded tells the loader, so the later slots
// still load their own records.
TEST_F(Drawing, deletingAnUnloadedSlotKeepsLaterSlotsOnTheirRecords) {
  std::vector<std::string> records{"r0", "r1", "r2"};
  TgobArray g;
  g.setlengthOfArray(3);
  g.onGetItem = [&](TgobArray* d) {
    d->add(d->pendingIndex);
    d->a[size_t(d->pendingIndex)]->fcaption = records[size_t(d->pendingIndex)];
  };
  g.onDelete = [&](Tgob*) { records.erase(records.begin() + g.pendingIndex); };
  ASSERT_EQ(g.getItem(2)->caption(), "r2");
  EXPECT_TRUE(g.delete_(0)); // never loaded
  ASSERT_EQ(g.getcount(), 2);
  EXPECT_EQ(g.getItem(0)->caption(), "r1");
  EXPECT_EQ(g.getItem(1)->caption(), "r2");
  EXPECT_TRUE(g.delete_(0)); // loaded
  EXPECT_EQ(g.getItem(0)->caption(), "r2");
}

TEST_F(Drawing, attachedFiles) {
  const std::string dir = kvtest::freshDir("attach");
  const std::string file = dir + "note.txt";
  ASSERT_TRUE(kvtest::writeFile(file, "abc"));
  TgobArray g;
  g.add();
  const std::string copy = g.FindOrAddFile(0, file, false);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(kvtest::readFile(copy), "abc");
  EXPECT_EQ(g.a[0]->attachments[0].second->size, 3u);
  ASSERT_TRUE(kvtest::writeFile(file, "abcdef"));
  EXPECT_EQ(g.FindOrAddFile(0, file, true), copy);
  EXPECT_EQ(kvtest::readFile(copy), "abcdef");
  TStrings names;
  g.ListAttachments(0, names);
  EXPECT_EQ(names, (TStrings{file}));
  EXPECT_EQ(g.FindFile(-1, file), -1);
  g.deleteAttachment(0, file);
  EXPECT_EQ(g.FindFile(0, file), -1);
  EXPECT_TRUE(os.FileExists(copy));
  EXPECT_TRUE(g.FindOrAddFile(0, dir + "missing.txt", false).empty());
}

// A slot added by addLineOf holds, once asked for, what add(o_line, part)
// makes; the drawing's bounds count the slots not made yet.
TEST_F(Drawing, lineOfAnotherDrawingIsMadeOnDemand) {
  TgobArray src;
  src.add(o_multiline, TpolyXyValues{Txyvalues{{1, 2}, {5, 3}}, Txyvalues{{50, 60}, {70, 80}}});
  src.add(o_polyGon, Txyvalues{{-10, -20}, {0, -20}, {0, 0}, {-10, -20}});
  TgobArray eager, lazy;
  for (int32_t part : {0, 1}) {
    eager.add(o_line, src.a[0]->xy[size_t(part)]);
    EXPECT_EQ(lazy.addLineOf(src, 0, part), part);
  }
  eager.add(o_line, src.a[1]->xy[0]);
  EXPECT_EQ(lazy.addLineOf(src, 1, 0), 2);
  EXPECT_EQ(lazy.addLineOf(src, 1, 1), -1); // no such part
  EXPECT_EQ(lazy.addLineOf(src, 2, 0), -1); // no such slot
  ASSERT_EQ(lazy.getcount(), 3);
  EXPECT_EQ(lazy.a[0], nullptr);
  lazy.updateBounds();
  eager.updateBounds();
  EXPECT_EQ((std::vector<double>{lazy.x1, lazy.y1, lazy.x2, lazy.y2}),
            (std::vector<double>{-10, -20, 70, 80}));
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Tgob* l = lazy.getItem(i);
    Tgob* e = eager.getItem(i);
    ASSERT_TRUE(l && e);
    EXPECT_EQ(l->obType(), o_line);
    EXPECT_EQ(l->xy, e->xy);
    EXPECT_EQ((std::vector<double>{l->x1, l->y1, l->x2, l->y2}),
              (std::vector<double>{e->x1, e->y1, e->x2, e->y2}));
    EXPECT_EQ(l->index, uint32_t(i));
    EXPECT_EQ(l->g, &lazy);
  }
  lazy.updateBounds();
  EXPECT_EQ((std::vector<double>{lazy.x1, lazy.y1, lazy.x2, lazy.y2}),
            (std::vector<double>{-10, -20, 70, 80}));
}

// Noted lines take their slots in the order noted, before any slot added
// after them, as addLineOf would have given them; runs of consecutive slots
// and polygon rings alike. Until then the drawing's box counts them; a
// source freed, or a slot or part gone, by then gives no slot.
TEST_F(Drawing, notedLinesTakeTheirSlotsInOrderWhenAsked) {
  auto src = std::make_unique<TgobArray>();
  for (int32_t k = 0; k < 4; ++k) src->add(o_line, Txyvalues{{double(k), 0}, {double(k), 1}});
  src->add(o_polyGon, TpolyXyValues{Txyvalues{{0, 0}, {9, 0}, {9, 9}, {0, 0}},
                                    Txyvalues{{1, 1}, {2, 1}, {2, 2}, {1, 1}}});
  auto other = std::make_unique<TgobArray>();
  other->add(o_line, Txyvalues{{-5, -6}, {-4, -3}});
  TgobArray eager, noted;
  const std::vector<std::pair<TgobArray*, std::pair<int32_t, int32_t>>> order{
      {src.get(), {0, 0}}, {src.get(), {1, 0}}, {other.get(), {0, 0}}, {src.get(), {2, 0}},
      {src.get(), {3, 0}}, {src.get(), {4, 0}}, {src.get(), {4, 1}}};
  for (const auto& [g, at] : order) {
    eager.addLineOf(*g, at.first, at.second);
    noted.noteLineOf(*g, at.first, at.second);
  }
  noted.noteLineOf(*src, 9, 0); // no such slot
  noted.noteLineOf(*src, 0, 1); // no such part
  EXPECT_EQ(noted.getcount(), 0);
  noted.updateBounds();
  EXPECT_EQ((std::vector<double>{noted.x1, noted.y1, noted.x2, noted.y2}),
            (std::vector<double>{-5, -6, 9, 9}));
  // a slot added after them comes after them
  noted.add(o_line, Txyvalues{{7, 7}, {8, 8}});
  eager.add(o_line, Txyvalues{{7, 7}, {8, 8}});
  ASSERT_EQ(noted.getcount(), eager.getcount());
  for (int32_t i = 0; i < eager.getcount(); ++i) {
    SCOPED_TRACE(i);
    Tgob* n = noted.getItem(i);
    Tgob* e = eager.getItem(i);
    ASSERT_TRUE(n && e);
    EXPECT_EQ(n->xy, e->xy);
    EXPECT_EQ(n->index, uint32_t(i));
  }

  // Asked for after the sources changed: a freed source and a deleted
  // slot give none, an edited line comes as it is then.
  TgobArray later;
  for (const auto& [g, at] : order) later.noteLineOf(*g, at.first, at.second);
  other.reset();
  src->a[0]->xy[0][0].x = 9;
  ASSERT_TRUE(src->delete_(3));
  later.makeNotedLines();
  // lines 0 to 2; not the polygon now in slot 3, nor anything from slot 4
  ASSERT_EQ(later.getcount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(later.getItem(i));
    EXPECT_EQ(later.getItem(i)->xy[0][0].x, i == 0 ? 9 : i);
  }
  later.clear();
  later.noteLineOf(*src, 0, 0);
  later.clear(); // drops what was noted
  later.makeNotedLines();
  EXPECT_EQ(later.getcount(), 0);
}

// A slot is made only from the object it referred to in a live source;
// slots about to move are made first; clear drops the references.
TEST_F(Drawing, lineOfAnotherDrawingNeverOutlivesItsSource) {
  auto src = std::make_unique<TgobArray>();
  for (int32_t k = 0; k < 4; ++k) src->add(o_line, Txyvalues{{double(k), 0}, {double(k), 1}});
  TgobArray lines;
  for (int32_t k = 0; k < 4; ++k) lines.addLineOf(*src, k, 0);
  src->a[3]->xy[0][0].x = 9; // an edit before the line is asked for
  ASSERT_TRUE(lines.getItem(3));
  EXPECT_EQ(lines.getItem(3)->xy[0][0].x, 9);
  ASSERT_TRUE(src->delete_(1)); // slot 1's object freed, slot 2's moved
  EXPECT_EQ(lines.getItem(1), nullptr);
  EXPECT_EQ(lines.getItem(2), nullptr);
  lines.Exchange(0, 3); // every slot is made before it moves
  src.reset();
  ASSERT_TRUE(lines.getItem(0) && lines.getItem(3));
  EXPECT_EQ(lines.getItem(0)->xy[0][0].x, 9);
  EXPECT_EQ(lines.getItem(3)->xy[0][0].x, 0);
  EXPECT_EQ(lines.getItem(1), nullptr);

  auto gone = std::make_unique<TgobArray>();
  gone->add(o_line, Txyvalues{{0, 0}, {1, 1}});
  lines.clear();
  lines.addLineOf(*gone, 0, 0);
  gone.reset();
  EXPECT_EQ(lines.getItem(0), nullptr); // freed before it was asked for
  lines.clear();
  lines.setlengthOfArray(1);
  EXPECT_EQ(lines.getItem(0), nullptr);
}
