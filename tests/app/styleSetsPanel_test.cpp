// The style sets panel on a form: the list of the live layer's styles by
// type with the search, a press making a style current with its drawing
// tool, "Create new style" numbering, and dropping a style on a live object.
#include <gtest/gtest.h>

#include "app/r_sideBar.h"
#include "app/r_styleSetsPanel.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "tests/layers/page_host.h"

using namespace korvane;

namespace {

class StyleSetsPanelTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(1000);
    view.setmp(1);
    view.centrex = 50;
    view.centrey = 50;
    settings().writestring("preferences", "start project", "none");
    proj = std::make_unique<Tproject>(&view, nullptr);
    proj->layers->projectStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = proj->layers->projectStyles->library();
    // Polygon styles 1 "Arable" and 2 "Woodland", line style 1 "Hedge",
    // point style 1 "Tree".
    struct S {
      int32_t type, number;
      const char* name;
    };
    for (const S& s : {S{o_polyGon, 1, "Arable"}, S{o_polyGon, 2, "Woodland"},
                       S{o_line, 1, "Hedge"}, S{o_point, 1, "Tree"}}) {
      TmicroLibraryItem* it = lib.getItem(lib.add(s.type));
      it->UserStyleNum = s.number;
      it->name = s.name;
      it->unique = true;
    }
    toolsIni = std::make_unique<TZQini>(kvtest::freshDir("tools") + "tool options.ini");
  }
  void TearDown() override {
    host.reset();
    proj.reset();
    kvpage::PageTest::TearDown();
  }

  TsetPanel& make() {
    host = std::make_unique<kvpage::PageHost>(
        [this](Tcontrol* owner) {
          TsetPanelHooks h;
          h.paletteSetTool = [this](int32_t t) { tools.push_back(t); };
          h.paletteTool = [this] { return currentTool; };
          h.redrawLive = [this] { ++redraws; };
          h.message = [this](const std::string& m) { messages.push_back(m); };
          return new TsetPanel(owner, proj.get(), toolsIni.get(), h);
        },
        290, 500, "Styles");
    host->show();
    return host->pageAs<TsetPanel>();
  }
  TmicroLibrary& lib() { return proj->layers->projectStyles->library(); }
  TmicroLibraryItem* named(const std::string& name) {
    for (int32_t i = 0; i < lib().getcount(); ++i)
      if (lib().getItem(i)->name == name) return lib().getItem(i);
    return nullptr;
  }
  static std::vector<std::string> names(const TsetPanel& p) {
    std::vector<std::string> out;
    for (TmicroLibraryItem* s : p.listed()) out.push_back(s->name);
    return out;
  }
  // A press in the middle of list entry `i`.
  static void press(TsetPanel& p, int32_t i) {
    const TRect r = p.listBox->ItemRect(i);
    p.doMouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  Tview view;
  std::unique_ptr<Tproject> proj;
  std::unique_ptr<TZQini> toolsIni;
  std::unique_ptr<kvpage::PageHost> host;
  std::vector<int32_t> tools;
  std::vector<std::string> messages;
  int32_t currentTool = tool_pan;
  int32_t redraws = 0;
};

// The list holds the styles of the shown tab's type, with the current style
// of that type ("... uid" of the tool options) selected.
TEST_F(StyleSetsPanelTest, ListsTheTabsTypeAndSelectsTheCurrentStyle) {
  toolsIni->writeCardinal("options", "polygon uid", named("Woodland")->uid);
  TsetPanel& p = make();
  EXPECT_EQ(p.tabType(), o_polyGon);
  EXPECT_EQ(names(p), (std::vector<std::string>{"global default polygon", "Arable", "Woodland"}));
  ASSERT_NE(p.selectedStyle(), nullptr);
  EXPECT_EQ(p.selectedStyle()->name, "Woodland");

  p.selectTab(o_line);
  EXPECT_EQ(names(p), (std::vector<std::string>{"global default line", "Hedge"}));
  EXPECT_EQ(p.selectedStyle(), lib().getItem(lib().findOrDefault(1000000000u)))
      << "no line uid stored: the line default";

  // A uid that no style of the type holds selects nothing.
  toolsIni->writeCardinal("options", "point uid", 2000000999u);
  p.selectTab(o_point);
  EXPECT_EQ(p.selectedStyle(), nullptr);
}

// With the filter on, the list holds the styles whose name has the search
// text; turned off, every style of the type, and the state is kept in the
// settings.
TEST_F(StyleSetsPanelTest, TheSearchFiltersTheList) {
  TsetPanel& p = make();
  p.search->setText("wood");
  p.withBox->setchecked(true);
  p.doFilter();
  EXPECT_EQ(settings().readString("settings", "with search", ""), "yes");
  EXPECT_TRUE(p.search->Visible());
  EXPECT_EQ(names(p), (std::vector<std::string>{"Woodland"})) << "case ignored";
  p.search->setText("");
  p.doPopulate();
  EXPECT_EQ(names(p).size(), 3u) << "an empty search passes every style";
  p.search->setText("zzz");
  p.doPopulate();
  EXPECT_TRUE(names(p).empty());

  p.withBox->setchecked(false);
  p.doFilter();
  EXPECT_EQ(settings().readString("settings", "with search", ""), "no");
  EXPECT_FALSE(p.search->Visible());
  EXPECT_EQ(names(p).size(), 3u);
}

// A press makes the style current for its type (its uid key in the tool
// options) and changes no tool; a double click picks the type's drawing tool.
TEST_F(StyleSetsPanelTest, APressMakesTheStyleCurrentADoubleClickPicksItsTool) {
  struct Case {
    const char* id;
    int32_t type;
    const char* style;
    const char* key;
    int32_t current; // the palette's tool before
    int32_t tool;    // chosen by the double click; -1 none
  };
  static const Case cases[] = {
      {"click-1 polygon from pan", o_polyGon, "Arable", "polygon uid", tool_pan, tool_polygon},
      {"click-2 polygon from line", o_polyGon, "Woodland", "polygon uid", tool_line, tool_polygon},
      {"click-3 polygon keeps paint-add", o_polyGon, "Arable", "polygon uid", tool_paintadd,
       tool_paintadd},
      {"click-4 polygon keeps paint-modify", o_polyGon, "Arable", "polygon uid", tool_paintmodify,
       tool_paintmodify},
      {"click-5 line", o_line, "Hedge", "line uid", tool_polygon, tool_line},
      {"click-6 point", o_point, "Tree", "point uid", tool_pan, tool_point},
      {"click-7 edit tool stays", o_polyGon, "Woodland", "polygon uid", tool_edit, -1},
  };
  TsetPanel& p = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    currentTool = c.current;
    p.selectTab(c.type);
    tools.clear(); // the tab change's own tool step is not under test here
    const std::vector<std::string> n = names(p);
    const auto at = std::find(n.begin(), n.end(), c.style);
    ASSERT_NE(at, n.end());
    press(p, int32_t(at - n.begin()));
    EXPECT_EQ(toolsIni->readCardinal("options", c.key, 7), named(c.style)->uid);
    EXPECT_EQ(p.selectedStyle(), named(c.style));
    p.doMouseUp(false);
    kvui::pumpUntil([&] { return !tools.empty(); }, 300);
    EXPECT_TRUE(tools.empty()) << "a single click only selects";
    p.doDoubleClick();
    if (c.tool < 0)
      EXPECT_TRUE(tools.empty());
    else
      EXPECT_EQ(tools, (std::vector<int32_t>{c.tool}));
    p.cancelDrag();
  }

  // A press below the last entry picks nothing; a double click there
  // changes no tool either.
  p.listBox->SetItemIndex(-1);
  p.doMouseDown(10, p.listBox->ContentHeight() + 20);
  EXPECT_EQ(p.dragMli, nullptr);
  tools.clear();
  p.doDoubleClick();
  EXPECT_TRUE(tools.empty());
}

// The Map tab's tool change shows its type's tab with its current style.
TEST_F(StyleSetsPanelTest, SetToolShowsTheToolsTypeUnlessTheLiveLayerHasAStyleFile) {
  toolsIni->writeCardinal("options", "line uid", named("Hedge")->uid);
  TsetPanel& p = make();
  p.setTool(tool_line);
  EXPECT_EQ(p.tabType(), o_line);
  EXPECT_EQ(p.selectedStyle(), named("Hedge"));
  p.setTool(tool_paintadd);
  EXPECT_EQ(p.tabType(), o_polyGon);
  EXPECT_TRUE(tools.empty()) << "the palette's own change is not sent back to it";
  // The user's choice of a tab picks that type's tool.
  p.tabs->setSel(p.tabs->gettab(p.tabs->IndexOfID(o_point)));
  EXPECT_EQ(tools, (std::vector<int32_t>{tool_point}));

  // The live layer's own style file (read only) keeps the tab.
  const std::string file = kvtest::freshDir("ext") + "own.styles";
  ASSERT_TRUE(lib().savetofile(file));
  proj->live->styleChoice->setFile(file);
  p.reenter();
  p.setTool(tool_line);
  EXPECT_EQ(p.tabType(), o_point);
  EXPECT_EQ(proj->live->styleChoice->getms(), proj->live->styleChoice->externalStyles.get());
}

// Row 6 shows the live style file's name, cut after 22 characters.
TEST(StyleSetsPanelLabel, LiveStyleFileLabel) {
  EXPECT_EQ(TsetPanel::liveFileLabel("/a/b/farm.styles"), "farm");
  EXPECT_EQ(TsetPanel::liveFileLabel("/a/abcdefghijklmnopqrstuv.styles"), "abcdefghijklmnopqrstuv");
  EXPECT_EQ(TsetPanel::liveFileLabel("/a/abcdefghijklmnopqrstuvw.styles"),
            "abcdefghijklmnopqrstuv...");
  EXPECT_EQ(TsetPanel::liveFileLabel(""), "Uses project styles");
}

// "Create new style" takes the lowest user number its type does not hold,
// becomes the type's current style and is listed.
TEST_F(StyleSetsPanelTest, CreateNewStyleTakesTheLowestFreeNumber) {
  named("Arable")->UserStyleNum = 1;
  named("Woodland")->UserStyleNum = 3; // 2 is free
  TsetPanel& p = make();
  TmicroLibraryItem* s = p.createStyle(o_polyGon);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->UserStyleNum, 2);
  EXPECT_EQ(s->name, "Copy of default style");
  EXPECT_EQ(s->obtype, o_polyGon);
  EXPECT_EQ(toolsIni->readCardinal("options", "polygon uid", 7), s->uid);
  EXPECT_EQ(p.selectedStyle(), s);
  TmicroLibraryItem* t = p.createStyle(o_polyGon);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->UserStyleNum, 4);

  // A copy of the selected line style is a line style in the line block.
  p.selectTab(o_line);
  p.listBox->SetItemIndex(1);
  ASSERT_EQ(p.selectedStyle(), named("Hedge"));
  TmicroLibraryItem* c = p.createStyle(setCreate_basedOn);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->obtype, o_line);
  EXPECT_EQ(c->name, "Copy of Hedge");
  EXPECT_EQ(c->UserStyleNum, 2);
  EXPECT_EQ(c->uid / uidBlock, 1u);
  EXPECT_NE(c->uid, named("Hedge")->uid);
  EXPECT_EQ(toolsIni->readCardinal("options", "line uid", 7), c->uid);

  // Based on the selection with nothing selected: nothing is made.
  const int32_t before = lib().getcount();
  p.listBox->SetItemIndex(-1);
  p.doMenuChoice(setRow_create, setCreate_basedOn, "");
  EXPECT_EQ(lib().getcount(), before);
}

// The row 7 menu offers the copy of the selected style only with one.
TEST_F(StyleSetsPanelTest, CreateMenuNamesTheTypeAndTheSelectedStyle) {
  TsetPanel& p = make();
  p.selectTab(o_point);
  Tsidemenuitem& row = *p.sideMenu->find(setRow_create);
  p.listBox->SetItemIndex(-1);
  p.populateRow(row);
  ASSERT_EQ(row.menu->count(), 1);
  EXPECT_EQ(row.menu->getMi(0)->caption, "Create new style based on global default point style");
  EXPECT_EQ(row.menu->getMi(0)->id, o_point);
  p.listBox->SetItemIndex(1);
  p.populateRow(row);
  ASSERT_EQ(row.menu->count(), 2);
  EXPECT_EQ(row.menu->getMi(1)->caption, "Create new point style based on \"Tree\"");
  EXPECT_EQ(row.menu->getMi(1)->id, setCreate_basedOn);
}

// A recent style file that is gone is reported and changes nothing.
TEST_F(StyleSetsPanelTest, AMissingRecentStyleFileIsReported) {
  TsetPanel& p = make();
  p.doMenuChoice(setRow_changeLive, 0, "/nowhere/gone.styles");
  EXPECT_EQ(messages, (std::vector<std::string>{"file not found: \"/nowhere/gone.styles\""}));
  EXPECT_TRUE(proj->live->styleChoice->stylefile().empty());
}

// Import, export and the live layer's own style file from the side menu.
TEST_F(StyleSetsPanelTest, MenuRowsImportExportAndChangeTheLiveStyleFile) {
  const std::string dir = kvtest::freshDir("sets");
  // A set of its own: one polygon style "Marsh".
  TmicroStyle other("");
  TmicroLibraryItem* marsh = other.library().getItem(other.library().add(o_polyGon));
  marsh->name = "Marsh";
  marsh->UserStyleNum = 1;
  ASSERT_TRUE(other.library().savetofile(dir + "marsh.styles"));

  TsetPanel& p = make();
  int32_t changes = 0;
  p.hooks.stylesChanged = [&] { ++changes; };
  std::string picked;
  p.hooks.pickFile = [&](int32_t, int32_t, bool) { return picked; };

  // Row 6 with a recent file: the live layer draws with that set.
  p.doMenuChoice(setRow_changeLive, 0, dir + "marsh.styles");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(proj->live->styleChoice->stylefile(), dir + "marsh.styles");
  EXPECT_EQ(names(p), (std::vector<std::string>{"global default polygon", "Marsh"}));
  EXPECT_EQ(p.sideMenu->find(setRow_changeLive)->leftText, "marsh");
  // Its menu offers "Use the project style set", which clears the file.
  Tsidemenuitem& row6 = *p.sideMenu->find(setRow_changeLive);
  p.populateRow(row6);
  ASSERT_NE(row6.menu->find(1), nullptr);
  EXPECT_TRUE(row6.menu->find(1)->enabled);
  p.doMenuChoice(setRow_changeLive, 1, "");
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(proj->live->styleChoice->stylefile().empty());
  EXPECT_EQ(names(p).size(), 3u) << "the project set again";
  EXPECT_EQ(p.sideMenu->find(setRow_changeLive)->leftText, "Uses project styles");

  // Row 4 writes the set shown to the chosen file; a cancelled chooser
  // writes nothing.
  picked.clear();
  p.doMenuChoice(setRow_export, 0, "");
  picked = dir + "out.styles";
  p.doMenuChoice(setRow_export, 0, "");
  TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(picked));
  int32_t found = 0;
  for (int32_t i = 0; i < back.library().getcount(); ++i)
    found += back.library().getItem(i)->name == "Woodland";
  EXPECT_EQ(found, 1);

  // Row 3 from the chooser: the file becomes the project style set.
  picked = dir + "marsh.styles";
  p.doMenuChoice(setRow_import, 0, "");
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(names(p), (std::vector<std::string>{"global default polygon", "Marsh"}));
}

// The editor rows wait for the style-set editors; once they are bound, a
// right click and a new style open the editor on that style.
TEST_F(StyleSetsPanelTest, EditorRowsWaitForTheEditors) {
  TsetPanel& p = make();
  EXPECT_FALSE(p.sideMenu->find(setRow_editProject)->enabled());
  EXPECT_FALSE(p.sideMenu->find(setRow_editLive)->enabled());
  std::vector<std::pair<std::string, bool>> opened;
  p.hooks.openEditor = [&](TmicroLibraryItem* s, bool live) {
    opened.emplace_back(s ? s->name : "", live);
  };
  p.reenter();
  EXPECT_TRUE(p.sideMenu->find(setRow_editProject)->enabled());
  EXPECT_FALSE(p.sideMenu->find(setRow_editLive)->enabled()) << "no live style file";
  press(p, 1);
  p.doMouseUp(true);
  TmicroLibraryItem* s = p.createStyle(o_polyGon);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{"Arable", false},
                                                               {"Copy of default style", false}}));
}

// A right click on a style opens the editor of the set the list shows;
// without a project style set (and no live style file) it says how to get one.
TEST_F(StyleSetsPanelTest, ARightClickOpensTheEditorOrSaysWhyNot) {
  std::vector<std::string> opened;
  TsetPanel& p = make();
  p.hooks.openEditor = [&](TmicroLibraryItem* s, bool) { opened.push_back(s ? s->name : ""); };
  press(p, 1);
  p.doMouseUp(true);
  EXPECT_EQ(opened, std::vector<std::string>{"Arable"});
  EXPECT_TRUE(messages.empty());

  // The list then shows the system style set.
  TmicroStyle system("");
  system.library().getItem(system.library().add(o_polyGon))->name = "Grass";
  TmicroStyle* const savedSystem = korvane::systemStyles;
  korvane::systemStyles = &system;
  proj->layers->projectStyles.reset();
  p.reenter();
  ASSERT_FALSE(p.listed().empty());
  opened.clear();
  press(p, 0);
  p.doMouseUp(true);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("The project has no style set"), std::string::npos) << messages[0];
  p.cancelDrag();
  korvane::systemStyles = savedSystem;
  p.reenter();
}

// The project style set reloaded under the list (before the side bar tells
// the panel): the entries no longer reach the freed styles, painting is
// safe, and the next refill shows the new set.
TEST_F(StyleSetsPanelTest, ASetReloadedUnderTheListLeavesNoStaleEntries) {
  const std::string file = kvtest::freshDir("reload") + "marsh.styles";
  TmicroStyle other("");
  TmicroLibraryItem* marsh = other.library().getItem(other.library().add(o_polyGon));
  marsh->name = "Marsh";
  ASSERT_TRUE(other.library().savetofile(file));
  TsetPanel& p = make();
  ASSERT_EQ(p.listed().size(), 3u);
  proj->LoadStyles(file);
  TmicroLibrary& now = lib();
  for (TmicroLibraryItem* s : p.listed()) {
    if (!s) continue;
    bool held = false;
    for (int32_t i = 0; i < now.getcount(); ++i) held = held || now.getItem(i) == s;
    EXPECT_TRUE(held) << "an entry points outside the set";
  }
  p.listBox->Invalidate();
  kvpage::pump();
  p.doPopulate();
  EXPECT_EQ(names(p), (std::vector<std::string>{"global default polygon", "Marsh"}));
}

// One style for each object type: the single style, disabled, unselected;
// a press picks nothing and "Create new style" is disabled.
TEST_F(StyleSetsPanelTest, OneStylePerTypeListsItDisabled) {
  proj->live->styleChoice->option = style_one;
  TsetPanel& p = make();
  EXPECT_EQ(p.listed().size(), 1u);
  EXPECT_FALSE(p.listBox->Enabled());
  EXPECT_EQ(p.listBox->ItemIndex(), -1);
  EXPECT_FALSE(p.withBox->Visible());
  EXPECT_FALSE(p.sideMenu->find(setRow_create)->enabled());
  press(p, 0);
  EXPECT_EQ(p.dragMli, nullptr);
}

// Dropping a style on the map: a polygon style restyles the polygon the
// pointer is inside (tolerance 0), not one the pointer is beside; a line
// style is taken within the snap distance of a line.
TEST_F(StyleSetsPanelTest, DroppingAStyleRestylesTheLiveObjectUnderThePointer) {
  TgobArray& g = proj->live->liveG();
  const int32_t sq = g.add(o_polyGon, Txyvalues{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}});
  const int32_t ln = g.add(o_line, Txyvalues{{0, 80}, {100, 80}});
  g.getItem(sq)->styleNumber = 1;
  g.getItem(ln)->styleNumber = 0;
  g.updateBounds();
  TsetPanel& p = make();

  struct Case {
    const char* id;
    const char* style;
    double x, y;
    bool accepted;
  };
  static const Case cases[] = {
      {"drop-1 polygon inside", "Woodland", 50, 50, true},
      {"drop-2 polygon just outside", "Woodland", 60.5, 50, false},
      {"drop-3 polygon on a line", "Woodland", 50, 80, false},
      {"drop-4 line within snap", "Hedge", 50, 80.5, true},
      {"drop-5 line style on polygon", "Hedge", 50, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    g.getItem(sq)->styleNumber = 1;
    g.getItem(ln)->styleNumber = 0;
    redraws = 0;
    p.selectTab(named(c.style)->obtype);
    const std::vector<std::string> n = names(p);
    press(p, int32_t(std::find(n.begin(), n.end(), c.style) - n.begin()));
    ASSERT_EQ(p.dragMli, named(c.style));
    EXPECT_EQ(p.doDragOver(view, c.x, c.y), c.accepted);
    p.doDragDrop();
    EXPECT_EQ(p.dragMli, nullptr);
    const int32_t want = named(c.style)->UserStyleNum;
    const bool poly = named(c.style)->obtype == o_polyGon;
    const int32_t got = g.getItem(poly ? sq : ln)->styleNumber;
    EXPECT_EQ(got == want, c.accepted);
    EXPECT_EQ(redraws, c.accepted ? 1 : 0);
  }

  // A style whose number is not unique is refused with a message.
  named("Woodland")->unique = false;
  p.selectTab(o_polyGon);
  press(p, 2);
  ASSERT_TRUE(p.doDragOver(view, 50, 50));
  p.doDragDrop();
  EXPECT_EQ(g.getItem(sq)->styleNumber, 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"failed: style number is not unique"}));
  EXPECT_EQ(redraws, 1) << "still redrawn";
}

// The redraw after a drop paints the polygon in the dropped style: the live
// layer drawn into a 100 x 80 bitmap (1 m a pixel, y up) shows the inside of
// the square red before the drop and green after it; a drop beside the
// square leaves it red.
TEST_F(StyleSetsPanelTest, TheRedrawAfterADropShowsTheNewStyle) {
  constexpr uint32_t red = 0x0000FF, green = 0x00FF00;
  for (auto [name, colour] : {std::pair{"Arable", red}, std::pair{"Woodland", green}}) {
    TmicroLibraryItem* it = named(name);
    it->setvalue(fill_colour, int32_t(colour));
    it->setvalue(line_colour, int32_t(colour));
    it->setvalue(fill_opacity, 100);
  }
  TgobArray& g = proj->live->liveG();
  const int32_t sq = g.add(o_polyGon, Txyvalues{{40, 30}, {60, 30}, {60, 50}, {40, 50}, {40, 30}});
  g.getItem(sq)->styleNumber = named("Arable")->UserStyleNum;
  g.updateBounds();
  Tbm24 bm;
  Tview v;
  bm.setsize(100, 80);
  v.box = TRect{0, 0, 100, 80};
  v.setppmm(4);
  v.setscale(1000);
  v.setmp(1);
  v.centrex = 50;
  v.centrey = 40;
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  auto draw = [&] {
    bm.fillWhite();
    proj->live->Draw(v);
  };
  // (50, 40) in the world is pixel (50, 40) of the bitmap.
  auto centre = [&] {
    const uint8_t* p = bm.rowPt(40) + 3 * 50;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  };
  draw();
  ASSERT_EQ(centre(), red);

  TsetPanel& p = make();
  p.hooks.redrawLive = draw;
  press(p, 2); // Woodland
  EXPECT_FALSE(p.doDragOver(v, 61, 40)) << "beside the square";
  p.doDragDrop();
  draw();
  EXPECT_EQ(centre(), red);

  press(p, 2);
  ASSERT_TRUE(p.doDragOver(v, 50, 40));
  p.doDragDrop();
  EXPECT_EQ(centre(), green);
}

// A release outside the list asks the map under the pointer (mapAt): over
// the square the style is dropped there; off the map it is not, and either
// way the press ends.
TEST_F(StyleSetsPanelTest, AReleaseOverTheMapDropsThroughMapAt) {
  TgobArray& g = proj->live->liveG();
  const int32_t sq = g.add(o_polyGon, Txyvalues{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}});
  g.getItem(sq)->styleNumber = 1;
  g.updateBounds();
  TsetPanel& p = make();
  // Screen x >= 1000 is the map, at world (screen x - 1000, screen y).
  p.hooks.mapAt = [this](int32_t sx, int32_t sy, double& wx, double& wy) -> Tview* {
    if (sx < 1000) return nullptr;
    wx = sx - 1000;
    wy = sy;
    return &view;
  };
  press(p, 2); // Woodland
  p.dragReleaseAt(500, 50);
  EXPECT_EQ(p.dragMli, nullptr);
  EXPECT_EQ(g.getItem(sq)->styleNumber, 1);
  EXPECT_EQ(redraws, 0);
  press(p, 2);
  p.dragReleaseAt(1050, 50);
  EXPECT_EQ(p.dragMli, nullptr);
  EXPECT_EQ(g.getItem(sq)->styleNumber, named("Woodland")->UserStyleNum);
  EXPECT_EQ(redraws, 1);
}

// Style name by field on the caption: the drop writes the name there.
TEST_F(StyleSetsPanelTest, DropWritesTheStyleNameIntoTheChoicesField) {
  TgobArray& g = proj->live->liveG();
  const int32_t sq = g.add(o_polyGon, Txyvalues{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}});
  g.updateBounds();
  proj->live->styleChoice->option = style_dataname;
  proj->live->styleChoice->fieldid = -10;
  TsetPanel& p = make();
  press(p, 2);
  ASSERT_TRUE(p.doDragOver(view, 50, 50));
  p.doDragDrop();
  EXPECT_EQ(g.getItem(sq)->caption(), "Woodland");
  EXPECT_EQ(g.getItem(sq)->styleNumber, 0);
}

// The side bar gives the Styles section this panel when no factory is set.
TEST_F(StyleSetsPanelTest, TheSideBarsStylesSectionGetsThePanel) {
  kvpage::PageHost h(
      [this](Tcontrol* owner) {
        return new TsidePanel(owner, proj.get(), toolsIni.get(), TsideHooks{});
      },
      290, 600, "Map");
  h.show();
  auto& bar = h.pageAs<TsidePanel>();
  bar.open(side_styles);
  kvpage::pump();
  ASSERT_NE(dynamic_cast<TsetPanel*>(bar.setPanel.get()), nullptr);
  ASSERT_TRUE(bar.setHooks.reenter);
  bar.setHooks.reenter();
}

} // namespace
