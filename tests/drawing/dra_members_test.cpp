// Drawing files: the reader lists and copies (TfastArray, TfastDra::read,
// TreadDra2::appendTo), bytes in memory (saveToMem), closing the indexed
// reader's file after the last load, and the writer's progress.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../common/kvtest.h"
#include "dra_helpers.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "platform/vcl/application.h"

using namespace korvane;

namespace {
struct DraMembers : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("dramembers");
    g.addColumn("name", "", ftString);
    Tgob* p = g.a[size_t(g.add(o_point, TpolyXyValues{{{1, 2}}}))];
    p->getDataList() = {"p"};
    g.add(o_line, TpolyXyValues{{{0, 0}, {5, 5}}});
    g.add(o_text, TpolyXyValues{{{3, 3}}});
    g.add(o_point, TpolyXyValues{{{7, 8}}});
    g.getIni().writestring("extra", "key", "kept");
    file = dir + "four.dra";
    ASSERT_TRUE(SaveDraFile(g, file));
  }
  std::string dir, file;
  TgobArray g;
};
} // namespace

TEST_F(DraMembers, readerListsAndCopies) {
  // TfastDra::read by record kind: ob_point (3) picks both points, in file order.
  TfastDra fast;
  ASSERT_TRUE(fast.Open(file));
  TgobArray points;
  points.add(o_line, TpolyXyValues{{{0, 0}, {1, 1}}}); // emptied first
  ASSERT_TRUE(fast.read(points, typeSet({ob_point})));
  ASSERT_EQ(points.getcount(), 2);
  EXPECT_EQ(points.a[1]->xy[0][0].x, 7);
  EXPECT_EQ(points.a[1]->index, 1u);
  EXPECT_EQ(points.a[0]->g, &points);
  EXPECT_EQ(points.a[0]->getDataList(), TStrings{"p"});
  EXPECT_EQ(points.getColumns().getcount(), 1);
  EXPECT_EQ(points.getIni().readString("extra", "key", ""), "kept");
  TgobArray none;
  EXPECT_FALSE(fast.read(none, typeSet({ob_polygon})));
  EXPECT_EQ(none.getcount(), 0);

  // rest releases the file; the cursor goes on where it was.
  Tgob ob;
  ASSERT_TRUE(fast.getNext(ob));
  fast.rest();
  ASSERT_TRUE(fast.getNext(ob));
  EXPECT_EQ(ob.fobtype, o_line);

  TfastArray list;
  EXPECT_EQ(list.add(file), 0);
  EXPECT_EQ(list.add(dir + "missing.dra"), 1);
  EXPECT_EQ(list.add(file), 2);
  EXPECT_EQ(list.getitem(0)->Count(), 4u);
  EXPECT_EQ(list.getitem(1)->Count(), 0u);
  list.delete_(1);
  EXPECT_EQ(list.getcount(), 2);
  EXPECT_EQ(list.getitem(1)->Count(), 4u);
  EXPECT_EQ(list.getitem(2), nullptr);
  list.clear();
  EXPECT_EQ(list.getcount(), 0);

  TreadDra2 r;
  ASSERT_TRUE(r.Open(file));
  TgobArray target;
  target.add(o_point, TpolyXyValues{{{-10, -10}}});
  r.appendTo(target);
  ASSERT_EQ(target.getcount(), 5);
  EXPECT_EQ(target.a[4]->xy[0][0].y, 8);
  EXPECT_EQ(target.a[4]->index, 4u);
  EXPECT_EQ(target.x1, -10);
  EXPECT_NEAR(target.y2, 8, 0.011); // the file keeps bounds in hundredths, maxima plus 1
  EXPECT_EQ(&r.getHitList(), &r.getHitList());
}

TEST_F(DraMembers, saveToMemGivesTheFileBytes) {
  const auto draFiles = [] {
    int n = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
      n += e.path().extension() == ".dra" || e.path().extension() == ".kvx";
    return n;
  };
  const int before = draFiles();
  TwriteDra w;
  std::vector<uint8_t> bytes;
  // large enough for an index file, which goes with the temporary file
  const int64_t keep = dra::indexMinBytes;
  dra::indexMinBytes = 0;
  const bool saved = w.saveToMem(g, bytes);
  dra::indexMinBytes = keep;
  ASSERT_TRUE(saved) << w.err();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kvtest::readFile(file));
  EXPECT_EQ(draFiles(), before); // the temporary file and its index are gone
}

TEST_F(DraMembers, indexedReaderClosesItsFileAfterTheLastLoad) {
  TreadDra2 r;
  ASSERT_TRUE(r.Open(file));
  ASSERT_NE(r.getOb(1), nullptr);
  EXPECT_TRUE(r.fileOpen());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (r.fileOpen() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Application().ProcessMessages();
  }
  EXPECT_FALSE(r.fileOpen());
  // The next load opens it again.
  Tgob* third = r.getOb(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->fobtype, o_text);
  EXPECT_TRUE(r.fileOpen());
}

TEST_F(DraMembers, writerReportsProgress) {
  TwriteDra w;
  std::vector<int32_t> seen;
  w.onPercent = [&](TzqObject*) { seen.push_back(w.percent()); };
  ASSERT_TRUE(w.write(g, dir + "progress.dra"));
  // 1, one step per object (k * 80 / 4 + 1), the settings, the end, back to 0.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 21, 41, 61, 85, 90, 93, 0}));
}
