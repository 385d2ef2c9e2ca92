// The symbol list utility on the user's custom symbol store: export of
// chosen symbols, an import that replaces a stored code and survives a
// restart, a second file showing only its own symbols, moves, a sort that
// keeps every code finding its symbol, and new symbols from a drawing file
// and from a font character (none from a drawing without extent).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_symbolUtils.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class SymbolUtils : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    dir = kvtest::freshDir("symbolutils");
    customSymbols.reset();
    TcustomSymbols& store = getCustomSymbols();
    store.clear();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 700, 500);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    customSymbols.reset();
    kvui::VclTest::TearDown();
  }
  // A stored symbol of one line element; its code.
  int32_t addSymbol(const std::string& name, double size) {
    TsymbolElements s;
    s.name = name;
    TelementRec* e = s.getitem(s.add());
    e->obType = o_line;
    e->xy = {{-size, 0}, {size, 0}};
    getCustomSymbols().add(s);
    return s.code;
  }
  // The store as the program finds it at its next start.
  void restart() {
    customSymbols.reset();
    getCustomSymbols();
  }
  std::unique_ptr<TsymbolUtils> utility(int32_t option) {
    auto u = std::make_unique<TsymbolUtils>(form.get(), nullptr);
    u->SetBounds(0, 0, 700, 500);
    u->setOption(option);
    u->onMessage = [this](const std::string& m) { messages.push_back(m); };
    return u;
  }
  static void select(TlistBox* box, std::initializer_list<int> rows) {
    box->ClearSelection();
    for (int r : rows) box->SetSelected(r, true);
  }
  std::string dir;
  std::unique_ptr<Tform> form;
  std::vector<std::string> messages;
};

std::vector<std::string> linesSU(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

} // namespace

TEST_F(SymbolUtils, ExportImportReplaceAndRestart) {
  const int32_t a = addSymbol("tree", 10), b = addSymbol("gate", 20), c = addSymbol("well", 30);
  auto u = utility(18);
  ASSERT_EQ(u->codes(), (std::vector<int32_t>{a, b, c}));
  u->doClick(u->allBut);
  EXPECT_TRUE(u->saveBut->enabled());
  ASSERT_TRUE(u->exportSymbols(dir + "three.symbols"));
  const auto lines = linesSU(kvtest::readFile(dir + "three.symbols"));
  ASSERT_EQ(lines.size(), 3u);
  const int32_t codes[] = {a, b, c};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i].rfind(std::to_string(codes[i]) + "=", 0), 0u) << lines[i];

  // A file holding "gate" renamed under its own code and a new symbol.
  TsymbolElements renamed;
  renamed.setdef(lines[1]);
  renamed.name = "gate post";
  TsymbolElements fresh;
  fresh.name = "stile";
  fresh.getitem(fresh.add())->obType = o_line;
  fresh.getitem(0)->xy = {{0, -5}, {0, 5}};
  ASSERT_TRUE(
      kvtest::writeFile(dir + "in.symbols", renamed.getdef() + "\n" + fresh.getdef() + "\n"));
  getCustomSymbols().changed = false;
  u->setOption(17);
  u->setsymbols(dir + "in.symbols");
  ASSERT_EQ(u->symbolBox2->Count(), 2);
  EXPECT_FALSE(u->importBut->enabled());
  // The replacement alone marks the store changed, and adds no row.
  select(u->symbolBox2, {0});
  u->doClick(u->symbolBox2);
  EXPECT_TRUE(u->importBut->enabled());
  u->importSelected();
  EXPECT_EQ(u->names(), (std::vector<std::string>{"tree", "gate post", "well"}));
  EXPECT_TRUE(getCustomSymbols().changed);
  select(u->symbolBox2, {1});
  u->importSelected();
  EXPECT_EQ(u->names(), (std::vector<std::string>{"tree", "gate post", "well", "stile"}));
  // A second file shows only its own symbols.
  ASSERT_TRUE(kvtest::writeFile(dir + "other.symbols", fresh.getdef() + "\n"));
  u->setsymbols(dir + "other.symbols");
  EXPECT_EQ(u->symbolBox2->Count(), 1);
  u->setsymbols(dir + "missing.symbols");
  EXPECT_EQ(u->symbolFile(), "");
  EXPECT_EQ(u->symbolBox2->Count(), 0);

  u.reset();
  restart();
  TcustomSymbols& store = getCustomSymbols();
  ASSERT_EQ(store.getcount(), 4);
  ASSERT_NE(store.find(b), nullptr);
  EXPECT_EQ(store.find(b)->name, "gate post");
  EXPECT_TRUE(messages.empty());
}

// Moves keep a block together, the first row cannot move up, a rename
// survives a restart, and after "Sort alphabetically" every code finds
// the symbol it found before.
TEST_F(SymbolUtils, ManageMovesRenamesAndSorts) {
  const int32_t g = addSymbol("gamma", 10), b = addSymbol("beta", 20), a = addSymbol("Alpha", 30);
  auto u = utility(19);
  select(u->symbolBox, {0});
  u->doClick(u->symbolBox);
  EXPECT_FALSE(u->upBut->enabled());
  EXPECT_TRUE(u->nameEdit->enabled());
  select(u->symbolBox, {1, 2});
  u->doClick(u->symbolBox);
  u->doClick(u->upBut);
  EXPECT_EQ(u->codes(), (std::vector<int32_t>{b, a, g}));
  EXPECT_FALSE(u->upBut->enabled());
  std::vector<std::string> before;
  for (int32_t code : {a, b, g}) before.push_back(getCustomSymbols().find(code)->getdef());
  u->doClick(u->alphaBut);
  EXPECT_EQ(u->names(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  size_t k = 0;
  for (int32_t code : {a, b, g}) {
    ASSERT_NE(getCustomSymbols().find(code), nullptr);
    EXPECT_EQ(getCustomSymbols().find(code)->getdef(), before[k++]);
  }
  select(u->symbolBox, {1});
  u->doClick(u->symbolBox);
  u->nameEdit->setText("Beta road");
  u->doClick(u->nameEdit);
  select(u->symbolBox, {2});
  u->doClick(u->symbolBox);
  u->doClick(u->delBut);
  u.reset();
  restart();
  ASSERT_EQ(getCustomSymbols().getcount(), 2);
  EXPECT_EQ(getCustomSymbols().find(b)->name, "Beta road");
  EXPECT_EQ(getCustomSymbols().find(g), nullptr);
}

// Option 15 on a drawing 1000 wide and 500 high gives a symbol from -100
// to 100 across and -50 to 50 up, its point left out; a drawing of equal
// points adds nothing and says so. Option 16 traces "O" into one polygon
// with one hole, named by the font and the code.
TEST_F(SymbolUtils, NewSymbolsFromADrawingAndAFontCharacter) {
  TgobArray d;
  d.add(o_polyGon, TpolyXyValues{{{0, 0}, {0, 500}, {1000, 500}, {1000, 0}, {0, 0}}});
  d.addPoint(2000, 2000);
  d.updateBounds();
  // The point lies outside the lines and polygons: only they set the frame.
  ASSERT_TRUE(writeDrawingFile(d, dir + "frame.dra"));
  auto u = utility(15);
  u->setDra(dir + "frame.dra");
  ASSERT_TRUE(u->execute()) << u->lastError;
  TcustomSymbols& store = getCustomSymbols();
  ASSERT_EQ(store.getcount(), 1);
  TsymbolElements* s = store.getItem(0);
  EXPECT_EQ(s->name, "frame");
  ASSERT_EQ(s->getcount(), 1);
  double x1 = 1e9, x2 = -1e9, y1 = 1e9, y2 = -1e9;
  for (const xyrec& p : s->getitem(0)->xy) {
    x1 = std::min(x1, p.x), x2 = std::max(x2, p.x), y1 = std::min(y1, p.y), y2 = std::max(y2, p.y);
  }
  EXPECT_NEAR(x1, -100, 1e-6);
  EXPECT_NEAR(x2, 100, 1e-6);
  EXPECT_NEAR(y1, -50, 1e-6);
  EXPECT_NEAR(y2, 50, 1e-6);

  TgobArray flat;
  flat.add(o_line, Txyvalues{{5, 5}, {5, 5}});
  ASSERT_TRUE(writeDrawingFile(flat, dir + "flat.dra"));
  u->setDra(dir + "flat.dra");
  EXPECT_FALSE(u->execute());
  EXPECT_EQ(store.getcount(), 1);
  ASSERT_EQ(messages.size(), 1u);

  u->setOption(16);
  u->fontname = "Liberation Sans";
  u->ch = U'O';
  ASSERT_TRUE(u->execute()) << u->lastError;
  ASSERT_EQ(store.getcount(), 2);
  TsymbolElements* o = store.getItem(1);
  EXPECT_EQ(o->name, "Liberation Sans:79");
  ASSERT_EQ(o->getcount(), 1);
  ASSERT_FALSE(o->getitem(0)->xy.empty());
  EXPECT_EQ(o->getitem(0)->xy[0].x, -999);
  int markers = 0;
  for (const xyrec& p : o->getitem(0)->xy) markers += p.x == -999;
  EXPECT_EQ(markers, 2);
}
