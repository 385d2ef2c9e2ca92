// The virtual grid over a fake owner: which cells a redraw asks for, the
// redraw pacing on a fake clock, an owner that throws, huge cells, and the
// string table's column rebuild and row store.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_gridHeaders.h"
#include "tables/ui/r_strTable.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

// A fake owner of rows x 30 columns that counts the requests of a redraw.
struct GridFakeOwner {
  int64_t rows = 1000000;
  int64_t needRow = 0, needValue = 0;
  bool throwOnce = false;
  std::string big;             // when set, every value
  TCursor cursorSeen = crNone; // the screen cursor while asked
  void bind(TZQgrid& g) {
    g.onNeedRow = [this](void*) { ++needRow; };
    g.onNeedValue = [this, &g](void*) {
      ++needValue;
      cursorSeen = Screen().Cursor();
      if (throwOnce) {
        throwOnce = false;
        throw std::runtime_error("owner failed");
      }
      if (!big.empty())
        g.pendingValue = big;
      else if (g.pendingrow < rows)
        g.pendingValue = std::to_string(g.pendingrow) + ":" + std::to_string(g.pendingcol);
    };
  }
};

class GridTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 1000, 800);
  }
  TZQgrid* makeGrid(int w, int h, int cols, int32_t rows) {
    auto* g = new TZQgrid(form.get());
    g->wantDelay = false;
    g->SetBounds(0, 0, w, h);
    for (int i = 0; i < cols; ++i) g->addCol(80, 0xFFFFFF, nullptr, nullptr);
    g->rows = rows;
    g->initScroll();
    owner.bind(*g);
    return g;
  }
  std::unique_ptr<Tform> form;
  GridFakeOwner owner;
};

} // namespace

// Each redraw asks for the window's rows, toprow to fmaxrow + 1, times its
// visible columns: over window sizes, scroll positions and the new-row line.
TEST_F(GridTest, RedrawAsksForExactlyTheWindow) {
  struct Case {
    const char* id;
    int w, h;
    int32_t top, left;
    bool newRow;
  } cases[] = {
      {"win-1 small", 400, 300, 0, 0, false},
      {"win-2 small new row", 400, 300, 0, 0, true},
      {"win-3 wide scrolled", 1000, 700, 5000, 7, false},
      {"win-4 last rows", 1000, 700, 999990, 0, true},
      {"win-5 very end", 600, 400, 999999, 29, false},
      {"win-6 tall", 300, 790, 123456, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TZQgrid* g = makeGrid(c.w, c.h, 30, 1000000);
    g->withNewRow = c.newRow;
    g->toprow = c.top;
    g->leftcol = c.left;
    owner.needRow = owner.needValue = 0;
    g->redraw();
    const int64_t winRows = g->maxrow() + 1 - g->toprow + 1;
    const int64_t winCols = g->maxcol() - g->leftcol + 1;
    // What the bitmap shows: whole and partial rows and columns.
    const int bw = g->bm->Width(), bh = g->bm->Height();
    const int64_t shownRows =
        std::min<int64_t>((bh + g->rowHt - 1) / g->rowHt, 1000000 + (c.newRow ? 1 : 0) - c.top);
    EXPECT_EQ(g->maxrow(), c.top + shownRows);
    EXPECT_EQ(winCols, std::min<int64_t>((bw + 79) / 80, 30 - c.left));
    EXPECT_EQ(owner.needRow, winRows);
    EXPECT_EQ(owner.needValue, winRows * winCols);
    EXPECT_EQ(int64_t(g->values.size()), winRows * winCols);
    // The cache holds the owner's answer for each cell of the window.
    EXPECT_EQ(g->cachedValue(c.left, c.top), std::to_string(c.top) + ":" + std::to_string(c.left));
    // The hourglass shows while the owner is asked, and goes afterwards.
    EXPECT_EQ(owner.cursorSeen, crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    delete g;
  }
  // A redraw inside a longer task leaves the task's hourglass.
  {
    TZQgrid* g = makeGrid(400, 300, 3, 10);
    Screen().SetCursor(crHourGlass);
    g->redraw();
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    Screen().SetCursor(crDefault);
    delete g;
  }
  // A grid without columns, or without rows, asks for nothing.
  for (int cols : {0, 3}) {
    TZQgrid* g = makeGrid(400, 300, cols, cols == 0 ? 100 : 0);
    owner.needRow = owner.needValue = 0;
    g->redraw();
    EXPECT_EQ(owner.needRow + owner.needValue, 0) << cols << " columns";
    delete g;
  }
}

// Ten requests within one frame give one redraw; requests every 10 ms for
// a second redraw in every 16 ms frame, never twice within a frame.
TEST(GridPacer, RequestsCoalesceIntoFramesAndAStreamPaintsEveryFrame) {
  uint32_t now = 1000;
  int64_t dueAt = -1;
  std::vector<uint32_t> redraws;
  TredrawPacer p([&] { return now; }, [&](uint32_t ms) { dueAt = int64_t(now) + ms; },
                 [&] { redraws.push_back(now); });
  auto advanceTo = [&](uint32_t t) {
    while (dueAt >= 0 && dueAt <= int64_t(t)) {
      now = uint32_t(dueAt);
      dueAt = -1;
      p.fire();
    }
    now = t;
  };
  for (uint32_t i = 0; i < 10; ++i) {
    advanceTo(1000 + i);
    p.request();
  }
  advanceTo(1200);
  ASSERT_EQ(redraws.size(), 1u);

  redraws.clear();
  const uint32_t start = 2000;
  for (uint32_t t = 0; t < 1000; t += 10) {
    advanceTo(start + t);
    p.request();
  }
  advanceTo(start + 1100);
  // One redraw in each 16 ms frame of the stream, none closer than a frame.
  EXPECT_GE(redraws.size(), size_t(1000 / 16));
  for (size_t i = 1; i < redraws.size(); ++i)
    EXPECT_GE(redraws[i] - redraws[i - 1], TredrawPacer::kFrameMs) << "redraw " << i;
  // Every frame of the stream holds a redraw.
  for (uint32_t f = start + 16; f + 16 <= start + 1000; f += 16) {
    bool any = false;
    for (uint32_t r : redraws) any = any || (r >= f && r < f + 16);
    EXPECT_TRUE(any) << "frame at " << f - start;
  }
}

// An owner that throws is logged as "redraw failed" and the next redraw
// runs; values of 100,000 characters and 10,000 lines paint in bounded time.
TEST_F(GridTest, HostileOwnerAndHugeCells) {
  TZQgrid* g = makeGrid(800, 600, 5, 100);
  // The program's log, in memory for the test.
  auto keepLog = std::move(r_log::log);
  r_log::log = std::make_unique<Tlog>(testing::TempDir());
  owner.throwOnce = true;
  g->redraw();
  EXPECT_FALSE(g->redrawing);
  std::string logged;
  for (const std::string& l : *r_log::log->lines()) logged += l + "\n";
  r_log::log->abandon();
  r_log::log = std::move(keepLog);
  EXPECT_NE(logged.find("r_grid.TZQgrid.redraw failed: owner failed"), std::string::npos) << logged;
  EXPECT_EQ(Screen().Cursor(), crDefault) << "the hourglass goes with the failed redraw";
  const int before = g->redrawCount;
  g->redraw();
  EXPECT_EQ(g->redrawCount, before + 1);
  EXPECT_EQ(g->cachedValue(0, 0), "0:0");

  g->g[1]->multiline = true;
  for (const std::string& big : {std::string(100000, 'W'), [] {
                                   std::string s;
                                   for (int i = 0; i < 10000; ++i)
                                     s += "line " + std::to_string(i) + "|";
                                   return s;
                                 }()}) {
    owner.big = big;
    const auto t0 = std::chrono::steady_clock::now();
    g->redraw();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 3000) << "one redraw of huge cells";
    // The text is cut at its cell: the next column's cells keep their colour.
    EXPECT_EQ(g->bm->Canvas().Pixel(80 + 78, 2 * g->rowHt + 2), TColor(0xFFFFFF));
  }
  delete g;
}

// The string table's columns: width floor, colour by type, the rules of
// read-only columns and the menus; and its row store.
TEST_F(GridTest, StringTableColumnsMenusAndRowStore) {
  Tcolumns cols;
  struct Col {
    const char* name;
    int32_t type;
    int32_t width;
    int32_t colour;
  } defs[] = {
      {"name", ftString, 10, 0xFFFFFF},   {"count", ftInteger, 60, 0xF5F5FF},
      {"flag", ftBoolean, 60, 0xFCFDFF},  {"size", ftFloat, 60, 0xF0F0FF},
      {"when", ftDateTime, 60, 0xF2FFF2}, {"blob", ftBlob, 60, 0xFFFFE6},
  };
  for (const Col& d : defs) {
    Tcolumn* c = cols.Add(d.type, d.name);
    c->width = d.width;
  }
  auto* st = new TZQstrTable(form.get());
  st->SetBounds(0, 0, 900, 600);
  st->setWithFilter(true);
  st->setCols(&cols);
  ASSERT_EQ(st->g->colCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(defs[i].name);
    EXPECT_EQ(st->g->g[size_t(i)]->colour, defs[i].colour);
  }
  EXPECT_EQ(st->g->colwidths[0], 40) << "a column 10 wide shows 40 wide";
  TgridCol& blob = *st->g->g[5];
  EXPECT_TRUE(blob.readonly);
  EXPECT_FALSE(bool(blob.onClick));
  auto has = [](const TgridCol& c, int32_t id) {
    return std::find(c.menuIds.begin(), c.menuIds.end(), id) != c.menuIds.end();
  };
  for (int32_t id : {d_setvalues, d_exportunique, d_deletecolumn, d_renamecolumn})
    EXPECT_FALSE(has(blob, id)) << "blob menu holds " << id;
  const TgridCol& flag = *st->g->g[2];
  for (int32_t id : {d_sortascending, d_sortdescending, d_exportunique})
    EXPECT_FALSE(has(flag, id)) << "yes/no menu holds " << id;
  EXPECT_FALSE(has(*st->g->g[0], d_moveleft));
  EXPECT_TRUE(has(*st->g->g[5], d_addcolumn));
  cols.fileType = file_xlsx;
  st->setCols(&cols);
  EXPECT_FALSE(has(*st->g->g[1], d_deletecolumn)) << "a workbook's columns have no structure items";

  // The row store: rows fetched on demand, freed when the count shrinks.
  int asked = 0;
  st->onNeedRow = [&](void*) {
    ++asked;
    st->g->pendingList = {"r" + std::to_string(st->g->pendingrow), "7"};
    st->g->pendingListSet = true;
  };
  st->g->wantDelay = false;
  st->setRows(10);
  st->g->redraw();
  EXPECT_EQ(asked, 10);
  EXPECT_EQ(st->g->cachedValue(0, 3), "r3");
  st->setRows(3);
  EXPECT_EQ(st->rowList(2)->at(0), "r2");
  st->g->supressRedraw = true; // no fetch: the lists of rows 3 to 9 were freed
  st->setRows(10);
  EXPECT_EQ(st->rowList(5), nullptr);
  EXPECT_EQ(st->rowList(2)->at(0), "r2");
  st->setRows(-4);
  EXPECT_EQ(st->rows(), 0);
  delete st;
}

// The string table's CSV save, read back by Python's csv module: quoted
// commas, quotes, line breaks and UTF-8, the owner's answers for rows whose
// lists it never handed over, and a cell without a value left empty. A save
// into a folder that does not exist fails and keeps nothing; a failed owner
// keeps the earlier file.
TEST_F(GridTest, StringTableSavesItsRowsAsCsv) {
  KV_NEED_TOOL("python3");
  Tcolumns cols;
  cols.Add(ftString, "name");
  cols.Add(ftInteger, "count");
  cols.Add(ftString, "note, with comma");
  auto* st = new TZQstrTable(form.get());
  st->SetBounds(0, 0, 600, 400);
  st->setCols(&cols);
  const std::vector<std::vector<std::string>> rows = {
      {"plain", "1", "a"},
      {"a,b", "2", "say \"hi\""},
      {"two\nlines", "3", "caf\xc3\xa9 |multi|line"},
  };
  bool fail = false;
  st->onNeedRow = [&](void*) {
    const int32_t r = st->g->pendingrow;
    if (fail && r == 1) throw std::runtime_error("owner failed");
    if (r < 3) {
      st->g->pendingList = rows[size_t(r)];
      st->g->pendingListSet = true;
    }
  };
  st->setRows(4);
  // Row 3 has no list: its cells are the owner's own; its last has no value.
  auto inner = st->g->onNeedValue;
  st->g->onNeedValue = [&](void* s) {
    inner(s);
    if (st->g->pendingrow == 3) {
      st->g->pendingValue = st->g->pendingcol == 0 ? "owner" : "9";
      st->g->pendingValid = st->g->pendingcol != 2;
    }
  };
  st->g->pendingcol = 2;
  st->g->pendingrow = 1;
  const std::string dir = testing::TempDir() + "strtablecsv/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(st->saveCsv(dir + "t.csv")) << st->err();
  EXPECT_EQ(st->g->pendingcol, 2) << "the edited cell's fields are kept";
  EXPECT_EQ(st->g->pendingrow, 1);
  const kvtest::ToolResult py =
      kvtest::runTool({"python3", "-c",
                       "import csv,json,sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "  print(json.dumps(list(csv.reader(f)), ensure_ascii=False))",
                       dir + "t.csv"});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out,
            "[[\"name\", \"count\", \"note, with comma\"], [\"plain\", \"1\", \"a\"], "
            "[\"a,b\", \"2\", \"say \\\"hi\\\"\"], "
            "[\"two\\nlines\", \"3\", \"caf\xc3\xa9 |multi|line\"], [\"owner\", \"9\", \"\"]]\n");
  EXPECT_EQ(kvtest::readFile(dir + "t.csv").substr(0, 31), "name,count,\"note, with comma\"\r\n");
  // Failures: no folder; an owner that throws part-way keeps the earlier file.
  EXPECT_FALSE(st->saveCsv(dir + "missing/t.csv"));
  EXPECT_FALSE(st->err().empty());
  const std::string before = kvtest::readFile(dir + "t.csv");
  fail = true;
  for (int r = 0; r < 4; ++r) st->frows[size_t(r)].reset();
  EXPECT_FALSE(st->saveCsv(dir + "t.csv"));
  EXPECT_NE(st->err().find("owner failed"), std::string::npos) << st->err();
  EXPECT_EQ(kvtest::readFile(dir + "t.csv"), before);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  delete st;
}

// The row menu offers moves only where a row can move, and delete only
// with the new-row line or delete switched on.
TEST_F(GridTest, RowMenuItems) {
  TZQgrid* g = makeGrid(400, 300, 2, 1);
  TrowList rl(form.get(), g);
  auto ids = [&](int32_t row) {
    std::vector<int32_t> v;
    for (auto& [caption, id] : rl.menuFor(row)) v.push_back(id);
    return v;
  };
  EXPECT_EQ(ids(0), std::vector<int32_t>{}) << "one row moves nowhere";
  g->rows = 3;
  g->withDeleteRow = true;
  EXPECT_EQ(ids(1), (std::vector<int32_t>{11, 12, 10}));
  g->withNewRow = true;
  EXPECT_EQ(ids(2), (std::vector<int32_t>{11, 10, 13, 14}));
  delete g;
}

// A row head with a menu shows its mark as a whole triangle pointing down
// (the glyph it was drawn with came out clipped to a stray comma), and
// every row's number in the same font.
TEST_F(GridTest, RowHeadsShowTheMenuMarkWholeAndEachNumberAlike) {
  TZQgrid* g = makeGrid(400, 300, 2, 3);
  TrowList rl(form.get(), g);
  rl.withEditing = true;
  rl.onmenu = [](int32_t) {};
  rl.SetBounds(0, 0, 40, 100);
  rl.redraw();
  Tbitmap b(40, 100, pf24bit);
  rl.Paint(b.Canvas());
  const auto ink = [&](int32_t x, int32_t y) {
    const TColor c = b.Canvas().Pixel(x, y);
    return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 200;
  };
  int32_t numberHeight = -1;
  for (int32_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const int32_t top = row * g->rowHt, bottom = top + g->rowHt;
    // The mark's box: the widest ink row is its base, each row below it two
    // pixels narrower, down to one.
    std::vector<int32_t> widths;
    for (int32_t y = bottom - 12; y < bottom - 2; ++y) {
      int32_t n = 0;
      for (int32_t x = 40 - 9; x < 40 - 4; ++x) n += ink(x, y);
      if (n > 0) widths.push_back(n);
    }
    EXPECT_EQ(widths, (std::vector<int32_t>{5, 3, 1}));
    int32_t first = -1, last = -1;
    for (int32_t y = top + 1; y < bottom - 1; ++y)
      for (int32_t x = 2; x < 20; ++x)
        if (ink(x, y)) {
          if (first < 0) first = y;
          last = y;
        }
    ASSERT_GE(first, 0) << "no number";
    if (numberHeight < 0) numberHeight = last - first + 1;
    EXPECT_EQ(last - first + 1, numberHeight);
  }
  delete g;
}

// The corner's count reads "1 record" for one row and "records" for more:
// its second line is one letter shorter.
TEST_F(GridTest, TheCornerCountsOneRecord) {
  TZQgrid* g = makeGrid(400, 300, 2, 1);
  TcolList cl(form.get(), g);
  cl.SetBounds(0, 0, 300, 60);
  const auto lineRight = [&](int32_t rows) {
    g->rows = rows;
    Tbitmap b(300, 60, pf24bit);
    b.Canvas().Brush.Color = TColor(0xFFFFFF);
    b.Canvas().FillRect(TRect{0, 0, 300, 60});
    cl.Paint(b.Canvas());
    int32_t right = -1;
    for (int32_t y = os.gp(14); y < os.gp(26) - 1; ++y)
      for (int32_t x = 2; x < cl.leftMargin; ++x)
        if (b.Canvas().Pixel(x, y) != b.Canvas().Pixel(cl.leftMargin - 2, os.gp(14)))
          right = std::max(right, x);
    return right;
  };
  const int32_t one = lineRight(1), two = lineRight(2);
  EXPECT_GT(one, 10);
  EXPECT_LT(one, two - 2) << "\"record\" for one row";
  delete g;
}
