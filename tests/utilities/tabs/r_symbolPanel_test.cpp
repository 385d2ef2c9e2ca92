// The symbol management menu in a test window: which rows an empty store
// disables, "Create symbol" and an import from a drawing opening the editor
// on the symbol just added, and the list utility shown by option.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "selection/r_symbolUtils.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/tabs/r_symbolPanel.h"

using namespace korvane;

namespace {

class SymbolPanel : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    Application().Initialize();
    dir = kvtest::freshDir("symbolpanel");
    customSymbols.reset();
    getCustomSymbols().clear();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 1000, 700);
    form->Show();
    panel = new TsymbolPanel(form.get(), engine.get());
    panel->SetBounds(0, 0, 240, panel->Height());
    utils = new TsymbolUtils(form.get(), nullptr);
    utils->SetBounds(250, 0, 700, 600);
    utils->Hide();
    utils->onMessage = [this](const std::string& m) { messages.push_back(m); };
    panel->symbolPage = utils;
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
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TsymbolPanel* panel = nullptr;
  TsymbolUtils* utils = nullptr;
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
