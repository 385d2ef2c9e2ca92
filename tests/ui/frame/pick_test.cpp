// The picking service: its unit routines, the own window's open, save and
// folder requests (driven from a delayed step while the modal form shows),
// tables of workbooks, previews and the second front end TwinPick.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/screen.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_pickWin.h"
#include "ui/frame/r_pick_buttons.h"
#include "ui/frame/r_pick_parts.h"

using namespace korvane;

namespace picktest {

template <class F> bool waitFor(F done, int ms = 5000) {
  const uint32_t until = Application().TickCount() + uint32_t(ms);
  while (!done()) {
    if (Application().TickCount() > until) return false;
    Application().HandleMessage();
  }
  return true;
}

bSet types(std::initializer_list<int32_t> codes) {
  bSet s;
  for (int32_t c : codes) s.set(size_t(c));
  return s;
}

void touch(const std::string& path, const std::string& bytes = "x") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  kvtest::writeFile(path, bytes);
}

// A little-endian TIFF of 4 x 2 grey pixels of the given bits per sample.
std::string greyTiff(uint16_t bits) {
  std::string b = std::string("II*\0", 4);
  const auto u16 = [&](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  const uint32_t pixelsBytes = 4 * 2 * bits / 8;
  u32(8);
  const uint16_t n = 9;
  u16(n);
  const uint32_t dataAt = 8 + 2 + n * 12 + 4;
  const auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    u16(tag), u16(type), u32(1);
    if (type == 3)
      u16(uint16_t(value)), u16(0);
    else
      u32(value);
  };
  entry(256, 3, 4);           // width
  entry(257, 3, 2);           // height
  entry(258, 3, bits);        // bits per sample
  entry(259, 3, 1);           // no compression
  entry(262, 3, 1);           // black is zero
  entry(273, 4, dataAt);      // strip offset
  entry(277, 3, 1);           // samples per pixel
  entry(278, 3, 2);           // rows per strip
  entry(279, 4, pixelsBytes); // strip bytes
  u32(0);
  b += std::string(pixelsBytes, '\x40');
  return b;
}

// A folder any user may enter below /tmp (the run's own root is private).
struct OpenDir {
  OpenDir() {
    char tmpl[] = "/tmp/kv-pick-XXXXXX";
    if (::mkdtemp(tmpl)) {
      ::chmod(tmpl, 0777);
      dir = std::string(tmpl) + "/";
    }
  }
  ~OpenDir() {
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
      if (e.is_directory(ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

// Runs step with the effective user "nobody" when the run is root, so that
// folder permissions count.
template <class F> auto asNobody(F step) {
  const bool root = ::geteuid() == 0;
  const bool switched = root && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  auto r = step();
  if (switched) {
    (void)::seteuid(0);
    (void)::setegid(0);
  }
  return r;
}

// The recent-files store in memory and the table listers, installed for
// each test; the picker window is driven from a delayed step.
class PickTest : public kvframe::FrameTest {
protected:
  void SetUp() override {
    kvframe::FrameTest::SetUp();
    dir = kvtest::freshDir("pick");
    useWindows = false;
    pickRecent.getrecent = [this](const std::string& g) {
      auto it = folders.find(g);
      return it == folders.end() ? std::string() : it->second;
    };
    pickRecent.setRecent = [this](const std::string& g, const std::string& f) { folders[g] = f; };
    pickRecent.add = [this](const std::string& g, const std::string& f) {
      added.push_back(g + ">" + f);
    };
    pickQuestion = [this](int32_t, int32_t, const std::string& q) {
      asked.push_back(q);
      return answer;
    };
    pickNotice = [this](const std::string& t) { notices.push_back(t); };
    getSheets = [this](const std::string& f, std::vector<std::string>& out) {
      out = sheets[osFiles().ExtractFileName(f)];
      return true;
    };
  }
  void TearDown() override {
    pickRecent = {};
    getSheets = nullptr;
    pickGpkgLayers = nullptr;
    openDrawingPreview = nullptr;
    openShapePreview = nullptr;
    pickQuestion = [](int32_t x, int32_t y, const std::string& q) { return AreYouSure(x, y, q); };
    pickNotice = [](const std::string& t) { errmsg(t); };
    useWindows = false;
    kvframe::FrameTest::TearDown();
  }

  // Runs step once the picker's window shows (its list filled); OK or Cancel
  // follows by step's answer. A step that fails cancels.
  void drive(Tpick& p, std::function<bool(Tpick&)> step) {
    stepRan = false;
    Application().CallLater(20, [&p, step, this] {
      const bool shown = waitFor([&] { return p.Showing() && p.fileList && p.dlg; });
      if (!shown) return;
      stepRan = true;
      if (step(p) && p.dlg->okbut->enabled())
        p.dlg->ok();
      else
        p.dlg->cancel();
    });
  }
  // Chooses the type-list row of a file type as a click does.
  void chooseType(Tpick& p, int32_t code) {
    for (int32_t i = 0; i < p.typeBox->Count(); ++i)
      if (p.typeBox->getID(i) == code) p.typeBox->SetItemIndex(i);
    p.doClick(p.typeBox);
  }
  int32_t row(Tpick& p, const std::string& name) { return p.fileList->findCaption(name); }
  void click(Tpick& p, const std::string& name) {
    const int32_t i = row(p, name);
    ASSERT_GE(i, 0) << name;
    p.fileList->selectRow(i, false);
  }

  std::string dir;
  std::map<std::string, std::string> folders;
  std::vector<std::string> added, asked, notices;
  std::map<std::string, std::vector<std::string>> sheets;
  bool answer = false;
  bool stepRan = false;
};

} // namespace picktest

using namespace picktest;

TEST_F(PickTest, extStrJoinsInCodeOrder) {
  struct Case {
    const char* id;
    bSet set;
    const char* want;
  } cases[] = {
      {"ext-1 empty", types({}), ""},
      {"ext-2 one", types({file_shp}), "*.shp"},
      {"ext-3 two", types({file_shp, file_dra}), "dra,shp"},
      {"ext-4 any", types({file_any, file_dra}), "dra,*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(extStr(c.set), c.want);
  }
}

TEST_F(PickTest, overwriteAsksWithTheFullNameUnlessAllowed) {
  const std::string f = dir + "sub/old.dra";
  touch(f);
  answer = false;
  EXPECT_TRUE(OverwriteOK(5, 5, dir + "sub/new.dra"));
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(OverwriteOK(5, 5, f));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "\"" + f + "\" already exists. Overwrite?");
  answer = true;
  EXPECT_TRUE(OverwriteOK(5, 5, f));
  settings().writestring("settings", "allow overwrite", "yes");
  asked.clear();
  answer = false;
  EXPECT_TRUE(OverwriteOK(5, 5, f));
  EXPECT_TRUE(asked.empty());
  Tpick p(nullptr);
  EXPECT_TRUE(p.allowOverwrite);
  settings().writestring("settings", "allow overwrite", "no");
}

TEST_F(PickTest, askTableAnswersOneSheetAndPicksFromSeveral) {
  sheets["one.xlsx"] = {"Only"};
  sheets["none.xlsx"] = {};
  sheets["two.xlsx"] = {"First", "Second"};
  bool popped = false;
  // A list that shows when it should not is cancelled and noted.
  const auto watch = [&](int32_t choose) {
    Application().CallLater(20, [&popped, choose] {
      TPopList2* pop = nullptr;
      if (!waitFor(
              [&] {
                pop = dynamic_cast<TPopList2*>(Application().ActiveForm());
                return pop && pop->Showing();
              },
              1500))
        return;
      popped = true;
      EXPECT_EQ(pop->caption, "Choose table");
      if (choose >= 0) pop->lb->SetItemIndex(choose);
      pop->SetModalResult(choose >= 0 ? mrOk : mrCancel);
    });
  };
  EXPECT_EQ(askTable(dir + "one.xlsx", 10, 10), "Only");
  EXPECT_EQ(askTable(dir + "none.xlsx", 10, 10), "");
  EXPECT_EQ(askTable(dir + "plain.dra", 10, 10), "");
  EXPECT_FALSE(popped);
  watch(1);
  EXPECT_EQ(askTable(dir + "two.xlsx", 40, 30), "Second");
  EXPECT_TRUE(popped);
  popped = false;
  watch(-1);
  EXPECT_EQ(askTable(dir + "two.xlsx", 40, 30), "");
  EXPECT_TRUE(popped);
  // GeoPackages go through their own lister.
  pickGpkgLayers = [](const std::string&, std::vector<std::string>& out) {
    out = {"roads"};
    return true;
  };
  EXPECT_EQ(askTable(dir + "db.gpkg", 0, 0), "roads");
}

// An open of one type through the own window: the list holds only that
// type's files, OK gives the full name, multiname and the recorded group.
TEST_F(PickTest, ownOpenListsTheTypeAndRecordsTheChoice) {
  touch(dir + "maps/a.dra");
  touch(dir + "maps/b.dra");
  touch(dir + "maps/c.shp");
  touch(dir + "maps/noext");
  std::filesystem::create_directories(dir + "maps/sub.dra");
  folders["layers"] = dir + "maps/";
  Tpick p(nullptr);
  std::vector<std::string> listed;
  bool okBefore = true;
  drive(p, [&](Tpick& p) {
    for (const TdirRow& r : p.fileList->rows) listed.push_back(r.caption);
    okBefore = p.dlg->okbut->enabled();
    click(p, "b.dra");
    return true;
  });
  EXPECT_TRUE(p.Open("layers", file_dra));
  EXPECT_TRUE(stepRan);
  EXPECT_EQ(listed, (std::vector<std::string>{"a.dra", "b.dra"}));
  EXPECT_FALSE(okBefore);
  EXPECT_EQ(p.filename(), dir + "maps/b.dra");
  EXPECT_EQ(p.multiname(), dir + "maps/|b.dra");
  EXPECT_EQ(p.option, 3);
  EXPECT_EQ(folders["layers"], dir + "maps/");
  EXPECT_EQ(added, (std::vector<std::string>{"layers>" + dir + "maps/b.dra"}));

  // Cancel records nothing and fails.
  added.clear();
  Tpick q(nullptr);
  drive(q, [](Tpick&) { return false; });
  EXPECT_FALSE(q.Open("layers", file_dra));
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(q.filename(), "");
  EXPECT_EQ(q.multiname(), "");

  // Without a group the type's extension is the group.
  added.clear();
  folders["dra"] = dir + "maps/";
  Tpick r(nullptr);
  drive(r, [&](Tpick& r) {
    click(r, "a.dra");
    return true;
  });
  ASSERT_TRUE(r.Open(file_dra));
  EXPECT_EQ(added, (std::vector<std::string>{"dra>" + dir + "maps/a.dra"}));
}

TEST_F(PickTest, ownOpenOfSeveralFilesGivesMultinameAndRecordsEach) {
  touch(dir + "m/a.dra");
  touch(dir + "m/b.dra");
  touch(dir + "m/c.dra");
  folders["multi"] = dir + "m/";
  Tpick p(nullptr);
  p.multiselect = true;
  std::string caption;
  drive(p, [&](Tpick& p) {
    caption = p.dlg->Caption();
    p.fileList->selectRow(row(p, "a.dra"), false);
    p.fileList->selectRow(row(p, "c.dra"), true);
    return true;
  });
  ASSERT_TRUE(p.Open("multi", file_dra));
  EXPECT_EQ(caption, "Choose file or files of type \"dra\"");
  EXPECT_EQ(p.files(), (std::vector<std::string>{"a.dra", "c.dra"}));
  EXPECT_EQ(p.filename(), dir + "m/a.dra");
  EXPECT_EQ(p.multiname(), dir + "m/|a.dra|c.dra");
  EXPECT_EQ(added,
            (std::vector<std::string>{"multi>" + dir + "m/a.dra", "multi>" + dir + "m/c.dra"}));
}

// Several types: the type list in ascending code order, the first selected
// and its extension the filter; a workbook lists its sheets.
TEST_F(PickTest, ownOpenOfSeveralTypesListsTypesAndTables) {
  touch(dir + "d/book.xlsx");
  touch(dir + "d/plain.csv");
  touch(dir + "d/x.dra");
  sheets["book.xlsx"] = {"Sheet1", "Sheet2"};
  folders["tables"] = dir + "d/";
  const int32_t csv = osFileTypes().getFileType("a.csv");
  ASSERT_GT(csv, 0);
  Tpick p(nullptr);
  std::vector<int32_t> ids;
  std::vector<std::string> listed, tableRows, csvRows;
  std::string tableAfterDefault;
  drive(p, [&](Tpick& p) {
    for (int32_t i = 0; i < p.typeBox->Count(); ++i) ids.push_back(p.typeBox->getID(i));
    for (const TdirRow& r : p.fileList->rows) listed.push_back(r.caption);
    chooseType(p, file_xlsx);
    click(p, "book.xlsx");
    for (int32_t i = 0; i < p.tableList->Count(); ++i) tableRows.push_back(p.tableList->Strings(i));
    EXPECT_EQ(p.table(), "Sheet1");
    chooseType(p, csv);
    click(p, "plain.csv");
    for (int32_t i = 0; i < p.tableList->Count(); ++i) csvRows.push_back(p.tableList->Strings(i));
    p.chooseTable(0);
    tableAfterDefault = p.table();
    chooseType(p, file_xlsx);
    click(p, "book.xlsx");
    p.chooseTable(1);
    return true;
  });
  ASSERT_TRUE(p.Open("tables", types({file_xlsx, csv})));
  const int32_t lo = std::min(csv, file_xlsx), hi = std::max(csv, file_xlsx);
  EXPECT_EQ(ids, (std::vector<int32_t>{lo, hi}));
  EXPECT_EQ(listed, (std::vector<std::string>{lo == csv ? "plain.csv" : "book.xlsx"}));
  EXPECT_EQ(tableRows, (std::vector<std::string>{"Sheet1", "Sheet2"}));
  EXPECT_EQ(csvRows, (std::vector<std::string>{"default table"}));
  EXPECT_EQ(tableAfterDefault, "");
  EXPECT_EQ(p.table(), "Sheet2");
  EXPECT_EQ(p.filename(), dir + "d/book.xlsx");
  EXPECT_EQ(added, (std::vector<std::string>{"tables>" + dir + "d/book.xlsx[Sheet2]"}));
}

// The type and the table follow the row pressed, also when the platform
// takes the press as the second of a double click (a press soon after one
// near the same place, even in another window), which selects the row
// without a click; the arrow keys choose a type as well.
TEST_F(PickTest, theTypeAndTableFollowThePressedRowAlsoAsADoubleClick) {
  touch(dir + "d/pts.dbf");
  touch(dir + "d/owners.db");
  touch(dir + "d/book.xlsx");
  sheets["book.xlsx"] = {"Sheet1", "Sheet2"};
  folders["databases"] = dir + "d/";
  const int32_t csv = osFileTypes().getFileType("a.csv");
  // Presses row `index` of a list of the picker's window as the second click
  // of a double click.
  const auto press = [](Tpick& p, TlistBox& box, int32_t index) {
    const TRect r = box.ItemRect(index);
    const TPoint at =
        p.dlg->ScreenToClient(box.ClientToScreen({r.left + 8, (r.top + r.bottom) / 2}));
    kvframe::button(*p.dlg, at.x, at.y, true, 2);
    kvframe::button(*p.dlg, at.x, at.y, false, 2);
    kvframe::pump();
  };
  const auto rowOf = [](TlistBox& box, int32_t id) {
    for (int32_t i = 0; i < box.Count(); ++i)
      if (box.getID(i) == id) return i;
    return -1;
  };
  const auto listed = [](Tpick& p) {
    std::string out;
    for (const TdirRow& r : p.fileList->rows) out += r.caption + ";";
    return out;
  };
  Tpick p(nullptr);
  std::string first, sqlite, xlsx, byKey;
  drive(p, [&](Tpick& p) {
    first = listed(p);
    press(p, *p.typeBox, rowOf(*p.typeBox, file_sqlite));
    sqlite = listed(p);
    uint16_t down = VK_DOWN;
    p.typeBox->SetFocus();
    p.typeBox->Perform(WM_KEYDOWN, down, 0);
    kvframe::pump();
    xlsx = listed(p);
    // Back to the database, through the keys.
    uint16_t up = VK_UP;
    p.typeBox->Perform(WM_KEYDOWN, up, 0);
    kvframe::pump();
    byKey = listed(p);
    // The workbook's second sheet, chosen by a press taken as a double click.
    press(p, *p.typeBox, rowOf(*p.typeBox, file_xlsx));
    click(p, "book.xlsx");
    press(p, *p.tableList, 1);
    return true;
  });
  ASSERT_TRUE(p.Open("databases", types({file_dbf, csv, file_sqlite, file_xlsx})));
  EXPECT_EQ(first, "pts.dbf;");
  EXPECT_EQ(sqlite, "owners.db;");
  EXPECT_EQ(xlsx, "book.xlsx;");
  EXPECT_EQ(byKey, "owners.db;");
  EXPECT_EQ(p.filename(), dir + "d/book.xlsx");
  EXPECT_EQ(p.table(), "Sheet2");
}

TEST_F(PickTest, previewFollowsTheTypesAndDrawsDrawingsAndBitmaps) {
  // A drawing with a filled square and a line, and a 24-bit red bitmap.
  TgobArray g;
  g.add(o_polyGon, TpolyXyValues{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}});
  g.add(o_line, TpolyXyValues{{{0, 0}, {100, 100}}});
  std::filesystem::create_directories(dir + "p");
  ASSERT_TRUE(SaveDraFile(g, dir + "p/shape.dra"));
  {
    Tbitmap red(8, 8);
    red.Canvas().Brush.Color = TColor(0x0000FF);
    red.Canvas().FillRect(TRect{0, 0, 8, 8});
    ASSERT_TRUE(writeBmp(dir + "p/red.bmp", red.Dib()));
    // Too large: a valid head, the file made longer than 25 MB (sparse).
    ASSERT_TRUE(writeBmp(dir + "p/huge.bmp", red.Dib()));
    std::filesystem::resize_file(dir + "p/huge.bmp", 25000000);
    // Black and white pixels in a checkerboard, larger than the pane: the
    // picture reduced to fit averages them to grey.
    Tbitmap board(1600, 1600);
    for (int32_t y = 0; y < 1600; ++y)
      for (int32_t x = 0; x < 1600; ++x)
        board.Dib().setPixel(x, y, (x + y) % 2 ? TColorRef(0xFFFFFF) : TColorRef(0));
    ASSERT_TRUE(writeBmp(dir + "p/board.bmp", board.Dib()));
  }
  touch(dir + "p/broken.bmp", "BM not really");
  touch(dir + "p/roads.shp", "x");
  class DraSource : public TpreviewSource {
  public:
    explicit DraSource(const std::string& f) : r(f) { x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2; }
    bool next(int32_t& kind, TpolyXyValues& xy) override {
      if (!r.getnext()) return false;
      kind = r.obType == o_polyGon ? 6 : r.obType == o_point ? 1 : 2;
      xy = r.xy;
      return true;
    }
    TveryFastDra r;
  };
  openDrawingPreview = [](const std::string& f) -> std::unique_ptr<TpreviewSource> {
    return std::make_unique<DraSource>(f);
  };
  // Shapefiles come through their own source: three points here.
  class PointSource : public TpreviewSource {
  public:
    PointSource() { x2 = y2 = 10; }
    bool next(int32_t& kind, TpolyXyValues& xy) override {
      if (n == 3) return false;
      kind = 1;
      xy = {{{double(n * 4), double(n * 4)}}};
      ++n;
      return true;
    }
    int n = 0;
  };
  openShapePreview = [](const std::string&) -> std::unique_ptr<TpreviewSource> {
    return std::make_unique<PointSource>();
  };
  folders["pv"] = dir + "p/";
  // Counts pixels of a colour in the pane's bitmap (0x00BBGGRR).
  const auto countColour = [](Tbitmap& bm, uint32_t bgr) {
    int32_t n = 0;
    for (int32_t y = 0; y < bm.Height(); ++y)
      for (int32_t x = 0; x < bm.Width(); ++x)
        n += (uint32_t(bm.Canvas().Pixel(x, y)) & 0xFFFFFF) == bgr;
    return n;
  };
  // Pixels of a grey between 100 and 160 in every channel.
  const auto countGrey = [](Tbitmap& bm) {
    int32_t n = 0;
    for (int32_t y = 0; y < bm.Height(); ++y)
      for (int32_t x = 0; x < bm.Width(); ++x) {
        const uint32_t c = uint32_t(bm.Canvas().Pixel(x, y));
        bool in = true;
        for (int32_t k = 0; k < 3; ++k)
          in &= ((c >> (8 * k)) & 255) > 100 && ((c >> (8 * k)) & 255) < 160;
        n += in;
      }
    return n;
  };
  int32_t grey = 0, redPixels = 0, boardGrey = 0, drawObjects = 0, brokenObjects = -1,
          shapeObjects = 0;
  bool huge = false;
  bool paneShown = false;
  Tpick p(nullptr);
  drive(p, [&](Tpick& p) {
    paneShown = p.pp->Visible() && p.pp->Width() > 50;
    click(p, "shape.dra");
    drawObjects = p.pp->objects;
    grey = countColour(*p.pp->bm, 0xDCDCDC);
    chooseType(p, file_bmp);
    click(p, "red.bmp");
    redPixels = countColour(*p.pp->bm, 0x0000FF);
    click(p, "board.bmp");
    boardGrey = countGrey(*p.pp->bm);
    click(p, "huge.bmp");
    huge = p.pp->tooLarge;
    click(p, "broken.bmp");
    brokenObjects = p.pp->objects;
    chooseType(p, file_shp);
    click(p, "roads.shp");
    shapeObjects = p.pp->objects;
    return false;
  });
  EXPECT_FALSE(p.Open("pv", types({file_dra, file_bmp, file_shp})));
  EXPECT_TRUE(stepRan);
  EXPECT_TRUE(paneShown);
  EXPECT_EQ(drawObjects, 2);
  EXPECT_GT(grey, 1000);
  EXPECT_GT(redPixels, 1000);
  EXPECT_GT(boardGrey, 10000);
  EXPECT_TRUE(huge);
  EXPECT_EQ(brokenObjects, 0);
  EXPECT_EQ(shapeObjects, 3);

  // Any other type hides the pane.
  Tpick q(nullptr);
  bool otherShown = true;
  drive(q, [&](Tpick& q) {
    otherShown = q.pp->Visible();
    return false;
  });
  EXPECT_FALSE(q.Open("pv", types({file_dra, file_bmp, file_xlsx})));
  EXPECT_TRUE(stepRan);
  EXPECT_FALSE(otherShown);
}

TEST_F(PickTest, sixteenBitTiffIsRefused) {
  touch(dir + "t/deep.tif", greyTiff(16));
  touch(dir + "t/plain.tif", greyTiff(8));
  folders["img"] = dir + "t/";
  for (const auto& [name, ok] : {std::pair{"deep.tif", false}, std::pair{"plain.tif", true}}) {
    SCOPED_TRACE(name);
    notices.clear();
    Tpick p(nullptr);
    const std::string n = name;
    drive(p, [&, n](Tpick& p) {
      click(p, n);
      return true;
    });
    EXPECT_EQ(p.Open("img", file_tiff), ok);
    EXPECT_EQ(notices, ok ? std::vector<std::string>{}
                          : std::vector<std::string>{"this TIF sub-format not supported"});
  }
}

// The typed name of a save: the first accepted extension is added unless the
// name already ends in "." and an accepted one; with several types the
// chosen one of the type list is the accepted one.
TEST_F(PickTest, savedNamesGetTheFirstAcceptedExtension) {
  std::filesystem::create_directories(dir + "s");
  folders["plans"] = dir + "s/";
  struct Case {
    const char* id;
    const char* typed;
    const char* want;
  } cases[] = {
      {"save-1 bare", "plan", "plan.dra"},          {"save-2 dot", "plan.", "plan.dra"},
      {"save-3 accepted", "plan.dra", "plan.dra"},  {"save-4 upper", "plan.DRA", "plan.DRA"},
      {"save-5 other", "plan.shp", "plan.shp.dra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tpick p(nullptr);
    const std::string typed = c.typed;
    drive(p, [typed](Tpick& p) {
      p.saveedit->setText(typed);
      p.nameTyped();
      return true;
    });
    ASSERT_TRUE(p.Save("plans", file_dra));
    EXPECT_EQ(p.filename(), dir + "s/" + c.want);
    EXPECT_EQ(p.option, 4);
    EXPECT_EQ(folders["plans"], dir + "s/");
  }
  // A save of several types: the chosen type's extension is added unless
  // the name ends in that of any type offered.
  struct TypedCase {
    const char* id;
    int32_t chosen;
    const char* typed;
    const char* want;
  } typedCases[] = {
      {"save-6 chosen", file_shp, "plan", "plan.shp"},
      {"save-7 first", file_dra, "plan", "plan.dra"},
      {"save-8 offered", file_dra, "plan.shp", "plan.shp"},
      {"save-9 offered upper", file_shp, "plan.DRA", "plan.DRA"},
      {"save-10 not offered", file_shp, "plan.txt", "plan.txt.shp"},
  };
  for (const TypedCase& c : typedCases) {
    SCOPED_TRACE(c.id);
    Tpick p(nullptr);
    const std::string typed = c.typed;
    drive(p, [&](Tpick& p) {
      chooseType(p, c.chosen);
      p.saveedit->setText(typed);
      p.nameTyped();
      return true;
    });
    ASSERT_TRUE(p.Save("plans", types({file_dra, file_shp})));
    EXPECT_EQ(p.filename(), dir + "s/" + c.want);
  }
  EXPECT_TRUE(asked.empty());
}

// Return in the name box answers as the OK button does, in a save as in an open.
TEST_F(PickTest, returnInTheNameBoxAnswersAsOk) {
  std::filesystem::create_directories(dir + "s");
  touch(dir + "s/old.dra");
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    folders["plans"] = dir + "s/";
    Tpick p(nullptr);
    bool byReturn = false;
    drive(p, [&](Tpick& p) {
      p.saveedit->SetFocus();
      p.saveedit->setText(save ? "plan" : "old");
      p.nameTyped();
      kvui::tap(*p.dlg, SDLK_RETURN);
      Application().ProcessMessages();
      byReturn = p.dlg->ModalResult() == mrOk;
      return true;
    });
    ASSERT_TRUE(save ? p.Save("plans", file_dra) : p.Open("plans", file_dra));
    EXPECT_TRUE(byReturn);
    EXPECT_EQ(p.filename(), dir + (save ? "s/plan.dra" : "s/old.dra"));
  }
}

// A typed absolute path is taken as typed, not joined to the folder shown;
// its folder is the one checked and remembered.
TEST_F(PickTest, aTypedAbsolutePathIsTakenAsTyped) {
  std::filesystem::create_directories(dir + "s");
  std::filesystem::create_directories(dir + "abs");
  folders["plans"] = dir + "s/";
  const struct {
    const char* id;
    std::string typed, want;
  } cases[] = {
      {"absolute", dir + "abs/far", dir + "abs/far.dra"},
      {"absolute with extension", dir + "abs/far.dra", dir + "abs/far.dra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tpick p(nullptr);
    const std::string typed = c.typed;
    drive(p, [typed](Tpick& p) {
      p.saveedit->setText(typed);
      p.nameTyped();
      return true;
    });
    ASSERT_TRUE(p.Save("plans", file_dra));
    EXPECT_EQ(p.filename(), c.want);
    EXPECT_EQ(folders["plans"], dir + "abs/");
  }
}

// Beside a control with a group and one file type: the type's extension,
// not a set read from the type's number (20 once meant types 2 and 4).
TEST_F(PickTest, saveBesideAControlWithAGroupTakesTheOneType) {
  std::filesystem::create_directories(dir + "s");
  folders["plans"] = dir + "s/";
  Tform host(TWindowKind::wkNormal);
  host.SetBounds(100, 100, 200, 100);
  Tbutton* b = new Tbutton(&host);
  b->SetBounds(10, 10, 40, 20);
  host.Show();
  kvframe::pump();
  for (const int32_t type : {file_dra, file_shp}) {
    SCOPED_TRACE(type);
    Tpick p(nullptr);
    drive(p, [](Tpick& p) {
      p.saveedit->setText("plan");
      p.nameTyped();
      return true;
    });
    ASSERT_TRUE(p.Save(b, "plans", type));
    EXPECT_EQ(p.filename(), dir + "s/plan." + osFileTypes().getEXT(type));
  }
}

TEST_F(PickTest, saveBesideAControlUsesTheExtensionsAsGroupAndAsksBeforeReplacing) {
  touch(dir + "g/roads.shp");
  folders["shp,gpkg"] = dir + "g/";
  Tform host(TWindowKind::wkNormal);
  host.SetBounds(100, 100, 200, 100);
  Tbutton* b = new Tbutton(&host);
  b->SetBounds(10, 10, 40, 20);
  host.Show();
  kvframe::pump();
  Tpick p(nullptr);
  drive(p, [](Tpick& p) {
    p.saveedit->setText("roads");
    p.nameTyped();
    return true;
  });
  answer = true;
  ASSERT_TRUE(p.Save(b, types({file_shp, file_gpkg})));
  EXPECT_EQ(p.filename(), dir + "g/roads.shp");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "\"" + dir + "g/roads.shp\" already exists. Overwrite?");
  EXPECT_EQ(added, (std::vector<std::string>{"shp,gpkg>" + dir + "g/roads.shp"}));
  // Refused: the request fails and nothing is recorded.
  added.clear();
  answer = false;
  Tpick q(nullptr);
  drive(q, [](Tpick& q) {
    q.saveedit->setText("roads.shp");
    q.nameTyped();
    return true;
  });
  EXPECT_FALSE(q.Save(b, types({file_shp, file_gpkg})));
  EXPECT_TRUE(added.empty());
}

TEST_F(PickTest, saveIntoAFolderThatCannotBeWrittenFails) {
  OpenDir pub;
  ASSERT_FALSE(pub.dir.empty());
  const std::string locked = pub.dir + "locked/";
  std::filesystem::create_directories(locked);
  ::chmod(locked.c_str(), 0555);
  folders["plans"] = locked;
  Tpick p(nullptr);
  std::string at;
  drive(p, [&](Tpick& p) {
    p.saveedit->setText("plan");
    p.nameTyped();
    at = p.path() + (p.dlg->okbut->enabled() ? " ok" : " disabled");
    return true;
  });
  const bool saved = asNobody([&] { return p.Save("plans", file_dra); });
  EXPECT_EQ(at, locked + " ok");
  EXPECT_FALSE(saved);
  EXPECT_EQ(notices, (std::vector<std::string>{"\"" + locked + "\" can not be written to"}));
  EXPECT_TRUE(added.empty());
}

// An open's name box: a typed name, with or without its extension and in
// any case, chooses its row; a typed path chooses a file in another folder
// (shown first); a name that does not exist, or a file of a type not
// offered, is reported and the window stays up.
TEST_F(PickTest, anOpenTakesATypedNameOrPath) {
  touch(dir + "t/roads.dra");
  touch(dir + "t/Rivers.dra");
  touch(dir + "t/notes.txt");
  touch(dir + "t/sub/inner.dra");
  touch(dir + "far/lakes.dra");
  const struct {
    const char* id;
    std::string typed, want, notice;
  } cases[] = {
      {"name", "roads.dra", dir + "t/roads.dra", ""},
      {"no extension", "roads", dir + "t/roads.dra", ""},
      {"other case", "RIVERS.dra", dir + "t/Rivers.dra", ""},
      {"relative path", "sub/inner.dra", dir + "t/sub/inner.dra", ""},
      {"absolute path", dir + "far/lakes", dir + "far/lakes.dra", ""},
      {"parent", "../far/lakes.dra", dir + "far/lakes.dra", ""},
      {"missing", "gone", "", "\"gone\" does not exist"},
      {"missing folder", dir + "none/x.dra", "", "\"" + dir + "none/x.dra\" does not exist"},
      {"type not offered", "notes.txt", "", "\"notes.txt\" is not a file of type \"dra\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    folders["typed"] = dir + "t/";
    notices.clear();
    added.clear();
    Tpick p(nullptr);
    bool okUp = false;
    drive(p, [&](Tpick& p) {
      p.saveedit->setText(c.typed);
      p.nameTyped();
      okUp = p.dlg->okbut->enabled();
      return p.takeTypedName();
    });
    const bool opened = p.Open("typed", file_dra);
    EXPECT_TRUE(okUp);
    EXPECT_EQ(opened, !c.want.empty());
    EXPECT_EQ(notices,
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
    if (!opened) continue;
    EXPECT_EQ(p.filename(), c.want);
    EXPECT_EQ(folders["typed"], osFiles().ExtractFilePath(c.want));
    EXPECT_EQ(added, (std::vector<std::string>{"typed>" + c.want}));
  }
}

// Typing chooses the row as it goes; a typed folder is moved to; a clicked
// row fills the box, which a move to another folder empties again; a file of
// another offered type switches the type list to its type.
TEST_F(PickTest, theOpensNameBoxFollowsTypingClicksAndFolders) {
  touch(dir + "t/roads.dra");
  touch(dir + "t/c.shp");
  touch(dir + "t/sub/inner.dra");
  folders["typed"] = dir + "t/";
  Tpick p(nullptr);
  bool moved = false, okAfterMove = true, liveRow = false;
  std::string boxAfterClick, boxAfterMove;
  std::vector<std::string> liveFiles;
  drive(p, [&](Tpick& p) {
    p.saveedit->setText("ROA");
    p.nameTyped();
    liveRow = p.fileList->itemIndex >= 0 || !p.files().empty();
    p.saveedit->setText(dir + "t/sub");
    p.nameTyped();
    moved = !p.takeTypedName() && p.path() == dir + "t/sub/" && p.saveedit->text().empty();
    click(p, "inner.dra");
    boxAfterClick = p.saveedit->text();
    p.setPath(dir + "t/");
    boxAfterMove = p.saveedit->text();
    okAfterMove = p.dlg->okbut->enabled();
    p.saveedit->setText("ROADS");
    p.nameTyped();
    liveFiles = p.files();
    return p.takeTypedName();
  });
  ASSERT_TRUE(p.Open("typed", file_dra));
  EXPECT_FALSE(liveRow);
  EXPECT_TRUE(moved);
  EXPECT_EQ(boxAfterClick, "inner.dra");
  EXPECT_EQ(boxAfterMove, "");
  EXPECT_FALSE(okAfterMove);
  EXPECT_EQ(liveFiles, (std::vector<std::string>{"roads.dra"}));
  EXPECT_EQ(p.filename(), dir + "t/roads.dra");

  Tpick q(nullptr);
  std::string ext;
  drive(q, [&](Tpick& q) {
    q.saveedit->setText("c.shp");
    q.nameTyped();
    const bool took = q.takeTypedName();
    ext = q.ext();
    return took;
  });
  ASSERT_TRUE(q.Open("typed", types({file_dra, file_shp})));
  EXPECT_EQ(q.filename(), dir + "t/c.shp");
  EXPECT_EQ(ext, ",shp,");
  EXPECT_TRUE(notices.empty());
}

TEST_F(PickTest, clipboardNamesAreFoundAndTheDividerKeepsItsRange) {
  touch(dir + "c/one.dra");
  touch(dir + "c/Two.dra");
  touch(dir + "e/far.dra");
  folders["clip"] = dir + "c/";
  Tpick p(nullptr);
  std::vector<std::string> found;
  int32_t kept = 0, moved = 0, widened = 0;
  drive(p, [&](Tpick& p) {
    Clipboard().SetAsText("two.dra");
    if (p.findFromClipboard()) found.push_back(p.path() + p.files().at(0));
    Clipboard().SetAsText(dir + "e/far.dra");
    if (p.findFromClipboard()) found.push_back(p.path() + p.files().at(0));
    Clipboard().SetAsText(dir + "e/gone.dra");
    if (p.findFromClipboard()) found.push_back("gone");
    const int32_t before = p.xdivide;
    p.dividerTo(osScreen().gp(120));
    kept = p.xdivide == before;
    p.dividerTo(osScreen().gp(300));
    moved = p.xdivide;
    const int32_t narrow = p.Width();
    p.toggleWide();
    widened = p.Width() - narrow;
    return true;
  });
  ASSERT_TRUE(p.Open("clip", file_dra));
  EXPECT_EQ(found, (std::vector<std::string>{dir + "c/Two.dra", dir + "e/far.dra"}));
  EXPECT_EQ(p.filename(), dir + "e/far.dra");
  EXPECT_TRUE(kept);
  EXPECT_EQ(moved, osScreen().gp(300));
  EXPECT_EQ(settings().readInteger("settings", "picker divider", 0), osScreen().gp(300));
  EXPECT_EQ(widened, osScreen().gp(250));
  EXPECT_EQ(settings().readString("settings", "show picker wide", ""), "yes");
  EXPECT_TRUE(Tpick(nullptr).withExtrawidth);
  settings().writestring("settings", "show picker wide", "no");
}

TEST_F(PickTest, chooseDirRecordsTheFolderUnderTheGroup) {
  std::filesystem::create_directories(dir + "f/inner");
  folders["dirs"] = dir + "f/inner/";
  Tpick p(nullptr);
  drive(p, [](Tpick&) { return true; });
  ASSERT_TRUE(p.chooseDir("dirs"));
  EXPECT_EQ(p.path(), dir + "f/inner/");
  EXPECT_EQ(p.option, 1);
  Tpick q(nullptr);
  q.setInitialdir(dir + "f/");
  drive(q, [](Tpick&) { return true; });
  ASSERT_TRUE(q.chooseDir("dirs", file_dra));
  EXPECT_EQ(q.option, 2);
  EXPECT_EQ(folders["dirs"], dir + "f/");
}

// The second front end: TwinPick over the toolkit's dialog.
TEST_F(PickTest, twinPickFilterListsTypesInOrderWithAnyFile) {
  TwinPick w;
  w.addType(file_dra);
  w.addType(file_shp);
  w.addType(file_any);
  const std::string f = w.filterText();
  const std::string want = osFileTypes().fileDescription(file_dra) + std::string("\0*.dra\0", 7) +
                           osFileTypes().fileDescription(file_shp) + std::string("\0*.shp\0", 7) +
                           "Any file (*.*)" + std::string("\0*.*\0\0", 6);
  EXPECT_EQ(f, want);
  TwinPick empty;
  EXPECT_EQ(empty.filterText(), std::string(1, '\0'));
}

TEST_F(PickTest, windowsPathOpensWithTypesInOrderAndWritesLastPath) {
  useWindows = true;
  touch(dir + "w/a.shp");
  touch(dir + "w/b.dra");
  settings().writestring("settings", "last path", dir + "w/");
  Tpick p(nullptr);
  std::vector<int32_t> ids;
  int32_t selected = -1;
  p.onWinShowing = [&](TfilePicker& fp) {
    if (!waitFor([&] { return fp.Showing() && fp.dl && fp.typeBox; })) return;
    for (int32_t i = 0; i < fp.typeBox->Count(); ++i) ids.push_back(fp.typeBox->getID(i));
    selected = fp.typeBox->getItemId();
    const int32_t r = fp.dl->findCaption("b.dra");
    if (r >= 0) fp.dl->selectRow(r, false);
    fp.okClicked();
  };
  ASSERT_TRUE(p.Open("w", types({file_shp, file_dra})));
  EXPECT_EQ(ids, (std::vector<int32_t>{file_dra, file_shp, picker_alltypes}));
  EXPECT_EQ(selected, file_dra);
  EXPECT_EQ(p.filename(), dir + "w/b.dra");
  EXPECT_EQ(p.multiname(), dir + "w/|b.dra");
  EXPECT_EQ(settings().readString("settings", "last path", ""), dir + "w/");
  EXPECT_EQ(added, (std::vector<std::string>{"w>" + dir + "w/b.dra"}));

  // A typed name without extension gets the lowest code's.
  Tpick s(nullptr);
  s.onWinShowing = [&](TfilePicker& fp) {
    if (!waitFor([&] { return fp.Showing() && fp.edit; })) return;
    fp.edit->setText("new");
    fp.okClicked();
  };
  ASSERT_TRUE(s.Save("w", types({file_shp, file_dra})));
  EXPECT_EQ(s.filename(), dir + "w/new.dra");

  // A workbook: one sheet is taken without asking; none fails the open,
  // records nothing and leaves the name readable.
  touch(dir + "w/one.xlsx");
  touch(dir + "w/none.xlsx");
  sheets["one.xlsx"] = {"Only"};
  for (const std::string name : {"one.xlsx", "none.xlsx"}) {
    SCOPED_TRACE(name);
    added.clear();
    Tpick b(nullptr);
    b.onWinShowing = [&, name](TfilePicker& fp) {
      if (!waitFor([&] { return fp.Showing() && fp.dl; })) return;
      const int32_t r = fp.dl->findCaption(name);
      if (r >= 0) fp.dl->selectRow(r, false);
      fp.okClicked();
    };
    const bool one = name == "one.xlsx";
    EXPECT_EQ(b.Open("w", file_xlsx), one);
    EXPECT_EQ(b.table(), one ? "Only" : "");
    EXPECT_EQ(b.filename(), dir + "w/" + name);
    EXPECT_EQ(added.size(), one ? 1u : 0u);
  }
}

// ---- the file buttons of r_pick ----

namespace picktest {

// The file buttons' recent store in memory, newest first.
struct MemFiles : TrecentFiles {
  std::map<std::string, std::vector<std::string>> groups;
  std::vector<std::string> calls;
  std::vector<std::string> getGroup(const std::string& g) override { return groups[g]; }
  void add(const std::string& g, const std::string& f) override { calls.push_back(g + ">" + f); }
  void addMultifile(const std::string& g, const std::string& l) override {
    calls.push_back(g + "|" + l);
  }
};

class PickButtonTest : public PickTest {
protected:
  void SetUp() override {
    PickTest::SetUp();
    pickRecent.add = nullptr; // files go to the buttons' store
    setRecentFiles(&files);
    host = std::make_unique<Tform>(TWindowKind::wkNormal);
    host->SetBounds(100, 100, 300, 120);
    host->Show();
    kvframe::pump();
    // Every picker a button makes is driven by `step`.
    r_pick::onButtonPicker = [this](Tpick& p) {
      picker = &p;
      drive(p, step);
    };
  }
  void TearDown() override {
    r_pick::onButtonPicker = nullptr;
    setRecentFiles(nullptr);
    host.reset();
    PickTest::TearDown();
  }
  MemFiles files;
  std::unique_ptr<Tform> host;
  std::function<bool(Tpick&)> step;
  Tpick* picker = nullptr;
};

} // namespace picktest

TEST_F(PickButtonTest, openButtonBrowsesThroughThePickerBesideIt) {
  touch(dir + "b/a.dra");
  touch(dir + "b/b.dra");
  folders["layers"] = dir + "b/";
  auto* b = new r_pick::TopenFileButton(host.get(), "layers", file_dra, types({file_dra}));
  b->SetBounds(20, 20, 40, 20);
  std::vector<std::string> results;
  b->onResult = [&](void*) { results.push_back(b->filename()); };
  bool borderless = false;
  TPoint at;
  step = [&](Tpick& p) {
    borderless = p.dlg->BorderStyle() == TBorderStyle::bsNone;
    at = {p.dlg->Left(), p.dlg->Top()};
    click(p, "b.dra");
    return true;
  };
  b->click(); // nothing recent: browses at once
  EXPECT_TRUE(stepRan);
  EXPECT_EQ(results, (std::vector<std::string>{dir + "b/b.dra"}));
  EXPECT_TRUE(borderless);
  const TPoint corner = b->ClientToScreen({b->Width(), 0});
  EXPECT_EQ(at.y, corner.y);
  // The picker recorded the file; the button's at-once browse adds nothing.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"layers>" + dir + "b/b.dra"}));
  // A cancelled browse reports nothing.
  step = [](Tpick&) { return false; };
  b->click();
  EXPECT_EQ(results.size(), 1u);
}

// A button at the screen's right edge opens its picker at full width, its
// file list in view, moved left to lie wholly on the work area (it was cut
// to the room right of the button and showed only its folder tree).
TEST_F(PickButtonTest, aButtonAtTheRightEdgeOpensAWholePickerOnScreen) {
  touch(dir + "e/a.dra");
  folders["edge"] = dir + "e/";
  const TRect wa = Screen().WorkAreaRect();
  host->SetBounds(wa.right - 120, 100, 110, 120);
  kvframe::pump();
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    r_edit::TopenFileButton* b =
        save ? static_cast<r_edit::TopenFileButton*>(
                   new r_pick::TsaveFileButton(host.get(), "edge", file_dra, types({file_dra})))
             : new r_pick::TopenFileButton(host.get(), "edge", file_dra, types({file_dra}));
    b->SetBounds(60, 20, 40, 20);
    TRect shown, list;
    step = [&](Tpick& p) {
      shown = p.dlg->BoundsRect();
      list = p.fileList->BoundsRect();
      return false;
    };
    b->click();
    ASSERT_TRUE(stepRan);
    EXPECT_GE(shown.width(), osScreen().gp(662));
    EXPECT_GE(shown.left, wa.left);
    EXPECT_LE(shown.right, wa.right);
    EXPECT_GT(list.width(), osScreen().gp(200)) << "the file list in view";
    delete b;
  }
}

TEST_F(PickButtonTest, saveButtonOffersItsPrefixAndHintsItsTypes) {
  std::filesystem::create_directories(dir + "s");
  folders["plans"] = dir + "s/";
  auto* b = new r_pick::TsaveFileButton(host.get(), "plans", file_dra, types({file_shp, file_dra}));
  EXPECT_EQ(b->Hint(), "Save: dra,shp");
  b->sourcePrefix = "roads";
  std::string offered, result;
  b->onResult = [&](void*) { result = b->filename(); };
  step = [&](Tpick& p) {
    offered = p.saveedit->text();
    p.nameTyped();
    return true;
  };
  b->click();
  EXPECT_EQ(offered, "roads");
  EXPECT_EQ(result, dir + "s/roads.dra");
}

TEST_F(PickButtonTest, folderButtonRecordsTheFolderAndNeverListsFolders) {
  std::filesystem::create_directories(dir + "f/in");
  touch(dir + "f/some.dra");
  folders["dirs"] = dir + "f/in/";
  auto* b = new TopenDirButton(host.get(), "dirs", file_dra);
  std::string result;
  b->onResult = [&](void*) { result = b->path(); };
  step = [](Tpick&) { return true; };
  files.groups["dirs"] = {dir + "f/", dir + "f/in/"};
  b->click(); // only folders are recent: no menu, browse at once
  EXPECT_TRUE(stepRan);
  EXPECT_EQ(result, dir + "f/in/");
  EXPECT_EQ(files.calls, (std::vector<std::string>{"dirs>" + dir + "f/in/"}));

  // With "clear": the menu holds "Browse" and "clear" only.
  b->withclear = true;
  std::vector<int64_t> ids;
  std::function<void()> poll = [&] {
    if (b->popup && b->popup->menu->LevelWindow(0)) {
      for (auto& it : b->popup->root->items) ids.push_back(it->id);
      b->popup->menu->Dismiss();
      return;
    }
    Application().CallLater(10, poll);
  };
  Application().CallLater(10, poll);
  b->click();
  EXPECT_EQ(ids, (std::vector<int64_t>{3, 1}));
}
