// The style editor pages' shared binding (one table over every page), the
// dot fill page, the insertion point control and the style name page, each
// in a form of the window layer's test desktop.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_dotPage.h"
#include "editors/r_insertionControl.h"
#include "editors/r_labelPage.h"
#include "editors/r_linePage.h"
#include "editors/r_polyPage.h"
#include "editors/r_symbolPage.h"
#include "editors/r_stylePage.h"
#include "editors/r_styleNamePage.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class StylePages : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 480, 400);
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
  // A press and release on a control's client point, and the delayed click
  // of a check box handled.
  void clickOn(Tcontrol& c, int32_t x, int32_t y, const std::function<bool()>& done) {
    const TPoint p = c.ClientToScreen(TPoint{x, y});
    const TPoint f = form->ScreenToClient(p);
    kvui::click(*form, f.x, f.y);
    EXPECT_TRUE(kvui::pumpUntil(done));
  }
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
};

// --- the binding, over every page -------------------------------------------

struct BindingCase {
  const char* id;
  std::function<TstylePage*(Tcontrol* owner)> make;
  int32_t type;   // object type of the styles
  int32_t code;   // a code of the page's first group
  int32_t stored; // the code it reaches
  int32_t a, b;   // two differing values
};

TEST_F(StylePages, BindingOfEveryPage) {
  const BindingCase cases[] = {
      {"dot", [](Tcontrol* o) { return new TdotPage(o); }, o_polyGon, fill_dotsize, fill_dotsize,
       150, 300},
      {"insertion-point", [](Tcontrol* o) { return new TinsertionControl(o); }, o_point,
       symbol_insertionx, symbol_insertionx, 10, -40},
      {"insertion-line2",
       [](Tcontrol* o) {
         auto* c = new TinsertionControl(o);
         c->setSymbolGroup(11000);
         return c;
       },
       o_line, symbol_insertionx, 19114, 10, -40},
      {"polygon", [](Tcontrol* o) { return new TpolyPage(o); }, o_polyGon, fill_opacity,
       fill_opacity, 40, 70},
      {"line-main", [](Tcontrol* o) { return new TsimpleLinePage(o, 10000); }, o_line, line_width,
       line_width, 30, 90},
      {"line-right", [](Tcontrol* o) { return new TsimpleLinePage(o, 12000); }, o_line, line_width,
       12001, 30, 90},
      {"hatch2", [](Tcontrol* o) { return new TsimpleLinePage(o, 3000); }, o_polyGon, line_width,
       3001, 30, 90},
      {"symbol-point", [](Tcontrol* o) { return new TsymbolPage(o, 8101); }, o_point, symbol_size,
       symbol_size, 250, 330},
      {"symbol-line1", [](Tcontrol* o) { return new TsymbolPage(o, 18101); }, o_line, symbol_size,
       18102, 250, 330},
      {"symbol-fill2", [](Tcontrol* o) { return new TsymbolPage(o, 5101); }, o_polyGon,
       symbol_colour, 5105, 0xFF, 0xFF00},
  };
  for (const BindingCase& k : cases) {
    SCOPED_TRACE(k.id);
    TstylePage* page = k.make(form.get());
    page->SetBounds(0, 0, 300, 200);
    page->ms = engine.get();
    int32_t changes = 0;
    page->onchange = [&](void*) { ++changes; };
    TmicroLibraryItem* s1 = add(k.type);
    TmicroLibraryItem* s2 = add(k.type);
    TmicroLibraryItem* s3 = add(k.type);
    s1->setvalue(k.stored, k.a);
    s2->setvalue(k.stored, k.b);

    // One style, one object: never various.
    page->setmli(s1);
    EXPECT_FALSE(page->isVarious(k.code));
    EXPECT_EQ(page->getValue(k.code), k.a);
    Tgob ob;
    ob.fobtype = k.type;
    page->setgob(&ob);
    EXPECT_FALSE(page->isVarious(k.code));
    page->writeValue(k.code, k.b);
    EXPECT_EQ(engine->getvalue(ob, k.stored), k.b);

    // Several: various, the first's value, a write sets all of them.
    TmicroArray arr;
    arr.add(s1);
    arr.add(s2);
    arr.add(s3);
    page->setMicroArray(&arr);
    EXPECT_TRUE(page->isVarious(k.code));
    EXPECT_EQ(page->getValue(k.code), k.a);
    page->writeValue(k.code, k.b);
    for (TmicroLibraryItem* s : {s1, s2, s3}) EXPECT_EQ(s->getvalue(k.stored), k.b);
    EXPECT_FALSE(page->isVarious(k.code));

    // The default leaves the list and reads back the same.
    const int32_t def = engine->defaultValue(k.stored);
    const size_t before = s1->codes.size();
    page->writeValue(k.code, def);
    EXPECT_LT(s1->codes.size(), before);
    EXPECT_EQ(page->getValue(k.code), def);

    // An empty array unbinds: nothing shown, nothing written.
    TmicroArray none;
    page->setMicroArray(&none);
    EXPECT_FALSE(page->bound());
    EXPECT_EQ(page->getValue(k.code), 0);
    page->writeValue(k.code, k.a);
    EXPECT_EQ(s1->getvalue(k.stored), def);
    // So does the owner's notice that the styles leave the library.
    page->setmli(s2);
    page->unbind();
    page->writeValue(k.code, k.a);
    EXPECT_EQ(s2->getvalue(k.stored), def);
    delete page;
  }
}

TEST_F(StylePages, CodeGroupsOfTheInsertionControl) {
  TinsertionControl c(form.get());
  const struct {
    int32_t group, code, reached;
  } rows[] = {{0, symbol_insertionx, 8114},
              {10000, symbol_insertionx, 18114},
              {11000, symbol_insertiony, 19115},
              {11000, fill_symbolsspillout, 618},
              {10000, fill_symbolsspillout, 618}};
  for (const auto& r : rows) {
    c.setSymbolGroup(r.group);
    EXPECT_EQ(c.adjustCode(r.code), r.reached) << r.group << " " << r.code;
  }
}

TEST_F(StylePages, CodeGroupsOfThePages) {
  TsimpleLinePage right(form.get(), 12000);
  TsymbolPage fill1(form.get(), 4101), fill2(form.get(), 5101), line1(form.get(), 18101);
  TlabelPage text(form.get(), 7201);
  const struct {
    TstylePage* page;
    int32_t code, reached;
  } rows[] = {{&right, line_type, 12000},          {&right, line_width, 12001},
              {&right, sizeonground, 20004},       {&right, line_start_type, 11701},
              {&right, line_start_size, 11702},    {&right, line_finish_type, 12201},
              {&right, line_finish_size, 12202},   {&right, line_righteffect_type, 15901},
              {&fill1, symbol_size, 4102},         {&fill1, fill_randomness, 604},
              {&fill1, fill_symbolsspillout, 618}, {&fill2, fill_squarespacing, 620},
              {&fill2, fill_symboltrim, 621},      {&fill2, fill_symbolmix, 623},
              {&line1, symbol_size, 18102},        {&line1, sizeonground, 20004},
              {&text, caption_font, 7201},         {&text, caption_panel_type, 1301},
              {&text, text_outline, 7204},         {&text, text_autoheight, 7217},
              {&text, text_textheight, 7218},      {&text, -10, -10}};
  for (const auto& r : rows)
    EXPECT_EQ(r.page->adjustCode(r.code), r.reached) << r.page->ClassName() << " " << r.code;
  // The first line symbol page at 2.5 mm stores 250 in line_symbol_size.
  TmicroLibraryItem* s = add(o_line);
  line1.ms = engine.get();
  line1.setmli(s);
  line1.sizeBox->setPos(2.5);
  line1.doClick(line1.sizeBox);
  EXPECT_EQ(s->getvalue(line_symbol_size), 250);
  EXPECT_EQ(s->getvalue(symbol_size), engine->defaultValue(symbol_size));
}

TEST(StyleLengths, TypedLengthsBecomeHundredthsHeldWithin32Bits) {
  const struct {
    const char* id;
    double typed;
    int32_t stored;
  } rows[] = {
      {"len-1 2.5 mm", 2.5, 250},
      {"len-2 half to even", 0.125, 12},
      {"len-3 half to even up", 0.135, 14},
      {"len-4 250 m", 250, 25000},
      {"len-5 3e7 m", 3e7, INT32_MAX},
      {"len-6 1e12 mm", 1e12, INT32_MAX},
      {"len-7 below", -3e7, INT32_MIN},
      {"len-8 inf", INFINITY, INT32_MAX},
      {"len-9 nan", NAN, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(lengthCode(r.typed), r.stored);
  }
}

// --- the dot fill page ---------------------------------------------------------

TEST_F(StylePages, DotPagePolygonalDotsAndSolidFill) {
  auto* page = new TdotPage(form.get());
  page->SetBounds(0, 0, 400, 200);
  page->ms = engine.get();
  TmicroLibraryItem* s = add(o_polyGon);
  page->setmli(s);
  Application().ProcessMessages();
  int32_t changes = 0;
  page->onchange = [&](void*) { ++changes; };
  auto tick = [&](TcheckBox* b) {
    const int32_t was = changes;
    clickOn(*b, 4, 6, [&] { return changes > was; });
  };
  tick(page->polybox);
  EXPECT_EQ(s->getvalue(fill_polygondots), 1);
  EXPECT_TRUE(page->solidBox->enabled());
  tick(page->solidBox);
  EXPECT_EQ(s->getvalue(fill_polygondots), 2);
  tick(page->polybox);
  EXPECT_EQ(s->getvalue(fill_polygondots), 0);
  EXPECT_FALSE(page->solidBox->enabled());
  EXPECT_TRUE(page->solidBox->checked()); // keeps its tick while disabled
  tick(page->polybox);
  EXPECT_EQ(s->getvalue(fill_polygondots), 2);

  // Stored values shown.
  const struct {
    int32_t v;
    bool poly, solid, solidEnabled;
  } shown[] = {{2, true, true, true}, {1, true, false, true}, {0, false, false, false}};
  for (const auto& r : shown) {
    s->setvalue(fill_polygondots, r.v);
    page->updatevalues();
    EXPECT_EQ(page->polybox->checked(), r.poly) << r.v;
    EXPECT_EQ(page->solidBox->checked(), r.solid) << r.v;
    EXPECT_EQ(page->solidBox->enabled(), r.solidEnabled) << r.v;
  }
}

TEST_F(StylePages, DotPageSlidersUnitsAndVarious) {
  auto* page = new TdotPage(form.get());
  page->SetBounds(0, 0, 400, 200);
  page->ms = engine.get();
  TmicroLibraryItem* s1 = add(o_polyGon);
  TmicroLibraryItem* s2 = add(o_polyGon);
  page->setmli(s1);
  page->randomBox->setPos(50);
  page->randomBox->onChange(page->randomBox);
  EXPECT_EQ(s1->getvalue(fill_dotspacerandomness), 5000);
  page->updatevalues();
  EXPECT_DOUBLE_EQ(page->randomBox->getPos(), 50);
  EXPECT_EQ(page->sizeBox->units, "mm");

  s1->setvalue(sizeonground, 1);
  page->updatevalues();
  EXPECT_EQ(page->sizeBox->units, "m");
  EXPECT_EQ(page->spaceBox->units, "m");
  EXPECT_DOUBLE_EQ(page->sizeBox->min, 0.1);
  EXPECT_DOUBLE_EQ(page->sizeBox->max, 25);

  s1->setvalue(fill_polygondots, 2);
  TmicroArray arr;
  arr.add(s1);
  arr.add(s2);
  page->setMicroArray(&arr);
  EXPECT_TRUE(page->polybox->various());
  EXPECT_TRUE(page->solidBox->various());

  // Unbound: every control disabled, a change writes nothing.
  TmicroArray none;
  page->setMicroArray(&none);
  EXPECT_FALSE(page->sizeBox->enabled());
  EXPECT_FALSE(page->polybox->enabled());
  page->sizeBox->setPos(3);
  page->sizeBox->onChange(page->sizeBox);
  EXPECT_EQ(s1->getvalue(fill_dotsize), engine->defaultValue(fill_dotsize));
}

// --- the insertion point control -------------------------------------------------

TEST_F(StylePages, InsertionPointClicksAndDot) {
  auto* c = new TinsertionControl(form.get());
  c->SetBounds(10, 10, 120, 120);
  c->ms = engine.get();
  TmicroLibraryItem* s = add(o_point);
  c->setmli(s);
  Application().ProcessMessages();
  int32_t moved = 0;
  c->onChange = [&](void* sender) {
    EXPECT_EQ(sender, c);
    ++moved;
  };
  const struct {
    const char* id;
    int32_t x, y, ix, iy;
  } clicks[] = {{"ins-1 centre", 60, 60, 0, 0},
                {"ins-2 50 right", 110, 60, 100, 0},
                {"ins-3 top row", 60, 0, 0, 120}};
  for (const auto& k : clicks) {
    SCOPED_TRACE(k.id);
    const int32_t was = moved;
    clickOn(*c, k.x, k.y, [&] { return moved > was; });
    EXPECT_EQ(s->getvalue(symbol_insertionx), k.ix);
    EXPECT_EQ(s->getvalue(symbol_insertiony), k.iy);
  }
  // (100, -100) lies on the lower right corner of the symbol's square, whose
  // half side is H / 2.4.
  int32_t x = 0, y = 0;
  c->dotAt(100, -100, x, y);
  EXPECT_EQ(x, 60 + 50);
  EXPECT_EQ(y, 60 + 50);

  // The custom symbol of type 999 is the one shown.
  s->setvalue(symbol_type, 999);
  s->setvalue(symbol_customid, 1000123);
  c->setmli(s);
  EXPECT_EQ(c->symbolCode, 1000123);
}

TEST_F(StylePages, InsertionPointGoesIntoEveryBoundStyle) {
  auto* c = new TinsertionControl(form.get());
  c->SetBounds(10, 10, 120, 120);
  c->ms = engine.get();
  c->setSymbolGroup(11000);
  TmicroLibraryItem* s[3] = {add(o_line), add(o_line), add(o_line)};
  s[1]->setvalue(19114, 40);
  TmicroArray arr;
  for (TmicroLibraryItem* i : s) arr.add(i);
  c->setMicroArray(&arr);
  EXPECT_TRUE(c->various);
  int32_t moved = 0;
  c->onChange = [&](void*) { ++moved; };
  Application().ProcessMessages();
  clickOn(*c, 110, 0, [&] { return moved > 0; });
  for (TmicroLibraryItem* i : s) {
    EXPECT_EQ(i->getvalue(19114), 100);
    EXPECT_EQ(i->getvalue(19115), 120);
    EXPECT_EQ(i->getvalue(symbol_insertionx), engine->defaultValue(symbol_insertionx));
  }
  EXPECT_FALSE(c->various);
}

// --- the style name page ---------------------------------------------------------

class StyleNamePageTest : public StylePages {
protected:
  void SetUp() override {
    StylePages::SetUp();
    page = new TstyleNamePage(form.get(), engine.get());
    page->SetBounds(0, 0, 400, 400);
    page->onSizeChange = [this](void* sender) { sizeSenders.push_back(sender); };
    page->onUnitsChanged = [this](void* sender) { unitsSenders.push_back(sender); };
    page->onchanged = [this](void* sender) { changedSenders.push_back(sender); };
  }
  void show(std::initializer_list<TmicroLibraryItem*> styles) {
    page->fma->clear();
    for (TmicroLibraryItem* s : styles) page->fma->add(s);
    page->update();
    sizeSenders.clear();
  }
  TstyleNamePage* page = nullptr;
  std::vector<void*> sizeSenders, unitsSenders, changedSenders;
};

TEST_F(StyleNamePageTest, DrawingOrderAcrossTwoStyles) {
  TmicroLibraryItem* a = add(o_polyGon);
  TmicroLibraryItem* b = add(o_polyGon);
  a->legLabel = b->legLabel = "Wood";
  a->setvalue(drawpriority, 1);
  b->setvalue(drawpriority, 4);
  show({a, b});
  EXPECT_FALSE(namePageVarious(page->labelEdit));
  EXPECT_EQ(page->labelEdit->text(), "Wood");
  EXPECT_TRUE(page->priorityEdit->various());
  EXPECT_TRUE(sizeSenders.empty()); // showing writes nothing back
  page->priorityEdit->setText("3");
  page->doClick(page->priorityEdit);
  EXPECT_EQ(a->getvalue(drawpriority), 3);
  EXPECT_EQ(b->getvalue(drawpriority), 3);
  EXPECT_FALSE(page->priorityEdit->various());

  // One style afterwards: no various state, its value.
  show({a});
  EXPECT_FALSE(page->priorityEdit->various());
  EXPECT_EQ(page->priorityEdit->text(), "3");
}

TEST_F(StyleNamePageTest, SizeChangeSenders) {
  TmicroLibraryItem* a = add(o_polyGon);
  show({a});
  const struct {
    const char* id;
    std::function<void()> act;
    bool withPage;
  } rows[] = {
      {"order 0 to 2",
       [&] {
         page->priorityEdit->setText("2");
         page->doClick(page->priorityEdit);
       },
       true},
      {"order 2 to 5",
       [&] {
         page->priorityEdit->setText("5");
         page->doClick(page->priorityEdit);
       },
       false},
      {"order letter",
       [&] {
         page->priorityEdit->setText("x");
         page->doClick(page->priorityEdit);
       },
       true},
      // The memo reports its own change.
      {"first category", [&] { page->catmemo->setBartext("trees"); }, true},
      {"edit category", [&] { page->catmemo->setBartext("trees|birch"); }, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    sizeSenders.clear();
    r.act();
    ASSERT_EQ(sizeSenders.size(), 1u);
    EXPECT_EQ(sizeSenders[0], r.withPage ? static_cast<void*>(page) : nullptr);
  }
  EXPECT_EQ(a->getvalue(drawpriority), 0); // the letter stored 0
  EXPECT_EQ(a->category, "trees|birch");
}

TEST_F(StyleNamePageTest, MetresBox) {
  TmicroLibraryItem* t = add(o_text);
  show({t});
  EXPECT_FALSE(page->sizeBox->Visible());
  TmicroLibraryItem* a = add(o_polyGon);
  TmicroLibraryItem* b = add(o_polyGon);
  show({a, b});
  EXPECT_TRUE(page->sizeBox->Visible());
  page->doResize();
  Application().ProcessMessages();
  clickOn(*page->sizeBox, 4, 6, [&] { return !changedSenders.empty(); });
  EXPECT_EQ(a->getvalue(sizeonground), 1);
  EXPECT_EQ(b->getvalue(sizeonground), 1);
  ASSERT_EQ(unitsSenders.size(), 1u);
  EXPECT_EQ(unitsSenders[0], page);
  ASSERT_EQ(changedSenders.size(), 1u);
  EXPECT_EQ(changedSenders[0], page->sizeBox);
}

TEST_F(StyleNamePageTest, EmptySelectionWritesNothing) {
  TmicroLibraryItem* a = add(o_polyGon);
  show({a});
  page->fma->clear();
  page->update();
  EXPECT_FALSE(page->priorityEdit->enabled());
  page->priorityEdit->setText("7");
  page->doClick(page->priorityEdit);
  EXPECT_EQ(a->getvalue(drawpriority), 0);
}

} // namespace
