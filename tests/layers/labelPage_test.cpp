// The label page: the available and chosen label options and their order,
// circle mode keeping one option, the grid-reference options and their gap
// box, the live layer's blue dots, hiding labels, the number boxes and the
// embedded label style editor (stood in for by an editor that changes the
// style's codes as the user would).
#include <gtest/gtest.h>

#include <cstdlib>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageLabel.h"
#include "layers/r_layers_stack.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

namespace {

class LpFakeEditor : public TlabelStyleEditor {
public:
  explicit LpFakeEditor(Tcontrol* owner) : box(new TZQcontrol(owner)) {}
  Tcontrol* control() override { return box; }
  void hideNever() override { neverHidden = true; }
  void setGroupEdit(bool g) override { group = g; }
  void setmli(TmicroLibraryItem* s) override { style = s; }
  // The user sets a value.
  void edit(int32_t code, int32_t value) {
    style->setvalue(code, value);
    if (onchange) onchange();
  }
  TZQcontrol* box;
  bool neverHidden = false, group = true;
  TmicroLibraryItem* style = nullptr;
};

class LabelPageTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    dir = kvtest::freshDir("label-page");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 640, 400);
    form->Show();
    kvpage::pump();
    TgobArray g;
    g.addColumn("owner", "", ftString);
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.updateBounds();
    EXPECT_TRUE(SaveDraFile(g, dir + "parcels.dra"));
    EXPECT_GE(layer.add(dir + "parcels.dra"), 0);
    EXPECT_TRUE(layer.styleChoice);
  }
  void TearDown() override {
    makeLabelStyleEditor = nullptr;
    form.reset();
    layer.dataLink.reset();
    freeRecent();
    kvpage::PageTest::TearDown();
  }
  TlabelPage2* makePage(bool uk = true) {
    auto* p = new TlabelPage2(form.get());
    p->SetBounds(0, 0, 640, 400);
    p->isUK = uk;
    p->onChange = [this](void* s) {
      EXPECT_NE(s, nullptr);
      ++changes;
    };
    return p;
  }
  static std::vector<std::string> lines(const TlistBox& l) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i));
    return r;
  }
  std::vector<std::string> stored() const {
    std::vector<std::string> r;
    for (const TidItem& it : layer.styleChoice->labelOptions) r.push_back(it.text);
    return r;
  }
  // A click on the available line with the text.
  static void choose(TlabelPage2& p, const std::string& text) {
    const int32_t row = p.listBox->IndexOf(text);
    ASSERT_GE(row, 0) << text;
    p.listBox->SetItemIndex(row);
    p.doClick(p.listBox);
  }
  static void kind(TlabelPage2& p, int32_t id) {
    p.backBox->setselid(id);
    p.doClick(p.backBox);
  }
  std::unique_ptr<Tform> form;
  Tlayer layer;
  std::string dir;
  int32_t changes = 0;
};

using Lines = std::vector<std::string>;

} // namespace

// The available options in their order, with the grid references only for
// Great Britain and the layer's and the linked table's columns; the chosen
// lines found by text, "Korvane 3 object ID" as "id", the rest left out.
TEST_F(LabelPageTest, AvailableAndChosenLines) {
  KV_NEED_TOOL("sqlite3");
  const std::string db = dir + "owners.db";
  ASSERT_EQ(
      std::system(("sqlite3 '" + db + "' \"create table owners(ref text, name text);\"").c_str()),
      0);
  layer.dataLink->setfname(db);
  ASSERT_TRUE(layer.dataLink->data) << layer.dataLink->err();
  layer.dataLink->data->setTable("owners");
  layer.styleChoice->labelOptions = {{"AREA", lb_area},
                                     {"none", lb_none},
                                     {"Korvane 3 object ID", lb_zq3id},
                                     {"Ordnance Survey grid ref (6-figure)", lb_OS6},
                                     {"data: owner", 100},
                                     {"data: gone", 99}};
  const Lines base = {"default caption", "id",          "area",       "area in hectares",
                      "area in acres",   "line length", "style name", "style number",
                      "coordinate"};
  const Lines grid = {"Ordnance Survey grid ref (10-figure)", "Ordnance Survey grid ref (8-figure)",
                      "Ordnance Survey grid ref (6-figure)", "Ordnance Survey field number"};
  const Lines data = {"data: owner", "external data: ref", "external data: name"};
  {
    TlabelPage2* page = makePage(true);
    page->setLayer(&layer);
    Lines want = base;
    want.insert(want.end(), grid.begin(), grid.end());
    want.insert(want.end(), data.begin(), data.end());
    EXPECT_EQ(lines(*page->listBox), want);
    EXPECT_EQ(page->listBox->getID(1), lb_zq3id);
    EXPECT_EQ(page->listBox->getID(int32_t(want.size()) - 1), 1001);
    EXPECT_EQ(lines(*page->listBox2),
              (Lines{"area", "id", "Ordnance Survey grid ref (6-figure)", "data: owner"}));
    EXPECT_TRUE(page->OSgapBox->Visible());
    delete page;
  }
  TlabelPage2* page = makePage(false);
  page->setLayer(&layer);
  Lines want = base;
  want.insert(want.end(), data.begin(), data.end());
  EXPECT_EQ(lines(*page->listBox), want);
  EXPECT_EQ(lines(*page->listBox2), (Lines{"area", "id", "data: owner"}));
  EXPECT_FALSE(page->OSgapBox->Visible());
  // The next change of the list drops what was not shown.
  page->listBox2->SetItemIndex(2);
  page->doClick(page->delbut);
  EXPECT_EQ(stored(), (Lines{"area", "id"}));
  EXPECT_EQ(page->listBox2->ItemIndex(), 1);
  EXPECT_NE(kvpage::layerGroup(layer).find("label option=multiple:area|Korvane 3 object ID"),
            std::string::npos)
      << kvpage::layerGroup(layer);
  delete page;
}

// Outside circle mode a chosen option goes to the top, also a second time;
// the buttons move and delete the selected line.
TEST_F(LabelPageTest, ChoosingAndOrdering) {
  TlabelPage2* page = makePage();
  page->setLayer(&layer);
  EXPECT_FALSE(page->listBox2->Visible());
  choose(*page, "area");
  choose(*page, "id");
  choose(*page, "area");
  EXPECT_EQ(stored(), (Lines{"area", "id", "area"}));
  EXPECT_EQ(layer.styleChoice->labelOptions[1].id, lb_zq3id);
  EXPECT_EQ(page->listBox->ItemIndex(), -1);
  EXPECT_EQ(page->listBox2->ItemIndex(), 0);
  EXPECT_TRUE(page->listBox2->Visible());
  EXPECT_FALSE(page->upbut->enabled());
  EXPECT_TRUE(page->downBut->enabled());
  page->doClick(page->downBut);
  EXPECT_EQ(stored(), (Lines{"id", "area", "area"}));
  EXPECT_EQ(page->listBox2->ItemIndex(), 1);
  page->doClick(page->downBut);
  EXPECT_EQ(page->listBox2->ItemIndex(), 2);
  EXPECT_FALSE(page->downBut->enabled());
  page->doClick(page->upbut);
  page->doClick(page->upbut);
  EXPECT_EQ(stored(), (Lines{"area", "id", "area"}));
  page->doClick(page->delbut);
  EXPECT_EQ(stored(), (Lines{"id", "area"}));
  EXPECT_EQ(changes, 8);
  delete page;
}

// Circle labels: the kind keeps the first option or adds "id"; a chosen
// option then replaces the one; a polygon one-style with a circle panel is
// in circle mode whatever the kind.
TEST_F(LabelPageTest, CircleModeKeepsOneOption) {
  const struct {
    const char* id;
    std::vector<TidItem> before;
    int32_t kind;
    Lines after;
  } cases[] = {
      {"circ-1 circle keeps the first",
       {{"area", lb_area}, {"style name", lb_stylename}},
       labelBack_circle,
       {"area"}},
      {"circ-2 split circle adds id", {}, labelBack_split, {"id"}},
      {"circ-3 style keeps all",
       {{"area", lb_area}, {"style name", lb_stylename}},
       labelBack_style,
       {"area", "style name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    layer.styleChoice->labelOptions = c.before;
    layer.styleChoice->labelBackground = labelBack_style;
    TlabelPage2* page = makePage();
    page->setLayer(&layer);
    EXPECT_FALSE(page->circleMode);
    kind(*page, c.kind);
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(page->circleMode, c.kind != labelBack_style);
    EXPECT_EQ(page->diaEdit->Visible(), c.kind != labelBack_style);
    EXPECT_EQ(page->metresBox->Visible(), c.kind != labelBack_style);
    EXPECT_EQ(page->dupBox->Visible(), c.kind != labelBack_style);
    delete page;
  }
  EXPECT_NE(kvpage::layerGroup(layer).find("label option=multiple:area|style name"),
            std::string::npos);

  TlabelPage2* page = makePage();
  page->setLayer(&layer);
  kind(*page, labelBack_circle);
  EXPECT_EQ(page->listBox2->Height(), 20);
  EXPECT_EQ(page->listBox2->ItemIndex(), -1);
  choose(*page, "coordinate");
  EXPECT_EQ(stored(), (Lines{"coordinate"}));
  const std::string g = kvpage::layerGroup(layer);
  EXPECT_NE(g.find("label option=coordinate\n"), std::string::npos) << g;
  EXPECT_NE(g.find("label background=circle"), std::string::npos) << g;
  delete page;

  // The one style of polygons draws circle panels.
  auto own = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = own->library();
  TmicroLibraryItem* ring = lib.getItem(lib.add(o_polyGon));
  ring->setvalue(caption_panel_type, back_circle);
  Tlayers stack;
  stack.projectStyles = std::move(own);
  Tlayer& l2 = *stack.getLayer(stack.add());
  ASSERT_GE(l2.add(dir + "parcels.dra"), 0);
  l2.styleChoice->option = style_one;
  l2.styleChoice->onePoly = ring->uid;
  l2.styleChoice->labelOptions = {{"area", lb_area}, {"coordinate", lb_coordinate}};
  page = makePage();
  page->setLayer(&l2);
  EXPECT_TRUE(page->circleMode);
  EXPECT_EQ(page->listBox2->Count(), 1);
  EXPECT_FALSE(page->diaEdit->Visible()); // the kind is still each object's style
  delete page;
}

// The gap box shows for 6-, 8- and 10-figure references, not for the field
// number; it writes the setting.
TEST_F(LabelPageTest, GridReferenceGapBox) {
  const struct {
    const char* id;
    const char* option;
    bool gap;
  } cases[] = {
      {"gap-1 10-figure", "Ordnance Survey grid ref (10-figure)", true},
      {"gap-2 8-figure", "Ordnance Survey grid ref (8-figure)", true},
      {"gap-3 6-figure", "Ordnance Survey grid ref (6-figure)", true},
      {"gap-4 field number", "Ordnance Survey field number", false},
      {"gap-5 coordinate", "coordinate", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    layer.styleChoice->labelOptions.clear();
    TlabelPage2* page = makePage();
    page->setLayer(&layer);
    EXPECT_FALSE(page->OSgapBox->Visible());
    choose(*page, c.option);
    EXPECT_EQ(page->OSgapBox->Visible(), c.gap);
    delete page;
  }
  TlabelPage2* page = makePage();
  page->setLayer(&layer);
  page->OSgapBox->setchecked(true);
  page->doClick(page->OSgapBox);
  EXPECT_TRUE(layer.styleChoice->labelOSgap);
  EXPECT_NE(kvpage::layerGroup(layer).find("os gap=yes"), std::string::npos);
  delete page;
}

// Hiding labels disables the lists, their buttons, the number boxes, the
// circle size and unit and the label kind, and keeps the chosen options.
// The live layer has the blue dots in place of "show when hidden".
TEST_F(LabelPageTest, HidingLabelsAndTheLiveLayer) {
  layer.styleChoice->labelOptions = {{"area", lb_area}, {"id", lb_zq3id}};
  TlabelPage2* page = makePage();
  page->setLayer(&layer);
  EXPECT_TRUE(page->showBox->Visible());
  EXPECT_FALSE(page->blueBox->Visible());
  page->listBox2->SetItemIndex(0);
  page->doClick(page->listBox2);
  EXPECT_TRUE(page->delbut->enabled());
  page->HideBox->setchecked(true);
  page->doClick(page->HideBox);
  EXPECT_FALSE(layer.styleChoice->labelVisible);
  EXPECT_FALSE(page->listBox->Enabled());
  EXPECT_FALSE(page->listBox2->Enabled());
  EXPECT_FALSE(page->delbut->enabled());
  EXPECT_FALSE(page->upbut->enabled());
  EXPECT_FALSE(page->downBut->enabled());
  for (Tedit* e :
       {page->dropInEdit, page->dropOutEdit, page->offXedit, page->offYedit, page->diaEdit})
    EXPECT_FALSE(e->Enabled());
  EXPECT_FALSE(page->metresBox->enabled());
  EXPECT_FALSE(page->backBox->enabled());
  EXPECT_FALSE(page->showBox->enabled());
  EXPECT_EQ(stored(), (Lines{"area", "id"}));
  EXPECT_NE(kvpage::layerGroup(layer).find("label visible=no"), std::string::npos);
  page->HideBox->setchecked(false);
  page->doClick(page->HideBox);
  EXPECT_TRUE(page->backBox->enabled());
  EXPECT_TRUE(page->listBox->Enabled());
  page->showBox->setchecked(true);
  page->doClick(page->showBox);
  EXPECT_TRUE(layer.fShowLabelsWhenHidden);
  EXPECT_NE(kvpage::layerGroup(layer).find("show labels when hidden=yes"), std::string::npos);
  delete page;

  Tlayers stack;
  Tlayer& live = *stack.getLayer(stack.add());
  live.fIsLive = true;
  ASSERT_GE(live.add(dir + "parcels.dra"), 0);
  page = makePage();
  page->setLayer(&live);
  EXPECT_FALSE(page->showBox->Visible());
  EXPECT_TRUE(page->blueBox->Visible());
  EXPECT_TRUE(page->blueBox->checked());
  page->blueBox->setchecked(false);
  page->doClick(page->blueBox);
  EXPECT_FALSE(live.styleChoice->withBlueDots);
  EXPECT_NE(kvpage::layerGroup(live).find("with blue dots=no"), std::string::npos)
      << kvpage::layerGroup(live);
  delete page;
}

// The number boxes: shown with at most two decimals, numbers taken, other
// text and negative drop scales ignored.
TEST_F(LabelPageTest, NumberBoxes) {
  layer.styleChoice->labelOffsetX = 1.256;
  TlabelPage2* page = makePage();
  page->setLayer(&layer);
  EXPECT_EQ(page->dropOutEdit->text(), "10000000");
  EXPECT_EQ(page->dropInEdit->text(), "0");
  EXPECT_EQ(page->offXedit->text(), "1.26");
  EXPECT_EQ(page->diaEdit->text(), "10");
  const struct {
    const char* id;
    Tedit* TlabelPage2::*edit;
    const char* text;
    double TstyleChoice::*field;
    double want;
  } cases[] = {
      {"num-1 drop in", &TlabelPage2::dropInEdit, "2500", &TstyleChoice::labelDropIn, 2500},
      {"num-2 negative drop in", &TlabelPage2::dropInEdit, "-5", &TstyleChoice::labelDropIn, 2500},
      {"num-3 drop out", &TlabelPage2::dropOutEdit, "50000", &TstyleChoice::labelDropOut, 50000},
      {"num-4 text", &TlabelPage2::dropOutEdit, "abc", &TstyleChoice::labelDropOut, 50000},
      {"num-5 negative offset", &TlabelPage2::offXedit, "-1.5", &TstyleChoice::labelOffsetX, -1.5},
      {"num-6 offset y", &TlabelPage2::offYedit, "3", &TstyleChoice::labelOffsetY, 3},
      {"num-7 diameter", &TlabelPage2::diaEdit, "12.5", &TstyleChoice::labelCircleDia, 12.5},
      {"num-8 empty", &TlabelPage2::diaEdit, "", &TstyleChoice::labelCircleDia, 12.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tedit* e = page->*c.edit;
    e->setText(c.text);
    page->doClick(e);
    EXPECT_EQ(layer.styleChoice.get()->*c.field, c.want);
  }
  page->metresBox->setselid(1);
  page->doClick(page->metresBox);
  page->dupBox->setchecked(true);
  page->doClick(page->dupBox);
  const std::string g = kvpage::layerGroup(layer);
  for (const char* line :
       {"label drop in=2500", "label drop out=50000", "x offset=-1.5", "y offset=3",
        "circle dia=12.5", "circle as metres=yes", "allow duplicates=yes"})
    EXPECT_NE(g.find(line), std::string::npos) << line << "\n" << g;
  delete page;
}

// "Apply one style" shows the embedded editor on a copy of the layer's
// label style; the editor's changes reach the layer's codes.
TEST_F(LabelPageTest, EmbeddedLabelStyleEditor) {
  LpFakeEditor* editor = nullptr;
  makeLabelStyleEditor = [&editor](Tcontrol* owner) {
    auto e = std::make_unique<LpFakeEditor>(owner);
    editor = e.get();
    return std::unique_ptr<TlabelStyleEditor>(std::move(e));
  };
  layer.styleChoice->labelCodes = {{caption_panel_type, 2}};
  TlabelPage2* page = makePage();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->neverHidden);
  page->setLayer(&layer);
  EXPECT_FALSE(editor->group);
  ASSERT_EQ(editor->style, page->mli.get());
  EXPECT_EQ(editor->style->codes, layer.styleChoice->labelCodes);
  EXPECT_FALSE(editor->box->Visible());
  kind(*page, labelBack_defined);
  EXPECT_TRUE(editor->box->Visible());
  const int32_t before = changes;
  editor->edit(caption_panel_type, 3);
  EXPECT_EQ(layer.styleChoice->labelCodes, page->mli->codes);
  EXPECT_EQ(getStyleValue(layer.styleChoice->labelCodes, caption_panel_type, 0), 3);
  EXPECT_EQ(changes, before + 1);
  page->HideBox->setchecked(true);
  page->doClick(page->HideBox);
  EXPECT_FALSE(editor->box->Visible());
  delete page;
}
