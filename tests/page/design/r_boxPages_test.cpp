// The property pages of the page designer's boxes, each in a window of its
// own: the panel, collar, grid, edge text, text, rich text and arrow pages
// writing into their boxes, with the delayed values landing in the box they
// were typed for.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "page/design/r_arrowPage.h"
#include "page/design/r_collarPage.h"
#include "page/design/r_gridPage.h"
#include "page/design/r_panelPage.h"
#include "page/design/r_textPages.h"
#include "page/model/ui/r_fontPanel.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/ui/r_rtfEdit.h"
#include "page/model/r_textBox.h"
#include "platform/vcl/application.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/clipboard.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

// A page of two boxes of one type in a form that holds the page under test.
struct BoxPageFixture {
  Tfurniture page;
  Tform form;
  Tpageitem *a = nullptr, *b = nullptr;
  int32_t changes = 0;
  explicit BoxPageFixture(int32_t type) {
    createOs();
    Application().Initialize();
    page.root->fwidth = 297;
    page.root->fheight = 210;
    form.SetBounds(0, 0, 400, 600);
    a = page.root->getItem(page.root->add(type));
    b = page.root->getItem(page.root->add(type));
    for (Tpageitem* p : {a, b}) {
      p->leftmm = p == a ? 10 : 150;
      p->topmm = 20;
      p->fwidth = 100;
      p->fheight = 80;
    }
    page.renumber();
  }
  template <class P> P* make() {
    auto* p = new P(&form);
    p->SetBounds(0, 0, 300, 500);
    p->onChange = [this](void*) { ++changes; };
    return p;
  }
  void pump(const std::function<bool()>& done, uint32_t ms = 20000) {
    Tapplication& app = Application();
    const uint32_t until = app.TickCount() + ms;
    while (!done() && app.TickCount() < until) app.HandleMessage();
  }
  void wait(uint32_t ms) {
    Tapplication& app = Application();
    const uint32_t until = app.TickCount() + ms;
    while (app.TickCount() < until) app.HandleMessage();
  }
};

void typeInto(Tedit* e, const std::string& text) {
  e->setText(text);
  e->onChange(e);
}

} // namespace

TEST(PanelPage, AnchorsBordersAndTheMapBoxesControls) {
  BoxPageFixture f(t_blank);
  auto* pp = f.make<TpanelPage>();
  pp->setP(f.a);
  // Clearing the only anchor corner leaves top left.
  pp->MouseMove(0, pp->anchorBox.left, pp->anchorBox.top);
  ASSERT_EQ(pp->hit, 1);
  pp->MouseDown(TMouseButton::mbLeft, 0, pp->anchorBox.left, pp->anchorBox.top);
  EXPECT_EQ(f.a->fanchor, anchor_tl);
  EXPECT_EQ(f.changes, 1);
  // No border colour: the borders rectangle is inert.
  f.a->linecolour = -1;
  pp->setP(f.a);
  const int32_t lx = pp->bordersBox.left, my = (pp->bordersBox.top + pp->bordersBox.bottom) / 2;
  pp->MouseMove(0, lx, my);
  EXPECT_EQ(pp->hit, 0);
  EXPECT_FALSE(pp->Cursor() == crHandPoint);
  pp->MouseDown(TMouseButton::mbLeft, 0, lx, my);
  EXPECT_EQ(f.a->edges, 30);
  f.a->linecolour = 0;
  pp->setP(f.a);
  pp->MouseMove(0, lx, my);
  EXPECT_EQ(pp->hit, 11);
  EXPECT_TRUE(pp->Cursor() == crHandPoint);
  pp->MouseDown(TMouseButton::mbLeft, 0, lx, my);
  EXPECT_EQ(f.a->edges, 28);
  // The margin slider gives one margin on every side.
  f.a->setType(t_text);
  f.a->leftMargin4 = 3;
  f.a->topMargin4 = 1;
  pp->setP(f.a);
  EXPECT_TRUE(pp->marginSlider->Visible());
  pp->marginSlider->setPos(4);
  pp->doClick(pp->marginSlider);
  EXPECT_DOUBLE_EQ(f.a->marginmm, 4);
  EXPECT_EQ(f.a->leftMargin4 + f.a->topMargin4 + f.a->rightMargin4 + f.a->bottomMargin4, 0);
  // A map box: the number boxes, the centring boxes and the anchor square only.
  f.b->setType(t_map);
  pp->setP(f.b);
  for (Tcontrol* c : std::initializer_list<Tcontrol*>{pp->leftEdit, pp->topEdit, pp->widthEdit,
                                                      pp->heightEdit, pp->centreH, pp->centreV})
    EXPECT_TRUE(c->Visible());
  for (Tcontrol* c : std::initializer_list<Tcontrol*>{
           pp->panelBut, pp->borderBut, pp->opacitySlider, pp->borderSlider, pp->marginSlider})
    EXPECT_FALSE(c->Visible());
  pp->MouseMove(0, lx, my);
  EXPECT_EQ(pp->hit, 0);
}

TEST(PanelPage, ATypedWidthLandsAfterASecondInItsOwnBox) {
  BoxPageFixture f(t_blank);
  Tpageitem* child = f.a->getItem(f.a->add(t_blank));
  child->leftmm = child->topmm = 10;
  child->fwidth = 30;
  child->fheight = 20;
  child->setanchor(anchor_tl | anchor_tr);
  f.page.renumber();
  auto* pp = f.make<TpanelPage>();
  pp->setP(f.a);
  typeInto(pp->widthEdit, "1");
  typeInto(pp->widthEdit, "12");
  typeInto(pp->widthEdit, "120");
  EXPECT_DOUBLE_EQ(f.a->fwidth, 100); // not at each key
  f.pump([&] { return f.a->fwidth != 100; });
  EXPECT_DOUBLE_EQ(f.a->fwidth, 120);
  EXPECT_DOUBLE_EQ(child->fwidth, 50);
  // Typed and another box bound at once: the first box takes it, the second keeps its own.
  typeInto(pp->heightEdit, "66");
  pp->setP(f.b);
  EXPECT_DOUBLE_EQ(f.a->fheight, 66);
  EXPECT_DOUBLE_EQ(f.b->fheight, 80);
  f.wait(1300);
  EXPECT_DOUBLE_EQ(f.b->fheight, 80);
}

// The position diagram of a box in its parent, while the pointer is over the
// canvas, against a small golden picture per case. The labels are written in
// the system's font, whose glyphs differ between machines: each label's box
// must hold ink, and a fixed area about it is then filled with one colour in
// the picture and in its golden, so the goldens judge the line work, the anchors and where labels
// are and are not (a gap of 0 has none).
TEST(PanelPage, TheDiagramLabelsTheGaps) {
  KV_NEED_TOOL("compare");
  const struct {
    const char* golden;
    double left, top, width, height;
    Tanchor anchors;
    std::vector<std::string> labels; // above, below, left, right, height, width
  } cases[] = {
      {"diagram_top_edge",
       10,
       0,
       40,
       30,
       anchor_tl,
       {"", "50.00mm", "10.00mm", "50.00mm", "30.00mm", "40.00mm"}},
      {"diagram_inside",
       20,
       15,
       50,
       40,
       Tanchor(anchor_tl | anchor_tr | anchor_br | anchor_bl),
       {"15.00mm", "25.00mm", "20.00mm", "30.00mm", "40.00mm", "50.00mm"}},
      {"diagram_bottom_right",
       60,
       50,
       40,
       30,
       Tanchor(anchor_br),
       {"50.00mm", "", "60.00mm", "", "30.00mm", "40.00mm"}},
  };
  const std::string dir = kvtest::freshDir("paneldiagram");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    BoxPageFixture f(t_blank);
    Tpageitem* child = f.a->getItem(f.a->add(t_blank));
    child->leftmm = c.left;
    child->topmm = c.top;
    child->fwidth = c.width;
    child->fheight = c.height;
    child->setanchor(c.anchors);
    f.page.renumber();
    auto* pp = f.make<TpanelPage>();
    pp->SetBounds(0, 0, 240, 260);
    pp->setP(child);
    pp->doEnter(nullptr);
    EXPECT_FALSE(pp->leftEdit->Visible());
    Tbitmap bm;
    bm.SetSize(pp->Width(), pp->Height());
    pp->Paint(bm.Canvas());
    EXPECT_EQ(pp->diagramLabels, c.labels);
    size_t written = 0;
    for (const std::string& l : c.labels) written += l.empty() ? 0 : 1;
    ASSERT_EQ(pp->diagramLabelBoxes.size(), written);
    Tcanvas& canvas = bm.Canvas();
    for (const TRect& r : pp->diagramLabelBoxes) {
      int32_t ink = 0;
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) ink += canvas.Pixel(x, y) == clBlack ? 1 : 0;
      EXPECT_GT(ink, 0) << r.left << "," << r.top;
      // A label sits centred on its line with its foot a fixed way below it:
      // the mask is placed from those alone, so another font's glyphs change
      // nothing outside it.
      const int32_t cx = (r.left + r.right) / 2;
      const TRect mask{cx - 24, r.bottom - 17, cx + 24, r.bottom + 1};
      EXPECT_TRUE(r.left >= mask.left && r.right <= mask.right && r.top >= mask.top)
          << "a label larger than its mask: " << r.right - r.left << " x " << r.bottom - r.top;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = TColor(0xFF00FF);
      canvas.FillRect(mask);
    }
    const std::string png = dir + c.golden + ".png";
    ASSERT_TRUE(writePng(png, bm.Dib()));
    EXPECT_TRUE(kvtest::matchesReference(
        png, std::string("tests/page/design/golden/") + c.golden + ".png", 10, 20));
    pp->doLeave(child);
    EXPECT_TRUE(pp->leftEdit->Visible());
  }
}

TEST(CollarPage, EnablingByTypeAndTheInnerBox) {
  BoxPageFixture f(t_map);
  auto* cp = f.make<TcollarPage>();
  struct Case {
    int32_t type;
    bool border, frame, collar, words;
  } cases[] = {{0, false, false, false, false}, {1, true, false, false, false},
               {2, true, true, false, false},   {3, true, true, false, false},
               {4, true, true, true, false},    {5, true, true, true, true}};
  for (const Case& c : cases) {
    f.a->mapData->collarType = c.type;
    cp->setP(f.a);
    EXPECT_EQ(cp->borderSlider->enabled(), c.border) << c.type;
    EXPECT_EQ(cp->frameSlider->enabled(), c.frame) << c.type;
    EXPECT_EQ(cp->collarSlider->enabled(), c.collar) << c.type;
    EXPECT_EQ(cp->colourBut->Enabled(), c.collar) << c.type;
    EXPECT_EQ(cp->opacitySlider->enabled(), c.collar) << c.type;
    for (Tedit* w : cp->words) EXPECT_EQ(w->enabled(), c.words) << c.type;
  }
  EXPECT_EQ(f.changes, 0);
  // Choosing a type in the combo writes it and reports.
  cp->typeBox->setselid(2);
  cp->doClick(cp->typeBox);
  EXPECT_EQ(f.a->mapData->collarType, 2);
  EXPECT_EQ(f.changes, 1);
  Tmapdata& m = *f.a->mapData;
  m.collarType = c_full;
  m.collarwidth = 10;
  m.framewidth = 3;
  m.scale = 25000;
  m.centrex = 400000;
  m.centrey = 300000;
  cp->setP(f.a);
  const std::vector<std::string> lines = cp->infoLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "inner box: 74.00mm x 54.00mm");
  EXPECT_EQ(lines[1], "at current scale: 1850.00m x 1350.00m");
  // The word for North reaches the settings file for every map box.
  cp->words[0]->setText("Nord");
  cp->words[0]->onChange(cp->words[0]);
  EXPECT_EQ(settings().readString("words", "North", ""), "Nord");
  TZQini again(settings().filename(), true);
  EXPECT_EQ(again.readString("words", "North", ""), "Nord");
  settings().writestring("words", "North", "North");
}

TEST(CollarPage, TheInnerAreaSavesAsAPolygonAndAsText) {
  BoxPageFixture f(t_map);
  Tmapdata& m = *f.a->mapData;
  m.collarType = c_full;
  m.collarwidth = 10;
  m.framewidth = 3;
  m.scale = 25000;
  m.centrex = 401234.5;
  m.centrey = 300000.25;
  const std::string dir = kvtest::freshDir("collarbox");
  std::string why;
  ASSERT_TRUE(saveMapInnerBox(*f.a, true, dir + "box.dra", why)) << why;
  TreadDra2 r;
  ASSERT_TRUE(r.Open(dir + "box.dra"));
  ASSERT_EQ(r.count(), 1u);
  Tgob* ob = r.getOb(0);
  ASSERT_NE(ob, nullptr);
  EXPECT_EQ(ob->obType(), o_polyGon);
  ASSERT_EQ(ob->xy.size(), 1u);
  const Txyvalues& ring = ob->xy[0];
  ASSERT_EQ(ring.size(), 5u);
  const double x1 = 401234.5 - 925, x2 = 401234.5 + 925, y1 = 300000.25 - 675, y2 = 300000.25 + 675;
  const double want[5][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(ring[size_t(i)].x, want[i][0], 1e-6) << i;
    EXPECT_NEAR(ring[size_t(i)].y, want[i][1], 1e-6) << i;
  }
  // Under a comma locale the text file still writes '.'.
  const char* before = std::setlocale(LC_ALL, nullptr);
  const std::string keep = before ? before : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  ASSERT_TRUE(saveMapInnerBox(*f.a, false, dir + "box.txt", why)) << why;
  std::setlocale(LC_ALL, keep.c_str());
  const auto py = kvtest::runTool({"python3", "-c",
                                   "import sys\nfor l in open(sys.argv[1]):\n"
                                   "    k, v = l.split(' = ')\n    print(k, float(v))",
                                   dir + "box.txt"});
  ASSERT_EQ(py.exitCode, 0) << py.out;
  EXPECT_EQ(py.out, "minX 400309.5\nminY 299325.25\nmaxX 402159.5\nmaxY 300675.25\n");
  // A folder that does not exist: refused with the cause.
  EXPECT_FALSE(saveMapInnerBox(*f.a, false, dir + "no/such/box.txt", why));
  EXPECT_FALSE(why.empty());
}

TEST(GridPage, SpacingsFontAndColours) {
  EXPECT_EQ(gridSpacings(),
            (std::vector<int32_t>{5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000}));
  BoxPageFixture f(t_map);
  auto* gp = f.make<TgridPage>();
  for (int32_t type = 0; type <= 5; ++type) {
    f.a->mapData->collarType = type;
    gp->setP(f.a);
    EXPECT_EQ(gp->fontPanel->enabled(), type >= 3) << type;
    EXPECT_EQ(gp->gridColour->Visible(), type < 3) << type;
    EXPECT_EQ(gp->llColour->Enabled(), type == 5) << type;
  }
  f.a->mapData->withGrid = true;
  gp->setP(f.a);
  gp->autoSpacing->setchecked(false);
  gp->doClick(gp->autoSpacing);
  EXPECT_EQ(f.a->mapData->gridStep, 1000);
  EXPECT_EQ(gp->spacingBox->getselId(), 1000);
  EXPECT_TRUE(gp->spacingBox->enabled());
  f.a->mapData->collarType = 1;
  gp->setP(f.a);
  gp->gridColour->setcoli(0x00FF00);
  gp->doClick(gp->gridColour);
  EXPECT_EQ(f.a->mapData->gridcolour, 0x00FF00);
}

TEST(EdgePage, TextsWaitASecondAndStayWithTheirBox) {
  BoxPageFixture f(t_map);
  auto* ep = f.make<TedgePage>();
  ep->setP(f.a);
  // Without tokens the combo holds its heading only, disabled until a text is edited.
  if (ep->tokenBox->Count() == 1) {
    EXPECT_FALSE(ep->tokenBox->enabled());
  }
  ep->texts[0]->setText("Map of");
  ep->texts[0]->onChange(ep->texts[0]);
  EXPECT_TRUE(ep->tokenBox->enabled());
  EXPECT_EQ(f.a->mapData->tltext, "");
  f.pump([&] { return !f.a->mapData->tltext.empty(); });
  EXPECT_EQ(f.a->mapData->tltext, "Map of");
  // Typed, then another map box chosen at once.
  ep->texts[2]->setText("sheet 1");
  ep->texts[2]->onChange(ep->texts[2]);
  ep->setP(f.b);
  EXPECT_EQ(f.a->mapData->trtext, "sheet 1");
  EXPECT_EQ(f.b->mapData->trtext, "");
  f.wait(1300);
  EXPECT_EQ(f.b->mapData->trtext, "");
  // A token goes in at the caret and the clipboard keeps the user's text.
  Clipboard().SetAsText("the user's own");
  ep->tokenBox->add("<town>", 99);
  ep->tokenBox->setIndex(ep->tokenBox->Count() - 1);
  ep->doClick(ep->tokenBox);
  EXPECT_EQ(ep->tokenBox->getIndex(), 0);
  EXPECT_NE(ep->texts[2]->text().find("<town>"), std::string::npos) << ep->texts[2]->text();
  EXPECT_EQ(Clipboard().AsText(), "the user's own");
  ep->flush();
  EXPECT_NE(f.b->mapData->trtext.find("<town>"), std::string::npos);
}

TEST(TextPage, LinesSpacingsAndFontSize) {
  EXPECT_EQ(lineSpacingToSlider(1.40), 40);
  EXPECT_DOUBLE_EQ(sliderToLineSpacing(100), 2.00);
  EXPECT_EQ(charSpacingToSlider(0), 100);
  EXPECT_EQ(sliderToCharSpacing(150), 50);
  BoxPageFixture f(t_text);
  auto* tp = f.make<TtextPage>();
  f.a->textData->text = "one|two|three";
  tp->setP(f.a);
  std::vector<std::string> lines;
  tp->memo->getLines(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(tp->lineSlider->getPosi(), 40);
  EXPECT_EQ(tp->charSlider->getPosi(), 100);
  tp->memo->setList({"a", "b", "c"});
  tp->memo->onChange(tp->memo);
  tp->flush();
  EXPECT_EQ(f.a->textData->text, "a|b|c");
  tp->fontPanel->size = 1;
  tp->fontPanel->bold = true;
  tp->doClick(tp->fontPanel);
  EXPECT_DOUBLE_EQ(f.a->textData->size, 2.5);
  EXPECT_TRUE(f.a->textData->bold);
  tp->lineSlider->setPos(100);
  tp->doClick(tp->lineSlider);
  EXPECT_DOUBLE_EQ(f.a->textData->linespacing, 2.0);
}

TEST(RtfPage, ABoxTypedIntoAtOnceKeepsWhatWasTyped) {
  BoxPageFixture f(t_rtf);
  TRtfEdit source(&f.form);
  source.SetBounds(0, 0, 300, 300);
  source.settext("{\\rtf1 first box}");
  f.a->rtfData->settext(source.gettext());
  auto* rp = f.make<TrtfPage>();
  rp->setP(f.a);
  EXPECT_NE(rp->editor->gettext().find("first box"), std::string::npos);
  // Typed at once: the editor reports, the box keeps it.
  rp->editor->rtfedit->SetFocus();
  rp->editor->rtfedit->insertText("Typed ");
  if (rp->editor->onChange) rp->editor->onChange(rp->editor);
  EXPECT_NE(f.a->rtfData->gettext().find("Typed"), std::string::npos);
  EXPECT_GE(f.changes, 1);
  f.wait(600);
  EXPECT_NE(f.a->rtfData->gettext().find("Typed"), std::string::npos);
}

TEST(ArrowPage, EnablingAndTheHeadPosition) {
  BoxPageFixture f(t_blank);
  f.a->arrowType = 4;
  auto* ap = new TarrowPage(&f.form);
  ap->onChange = [&](void*) { ++f.changes; };
  ap->setP(f.a);
  ap->SetBounds(0, 0, 260, 260);
  EXPECT_EQ(ap->headBox->getselId(), 4);
  f.a->arrowUsed = false;
  ap->setP(f.a);
  EXPECT_FALSE(ap->curveSlider->enabled());
  EXPECT_FALSE(ap->headBox->enabled());
  EXPECT_FALSE(ap->sizeEdit->enabled());
  EXPECT_FALSE(ap->lineEdit->enabled());
  EXPECT_TRUE(ap->xEdit->enabled());
  EXPECT_TRUE(ap->yEdit->enabled());
  ap->showArrow->setchecked(true);
  ap->doClick(ap->showArrow);
  EXPECT_TRUE(f.a->arrowUsed);
  EXPECT_TRUE(ap->sizeEdit->enabled());
  ap->headBox->setselid(1);
  ap->doClick(ap->headBox);
  EXPECT_FALSE(ap->sizeEdit->enabled());
  struct Case {
    const char* text;
    bool taken;
    double value;
  } cases[] = {
      {"-1250.5", true, -1250.5}, {"1250,5", true, 1250.5}, {"-", false, 0}, {"nan", false, 0}};
  for (const Case& c : cases) {
    f.a->arrowx = 7;
    typeInto(ap->xEdit, c.text);
    ap->flush();
    EXPECT_DOUBLE_EQ(f.a->arrowx, c.taken ? c.value : 7) << c.text;
  }
  // Typed and another box bound within the delay: the first box takes it.
  typeInto(ap->yEdit, "555");
  ap->setP(f.b);
  EXPECT_DOUBLE_EQ(f.a->arrowy, 555);
  EXPECT_DOUBLE_EQ(f.b->arrowy, 0);
  f.b->setType(t_map);
  ap->setP(f.b);
  EXPECT_FALSE(ap->xEdit->Visible());
  EXPECT_FALSE(ap->yEdit->Visible());
}

// A value still waiting when its box is deleted from the page is dropped:
// the page is asked whether it holds the box before the box is read.
TEST(EdgePage, AValueTypedForADeletedBoxIsDroppedHereAsOnTheTextAndArrowPages) {
  const struct {
    int32_t type;
    std::function<std::function<void()>(BoxPageFixture&)> typeThenFlush;
  } cases[] = {
      {t_map,
       [](BoxPageFixture& f) -> std::function<void()> {
         auto* p = f.make<TedgePage>();
         p->setP(f.b);
         p->texts[0]->setText("Map of");
         p->texts[0]->onChange(p->texts[0]);
         return [p] { p->flush(); };
       }},
      {t_text,
       [](BoxPageFixture& f) -> std::function<void()> {
         auto* p = f.make<TtextPage>();
         p->setP(f.b);
         p->memo->setList({"typed"});
         p->memo->onChange(p->memo);
         return [p] { p->flush(); };
       }},
      {t_blank,
       [](BoxPageFixture& f) -> std::function<void()> {
         auto* p = f.make<TarrowPage>();
         p->setP(f.b);
         typeInto(p->xEdit, "12.5");
         return [p] { p->flush(); };
       }},
  };
  for (const auto& c : cases) {
    BoxPageFixture f(c.type);
    const std::function<void()> flush = c.typeThenFlush(f);
    f.page.root->delete_(f.b);
    f.b = nullptr;
    flush();
    EXPECT_EQ(f.changes, 0) << c.type;
    EXPECT_EQ(f.page.root->getCount(), 1) << c.type;
  }
}
