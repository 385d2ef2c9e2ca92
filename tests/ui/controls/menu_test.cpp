// TmenuItem3 trees and TpopUpMenu3: ids of sub-menus and headings, item
// sizes and looks painted into bitmaps, the documents-folder caption, and
// pop-ups that choose a leaf or are dismissed.
#include <memory>
#include <vector>

#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/menus.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class Menu : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    form = std::make_unique<Tform>();
    showForm(*form, 400, 300);
  }
  void TearDown() override {
    form.reset();
    kvui::UiTest::TearDown();
  }
  std::unique_ptr<Tform> form;
};

uint32_t bmpRgb(Tbitmap& b, int x, int y) {
  const TColorRef c = colorToRGB(b.Canvas().Pixel(x, y));
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

} // namespace

TEST_F(Menu, treesGiveIdsToLeavesOnly) {
  TmenuItem3 root;
  root.topid = 7;
  TmenuItem3* head = root.add("Layers", -1);
  TmenuItem3* sub = root.add("Export", 5);
  TmenuItem3* leaf = sub->add("Shapefile", 51);
  TmenuItem3* sep = root.add("-", 0);
  EXPECT_EQ(sub->id, 0) << "a node with children is no command";
  EXPECT_FALSE(head->enabled);
  EXPECT_FALSE(sep->enabled);
  EXPECT_TRUE(leaf->enabled);
  EXPECT_EQ(leaf->topid, 7);
  EXPECT_EQ(leaf->parent, sub);
  EXPECT_EQ(root.find(51), leaf);
  TmenuItem3* first = root.insert(0, "Open", 9);
  EXPECT_EQ(root.getMi(0), first);
  EXPECT_EQ(root.count(), 4);
  bool flag = false;
  root.boolValue = &flag;
  root.clear();
  EXPECT_EQ(root.count(), 0);
  EXPECT_EQ(root.boolValue, nullptr);
}

TEST_F(Menu, itemLooksAndSizes) {
  TpopUpMenu3 m(form.get());
  TmenuItem3* plain = m.add("Plain", 1);
  TmenuItem3* head = m.add("Heading", -2);
  TmenuItem3* lit = m.add("Lit", 3);
  lit->highlit = true;
  TmenuItem3* sep = m.add("-", 0);
  const struct {
    const char* id;
    TmenuItem3* node;
    bool under;
    uint32_t back;
  } cases[] = {
      {"look-1 plain", plain, false, 0xF5F5F5},
      {"look-2 under the pointer", plain, true, 0x3C5080},
      {"look-3 heading", head, false, 0x800000},
      {"look-4 heading under the pointer", head, true, 0x800000},
      {"look-5 highlit", lit, false, 0x9EA8C0},
      {"look-6 separator", sep, true, 0xF5F5F5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tbitmap b(200, 24);
    m.drawItem(*c.node, b.Canvas(), TRect{0, 0, 200, 24}, c.under);
    EXPECT_EQ(bmpRgb(b, 190, 2), c.back);
    if (c.node == sep) {
      EXPECT_EQ(bmpRgb(b, 100, 12), 0x808080u);
    }
    if (c.back == 0x800000 || c.back == 0x3C5080) {
      int light = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x) light += bmpRgb(b, x, y) == 0xFFFFFF;
      EXPECT_GT(light, 3) << "white text";
    }
  }
  int32_t w = 0, h = 0;
  m.measureItem(*sep, w, h);
  EXPECT_EQ(h, osScreen().gp(6));
  m.measureItem(*plain, w, h);
  EXPECT_GT(h, osScreen().gp(6));
}

TEST_F(Menu, documentsPathsAreShortened) {
  osFiles().documents = "/home/user/Documents/";
  EXPECT_EQ(TpopUpMenu3::shownCaption("/home/user/Documents/maps/a.kvd"), "Documents\\maps/a.kvd");
  EXPECT_EQ(TpopUpMenu3::shownCaption("/tmp/a.kvd"), "/tmp/a.kvd");
  TpopUpMenu3 m(form.get());
  TmenuItem3* n = m.add("/home/user/Documents/maps/a.kvd", 1);
  TmenuItem3* s = m.add("Documents\\maps/a.kvd", 2);
  int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  m.measureItem(*n, w1, h1);
  m.measureItem(*s, w2, h2);
  EXPECT_EQ(w1, w2);
}

TEST_F(Menu, popUpOfAnEmptyTreeOrDismissedAnswersFalse) {
  TpopUpMenu3 m(form.get());
  EXPECT_FALSE(m.PopUp(10, 10)) << "an empty tree shows nothing";
  m.add("First", 1);
  TmenuItem3* sub = m.add("More", 2);
  TmenuItem3* leaf = sub->add("Deep", 21);
  int enter = 0, leave = 0;
  form->onMessage = [&](Tcontrol&, Tmsg& msg) {
    enter += msg.message == CM_ENTER_MENU_LOOP;
    leave += msg.message == CM_EXIT_MENU_LOOP;
  };
  EXPECT_EQ(sub->id, 0);
  EXPECT_EQ(m.root->find(21), leaf);
  Application().CallLater(30, [&m] {
    if (Tform* w = m.menu->LevelWindow(0)) kvui::tap(*w, SDLK_ESCAPE);
  });
  EXPECT_FALSE(m.PopUp(50, 50));
  EXPECT_EQ(m.result, 0);
  EXPECT_EQ(m.selected(), nullptr);
  if (Application().ActiveForm() == form.get()) {
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(leave, 1);
  }
}
