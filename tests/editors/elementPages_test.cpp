// The polygon, line and symbol pages of the style editor, each in a form of
// the window layer's test desktop: what each choice enables, the codes it
// writes, the units of lengths, the previews and hostile style values.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_insertionControl.h"
#include "editors/r_labelPage.h"
#include "editors/r_linePage.h"
#include "editors/r_pageControls.h"
#include "editors/r_polyPage.h"
#include "editors/r_symbolPage.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class ElementPages : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 480, 520);
    form->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form.reset();
    engine.reset();
  }
  TmicroLibraryItem* add(int32_t type) {
    TmicroLibrary& lib = engine->library();
    TmicroLibraryItem* s = lib.getItem(lib.add(type));
    s->ms = engine.get();
    return s;
  }
  // An object that outlives the form, as a drawing's objects outlive the editor.
  Tgob& object(int32_t type) {
    obs.push_back(std::make_unique<Tgob>());
    obs.back()->fobtype = type;
    return *obs.back();
  }
  template <class P> P* place(P* page) {
    page->SetBounds(0, 0, 360, 480);
    page->ms = engine.get();
    return page;
  }
  // The page painted into a picture of its size.
  static std::unique_ptr<Tbitmap> paintOf(TstylePage& page) {
    auto bm = std::make_unique<Tbitmap>(page.ClientWidth(), page.ClientHeight());
    page.Paint(bm->Canvas());
    return bm;
  }
  // Pixels of a rectangle of the picture that are not the dialog colour.
  static int32_t inkIn(Tbitmap& bm, const TRect& r) {
    int32_t n = 0;
    const TColor back = TColor(appState().dlgColour);
    for (int32_t y = std::max(0, r.top); y < std::min(bm.Height(), r.bottom); ++y)
      for (int32_t x = std::max(0, r.left); x < std::min(bm.Width(), r.right); ++x)
        if (bm.Canvas().Pixel(x, y) != back) ++n;
    return n;
  }
  std::vector<std::unique_ptr<Tgob>> obs;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
};

// --- polygon page ---------------------------------------------------------

TEST_F(ElementPages, PolygonPageEnabling) {
  auto* p = place(new TpolyPage(form.get()));
  TmicroLibraryItem* s = add(o_polyGon);
  p->setmli(s);
  int32_t fillChanges = 0;
  p->onFillChange = [&](void*) { ++fillChanges; };
  p->fillStyleBox->setselid(f_empty);
  p->doClick(p->fillStyleBox);
  EXPECT_EQ(s->getvalue(fill_type), f_empty);
  EXPECT_FALSE(p->opacityBox->enabled());
  EXPECT_FALSE(p->colourBut->Enabled());
  p->fillStyleBox->setselid(f_solid);
  p->doClick(p->fillStyleBox);
  EXPECT_TRUE(p->opacityBox->enabled());
  EXPECT_TRUE(p->colourBut->Enabled());
  EXPECT_EQ(fillChanges, 2);

  // The edge band's controls follow its width.
  p->edgeBox->setPos(0);
  p->doClick(p->edgeBox);
  for (bool on : {p->edgeOpacityBox->enabled(), p->edgeColourBut->Enabled(),
                  p->gradedBox->Enabled(), p->outBox->Enabled()})
    EXPECT_FALSE(on);
  p->edgeBox->setPos(1.5);
  p->doClick(p->edgeBox);
  EXPECT_EQ(s->getvalue(fill_edgewidth), 150);
  for (bool on : {p->edgeOpacityBox->enabled(), p->edgeColourBut->Enabled(),
                  p->gradedBox->Enabled(), p->outBox->Enabled()})
    EXPECT_TRUE(on);

  // Trimming: symbols and the landscape fills only.
  const std::set<int32_t> trims = {9, 20, 21, 22, 23, 24, 25, 26, 27};
  for (int32_t t : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23, 24, 25, 26, 27, 102}) {
    s->setvalue(fill_type, t);
    p->updatevalues();
    EXPECT_EQ(p->trimBox->enabled(), trims.count(t) == 1) << t;
  }
  // ... and not while the fill type is various.
  TmicroLibraryItem* s2 = add(o_polyGon);
  s->setvalue(fill_type, f_symbols);
  s2->setvalue(fill_type, f_deciduous);
  TmicroArray arr;
  arr.add(s);
  arr.add(s2);
  p->setMicroArray(&arr);
  EXPECT_TRUE(p->fillStyleBox->various());
  EXPECT_FALSE(p->trimBox->enabled());
}

TEST_F(ElementPages, PolygonPageEdgeBandUnits) {
  auto* p = place(new TpolyPage(form.get()));
  TmicroLibraryItem* s = add(o_polyGon);
  s->setvalue(fill_edgewidth, 250);
  s->setvalue(sizeonground, 1);
  p->setmli(s);
  EXPECT_EQ(p->edgeBox->units, "m");
  EXPECT_TRUE(p->edgeBox->logarithmic);
  EXPECT_DOUBLE_EQ(p->edgeBox->max, 1000);
  EXPECT_EQ(p->edgeBox->decplaces(), 3);
  EXPECT_EQ(p->edgeBox->valueText(), "2.500m");
  s->setvalue(sizeonground, 0);
  p->updatevalues();
  EXPECT_EQ(p->edgeBox->units, "mm");
  EXPECT_FALSE(p->edgeBox->logarithmic);
  EXPECT_DOUBLE_EQ(p->edgeBox->max, 20);
  EXPECT_DOUBLE_EQ(p->edgeBox->getPos(), 2.5);
}

TEST_F(ElementPages, PreviewsOnlyForLibraryStyles) {
  // Each page previews a bound library style over the background and draws
  // nothing there for a bound object.
  TmicroLibraryItem* poly = add(o_polyGon);
  poly->setvalue(fill_type, f_crosshatch);
  TmicroLibraryItem* line = add(o_line);
  line->setvalue(line_width, 120);
  auto* pp = place(new TpolyPage(form.get()));
  auto* lp = place(new TsimpleLinePage(form.get(), 10000));
  auto* sp = place(new TsymbolPage(form.get(), 18101));
  struct Row {
    TstylePage* page;
    TmicroLibraryItem* style;
    const TRect* box;
  } rows[] = {
      {pp, poly, &pp->previewBox}, {lp, line, &lp->previewbox}, {sp, line, &sp->previewBox}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page->ClassName());
    r.page->setmli(r.style);
    EXPECT_GT(inkIn(*paintOf(*r.page), *r.box), 100);
    r.page->setgob(&object(r.style->obtype));
    EXPECT_EQ(inkIn(*paintOf(*r.page), *r.box), 0);
  }
}

// --- line page ------------------------------------------------------------

TEST_F(ElementPages, LinePageEnablingByLineType) {
  auto* p = place(new TsimpleLinePage(form.get(), 10000));
  TmicroLibraryItem* s = add(o_line);
  s->setvalue(line_withback, 1);
  p->setmli(s);
  const struct {
    int32_t type;
    bool width, dash, dot, back;
  } rows[] = {{l_none, false, false, false, false},
              {l_solid, true, false, false, true},
              {l_Dashed, true, true, false, true},
              {l_DotDash, true, true, true, true},
              {l_DotDotDash, true, true, true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    p->lineStyleBox->setselid(r.type);
    p->doClick(p->lineStyleBox);
    EXPECT_EQ(s->getvalue(line_type), r.type);
    EXPECT_EQ(p->widthBox->enabled(), r.width);
    EXPECT_EQ(p->colourBut->Enabled(), r.width);
    EXPECT_EQ(p->opacityBox->enabled(), r.width);
    EXPECT_EQ(p->dashBox->enabled(), r.dash);
    EXPECT_EQ(p->gapBox->enabled(), r.dash);
    EXPECT_EQ(p->dotBox->enabled(), r.dot);
    EXPECT_EQ(p->backBox->Enabled(), r.back);
    EXPECT_EQ(p->extraBox->enabled(), r.back);
    EXPECT_EQ(p->backcolourBut->Enabled(), r.back);
  }
  // Without the background line its width and colour are off.
  p->backBox->setchecked(false);
  p->doClick(p->backBox);
  EXPECT_EQ(s->getvalue(line_withback), 0);
  EXPECT_FALSE(p->extraBox->enabled());
  EXPECT_FALSE(p->backcolourBut->Enabled());
  // An end of "none" has no size.
  p->startBox->setselid(end_none);
  p->doClick(p->startBox);
  EXPECT_FALSE(p->startSizeBox->enabled());
  p->startBox->setselid(end_arrowfine);
  p->doClick(p->startBox);
  EXPECT_TRUE(p->startSizeBox->enabled());
  EXPECT_EQ(s->getvalue(line_start_type), end_arrowfine);
  // Dragging the width to nothing turns the colour off at once.
  p->widthBox->setPos(0);
  p->doClick(p->widthBox);
  EXPECT_FALSE(p->colourBut->Enabled());
  p->widthBox->setPos(0.35);
  p->doClick(p->widthBox);
  EXPECT_TRUE(p->colourBut->Enabled());
  EXPECT_EQ(s->getvalue(line_width), 35);
}

TEST_F(ElementPages, LinePageBandEffects) {
  auto ids = [](TcomboBox* b) {
    std::set<int32_t> r;
    for (int32_t i = 0; i < b->Count(); ++i) r.insert(b->getID(i));
    return r;
  };
  auto* centre = place(new TsimpleLinePage(form.get(), 14000));
  auto* left = place(new TsimpleLinePage(form.get(), 13000));
  centre->doResize();
  left->doResize();
  const std::set<int32_t> c = ids(centre->effectBox), l = ids(left->effectBox);
  EXPECT_EQ(c.count(ef_diamonds) + c.count(ef_footstep), 2u);
  EXPECT_EQ(c.count(ef_embankment) + c.count(ef_band) + c.count(ef_variableband), 0u);
  EXPECT_EQ(l.count(ef_diamonds) + l.count(ef_footstep), 0u);
  EXPECT_EQ(l.count(ef_embankment) + l.count(ef_varEmbankment) + l.count(ef_band) +
                l.count(ef_variableband),
            4u);

  TmicroLibraryItem* s = add(o_line);
  left->setmli(s);
  const struct {
    int32_t effect;
    bool size, spacing;
  } rows[] = {{ef_none, false, false},
              {ef_band, true, false},
              {ef_variableband, true, true},
              {ef_hedge, true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.effect);
    left->effectBox->setselid(r.effect);
    left->doClick(left->effectBox);
    EXPECT_EQ(s->getvalue(line_lefteffect_type), r.effect);
    EXPECT_EQ(left->effectSizeBox->enabled(), r.size);
    EXPECT_EQ(left->effectOpacityBox->enabled(), r.size);
    EXPECT_EQ(left->effectcolourBut->Enabled(), r.size);
    EXPECT_EQ(left->effectSpacingBox->enabled(), r.spacing);
    EXPECT_EQ(left->effectRandomBox->enabled(), r.spacing);
  }
  left->effectSizeBox->setPos(2.5);
  left->doClick(left->effectSizeBox);
  EXPECT_EQ(s->getvalue(line_lefteffect_type + 1), 250);
  left->lineStyleBox->setselid(l_solid);
  left->doClick(left->lineStyleBox);
  EXPECT_EQ(s->getvalue(13000), l_solid);
}

TEST_F(ElementPages, LinePageBorderHatchAndUnits) {
  auto* p = place(new TsimpleLinePage(form.get(), 10000));
  p->asStyleset = true;
  TmicroLibraryItem* poly = add(o_polyGon);
  p->setmli(poly);
  EXPECT_FALSE(p->startBox->Visible());
  EXPECT_FALSE(p->endSizeBox->Visible());
  EXPECT_FALSE(p->symbolBox->Visible());
  EXPECT_EQ(p->allBut->caption(),
            osText().wd("style", "Use these settings for all borders in the style set"));
  EXPECT_TRUE(p->allBut->Visible());
  Tgob& ob = object(o_line);
  p->setgob(&ob);
  EXPECT_FALSE(p->allBut->Visible());
  EXPECT_TRUE(p->startBox->Visible());

  // Metres: 0.1-100 m, logarithmic, 3 decimals, a typed 250 m kept.
  TmicroLibraryItem* line = add(o_line);
  line->setvalue(sizeonground, 1);
  line->setvalue(line_width, 25000);
  p->setmli(line);
  EXPECT_DOUBLE_EQ(p->widthBox->min, 0.1);
  EXPECT_DOUBLE_EQ(p->widthBox->max, 100);
  EXPECT_TRUE(p->widthBox->logarithmic);
  EXPECT_EQ(p->widthBox->decplaces(), 3);
  EXPECT_DOUBLE_EQ(p->widthBox->getPos(), 250);
  EXPECT_EQ(p->widthBox->units, "m");
  // A typed 30,000,000 m is held at the largest storable value.
  p->widthBox->setPos(3e7);
  p->doClick(p->widthBox);
  EXPECT_EQ(line->getvalue(line_width), INT32_MAX);
  p->doUnits(false);
  p->updatevalues();
  EXPECT_DOUBLE_EQ(p->widthBox->max, 5);
  EXPECT_FALSE(p->widthBox->allowHigher);
  EXPECT_DOUBLE_EQ(p->widthBox->getPos(), 5);

  // The hatch pages write their own groups and show spacing and opacity.
  auto* h1 = place(new TsimpleLinePage(form.get(), 2000));
  auto* h2 = place(new TsimpleLinePage(form.get(), 3000));
  TmicroLibraryItem* fill = add(o_polyGon);
  for (auto [page, base] : {std::pair{h1, 2000}, std::pair{h2, 3000}}) {
    page->setmli(fill);
    EXPECT_TRUE(page->spacingBox->Visible());
    EXPECT_TRUE(page->opacityBox->Visible());
    page->spacingBox->setPos(4);
    page->doClick(page->spacingBox);
    page->opacityBox->setPos(60);
    page->doClick(page->opacityBox);
    EXPECT_EQ(fill->getvalue(base + 5), 400);
    EXPECT_EQ(fill->getvalue(base + 10), 60);
  }
  EXPECT_EQ(fill->getvalue(line_spacing), engine->defaultValue(line_spacing));
}

TEST_F(ElementPages, LinePageCopiesLineSettingsToSelectedStylesOfItsType) {
  auto* p = place(new TsimpleLinePage(form.get(), 10000));
  p->asStyleset = true;
  TmicroLibraryItem* src = add(o_line);
  TmicroLibraryItem* picked = add(o_line);
  TmicroLibraryItem* notPicked = add(o_line);
  TmicroLibraryItem* poly = add(o_polyGon);
  src->setvalue(line_width, 77);
  src->setvalue(caption_height, 900);
  for (TmicroLibraryItem* s : {picked, poly}) s->flag = 1;
  p->setmli(src);
  p->doClick(p->allBut);
  EXPECT_EQ(picked->getvalue(line_width), 77);
  EXPECT_NE(picked->getvalue(caption_height), 900);
  EXPECT_NE(notPicked->getvalue(line_width), 77);
  EXPECT_NE(poly->getvalue(line_width), 77);
  // Bound to an object there is nothing to copy from.
  Tgob& ob = object(o_line);
  src->setvalue(line_width, 55);
  p->setgob(&ob);
  p->doClick(p->allBut);
  EXPECT_EQ(picked->getvalue(line_width), 77);
}

// --- symbol page ----------------------------------------------------------

TEST_F(ElementPages, SymbolPageNoneDisablesTheSymbolsControls) {
  auto* p = place(new TsymbolPage(form.get(), 4101));
  TmicroLibraryItem* s = add(o_polyGon);
  p->setmli(s);
  ASSERT_GT(p->symbolStyleBox->Count(), 2);
  p->symbolStyleBox->setselid(symb_none);
  p->doClick(p->symbolStyleBox);
  EXPECT_EQ(s->getvalue(fill_symbol_type), symb_none);
  for (bool on : {p->sizeBox->enabled(), p->spaceBox->enabled(), p->randomBox->enabled(),
                  p->rotBox->enabled(), p->squareBox->Enabled(), p->colourBut->Enabled()})
    EXPECT_FALSE(on);
  EXPECT_TRUE(p->trimBox->enabled());
  auto* line = place(new TsymbolPage(form.get(), 18101));
  TmicroLibraryItem* l = add(o_line);
  l->setvalue(line_symbol_type, symb_none);
  line->setmli(l);
  EXPECT_FALSE(line->alignBox->enabled());
  EXPECT_FALSE(line->spaceTypeBox->enabled());
  auto* mix = place(new TsymbolPage(form.get(), 5101));
  s->setvalue(fill_symbol2_type, symb_none);
  mix->setmli(s);
  EXPECT_TRUE(mix->mixBox->enabled());
  mix->mixBox->setPos(30);
  mix->doClick(mix->mixBox);
  EXPECT_EQ(s->getvalue(fill_symbolmix), 30);
}

TEST_F(ElementPages, SymbolPageFontSymbolStoresTheFirstCharacterOnlyWhenChosen) {
  auto* p = place(new TsymbolPage(form.get(), 8101));
  TmicroLibraryItem* s = add(o_point);
  s->setvalue(symbol_char, 0xE7FF); // a private-use code no installed font has
  p->setmli(s);
  p->symbolStyleBox->setselid(symb_font);
  p->doClick(p->symbolStyleBox);
  if (p->charBox->Count() == 0) GTEST_SKIP() << "no font with characters is installed";
  EXPECT_EQ(s->getvalue(symbol_type), symb_font);
  EXPECT_EQ(s->getvalue(symbol_char), p->charBox->getID(0));
  EXPECT_EQ(p->charBox->getIndex(), 0);
  EXPECT_TRUE(p->fp->enabled());
  EXPECT_TRUE(p->charBox->enabled());
  // Another symbol turns the font controls off.
  p->symbolStyleBox->setselid(symb_star_solid);
  p->doClick(p->symbolStyleBox);
  EXPECT_FALSE(p->fp->enabled());
  EXPECT_FALSE(p->charBox->enabled());
}

TEST_F(ElementPages, SymbolPageShowsAMissingFontOrCharacterWithoutWriting) {
  TmicroLibraryItem* s = add(o_point);
  s->setvalue(symbol_type, symb_font);
  s->setvalue(symbol_font, 0x7A7A7A7A); // no font here has this id
  s->setvalue(symbol_char, 0xE7FF);
  TmicroLibraryItem* t = add(o_line);
  t->setvalue(line_symbol_type, symb_font);
  t->setvalue(line_symbol_char, 0xE7FE);
  const Tpoints before = s->codes, beforeT = t->codes;
  auto* p = place(new TsymbolPage(form.get(), 8101));
  p->setmli(s);
  p->updatevalues();
  paintOf(*p);
  EXPECT_EQ(s->codes, before);
  EXPECT_TRUE(p->fontMissing);
  EXPECT_TRUE(p->charMissing);
  auto* l = place(new TsymbolPage(form.get(), 18101));
  l->setmli(t);
  l->refreshFont();
  paintOf(*l);
  EXPECT_EQ(t->codes, beforeT);
  if (l->charBox->Count() > 0) {
    EXPECT_TRUE(l->charMissing);
  }
}

TEST_F(ElementPages, SymbolPageRotationAndInsertion) {
  // The fill and line symbol pages turn their symbols for styles too.
  auto* fill = place(new TsymbolPage(form.get(), 4101));
  TmicroLibraryItem* s = add(o_polyGon);
  fill->setmli(s);
  EXPECT_TRUE(fill->rotBox->Visible());
  fill->rotBox->setPos(-45);
  fill->doClick(fill->rotBox);
  EXPECT_EQ(s->getvalue(fill_symbol_rotation), -4500);
  // The point symbol page: no rotation for styles, the object turned itself.
  auto* point = place(new TsymbolPage(form.get(), 8101));
  TmicroLibraryItem* pt = add(o_point);
  point->setmli(pt);
  EXPECT_FALSE(point->rotBox->Visible());
  Tgob& ob = object(o_point);
  point->setgob(&ob);
  EXPECT_TRUE(point->rotBox->Visible());
  point->rotBox->setPos(30);
  point->doClick(point->rotBox);
  EXPECT_DOUBLE_EQ(double(ob.textrotation), 30.0);
  EXPECT_EQ(engine->getvalue(ob, symbol_rotation), engine->defaultValue(symbol_rotation));

  // A press in the insertion control reaches the change event twice, and
  // with three styles bound the point goes into all three.
  auto* line2 = place(new TsymbolPage(form.get(), 19101));
  TmicroLibraryItem* ls[3] = {add(o_line), add(o_line), add(o_line)};
  TmicroArray arr;
  for (TmicroLibraryItem* i : ls) arr.add(i);
  line2->setMicroArray(&arr);
  std::vector<void*> senders;
  line2->onchange = [&](void* sender) { senders.push_back(sender); };
  TinsertionControl* ic = line2->insertionControl;
  ASSERT_NE(ic, nullptr);
  Application().ProcessMessages();
  const TPoint p = ic->ClientToScreen(TPoint{ic->ClientWidth() / 2, ic->ClientHeight() / 2});
  const TPoint f = form->ScreenToClient(p);
  kvui::click(*form, f.x, f.y);
  EXPECT_TRUE(kvui::pumpUntil([&] { return senders.size() >= 2; }));
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0], ic);
  EXPECT_EQ(senders[1], line2);
  for (TmicroLibraryItem* i : ls) {
    EXPECT_EQ(i->getvalue(19114), 0);
    EXPECT_EQ(i->getvalue(19115), 0);
  }
}

TEST_F(ElementPages, SymbolPageMetresAndCustomSymbolRows) {
  auto* p = place(new TsymbolPage(form.get(), 8101));
  TmicroLibraryItem* s = add(o_point);
  s->setvalue(sizeonground, 1);
  s->setvalue(symbol_size, 50000);
  p->setmli(s);
  EXPECT_EQ(p->sizeBox->units, "m");
  EXPECT_DOUBLE_EQ(p->sizeBox->max, 150);
  EXPECT_TRUE(p->sizeBox->allowHigher);
  EXPECT_DOUBLE_EQ(p->sizeBox->getPos(), 500);
  s->setvalue(sizeonground, 0);
  p->updatevalues();
  EXPECT_EQ(p->sizeBox->units, "mm");
  EXPECT_FALSE(p->sizeBox->logarithmic);
  EXPECT_DOUBLE_EQ(p->sizeBox->max, 15);
  // A symbol the list does not hold shows the second row, and nothing is written.
  s->setvalue(symbol_type, 4321);
  const Tpoints before = s->codes;
  p->updatevalues();
  EXPECT_EQ(p->symbolStyleBox->getIndex(), 1);
  EXPECT_EQ(s->codes, before);
}

// --- hostile values ---------------------------------------------------------

TEST_F(ElementPages, HostileValuesShowWithoutHarm) {
  struct Maker {
    const char* id;
    int32_t type;
    std::function<TstylePage*(Tcontrol*)> make;
    int32_t first, last; // the page's codes
  };
  const Maker pages[] = {
      {"polygon", o_polyGon, [](Tcontrol* o) { return new TpolyPage(o); }, 601, 623},
      {"line", o_line, [](Tcontrol* o) { return new TsimpleLinePage(o, 10000); }, 10000, 10012},
      {"right", o_line, [](Tcontrol* o) { return new TsimpleLinePage(o, 12000); }, 12000, 12012},
      {"hatch", o_polyGon, [](Tcontrol* o) { return new TsimpleLinePage(o, 2000); }, 2000, 2012},
      {"point", o_point, [](Tcontrol* o) { return new TsymbolPage(o, 8101); }, 8101, 8116},
      {"fill", o_polyGon, [](Tcontrol* o) { return new TsymbolPage(o, 4101); }, 4101, 4116},
      {"line2", o_line, [](Tcontrol* o) { return new TsymbolPage(o, 19101); }, 19101, 19116},
  };
  for (const Maker& m : pages) {
    for (int32_t v : {INT32_MIN, -1, 0, INT32_MAX, 999999999}) {
      SCOPED_TRACE(std::string(m.id) + " " + std::to_string(v));
      TstylePage* page = m.make(form.get());
      page->SetBounds(0, 0, 360, 480);
      page->ms = engine.get();
      TmicroLibraryItem* s = add(m.type);
      for (int32_t c = m.first; c <= m.last; ++c) s->setvalue(c, v);
      for (int32_t c : {11701, 11702, 12201, 12202, 15901, 15902, 15903, 15907, 20004})
        s->setvalue(c, v);
      const Tpoints before = s->codes;
      page->setmli(s);
      page->updatevalues();
      // The preview is drawn too: the engine holds hostile sizes within
      // what a bitmap can take.
      paintOf(*page);
      EXPECT_EQ(s->codes, before);
      delete page;
    }
  }
}

} // namespace

// --- preview pictures ---------------------------------------------------------

namespace {

// The preview rectangle of a painted page as a PNG file.
std::string elementPagesPreviewFile(Tbitmap& bm, const TRect& box, const std::string& name) {
  const std::string dir = kvtest::freshDir("previews");
  const std::string ppm = dir + name + ".ppm", png = dir + name + ".png";
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int32_t y = box.top; y < box.bottom; ++y)
    for (int32_t x = box.left; x < box.right; ++x) {
      const uint32_t c = uint32_t(bm.Canvas().Pixel(x, y));
      data += char(c & 0xFF);
      data += char((c >> 8) & 0xFF);
      data += char((c >> 16) & 0xFF);
    }
  if (FILE* f = std::fopen(ppm.c_str(), "wb")) {
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  kvtest::runTool({"convert", ppm, png});
  return png;
}

} // namespace

TEST_F(ElementPages, PreviewPicturesAt96And192Dpi) {
  if (r_pageControls::previewBackground() == nullptr)
    GTEST_SKIP() << "the preview background is not in the resource folder";
  struct Fixture {
    const char* name;
    int32_t type;
    std::vector<std::pair<int32_t, int32_t>> codes;
    std::function<TstylePage*(Tcontrol*, const TRect*&)> make;
  };
  const auto poly = [](Tcontrol* o, const TRect*& box) {
    auto* p = new TpolyPage(o);
    p->bm = r_pageControls::previewBackground();
    box = &p->previewBox;
    return static_cast<TstylePage*>(p);
  };
  const Fixture fixtures[] = {
      {"hatched_polygon",
       o_polyGon,
       {{fill_type, f_crosshatch}, {fill_hatch_colour, 0x0000C0}},
       poly},
      {"woodland_fill", o_polyGon, {{fill_type, f_deciduous}, {fill_edgewidth, 100}}, poly},
      {"dot_fill", o_polyGon, {{fill_type, f_dots}, {fill_dotspacing, 150}}, poly},
      {"feathered_band_arrows",
       o_line,
       {{line_width, 50},
        {line_righteffect_type, ef_variableband},
        {line_righteffect_type + 1, 300},
        {line_start_type, end_arrow},
        {line_finish_type, end_arrowfine}},
       [](Tcontrol* o, const TRect*& box) {
         auto* p = new TsimpleLinePage(o, 12000);
         p->previewbm = r_pageControls::previewBackground();
         box = &p->previewbox;
         return static_cast<TstylePage*>(p);
       }},
      {"point_symbol",
       o_point,
       {{symbol_type, symb_Windmill}, {symbol_size, 800}},
       [](Tcontrol* o, const TRect*& box) {
         auto* p = new TsymbolPage(o, symbol_type);
         p->previewbm = r_pageControls::previewBackground();
         box = &p->previewBox;
         return static_cast<TstylePage*>(p);
       }},
      {"label_panel_arrow",
       o_point,
       {{caption_panel_type, back_panelAndBorder},
        {caption_arrow_type, arrow_arrow},
        {caption_panel_colour, 0xC0FFFF}},
       [](Tcontrol* o, const TRect*& box) {
         auto* p = new TlabelPage(o, caption_font);
         p->previewbm = r_pageControls::previewBackground();
         box = &p->previewBox;
         return static_cast<TstylePage*>(p);
       }},
  };
  for (const double correct : {1.0, 0.5}) {
    osScreen().setcorrect(correct);
    const std::string dpi = correct == 1.0 ? "96" : "192";
    for (const Fixture& k : fixtures) {
      SCOPED_TRACE(std::string(k.name) + " " + dpi);
      TmicroLibraryItem* s = add(k.type);
      for (const auto& [c, v] : k.codes) s->setvalue(c, v);
      const TRect* box = nullptr;
      TstylePage* page = k.make(form.get(), box);
      page->SetBounds(0, 0, osScreen().gp(360), osScreen().gp(480));
      page->ms = engine.get();
      page->setmli(s);
      auto bm = paintOf(*page);
      EXPECT_GT(inkIn(*bm, *box), 1000);
      const std::string name = std::string(k.name) + "_" + dpi;
      EXPECT_TRUE(kvtest::matchesReference(elementPagesPreviewFile(*bm, *box, name),
                                           "tests/editors/golden/" + name + ".png", 10, 40));
      delete page;
    }
  }
  osScreen().setcorrect(1.0);
}
