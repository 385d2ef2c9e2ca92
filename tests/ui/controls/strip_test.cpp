// TminiToolStrip (stacking from the right, the current tool, a user's pick),
// TinfoPanel (wrapped height, hiding, resizing, looks) and ThyperLink (its
// text and width, onLink or the browser).
#include <memory>
#include <set>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_strip.h"

using namespace korvane;

namespace {

class Strip : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    form = std::make_unique<Tform>();
    showForm(*form, 500, 300);
  }
  void TearDown() override {
    form.reset();
    kvui::UiTest::TearDown();
  }
  std::unique_ptr<Tform> form;
};

} // namespace

TEST_F(Strip, toolButtonsStackFromTheRight) {
  auto* s = new TminiToolStrip(form.get());
  s->SetBounds(0, 0, 300, s->Height());
  EXPECT_EQ(s->Height(), os.gp(40));
  EXPECT_FALSE(s->Visible());
  const int32_t tools[] = {1, 2, 5};
  for (int32_t t : tools) s->add(t);
  EXPECT_TRUE(s->Visible());
  ASSERT_EQ(s->a.size(), 3u);
  EXPECT_EQ(s->a[0]->Left() + s->a[0]->Width(), 299);
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(s->a[i]->Left() + s->a[i]->Width(), s->a[i - 1]->Left());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s->a[i]->Hint(), os.toolname(tools[i]));
    EXPECT_EQ(s->a[i]->Top(), 1);
    EXPECT_EQ(s->a[i]->Height(), s->Height() - 2);
  }
  // A wider strip stacks again from its new right edge.
  s->SetBounds(0, 0, 400, s->Height());
  EXPECT_EQ(s->a[0]->Left() + s->a[0]->Width(), 399);
  EXPECT_EQ(s->a[1]->Left() + s->a[1]->Width(), s->a[0]->Left());
  s->clear();
  EXPECT_FALSE(s->Visible());
  EXPECT_TRUE(s->a.empty());
}

TEST_F(Strip, currentToolAndTheUsersPick) {
  auto* s = new TminiToolStrip(form.get());
  s->SetBounds(0, 0, 300, s->Height());
  for (int32_t t : {1, 2, 5}) s->add(t);
  int picked = 0;
  s->onTool = [&](void*) { ++picked; };
  s->setTool(2);
  EXPECT_EQ(s->tool(), 2);
  EXPECT_EQ(s->a[1]->state(), butDown);
  EXPECT_EQ(s->a[0]->state(), butUp);
  s->setTool(77);
  EXPECT_EQ(s->tool(), 0);
  for (Tbutton* b : s->a) EXPECT_EQ(b->state(), butUp);
  EXPECT_EQ(picked, 0) << "setTool raises nothing";
  // The user clicks the third button (tool 5).
  kvui::pump();
  const TPoint at = form->ScreenToClient(s->a[2]->ClientToScreen({5, 5}));
  kvui::move(*form, at.x, at.y);
  kvui::click(*form, at.x, at.y);
  kvui::pump();
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(s->tool(), 5);
  EXPECT_EQ(s->Tag, 5);
  EXPECT_EQ(s->a[2]->state(), butDown);
  EXPECT_EQ(s->a[0]->state(), butUp);
}

TEST_F(Strip, infoPanelTakesTheWrappedHeight) {
  auto* p = new TinfoPanel(form.get());
  p->SetBounds(10, 10, 160, 30);
  p->setText("");
  EXPECT_FALSE(p->Visible());
  p->setText("The side bar shows the help of the panel that has the focus, wrapped to its "
             "width and as tall as it needs.");
  EXPECT_TRUE(p->Visible());
  std::set<int32_t> rows;
  for (const auto& ch : p->ww->a) rows.insert(ch.y);
  EXPECT_GE(rows.size(), 3u);
  EXPECT_EQ(p->Height(), p->ww->height() + 4);
  const int32_t plain = p->Height();
  p->setTitle("Help");
  p->setText(p->text());
  EXPECT_EQ(p->Height(), plain + 16);
  p->setTitle("");
  p->setText(p->text());

  // The same width does nothing; a new width wraps again, keeping the owner's
  // line spacing.
  p->ww->setLinespacing(1.0);
  p->SetBounds(10, 10, 160, p->Height());
  EXPECT_EQ(p->Height(), plain);
  p->SetBounds(10, 10, 400, p->Height());
  EXPECT_LT(p->Height(), plain);
  EXPECT_EQ(p->ww->width(), 396);
  EXPECT_DOUBLE_EQ(p->ww->linespacing(), 1.0);
  p->setText(p->text());
  EXPECT_DOUBLE_EQ(p->ww->linespacing(), 1.2) << "setText sets 1.2 again";

  // Looks: #FFFAF0 ground, text ink, a dotted grey bottom row.
  kvui::pump();
  form->PaintNow();
  int ground = 0, ink = 0, grey = 0;
  for (int y = 10; y < 10 + p->Height() - 1; ++y)
    for (int x = 10; x < 10 + p->Width(); ++x) {
      const uint32_t c = kvui::rgbAt(*form, x, y);
      ground += c == 0xFFFAF0;
      ink += c == 0x3C2800;
    }
  for (int x = 10; x < 10 + p->Width(); ++x)
    grey += kvui::rgbAt(*form, x, 10 + p->Height() - 1) == 0x808080;
  EXPECT_GT(ground, p->Width() * p->Height() / 2);
  EXPECT_GT(ink, 10);
  EXPECT_GT(grey, p->Width() / 4);
  EXPECT_LT(grey, p->Width()) << "dotted, not solid";
}

TEST_F(Strip, hyperlink) {
  std::vector<std::string> opened;
  os.shellOpen = [&](const std::string& target) {
    opened.push_back(target);
    return true;
  };
  auto* named = new ThyperLink(form.get());
  named->text = "Ordnance data";
  named->setAddress("https://example.org/data");
  EXPECT_EQ(named->text, "Ordnance data");
  EXPECT_EQ(named->Width(),
            fontman->TextWidth(named->font.Name, named->font.Size(), "Ordnance data"));
  EXPECT_EQ(named->Height(), os.gp(20));
  auto* bare = new ThyperLink(form.get());
  bare->SetBounds(10, 40, 10, 10);
  bare->setAddress("https://example.org/");
  EXPECT_EQ(bare->text, "https://example.org/");

  int links = 0;
  named->onLink = [&](void*) { ++links; };
  named->open();
  EXPECT_EQ(links, 1);
  EXPECT_TRUE(opened.empty()) << "onLink replaces the browser";
  // A click on a link without onLink opens its address.
  kvui::pump();
  kvui::move(*form, 14, 40 + bare->Height() / 2);
  kvui::click(*form, 14, 40 + bare->Height() / 2);
  kvui::pump();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://example.org/");
  form->PaintNow();
  int blue = 0;
  for (int y = 40; y < 40 + bare->Height(); ++y)
    for (int x = 10; x < 10 + bare->Width(); ++x) blue += kvui::rgbAt(*form, x, y) == 0x0000FF;
  EXPECT_GT(blue, 10);
  os.shellOpen = nullptr;
}
