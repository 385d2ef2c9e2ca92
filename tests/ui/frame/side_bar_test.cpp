// The side page and bar: sections opening one at a time, panels and pages
// made on first use, caption clicks, help texts from a help file, and the
// painted caption bands.
#include "foundation/r_ini.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

class SideBar : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 700, 500);
    page = new TsidePage(form.get());
    page->onNeedPanel = [this](Tcontrol* s) {
      ++panelsMade;
      panels.push_back(std::make_unique<TZQcontrol>());
      panels.back()->SetHeight(50 + 10 * static_cast<TsideItem*>(s)->code);
      static_cast<TsideItem*>(s)->setPanel(panels.back().get());
    };
    page->onNeedPage = [this](Tcontrol* s) {
      ++pagesMade;
      auto* p = new TZQcontrol(form.get());
      static_cast<TsideItem*>(s)->setPage(p);
    };
    bar = page->sidebar();
    for (int i = 0; i < 3; ++i) bar->add("section " + std::to_string(i), i);
    page->SetBounds(0, 0, 700, 500);
    form->Show();
    kvframe::pump();
  }
  void TearDown() override {
    form.reset();
    FrameTest::TearDown();
  }
  std::unique_ptr<Tform> form;
  TsidePage* page = nullptr;
  TsideBar* bar = nullptr;
  // The panels' owner: a section never frees its panel. Freed after the form.
  std::vector<std::unique_ptr<TZQcontrol>> panels;
  int panelsMade = 0, pagesMade = 0;
};

} // namespace

// Opening one section closes the others; only defaultHeight takes the free
// height (limited by maxheight); panels and pages are made once.
TEST_F(SideBar, OneSectionOpenAndItsHeight) {
  struct Case {
    const char* id;
    int32_t defaultHeight, maxheight;
    bool takesRest;
  };
  const Case cases[] = {
      {"height-1 own open height", 0, 0, false},
      {"height-2 defaultHeight takes the rest", 1, 0, true},
      {"height-3 maxheight limits it", 1, 100, false},
  };
  EXPECT_EQ(pagesMade, 0) << "no page before a selection";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TsideItem* s1 = bar->getitem(1);
    s1->defaultHeight = c.defaultHeight;
    s1->maxheight = c.maxheight;
    bar->setSel(bar->getitem(0));
    bar->setSel(s1);
    EXPECT_FALSE(bar->getitem(0)->open());
    EXPECT_FALSE(bar->getitem(2)->open());
    EXPECT_TRUE(s1->open());
    EXPECT_EQ(bar->selected(), s1);
    EXPECT_EQ(s1->previouslySelected, bar->getitem(0));
    const int32_t cap = s1->capHt;
    const int32_t rest = bar->Height() - 2 * cap;
    if (c.takesRest)
      EXPECT_EQ(s1->Height(), rest);
    else if (c.maxheight > 0)
      EXPECT_EQ(s1->Height(), 100);
    else
      EXPECT_EQ(s1->Height(), 60 + cap); // the panel's height + caption band
    // stacked: section 2 directly under the open one
    EXPECT_EQ(bar->getitem(2)->Top(), s1->Top() + s1->Height());
    ASSERT_NE(s1->page(), nullptr);
    EXPECT_TRUE(s1->page()->Visible());
    EXPECT_FALSE(bar->getitem(0)->page()->Visible());
    EXPECT_EQ(s1->page()->Left(), bar->Width());
  }
  EXPECT_EQ(panelsMade, 2);
  EXPECT_EQ(pagesMade, 2);
}

// Clicks on a real form: below the caption band nothing happens, on a closed
// caption the section opens, on the open caption every section closes.
TEST_F(SideBar, CaptionClicks) {
  std::vector<std::string> closes;
  page->onClose = [&](Tcontrol* p) { closes.push_back(p == page ? "page" : "?"); };
  bar->setSel(bar->getitem(0));
  kvframe::pump();
  TsideItem* s0 = bar->getitem(0);
  TsideItem* s1 = bar->getitem(1);
  auto click = [&](TsideItem* s, int y) {
    const TRect r = s->FormRect();
    kvframe::move(*form, r.left + 40, r.top + y);
    kvframe::button(*form, r.left + 40, r.top + y, true);
    kvframe::button(*form, r.left + 40, r.top + y, false);
    kvframe::pump();
  };
  click(s0, s0->capHt + 10); // on the panel area, below the band
  EXPECT_TRUE(s0->open());
  EXPECT_EQ(bar->selected(), s0);
  EXPECT_TRUE(closes.empty());

  click(s1, 3);
  EXPECT_TRUE(s1->open());
  EXPECT_FALSE(s0->open());
  EXPECT_EQ(bar->selected(), s1);
  EXPECT_EQ(closes.size(), 1u);

  click(s1, 3);
  for (int i = 0; i < bar->count(); ++i) EXPECT_FALSE(bar->getitem(i)->open()) << i;
  EXPECT_EQ(bar->selected(), nullptr);
  EXPECT_EQ(closes.size(), 2u);
  EXPECT_FALSE(s1->page()->Visible());
}

// Help values from a help file: none without ";", title and body with one;
// leaving a section shows the standing text again.
TEST_F(SideBar, HelpTexts) {
  TZQini help(kvtest::sourceDir() + "tests/ui/frame/data/help.ini", true);
  ASSERT_TRUE(help.valid);
  sideHelpFile = &help;
  struct Case {
    const char* id;
    const char* key;
    bool shown;
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {"help-1 title and body", "page|new", true, "New page",
       "Makes an empty page of the chosen size."},
      {"help-2 no ';' shows nothing", "page|title only", false, "", ""},
      {"help-3 absent key", "page|none", false, "", ""},
      {"help-4 no section part", "|new", false, "", ""},
      {"help-5 no key part", "page|", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bar->setHelp(c.key);
    EXPECT_EQ(bar->infoPanel->Visible(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(bar->infoPanel->title(), c.title);
    EXPECT_EQ(bar->infoPanel->text(), c.body);
    EXPECT_EQ(bar->infoPanel->Top(), bar->infoY);
  }

  // A section with a help key: entering shows it, leaving the standing text.
  bar->setPopUpInfoText("Standing;Pick a section.");
  EXPECT_EQ(bar->infoPanel->text(), "Pick a section.");
  TsideItem* s2 = bar->getitem(2);
  s2->helpString = "maps|layers";
  const TRect r = s2->FormRect();
  kvframe::move(*form, r.left + 30, r.top + 4);
  kvframe::pump();
  EXPECT_EQ(bar->infoPanel->title(), "Layers");
  EXPECT_EQ(bar->infoPanel->text(), "The drawings shown on the map.");
  kvframe::move(*form, 650, 450); // over the page area
  kvframe::pump();
  EXPECT_TRUE(bar->infoPanel->Visible());
  EXPECT_EQ(bar->infoPanel->title(), "Standing");
  EXPECT_EQ(bar->infoPanel->text(), "Pick a section.");

  sideHelpFile = nullptr;
  bar->setHelp("page|new");
  EXPECT_EQ(bar->infoPanel->text(), "Pick a section.");
}

// A hidden section takes no space; a section whose page is hidden leaves the
// content area hatched; the bar's clear hands panels back.
TEST_F(SideBar, HiddenSectionsAndClear) {
  TsideItem* s0 = bar->getitem(0);
  s0->hidden = true;
  bar->setSel(bar->getitem(1));
  EXPECT_FALSE(s0->Visible());
  EXPECT_EQ(bar->getitem(1)->Top(), 0);
  bar->setSel(s0);
  EXPECT_EQ(bar->selected(), s0);
  EXPECT_EQ(bar->getitem(1)->Top(), 0);

  TsideItem* s2 = bar->getitem(2);
  s2->hidepage = true;
  bar->setSel(s2);
  ASSERT_NE(s2->page(), nullptr);
  EXPECT_FALSE(s2->page()->Visible());
  EXPECT_TRUE(s2->panel()->Visible());

  Tcontrol* p = s2->panel();
  bar->clear();
  EXPECT_EQ(bar->count(), 0);
  EXPECT_EQ(bar->selected(), nullptr);
  EXPECT_EQ(p->Parent(), nullptr);
}

// clear(variable) frees one panel and clears the variable.
TEST_F(SideBar, ClearOnePanel) {
  auto panel = std::make_unique<TZQcontrol>();
  panel->SetHeight(30);
  TsideItem* s = bar->getitem(0);
  s->setPanel(panel.get());
  EXPECT_EQ(s->openHeight(), 30 + s->capHt);
  EXPECT_TRUE(bar->clear(panel));
  EXPECT_EQ(panel, nullptr);
  EXPECT_EQ(s->panel(), nullptr);
  auto other = std::make_unique<TZQcontrol>();
  EXPECT_FALSE(bar->clear(other));
  EXPECT_NE(other, nullptr);
}

// Caption bands: closed #800000 to #A04040, open from #600000, body #E6EEF9,
// disabled #C0C0C0; "maps|layers" paints as "MAPS|layers" with a lighter part.
TEST_F(SideBar, PaintedCaptions) {
  bar->setSel(bar->getitem(1));
  bar->getitem(2)->setEnabled(false);
  form->Invalidate();
  form->PaintNow();
  const TRect c0 = bar->getitem(0)->FormRect();
  const TRect c1 = bar->getitem(1)->FormRect();
  const TRect c2 = bar->getitem(2)->FormRect();
  const int32_t cap = bar->getitem(0)->capHt;
  const int x = c0.left + 241; // between the dots of the closed band's foot
  EXPECT_EQ(kvframe::rgbAt(*form, x, c0.top), 0x800000u);
  EXPECT_EQ(kvframe::rgbAt(*form, x, c0.top + cap - 1), 0xA04040u);
  EXPECT_EQ(kvframe::rgbAt(*form, x, c1.top), 0x600000u);
  EXPECT_EQ(kvframe::rgbAt(*form, x, c2.top), 0xC0C0C0u);
  // body of the open section, right of its (narrower) panel is none: panel
  // covers the width, so probe a section without a panel
  TsideItem* bare = bar->add("bare", 9);
  bare->fheight = bare->capHt + 40;
  bar->setSel(bare);
  form->Invalidate();
  form->PaintNow();
  EXPECT_EQ(kvframe::rgbAt(*form, x, bare->FormRect().top + cap + 10), 0xE6EEF9u);

  // The caption's first part is upper-cased; the second is drawn as written
  // in #D9B2B2 (the colour faded 70% towards white).
  auto capture = [&](const std::string& caption) {
    TsideItem* s = bar->getitem(0);
    s->caption = caption;
    form->Invalidate();
    form->PaintNow();
    std::vector<uint32_t> px;
    int light = 0;
    const TRect r = s->FormRect();
    for (int yy = r.top; yy < r.top + cap; ++yy)
      for (int xx = r.left; xx < r.right; ++xx) {
        px.push_back(kvframe::rgbAt(*form, xx, yy));
        light += px.back() == 0xD9B2B2u;
      }
    px.push_back(uint32_t(light));
    return px;
  };
  const auto lower = capture("maps|layers");
  const auto upper = capture("MAPS|layers");
  EXPECT_EQ(lower, upper);
  EXPECT_GT(lower.back(), 0u) << "the lighter second part";
  EXPECT_NE(capture("maps|LAYERS"), upper) << "the second part keeps its case";
  EXPECT_EQ(capture("maps").back(), 0u);
}

// The page's pop-out hosts one control under its title band, hands the
// previous one back hidden, and is shown moved up to end inside the page.
TEST_F(SideBar, PopOutHostsOneControl) {
  TsidePopOut* out = page->popOut();
  auto* first = new TZQcontrol(form.get());
  first->SetBounds(0, 0, 120, 80);
  out->setwin(first);
  EXPECT_FALSE(out->Visible());
  EXPECT_EQ(first->Parent(), out);
  EXPECT_EQ(out->Width(), 122);
  EXPECT_EQ(out->Height(), 80 + out->capH + 2);
  EXPECT_EQ(first->Left(), 1);
  EXPECT_EQ(first->Top(), out->capH + 1);
  auto* second = new TZQcontrol(form.get());
  second->SetBounds(0, 0, 60, 40);
  out->setwin(second);
  EXPECT_EQ(first->Parent(), form.get());
  EXPECT_FALSE(first->Visible());
  EXPECT_EQ(out->win(), second);

  const TPoint low = page->ClientToScreen({50, page->Height() - 10});
  out->show(low.x, low.y);
  EXPECT_TRUE(out->Visible());
  EXPECT_EQ(out->Left(), 50);
  EXPECT_EQ(out->Top() + out->Height(), page->Height());
  // A section closing hides it; the page's onClose is not told when the
  // pop-out itself closes.
  int pageCloses = 0;
  page->onClose = [&](Tcontrol*) { ++pageCloses; };
  page->doClose(out);
  EXPECT_FALSE(out->Visible());
  EXPECT_EQ(pageCloses, 0);
}

// A banner wider than the bar is reduced with halftone: a checkerboard of
// black and white pixels at twice the bar's width shows grey.
TEST_F(SideBar, ABannerIsReducedByAveraging) {
  KV_NEED_TOOL("convert");
  const int32_t w = bar->Width(), h = bar->Height();
  ASSERT_GT(w, 10);
  const std::string file = kvtest::freshDir("side-banner") + "banner.bmp";
  ASSERT_EQ(kvtest::runTool({"convert", "-size", std::to_string(2 * w) + "x40", "pattern:gray50",
                             "-type", "TrueColor", "BMP3:" + file})
                .exitCode,
            0);
  bar->setBanner(file);
  form->Invalidate();
  form->PaintNow();
  const TRect b = bar->FormRect();
  int32_t grey = 0, probes = 0;
  for (int32_t x = b.left + 2; x < b.left + w - 2; x += 7) {
    const uint32_t p = kvframe::rgbAt(*form, x, b.top + h - 10);
    ++probes;
    const int32_t r = int32_t(p >> 16) & 255, g = int32_t(p >> 8) & 255, bl = int32_t(p) & 255;
    grey += r > 100 && r < 160 && g > 100 && g < 160 && bl > 100 && bl < 160;
  }
  EXPECT_EQ(grey, probes);
}
