// The style-set utilities panel on the Utilities page in a test window: its
// rows open the style list utility right of the side bar (or close it when a
// CSV list gives no styles), the code list is written without it, and the
// restyle work shows the restyle panel in the page's pop-out over a preview
// that draws the objects outside the criteria ghosted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_draStylePanel.h"
#include "selection/ui/r_gobSelectPage.h"
#include "selection/ui/r_styleUtils.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/utilities/tabs/tabs_dialogs.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/controls/r_wait2.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/tabs/r_stylesPanel.h"
#include "utilities/tabs/r_utilityPage.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanelVariants.h"

using namespace korvane;

namespace {

class StylesPanel : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    Application().Initialize();
    dir = kvtest::freshDir("stylespanel");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 1000, 700);
    page = new TutilityPage(form.get());
    page->SetBounds(0, 0, 1000, 700);
    form->Show();
    engine = std::make_unique<TmicroStyle>("");
    panel = new TstylesPanel(page, engine.get());
    panel->sidepage = page;
    panel->suParent = page;
    panel->preview = page->preview;
    panel->onPickFile = [this](int32_t fileType, bool save, std::string& file) {
      asked.push_back(fileType * (save ? -1 : 1));
      if (answer.empty()) return false;
      file = answer;
      return true;
    };
  }
  void TearDown() override {
    panel->doclose();
    delete panel;
    form.reset();
  }
  std::string dir, answer;
  std::vector<int32_t> asked;
  std::unique_ptr<Tform> form;
  TutilityPage* page = nullptr;
  std::unique_ptr<TmicroStyle> engine;
  TstylesPanel* panel = nullptr;
};

} // namespace

TEST_F(StylesPanel, RowsOpenTheStyleListOrCloseIt) {
  // A set of two styles for "Export" (3) and "Sort" (5).
  const std::string set = dir + "two.styles";
  {
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    lib.getItem(lib.add(o_polyGon))->name = "Heath";
    lib.getItem(lib.add(o_line))->name = "Track";
    ASSERT_TRUE(lib.savetofile(set));
  }
  const std::string bytes = kvtest::readFile(set);

  // Cancelled: nothing shown.
  answer.clear();
  ASSERT_TRUE(panel->forceclick(4));
  EXPECT_EQ(panel->su, nullptr);

  answer = set;
  ASSERT_TRUE(panel->forceclick(3));
  ASSERT_NE(panel->su, nullptr);
  EXPECT_EQ(panel->su->option(), 3);
  EXPECT_EQ(panel->su->names(), (std::vector<std::string>{"Heath", "Track"}));
  EXPECT_EQ(panel->su->Parent(), page);
  EXPECT_GE(panel->su->Left(), panel->Width());

  // Another row frees it first; option 5 on the same file.
  ASSERT_TRUE(panel->forceclick(5));
  ASSERT_NE(panel->su, nullptr);
  EXPECT_EQ(panel->su->option(), 5);

  // A CSV list without styles closes the utility at once.
  const std::string csv = dir + "none.csv";
  ASSERT_TRUE(kvtest::writeFile(csv, "name,type,number\n"));
  answer = csv;
  ASSERT_TRUE(panel->forceclick(2));
  EXPECT_EQ(panel->su, nullptr);

  // The code list is written and the utility never shown.
  answer = dir + "codes.txt";
  ASSERT_TRUE(panel->forceclick(4));
  EXPECT_EQ(panel->su, nullptr);
  EXPECT_FALSE(kvtest::readFile(dir + "codes.txt").empty());
  EXPECT_EQ(asked, (std::vector<int32_t>{-20, 104, 104, 27, -20}));
  EXPECT_EQ(kvtest::readFile(set), bytes) << "exporting or opening never rewrites the set";
}

// Ten squares; criteria pick two; the preview draws the other eight in the
// ghost colour and the two in their own green after "Refresh preview".
TEST_F(StylesPanel, TheRestyleShowsInThePopOutAndGhostsWhatTheCriteriaLeaveOut) {
  TgobArray g;
  for (int i = 0; i < 10; ++i) {
    const double x = 20.0 * i;
    Tgob* ob =
        g.getItem(g.add(o_polyGon, Txyvalues{{x, 0}, {x, 10}, {x + 10, 10}, {x + 10, 0}, {x, 0}}));
    ob->microstyle = {TPoint{fill_colour, 0x0000C0}};
  }
  const std::string file = dir + "ten.dra";
  ASSERT_TRUE(writeDrawingFile(g, file));
  answer = file;
  ASSERT_TRUE(panel->doDra());
  ASSERT_NE(panel->draPanel, nullptr);
  EXPECT_EQ(page->popOut()->win(), panel->draPanel.get());
  EXPECT_TRUE(page->popOut()->Visible());
  EXPECT_EQ(page->preview->viewPanel(), panel->vp);

  TdraStylePanel& d = *panel->draPanel;
  ASSERT_NE(d.selectPage, nullptr);
  d.selectPage->applyPicked({3, 6}, true);
  ASSERT_TRUE(d.selectTab(o_polyGon));
  d.polyPage->templateObject().microstyle = {TPoint{fill_colour, 0x00FF00}};
  d.refreshPreview();

  // Green-dominant pixels are the two restyled squares; grey ones below
  // white the ghosts; red-dominant would be an own style drawn normally.
  long green = 0, ghost = 0, own = 0;
  Tbitmap* bm = panel->vp->view().bm();
  ASSERT_NE(bm, nullptr);
  for (int32_t y = 0; y < bm->Height(); ++y)
    for (int32_t x = 0; x < bm->Width(); ++x) {
      const int32_t c = int32_t(bm->Canvas().Pixel(x, y));
      const int32_t r = c & 255, gr = (c >> 8) & 255, b = (c >> 16) & 255;
      if (gr > r + 64 && gr > b + 64) ++green;
      if (r == gr && gr == b && r > 180 && r < 250) ++ghost;
      if (r > gr + 64 || b > gr + 64) ++own;
    }
  EXPECT_GT(green, 0);
  EXPECT_EQ(own, 0) << "the eight left out are drawn ghosted";
  EXPECT_GT(ghost, 3 * green) << "eight ghosts against two restyled squares";

  ASSERT_TRUE(d.updateFile());
  TgobArray back;
  ASSERT_TRUE(readDrawingFile(back, file));
  for (int32_t i = 0; i < back.count(); ++i)
    EXPECT_EQ(back.getItem(i)->microstyle[0].y, i == 3 || i == 6 ? 0x00FF00 : 0x0000C0) << i;

  panel->doclose();
  EXPECT_EQ(panel->draPanel, nullptr);
  EXPECT_FALSE(page->popOut()->Visible());
}

// ---- in a real window ---------------------------------------------------------

namespace {

// The recent-files store in memory, newest first.
struct MemoryRecent : TrecentFiles {
  std::vector<std::string> getGroup(const std::string& g) override { return files[g]; }
  void add(const std::string& g, const std::string& f) override {
    std::vector<std::string>& l = files[g];
    l.erase(std::remove(l.begin(), l.end(), f), l.end());
    l.insert(l.begin(), f);
  }
  void addMultifile(const std::string&, const std::string&) override {}
  std::map<std::string, std::vector<std::string>> files;
};

class RealXStylesPanel : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    setRecentFiles(&recent);
    createOs();
    dir = kvtest::freshDir("stylespanelx");
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 1000, 700);
    page = new TutilityPage(form.get());
    page->SetBounds(0, 0, 1000, 700);
    panel = new TstylesPanel(page, engine.get());
    panel->SetBounds(0, 40, 230, panel->Height());
    panel->sidepage = page;
    panel->suParent = page;
    panel->preview = page->preview;
    panel->onPickFile = [this](int32_t, bool, std::string& file) {
      file = answer;
      return !answer.empty();
    };
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    if (panel) panel->doclose();
    kvui::RealXTest::TearDown();
    form.reset();
    setRecentFiles(nullptr);
  }
  bool clickCentre(const Tcontrol& c) { return kvui::xClick(c, c.Width() / 2, c.Height() / 2); }
  std::string dir, answer;
  MemoryRecent recent;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TutilityPage* page = nullptr;
  TstylesPanel* panel = nullptr;
};

} // namespace

TEST(XvfbStylesPanel, RowsAndARestyleByABoxDraggedInThePreview) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  EXPECT_TRUE(kvui::runRealXChild("RealXStylesPanel.*", 2));
}

// The rows through the picker's own dialogs, each file named in the name
// box: "Export" lists a set of five, two rows are picked with clicks and
// saved to CSV (read by Python's csv module), "Import" lists that CSV, and
// the code list is written; the set's bytes stay as they were.
TEST_F(RealXStylesPanel, RowsThroughTheFileDialogs) {
  // A panel whose rows use the real pickers.
  panel->doclose();
  delete panel;
  panel = new TstylesPanel(page, engine.get());
  panel->SetBounds(0, 40, 230, panel->Height());
  panel->sidepage = page;
  panel->suParent = page;
  panel->preview = page->preview;
  ASSERT_TRUE(kvui::settle());

  const std::string set = dir + "five.styles";
  {
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    const char* names[] = {"Oak", "a, \"b\" c", "Ash", "Elm", "Yew"};
    for (int32_t i = 0; i < 5; ++i) {
      TmicroLibraryItem* st = lib.getItem(lib.add(i % 2 ? o_line : o_polyGon));
      st->name = names[i];
      st->UserStyleNum = i + 1;
      if (i % 2)
        st->setvalue(line_width, 10 + i);
      else
        st->setvalue(fill_colour, 0x102030 + i);
    }
    ASSERT_TRUE(lib.savetofile(set));
  }
  const std::string bytes = kvtest::readFile(set);

  auto st = std::make_shared<kvtabs::DialogAnswer>();
  st->shot = dir + "open-typed.png";
  kvtabs::answerDialog(st, "^Choose file of type \"styles\"$", set, false);
  ASSERT_NE(panel->find(3), nullptr);
  ASSERT_TRUE(clickCentre(*panel->find(3)));
  ASSERT_TRUE(kvui::pumpUntil([&] { return st->done || st->failed; }, 60000));
  ASSERT_FALSE(st->failed);
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->su && panel->su->Visible(); }, 30000));
  TstyleUtils& u = *panel->su;
  EXPECT_EQ(u.option(), 3);
  EXPECT_EQ(u.stylefile(), set);
  ASSERT_EQ(u.names().size(), 5u);
  ASSERT_TRUE(kvui::settle());

  // Rows 1 and 3 picked: a click, then a click with Ctrl held.
  const auto rowClick = [&](int32_t row) {
    const TRect r = u.styleBox->ItemRect(row);
    return kvui::xClick(*u.styleBox, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  ASSERT_TRUE(rowClick(1));
  ASSERT_TRUE(kvui::xdo({"keydown", "ctrl"}));
  ASSERT_TRUE(rowClick(3));
  ASSERT_TRUE(kvui::xdo({"keyup", "ctrl"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return u.styleBox->SelCount() == 2; }, 10000));

  const std::string csv = dir + "two.csv";
  st = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerDialog(st, "^Select or name new \"csv\" file$", csv, true);
  ASSERT_TRUE(clickCentre(*u.saveBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return st->done || st->failed; }, 60000));
  ASSERT_FALSE(st->failed);
  ASSERT_TRUE(kvui::pumpUntil([&] { return !kvtest::readFile(csv).empty(); }, 30000));
  const kvtest::ToolResult py =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\n"
                       "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                       "h=rows[0]\n"
                       "assert h[:3]==['name','type','number'], h\n"
                       "assert h[3:]==sorted(h[3:],key=str.lower) and len(h)>3, h\n"
                       "assert len(rows)==3, rows\n"
                       "print(rows[1][0]); print(rows[2][0]); print(rows[2][2])\n",
                       csv});
  ASSERT_EQ(py.exitCode, 0) << py.out << py.err;
  EXPECT_EQ(py.out, "a, \"b\" c\nElm\n4\n");

  // "Import" of the CSV lists its two styles.
  st = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerDialog(st, "^Choose file of type \"csv\"$", csv, false);
  ASSERT_TRUE(clickCentre(*panel->find(2)));
  ASSERT_TRUE(kvui::pumpUntil([&] { return st->done || st->failed; }, 60000));
  ASSERT_FALSE(st->failed);
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return panel->su && panel->su->option() == 2 && panel->su->names().size() == 2; },
      30000));
  EXPECT_EQ(panel->su->names(), (std::vector<std::string>{"a, \"b\" c", "Elm"}));

  // The code list, named in a save dialog, is written under the busy window,
  // which is gone afterwards.
  const std::string codes = dir + "codes.txt";
  st = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerDialog(st, "^Select or name new \"txt\" file$", codes, true);
  ASSERT_TRUE(clickCentre(*panel->find(4)));
  ASSERT_TRUE(kvui::pumpUntil([&] { return st->done || st->failed; }, 60000));
  ASSERT_FALSE(st->failed);
  ASSERT_TRUE(kvui::pumpUntil([&] { return !kvtest::readFile(codes).empty(); }, 30000));
  EXPECT_EQ(panel->su, nullptr);
  EXPECT_EQ(ww, nullptr);
  ASSERT_NE(r_log::log, nullptr);
  const std::vector<std::string>& lines = *r_log::log->lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("style codes: the busy window says exporting") != std::string::npos;
  }));
  EXPECT_EQ(kvtest::readFile(set), bytes);
}

// "Sort a style set" clicked opens the list on the set; then the restyle: a
// box dragged over squares 3 and 4 in the preview picks them, a style
// imported on the "polygon" tab through the button's own pick lists and file
// dialog (and again from the menu's row of recent files), "Refresh preview"
// and "Update file" clicked, and the file read again holds the style on just
// those two.
TEST_F(RealXStylesPanel, SortRowThenRestyleByABox) {
  const std::string set = dir + "set.styles";
  {
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    TmicroLibraryItem* s = lib.getItem(lib.add(o_polyGon));
    s->name = "Reed";
    s->setvalue(fill_colour, 0x00FF00);
    ASSERT_TRUE(lib.savetofile(set));
  }
  const std::string bytes = kvtest::readFile(set);
  answer = set;
  ASSERT_NE(panel->find(5), nullptr);
  ASSERT_TRUE(clickCentre(*panel->find(5)));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->su && panel->su->Visible(); }, 10000));
  EXPECT_EQ(panel->su->option(), 5);
  EXPECT_EQ(panel->su->names(), std::vector<std::string>{"Reed"});

  TgobArray g;
  for (int i = 0; i < 10; ++i) {
    const double x = 20.0 * i;
    g.getItem(g.add(o_polyGon, Txyvalues{{x, 0}, {x, 10}, {x + 10, 10}, {x + 10, 0}, {x, 0}}))
        ->microstyle = {TPoint{fill_colour, 0x0000C0}};
  }
  const std::string file = dir + "ten.dra";
  ASSERT_TRUE(writeDrawingFile(g, file));
  answer = file;
  ASSERT_TRUE(panel->doDra());
  EXPECT_EQ(panel->su, nullptr) << "the restyle frees the style list";
  ASSERT_TRUE(kvui::settle());
  TdraStylePanel& d = *panel->draPanel;
  ASSERT_NE(d.selectPage, nullptr);

  // A box from below-left of square 3 to above-right of square 4.
  TviewPanelSelect& vp = *panel->vp;
  vp.selectType = TviewPanelSelect::hit_rect;
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  vp.view().screenXY(58, -3, ax, ay);
  vp.view().screenXY(92, 13, bx, by);
  const TPoint a = vp.ClientToScreen(TPoint{ax, ay}), b = vp.ClientToScreen(TPoint{bx, by});
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(a.x), std::to_string(a.y)}));
  ASSERT_TRUE(kvui::xdo({"mousedown", "1"}));
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string((a.x + b.x) / 2), std::to_string(a.y - 4)}));
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(b.x), std::to_string(b.y)}));
  ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return d.selectPage->selectedCount() == 2; }, 10000))
      << d.selectPage->selectedCount();
  EXPECT_EQ(g.count(), 10);

  Ttab* poly = d.tabs->getIDtab(o_polyGon);
  ASSERT_NE(poly, nullptr);
  ASSERT_TRUE(kvui::xClick(*d.tabs, (poly->tabbox.left + poly->tabbox.right) / 2,
                           (poly->tabbox.top + poly->tabbox.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return d.polyPage && d.polyPage->Visible(); }, 10000));
  // "Import style" through its own pick lists beside the button: "import
  // from style file", the set named in the file dialog, then its one style.
  Tbutton& importBut = *d.polyPage->importBut;
  const TPoint c = importBut.ClientToScreen(TPoint{importBut.Width(), 0});
  auto menu = std::make_shared<kvtabs::DialogAnswer>();
  auto named = std::make_shared<kvtabs::DialogAnswer>();
  auto style = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerPopList(menu, c.x, c.y, 16, 1);
  kvtabs::whenDone(
      menu, [=] { kvtabs::answerDialog(named, "^Choose file of type \"styles\"$", set, false); });
  kvtabs::whenDone(named, [=] { kvtabs::answerPopList(style, c.x, c.y, 40, 0); });
  ASSERT_TRUE(clickCentre(importBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return style->done || style->failed; }, 90000));
  ASSERT_FALSE(menu->failed || named->failed || style->failed);
  ASSERT_TRUE(
      kvui::pumpUntil([&] { return !d.polyPage->templateObject().microstyle.empty(); }, 10000));
  // The file chosen is offered again as the menu's third row.
  EXPECT_EQ(recent.files["import style"], std::vector<std::string>{set});
  d.polyPage->templateObject().microstyle.clear();
  menu = std::make_shared<kvtabs::DialogAnswer>();
  style = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerPopList(menu, c.x, c.y, 16, 2);
  kvtabs::whenDone(menu, [=] { kvtabs::answerPopList(style, c.x, c.y, 40, 0); });
  ASSERT_TRUE(clickCentre(importBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return style->done || style->failed; }, 90000));
  ASSERT_FALSE(menu->failed || style->failed);
  ASSERT_TRUE(
      kvui::pumpUntil([&] { return !d.polyPage->templateObject().microstyle.empty(); }, 10000));
  ASSERT_TRUE(clickCentre(*d.refreshBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !d.refreshBut->Enabled(); }, 10000));
  ASSERT_TRUE(clickCentre(*d.updateBut));
  TgobArray back;
  ASSERT_TRUE(kvui::pumpUntil(
      [&] {
        return readDrawingFile(back, file) && back.count() == 10 &&
               back.getItem(3)->microstyle != back.getItem(0)->microstyle;
      },
      10000));
  for (int32_t i = 0; i < 10; ++i)
    EXPECT_EQ(back.getItem(i)->microstyle[0].y, i == 3 || i == 4 ? 0x00FF00 : 0x0000C0) << i;
  EXPECT_EQ(kvtest::readFile(set), bytes);
}
