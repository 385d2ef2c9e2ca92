// The label and text page: its code groups, the panel type and never box
// enabling, the text layout's outline colour, typed heights, and the layer
// editor's form, in a form of the window layer's test desktop.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "drawing/r_Data.h"
#include "editors/r_dotPage.h"
#include "editors/r_insertionControl.h"
#include "editors/r_labelPage.h"
#include "editors/r_labelStyleEditor.h"
#include "layers/ui/r_layerPageLabel.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

class LabelPageTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 360, 420);
    form->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    form.reset();
    engine.reset();
  }
  TmicroLibraryItem* add(int32_t type) {
    TmicroLibrary& lib = engine->library();
    TmicroLibraryItem* s = lib.getItem(lib.add(type));
    s->ms = engine.get();
    return s;
  }
  TlabelPage* makePage(int32_t group) {
    auto* p = new TlabelPage(form.get(), group);
    p->SetBounds(0, 0, 360, 420);
    p->ms = engine.get();
    p->onchange = [this](void*) { ++changes; };
    return p;
  }
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  int32_t changes = 0;
};

TEST_F(LabelPageTest, CodeGroups) {
  TlabelPage* text = makePage(text_font);
  const struct {
    int32_t code, reached;
  } rows[] = {{caption_font, text_font}, {caption_bold, text_bold}, {caption_panel_type, 1301},
              {text_outline, 7204},      {text_autoheight, 7217},   {text_textheight, 7218},
              {style_legendlabel, -10}};
  for (const auto& r : rows) EXPECT_EQ(text->adjustCode(r.code), r.reached) << r.code;
  TlabelPage* caption = makePage(caption_font);
  EXPECT_EQ(caption->adjustCode(caption_bold), caption_bold);
}

TEST_F(LabelPageTest, PanelTypeEnabling) {
  TlabelPage* p = makePage(caption_font);
  TmicroLibraryItem* s = add(o_polyGon);
  p->setmli(s);
  const struct {
    const char* id;
    int32_t type;
    bool colour, opacity, bold, margin;
    const char* caption;
  } rows[] = {
      {"none", back_none, false, false, true, false, "Colour"},
      {"panel", back_panel, true, true, true, true, "Colour"},
      {"halo", back_halo, true, false, true, false, "Text halo colour"},
      {"circle", back_circle, true, true, false, false, "Colour"},
      {"split circle", back_splitcircle, true, true, false, false, "Colour"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    p->backBox->setselid(r.type);
    p->doClick(p->backBox);
    EXPECT_EQ(s->getvalue(caption_panel_type), r.type);
    EXPECT_EQ(p->backColourBut->enabled(), r.colour);
    EXPECT_EQ(p->opacityBox->enabled(), r.opacity);
    EXPECT_EQ(p->boldbox->enabled(), r.bold);
    EXPECT_EQ(p->italicBox->enabled(), r.bold);
    EXPECT_EQ(p->marginBox->enabled(), r.margin);
    EXPECT_EQ(p->shadowBox->enabled(), r.margin);
    EXPECT_EQ(p->backColourBut->caption(), r.caption);
  }
  // The circle rows belong to polygons only.
  EXPECT_EQ(p->backBox->Count(), 6);
  p->setmli(add(o_line));
  EXPECT_EQ(p->backBox->Count(), 4);
}

TEST_F(LabelPageTest, NeverBoxDisablesAllButTheEditBoxes) {
  TlabelPage* p = makePage(caption_font);
  TmicroLibraryItem* s = add(o_point);
  s->setvalue(caption_panel_type, back_panel);
  p->setmli(s);
  p->neverBox->setchecked(true);
  p->doClick(p->neverBox);
  EXPECT_EQ(s->getvalue(caption_hidden), 1);
  EXPECT_FALSE(p->tabs->enabled());
  EXPECT_FALSE(p->opacityBox->enabled());
  EXPECT_FALSE(p->boldbox->enabled());
  EXPECT_FALSE(p->backBox->enabled());
  EXPECT_FALSE(p->colourBut->enabled());
  EXPECT_TRUE(p->htEdit->enabled());
  EXPECT_TRUE(p->arrowSizeEdit->enabled());
  p->neverBox->setchecked(false);
  p->doClick(p->neverBox);
  EXPECT_TRUE(p->tabs->enabled());
  EXPECT_TRUE(p->opacityBox->enabled());
}

TEST_F(LabelPageTest, TypedLengths) {
  TlabelPage* p = makePage(caption_font);
  // The controls alone: the preview of a style at the largest height is the
  // style engine's to draw.
  p->hideneverBox = true;
  TmicroLibraryItem* s = add(o_point);
  p->setmli(s);
  const struct {
    const char* id;
    const char* typed;
    int32_t stored;
  } rows[] = {
      {"2.5", "2.5", 250}, {"3e7 m held", "30000000", INT32_MAX}, {"1e12 held", "1e12", INT32_MAX}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    for (Tedit* e : {p->htEdit, p->arrowSizeEdit, p->arrowWidEdit}) {
      e->setText(r.typed);
      p->doClick(e);
    }
    EXPECT_EQ(s->getvalue(caption_height), r.stored);
    EXPECT_EQ(s->getvalue(caption_arrow_size), r.stored);
    EXPECT_EQ(s->getvalue(caption_arrow_linewidth), r.stored);
  }
  // Not a number: nothing stored, the change still reported.
  const int32_t before = changes;
  p->htEdit->setText("tall");
  p->doClick(p->htEdit);
  EXPECT_EQ(s->getvalue(caption_height), INT32_MAX);
  EXPECT_EQ(changes, before + 1);
}

TEST_F(LabelPageTest, TextLayoutOutlineAndHeights) {
  TlabelPage* p = makePage(text_font);
  TmicroLibraryItem* s = add(o_text);
  p->setmli(s);
  EXPECT_TRUE(p->textLayout());
  EXPECT_FALSE(p->tabs->Visible());
  EXPECT_TRUE(p->outlineBox->Visible());
  p->colourBut->setcoli(0x0000FF);
  p->doClick(p->colourBut);
  EXPECT_EQ(s->getvalue(text_colour), 0x0000FF);
  p->outlineBox->setchecked(true);
  p->doClick(p->outlineBox);
  EXPECT_EQ(s->getvalue(text_outline), 1);
  EXPECT_EQ(s->getvalue(text_outlinecolour), 0x0000FF);
  p->colourBut->setcoli(0x00FF00);
  p->doClick(p->colourBut);
  EXPECT_EQ(s->getvalue(text_outlinecolour), 0x00FF00);

  p->autoBox->setchecked(true);
  p->doClick(p->autoBox);
  EXPECT_EQ(s->getvalue(text_autoheight), 1);
  EXPECT_FALSE(p->textHeightEdit->enabled());

  // A caption page bound to a text style turns into the text layout, and back.
  TlabelPage* c = makePage(caption_font);
  c->setmli(s);
  EXPECT_TRUE(c->textLayout());
  c->setmli(add(o_polyGon));
  EXPECT_FALSE(c->textLayout());
  EXPECT_TRUE(c->tabs->Visible());
}

TEST_F(LabelPageTest, ObjectsHideTheJustificationLists) {
  TlabelPage* p = makePage(caption_font);
  Tgob ob;
  ob.fobtype = o_point;
  p->setgob(&ob);
  EXPECT_FALSE(p->hjustifyBox->Visible());
  EXPECT_FALSE(p->vJustifyBox->Visible());
  p->setmli(add(o_point));
  EXPECT_TRUE(p->hjustifyBox->Visible());
  EXPECT_TRUE(p->vJustifyBox->Visible());
}

// The layer editor's form: no never box and writes into the bound style.
TEST_F(LabelPageTest, LayerEditorForm) {
  std::unique_ptr<TlabelStyleEditor> e = makeLabelPageEditor(form.get());
  e->hideNever();
  e->setGroupEdit(false);
  TmicroLibraryItem* s = add(o_polyGon);
  int32_t edits = 0;
  e->onchange = [&] { ++edits; };
  e->setmli(s);
  auto* p = static_cast<TlabelPage*>(e->control());
  EXPECT_FALSE(p->neverBox->Visible());
  EXPECT_FALSE(p->allBut->Visible());
  p->tabs->setid(2);
  Application().ProcessMessages();
  EXPECT_TRUE(p->backBox->Visible());
  p->backBox->setselid(back_panelAndBorder);
  p->doClick(p->backBox);
  EXPECT_EQ(s->getvalue(caption_panel_type), back_panelAndBorder);
  EXPECT_EQ(edits, 1);
}

} // namespace

namespace {

// Every page bound to styles holding the extremes in each of its codes, ids
// that no list carries and unknown font ids, then painted.
TEST_F(LabelPageTest, HostileValuesShowWithoutHarm) {
  auto flat = [](const Tpoints& list) {
    std::vector<int32_t> out;
    for (const TPoint& p : list) {
      out.push_back(p.x);
      out.push_back(p.y);
    }
    return out;
  };
  auto bare = [&](int32_t group) {
    TlabelPage* p = makePage(group);
    p->hideneverBox = true;
    return p;
  };
  const int32_t values[] = {INT32_MIN, -1, 0, INT32_MAX, 77777};
  // Each page's own codes.
  using Ranges = std::vector<std::pair<int32_t, int32_t>>;
  const Ranges common = {{20004, 20004}, {20013, 20013}};
  const struct {
    const char* id;
    std::function<TstylePage*()> make;
    Ranges codes;
  } pages[] = {
      // The label pages' controls alone: the preview of such a style is the
      // style engine's to draw.
      {"caption", [&] { return bare(caption_font); }, {{1201, 1230}, {1301, 1310}, {1401, 1406}}},
      {"text", [&] { return bare(text_font); }, {{7201, 7220}}},
      {"dots",
       [&] {
         auto* p = new TdotPage(form.get());
         p->SetBounds(0, 0, 300, 200);
         return p;
       },
       {{601, 623}}},
      {"insertion",
       [&] {
         auto* p = new TinsertionControl(form.get());
         p->SetBounds(0, 0, 120, 120);
         return p;
       },
       {{8101, 8120}}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.id);
    for (const int32_t v : values) {
      SCOPED_TRACE(v);
      for (const int32_t type : {o_polyGon, o_point, o_text}) {
        TmicroLibraryItem* s = add(type);
        for (const Ranges* rs : {&page.codes, &common})
          for (const auto& r : *rs)
            for (int32_t c = r.first; c <= r.second; ++c) s->setvalue(c, v);
        const std::vector<int32_t> before = flat(s->codes);
        TstylePage* p = page.make();
        p->ms = engine.get();
        p->setmli(s);
        p->Invalidate();
        Application().ProcessMessages();
        // Showing a style writes nothing back.
        EXPECT_EQ(flat(s->codes), before);
        delete p;
      }
    }
  }
}

} // namespace
