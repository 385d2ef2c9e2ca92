// The symbol management menu in a test window: which rows an empty store
// disables, "Create symbol" and an import from a drawing opening the editor
// on the symbol just added, and the list utility shown by option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_symbolUtils.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/utilities/tabs/tabs_dialogs.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/tabs/r_symbolPanel.h"

using namespace korvane;

namespace {

// The menu and its list utility in a window of their own, over a fresh
// custom symbol store.
struct SymbolMenuWindow {
  void make(int32_t left, int32_t top) {
    customSymbols.reset();
    getCustomSymbols().clear();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(left, top, 1000, 700);
    panel = new TsymbolPanel(form.get(), engine.get());
    panel->SetBounds(0, 0, 240, panel->Height());
    utils = new TsymbolUtils(form.get(), nullptr);
    utils->SetBounds(250, 0, 700, 600);
    utils->Hide();
    panel->symbolPage = utils;
  }
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TsymbolPanel* panel = nullptr;
  TsymbolUtils* utils = nullptr;
};

class SymbolPanel : public ::testing::Test, protected SymbolMenuWindow {
protected:
  void SetUp() override {
    createOs();
    Application().Initialize();
    dir = kvtest::freshDir("symbolpanel");
    make(0, 0);
    form->Show();
    utils->onMessage = [this](const std::string& m) { messages.push_back(m); };
    panel->onPickFile = [this](int32_t, std::string& file) {
      if (answer.empty()) return false;
      file = answer;
      return true;
    };
  }
  void TearDown() override {
    form.reset();
    customSymbols.reset();
  }
  bool enabled(int64_t id) { return panel->find(id) && panel->find(id)->enabled(); }
  std::string dir, answer;
  std::vector<std::string> messages;
};

} // namespace

TEST_F(SymbolPanel, AnEmptyStoreDisablesEditExportAndManage) {
  panel->reenter();
  EXPECT_FALSE(enabled(12));
  EXPECT_FALSE(enabled(18));
  EXPECT_FALSE(enabled(19));
  EXPECT_TRUE(enabled(13));
  EXPECT_TRUE(enabled(17));

  // "Create symbol" adds one with a fresh code before the editor opens.
  ASSERT_TRUE(panel->forceclick(13));
  TcustomSymbols& store = getCustomSymbols();
  ASSERT_EQ(store.getcount(), 1);
  ASSERT_NE(panel->symbolEdit, nullptr);
  EXPECT_EQ(panel->symbolEdit->elements(), store.getItem(0));
  EXPECT_NE(store.getItem(0)->code, 0);
  panel->reenter();
  EXPECT_TRUE(enabled(12));
  EXPECT_TRUE(enabled(19));

  // "Manage symbols" shows the utility on option 19 and frees the editor.
  panel->run(19, 19);
  EXPECT_EQ(panel->symbolEdit, nullptr);
  EXPECT_TRUE(utils->Visible());
  EXPECT_EQ(utils->option(), 19);
  EXPECT_EQ(utils->names().size(), 1u);
}

// From a drawing of one square: the symbol named after the file is the
// store's last, and the editor opens on it with the utility hidden.
TEST_F(SymbolPanel, ImportFromADrawingOpensTheEditorOnTheNewSymbol) {
  getCustomSymbols().new_();
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{0, 0}, {0, 500}, {1000, 500}, {1000, 0}, {0, 0}});
  const std::string file = dir + "square.dra";
  ASSERT_TRUE(writeDrawingFile(g, file));
  answer = file;
  panel->run(14, 15);
  TcustomSymbols& store = getCustomSymbols();
  ASSERT_EQ(store.getcount(), 2) << (messages.empty() ? "" : messages[0]);
  ASSERT_NE(panel->symbolEdit, nullptr);
  EXPECT_EQ(panel->symbolEdit->elements(), store.getItem(1));
  EXPECT_FALSE(utils->Visible());

  // A cancelled choice adds nothing and opens no editor.
  answer.clear();
  panel->run(14, 15);
  EXPECT_EQ(store.getcount(), 2);
  EXPECT_EQ(panel->symbolEdit, nullptr);
}

// From a character: the glyph "O" of Liberation Sans becomes the store's
// last symbol, named by font and code point, and the editor opens on it; a
// blank character adds nothing.
TEST_F(SymbolPanel, AFontCharacterBecomesTheEditedSymbol) {
  panel->onPickChar = [](std::string& font, char32_t& ch, bool& bold, bool& italic) {
    font = "Liberation Sans";
    ch = U'O';
    bold = italic = false;
    return true;
  };
  panel->run(14, 16);
  TcustomSymbols& store = getCustomSymbols();
  ASSERT_EQ(store.getcount(), 1) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(store.getItem(0)->name, "Liberation Sans:79");
  EXPECT_GT(store.getItem(0)->getcount(), 0);
  ASSERT_NE(panel->symbolEdit, nullptr);
  EXPECT_EQ(panel->symbolEdit->elements(), store.getItem(0));

  panel->onPickChar = [](std::string& font, char32_t& ch, bool&, bool&) {
    font = "Liberation Sans";
    ch = U' ';
    return true;
  };
  panel->run(14, 16);
  EXPECT_EQ(store.getcount(), 1);
  EXPECT_EQ(panel->symbolEdit, nullptr);
  EXPECT_FALSE(messages.empty());
}

// The editor shows in the window beside the menu; the window frees its last
// children first, the editor before the menu, which must not free it again.
TEST_F(SymbolPanel, TheWindowFreesTheOpenEditorOnce) {
  ASSERT_TRUE(panel->forceclick(13));
  ASSERT_NE(panel->symbolEdit, nullptr);
  EXPECT_EQ(panel->symbolEdit->Parent(), form.get());
  form.reset();
}

// ---- in a real window ---------------------------------------------------------

namespace {

class RealXSymbolPanel : public kvui::RealXTest, protected SymbolMenuWindow {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
    dir = kvtest::freshDir("symbolpanelx");
    make(40, 40);
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
    customSymbols.reset();
  }
  bool clickCentre(const Tcontrol& c) { return kvui::xClick(c, c.Width() / 2, c.Height() / 2); }
  // A stored symbol of one line element; its code.
  static int32_t addSymbol(const std::string& name, double size) {
    TsymbolElements s;
    s.name = name;
    TelementRec* e = s.getitem(s.add());
    e->obType = o_line;
    e->xy = {{-size, 0}, {size, 0}};
    getCustomSymbols().add(s);
    return s.code;
  }
  // A picture of the stored symbols drawn by their codes, each at its own
  // place, as a map draws them: the store's order plays no part.
  static std::vector<int32_t> picture(const std::vector<int32_t>& codes) {
    TmicroSymbols set;
    set.loadSymbols(getCustomSymbols());
    set.StyleSetSymbols = &getCustomSymbols();
    Tbitmap bm(int32_t(codes.size()) * 100, 100);
    bm.Canvas().Brush.Color = TColor(0xFFFFFF);
    bm.Canvas().FillRect(TRect{0, 0, bm.Width(), bm.Height()});
    for (size_t i = 0; i < codes.size(); ++i)
      set.DrawSymbol(bm.Canvas(), 50 + 100 * int32_t(i), 50, 60, 2, 0, 0, 0.0,
                     set.getSymbol(codes[i]));
    std::vector<int32_t> px;
    for (int32_t y = 0; y < bm.Height(); ++y)
      for (int32_t x = 0; x < bm.Width(); ++x) px.push_back(int32_t(bm.Canvas().Pixel(x, y)));
    return px;
  }
  // Waits for a dialog answered by `st` to be done with.
  static bool answered(const std::shared_ptr<kvtabs::DialogAnswer>& st) {
    return kvui::pumpUntil([&] { return st->done || st->failed; }, 60000) && !st->failed;
  }
  std::string dir;
};

} // namespace

TEST(XvfbSymbolPanel, RowsThroughTheFileDialogs) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  EXPECT_TRUE(kvui::runRealXChild("RealXSymbolPanel.*", 1));
}

// The menu's rows clicked, each file named in the picker's own dialog:
// "Export symbols" with "Select all" writes three definition lines, each
// beginning with its code and "="; "Import symbols" of a second file lists
// only its own symbol and imports it; "Edit symbol" picks from a list that
// draws every symbol; "Sort alphabetically" of "Manage symbols" leaves every
// code's drawing as it was; "Import a symbol" -> "from a DRA file" makes a
// symbol of the drawing and opens the editor on it.
TEST_F(RealXSymbolPanel, ExportImportAndADrawingThroughTheDialogs) {
  const int32_t codes[] = {addSymbol("tree", 60), addSymbol("gate", 80), addSymbol("well", 100)};
  panel->reenter();
  ASSERT_TRUE(clickCentre(*panel->find(18)));
  ASSERT_TRUE(kvui::pumpUntil([&] { return utils->Visible() && utils->option() == 18; }));
  ASSERT_TRUE(clickCentre(*utils->allBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return utils->saveBut->enabled(); }, 10000));
  const std::string out = dir + "three.symbols";
  auto st = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerDialog(st, "^Select or name new", out, true);
  ASSERT_TRUE(clickCentre(*utils->saveBut));
  ASSERT_TRUE(answered(st));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !kvtest::readFile(out).empty(); }, 30000));
  std::vector<std::string> lines;
  {
    std::istringstream in(kvtest::readFile(out));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i].rfind(std::to_string(codes[i]) + "=", 0), 0u) << lines[i];

  // A second file of one new symbol.
  TsymbolElements fresh;
  fresh.name = "stile";
  fresh.getitem(fresh.add())->obType = o_line;
  fresh.getitem(0)->xy = {{0, -90}, {0, 90}};
  const std::string other = dir + "other.symbols";
  ASSERT_TRUE(kvtest::writeFile(other, fresh.getdef() + "\n"));
  st = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerDialog(st, "^Choose file of type", other, false);
  ASSERT_TRUE(clickCentre(*panel->find(17)));
  ASSERT_TRUE(answered(st));
  ASSERT_TRUE(kvui::pumpUntil([&] { return utils->symbolFile() == other; }, 30000));
  ASSERT_EQ(utils->symbolBox2->Count(), 1);
  ASSERT_TRUE(kvui::settle());
  const TRect r = utils->symbolBox2->ItemRect(0);
  ASSERT_TRUE(kvui::xClick(*utils->symbolBox2, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return utils->importBut->enabled(); }, 10000));
  ASSERT_TRUE(clickCentre(*utils->importBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return getCustomSymbols().getcount() == 4; }, 10000));
  EXPECT_EQ(utils->names(), (std::vector<std::string>{"tree", "gate", "well", "stile"}));

  // "Edit symbol": the pick list beside the row draws each symbol left of
  // its name; its second row opens the editor on "gate".
  panel->reenter();
  Tsidemenuitem* edit = panel->find(12);
  ASSERT_NE(edit, nullptr);
  const TPoint corner = edit->ClientToScreen(TPoint{edit->Width(), 0});
  auto pop = std::make_shared<kvtabs::DialogAnswer>();
  pop->shot = dir + "pick.png";
  kvtabs::answerPopList(pop, corner.x, corner.y, 24, 1);
  ASSERT_TRUE(clickCentre(*edit));
  ASSERT_TRUE(answered(pop));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] {
        return panel->symbolEdit && panel->symbolEdit->elements() &&
               panel->symbolEdit->elements()->name == "gate";
      },
      30000));
  for (int32_t i = 0; i < 4; ++i) {
    const std::string box =
        "30x20+" + std::to_string(corner.x + 4) + "+" + std::to_string(corner.y + 16 + 24 * i + 2);
    const kvtest::ToolResult dark = kvtest::runTool(
        {"convert", dir + "pick.png", "-crop", box, "+repage", "-colorspace", "Gray", "-threshold",
         "50%", "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
    EXPECT_GT(std::atol(dark.out.c_str()), 4) << "row " << i << " draws its symbol";
  }

  // "Manage symbols", "Sort alphabetically": the rows by name, each code
  // drawing as before.
  const std::vector<int32_t> stored = utils->codes();
  const std::vector<int32_t> before = picture(stored);
  EXPECT_GT(std::count(before.begin(), before.end(), 0), 100) << "the symbols are drawn";
  ASSERT_TRUE(clickCentre(*panel->find(19)));
  ASSERT_TRUE(kvui::pumpUntil([&] { return utils->Visible() && utils->option() == 19; }));
  ASSERT_TRUE(clickCentre(*utils->alphaBut));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] {
        return utils->names() == std::vector<std::string>{"gate", "stile", "tree", "well"};
      },
      10000));
  EXPECT_NE(utils->codes(), stored);
  EXPECT_EQ(picture(stored), before);

  // From a drawing, through the row's quick menu.
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{0, 0}, {0, 500}, {1000, 500}, {1000, 0}, {0, 0}});
  const std::string dra = dir + "square.dra";
  ASSERT_TRUE(writeDrawingFile(g, dra));
  Tsidemenuitem* row = panel->find(14);
  ASSERT_NE(row, nullptr);
  const TPoint at = row->ClientToScreen(TPoint{row->Width() / 2, row->Height() / 2});
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return row->qm && row->qm->a.size() == 3; }, 30000));
  ASSERT_TRUE(kvui::settle());
  st = std::make_shared<kvtabs::DialogAnswer>();
  kvtabs::answerDialog(st, "^Choose file of type \"dra\"$", dra, false);
  ASSERT_TRUE(clickCentre(*row->qm->a[0]));
  ASSERT_TRUE(answered(st));
  ASSERT_TRUE(kvui::pumpUntil([&] { return getCustomSymbols().getcount() == 5; }, 30000));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->symbolEdit != nullptr; }, 10000));
  EXPECT_EQ(panel->symbolEdit->elements(), getCustomSymbols().getItem(4));
  EXPECT_FALSE(utils->Visible());
}
