// The tool palette bound to a drawing manager: its tool rows, the chosen
// tool, the brush sample and the tape's colour readout painted into a bitmap;
// the option controls' enabling and storing rules; every option change on
// disk at once and in the tool object without a tool change.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_colourLib.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/view/toolMan_fixture.h"
#include "tools_ui/r_quickColours.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "view/r_brushTool.h"
#include "view/r_drawMan.h"
#include "view/r_drawTool.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A palette 300 x 400 (a side bar's width) bound to a drawing manager whose view panel shows
// 1 m per pixel.
struct PickFixture {
  explicit PickFixture(const std::string& name) : dm(nullptr, &g, dir = kvtest::freshDir(name)) {
    dm.setPanel(&panel);
    panel.SetBounds(0, 0, 200, 150);
    panel.doResize();
    Tview& v = panel.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    host.SetBounds(0, 0, 300, 400);
    pick = new TtoolPick(&host, &ini(), nullptr);
    pick->defaultToolSet();
    bindPalette(dm, *pick);
    pick->SetBounds(0, 0, 300, 400);
  }
  TZQini& ini() { return dm.toolMan().toolsini(); }
  std::string opt(const std::string& key) { return ini().readString("options", key, "<none>"); }
  // Ticks or clears a check box as a click does, then reports it.
  void click(TcheckBox* b, bool on) {
    b->setchecked(on);
    pick->doClick(b);
  }
  Tbitmap& paint() {
    bm.SetSize(pick->Width(), pick->Height());
    pick->Paint(bm.Canvas());
    return bm;
  }
  TColor at(int32_t x, int32_t y) { return bm.Canvas().Pixel(x, y); }

  kvtm::UnitsGuard unitsGuard;
  std::string dir;
  TgobArray g;
  TviewPanel panel; // outlives the manager, which unbinds it
  Tform host;
  TdrawMan dm;
  TtoolPick* pick = nullptr; // owned by host
  Tbitmap bm;
};

// A tool object of a later part (the brush tool) as the tool manager's maker
// makes it.
struct StubTool : TviewOps {
  void doMouseDown2(TzqObject*) override {}
  void doMouseUp2(TzqObject*) override {}
  void doMouseMove2(TzqObject*) override {}
  void doPaint2(TzqObject*) override {}
  void doKeyUp(TzqObject*, uint16_t&, TShiftState) override {}
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}
};

int rgbR(TColor c) {
  return c & 0xFF;
}
int rgbG(TColor c) {
  return (c >> 8) & 0xFF;
}
int rgbB(TColor c) {
  return (c >> 16) & 0xFF;
}

// Pixels of a rectangle that differ from `back`.
int inkIn(PickFixture& f, const TRect& r, TColor back) {
  int n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (f.at(x, y) != back) ++n;
  return n;
}

} // namespace

class ToolPick : public kvui::VclTest {};

TEST_F(ToolPick, PaintsThreeRowsWithUndoRedoAndTheChosenTool) {
  PickFixture f("toolpick-rows");
  TtoolPick& p = *f.pick;
  ASSERT_EQ(p.list.size(), 16u);
  EXPECT_EQ(p.tool(), tool_pan); // the first layout chooses pan
  EXPECT_EQ(p.rows, 3);
  EXPECT_EQ(p.tabsHeight(), 3 * p.toolHt + p.capH);
  // Rows of six, seven and three: pan..text, edit..select, the brushes.
  const int32_t rowOf[16] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
  for (size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(p.list[i].caption);
    EXPECT_EQ(p.box[i].top, p.capH + rowOf[i] * p.toolHt);
  }
  EXPECT_EQ(p.box[5].right, 300); // a justified row ends at the right edge
  EXPECT_EQ(p.box[12].right, 300);
  // Undo and redo share what the last row leaves, in that order.
  EXPECT_GT(p.undoRect.left, p.box[15].right - 2);
  EXPECT_GT(p.undoRect.right, p.undoRect.left + 4);
  EXPECT_GT(p.redoRect.left, p.undoRect.right);
  EXPECT_LE(p.redoRect.right, 300);
  EXPECT_EQ(p.undoRect.top, p.box[15].top + 1);

  p.setTool(tool_line);
  f.paint();
  EXPECT_EQ(p.selected, 3);
  EXPECT_EQ(p.lastTool(), tool_pan);
  const TRect line = p.box[3], pan = p.box[0];
  EXPECT_EQ(f.at(line.left + 2, line.top + 2), TColor(0x008000)); // chosen: green
  EXPECT_EQ(f.at(pan.left + 3, pan.top + 3), TColor(0xFFFFFF));   // row 0 face: white
  const TRect edit = p.box[6];
  EXPECT_NE(f.at(edit.left + 3, edit.top + 3), TColor(0xFFFFFF)); // row 1 is faded to blue
  int32_t grayDots = 0; // along the undo button's left edge
  for (int32_t y = p.undoRect.top; y < p.undoRect.bottom; ++y)
    grayDots += (f.at(p.undoRect.left, y) & 0xFFFFFF) == TColor(0x808080);
  EXPECT_GT(grayDots, 2) << "nothing to undo: gray dotted outline";
  EXPECT_EQ(f.at(1, 1), TColor(0x500000)); // navy caption bar
  const TRect arrow{p.minimBox.left + 1, p.minimBox.top + 1, p.minimBox.right - 2,
                    p.minimBox.bottom - 1};
  EXPECT_GT(inkIn(f, arrow, TColor(0x500000)), 3) << "the minimise arrow";
  // A tool number without a button selects none but still reaches the manager.
  p.setTool(tool_rect);
  EXPECT_EQ(p.selected, -1);
  EXPECT_EQ(f.dm.toolMan().tool(), tool_rect);
}

TEST_F(ToolPick, BrushSampleOf40PixelsWithItsSizeInMetres) {
  PickFixture f("toolpick-brush");
  TtoolPick& p = *f.pick;
  p.setTool(tool_paintadd);
  EXPECT_EQ(p.brushDia, 40);
  EXPECT_FALSE(p.brushAsMetres);
  EXPECT_EQ(p.brushRadius(), 20);
  f.paint();
  EXPECT_EQ(p.brushRect.right - p.brushRect.left, 40);
  EXPECT_EQ(p.approxText(), "approx. 40.0 metres");
  // Brush red at the default 30 % opacity: faded 70 % towards white.
  const TColor mid =
      f.at((p.brushRect.left + p.brushRect.right) / 2, (p.brushRect.top + p.brushRect.bottom) / 2);
  EXPECT_EQ(rgbR(mid), 255);
  EXPECT_NEAR(rgbG(mid), 178, 2);
  EXPECT_NEAR(rgbB(mid), 178, 2);
  // The "approx." line is written in blue under the diameter box.
  const int32_t top = p.diaBox->Top() + p.diaBox->Height() + 4;
  int blue = 0;
  for (int32_t y = top; y < top + 16; ++y)
    for (int32_t x = std::max(0, p.diaBox->Left() - 50); x < 300; ++x) {
      const TColor c = f.at(x, y);
      if (rgbB(c) > 150 && rgbR(c) < 120 && rgbG(c) < 120) ++blue;
    }
  EXPECT_GT(blue, 10);

  // A click 30 pixels into the diameter bar sets the diameter to 30.
  p.doMouseMove(0, p.diaRect.left + 30, p.diaRect.top + 2);
  ASSERT_EQ(p.hit, tph_diameter);
  p.doMouseDown(TMouseButton::mbLeft, p.diaRect.left + 30, p.diaRect.top + 2);
  EXPECT_EQ(p.brushDia, 30);
  EXPECT_EQ(f.opt("add brush diameter"), "30");
  // In metres at 2 m a pixel the same number covers 15 pixels.
  f.panel.view().setmp(2);
  p.doMouseMove(0, p.pixelBox.left + 2, p.pixelBox.top + 2);
  ASSERT_EQ(p.hit, tph_units);
  p.doMouseDown(TMouseButton::mbLeft, p.pixelBox.left + 2, p.pixelBox.top + 2);
  EXPECT_TRUE(p.brushAsMetres);
  EXPECT_EQ(f.opt("add brush in metres"), "yes");
  EXPECT_EQ(p.brushRadius(), 8); // 30 / (2 x 2) = 7.5, rounded
  EXPECT_EQ(p.approxText(), "approx. 16 pixels");
}

TEST_F(ToolPick, ColourReadoutOnlyWithTheTapeAndAValidColour) {
  struct Case {
    const char* id;
    int32_t tool;
    uint32_t colour;
    const char* text;
    bool ink;
  } const cases[] = {
      {"tape-valid", tool_tape, 0x010578FFu, "005:120:255", true},
      {"tape-invalid", tool_tape, 0x000578FFu, "", false},
      {"pan-valid", tool_pan, 0x010578FFu, "005:120:255", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PickFixture f(std::string("toolpick-colour-") + c.id);
    TtoolPick& p = *f.pick;
    p.setTool(c.tool);
    p.setColourV(c.colour);
    EXPECT_EQ(p.colourText(), c.text);
    f.paint();
    const TRect corner{300 - 80, 400 - 20, 300, 400};
    const int n = inkIn(f, {corner.left, corner.top, corner.right - 1, corner.bottom - 1},
                        TColor(p.backColour));
    EXPECT_EQ(n > 0, c.ink);
    if (c.ink) {
      int red = 0;
      for (int32_t y = corner.top; y < corner.bottom; ++y)
        for (int32_t x = corner.left; x < corner.right; ++x)
          if (rgbR(f.at(x, y)) > 150 && rgbG(f.at(x, y)) < 100) ++red;
      EXPECT_GT(red, 3) << "the red digits";
    }
  }
}

// The enabling and storing rules of the option controls, one case per rule.
TEST_F(ToolPick, OptionRules) {
  struct Case {
    const char* id;
    std::function<void(PickFixture&)> run;
  } const cases[] = {
      {"line-lengths-without-guides",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         p.setTool(tool_line);
         EXPECT_FALSE(p.guideBox->checked());
         EXPECT_TRUE(p.distanceBox->enabled());
         EXPECT_TRUE(p.segmentBox->enabled());
         p.setTool(tool_polygon);
         EXPECT_FALSE(p.distanceBox->enabled());
         EXPECT_FALSE(p.segmentBox->enabled());
         f.click(p.guideBox, true);
         EXPECT_TRUE(p.distanceBox->enabled());
         EXPECT_EQ(f.opt("show guides"), "yes");
       }},
      {"passive-snap-disables-grid",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         TgobArray a, b;
         TgobArrays layers;
         layers.add(&a);
         layers.add(&b);
         f.dm.toolMan().snapperRef().snapLayers = &layers;
         f.ini().writestring("options", "snap to grid", "yes");
         p.setTool(tool_polygon);
         EXPECT_TRUE(p.snapToExistingBox->enabled());
         f.click(p.gridBox, true);
         EXPECT_TRUE(p.gridsizeBox->Enabled());
         f.click(p.snapToExistingBox, true);
         EXPECT_FALSE(p.gridBox->enabled());
         EXPECT_FALSE(p.gridsizeBox->Enabled());
         EXPECT_EQ(f.opt("snap to existing"), "yes");
         EXPECT_TRUE(f.dm.toolMan().snapperRef().snapToExisting);
         f.dm.toolMan().snapperRef().snapLayers = nullptr;
       }},
      {"no-snap-layers-disable-the-box",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         p.snapLayerCount = [] { return 0; };
         f.ini().writestring("options", "snap to existing", "yes");
         p.setTool(tool_point);
         EXPECT_FALSE(p.snapToExistingBox->enabled());
         EXPECT_FALSE(f.dm.toolMan().snapperRef().snapToExisting);
       }},
      {"cutter-width-0-and-positive",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         p.setTool(tool_cutter);
         EXPECT_EQ(p.diaBox->text(), "0");
         EXPECT_FALSE(p.cutterBox->enabled());
         EXPECT_TRUE(p.cutterIslandBox->enabled());
         p.diaBox->setText("2,5");
         p.doClick(p.diaBox);
         EXPECT_EQ(p.cutterwidth, 2.5);
         EXPECT_EQ(f.opt("cutter width"), "2.5");
         EXPECT_TRUE(p.cutterBox->enabled());
         EXPECT_FALSE(p.cutterIslandBox->enabled());
         p.diaBox->setText("wide");
         p.doClick(p.diaBox); // not a number: nothing changes
         EXPECT_EQ(f.opt("cutter width"), "2.5");
         p.projectChanged();
         EXPECT_EQ(f.opt("cutter width"), "0");
       }},
      {"missing-keys-show-the-tools-defaults",
       [](PickFixture& f) {
         // With nothing stored the boxes show what the tools act on: the
         // brush tool keeps no cutter islands unless told.
         TtoolPick& p = *f.pick;
         p.setTool(tool_cutter);
         EXPECT_FALSE(p.cutterIslandBox->checked());
         EXPECT_EQ(p.cutterBox->getselId(), 2);
         for (const TtoolOptionKey& k : toolOptionKeys())
           if (std::string(k.key) == "retain cutter islands") {
             EXPECT_STREQ(k.def, "no");
           }
         p.setTool(tool_paintmodify);
         EXPECT_EQ(p.brushDia, 40);
         EXPECT_FALSE(p.clipToLiveBox->checked());
       }},
      {"allow-overlaps-clears-both-clips",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         f.ini().writestring("options", "add brush clip to live", "yes");
         f.ini().writestring("options", "add brush clip", "yes");
         p.setTool(tool_paintadd);
         EXPECT_TRUE(p.clipToLiveBox->checked());
         EXPECT_TRUE(p.localBox->checked());
         f.click(p.overlapBox, true);
         EXPECT_FALSE(p.clipToLiveBox->checked());
         EXPECT_FALSE(p.localBox->checked());
         EXPECT_EQ(f.opt("add brush clip to live"), "no");
         EXPECT_EQ(f.opt("add brush clip"), "no");
         EXPECT_EQ(f.opt("add brush allow overlaps"), "yes");
         // Clipping again takes the overlaps back.
         f.click(p.clipToLiveBox, true);
         EXPECT_FALSE(p.overlapBox->checked());
         EXPECT_EQ(f.opt("add brush allow overlaps"), "no");
       }},
      {"picker-list-stores-and-reads-back",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         f.g.columns().setcount(2);
         f.g.columns().getitem(0)->name = "Age";
         f.g.columns().getitem(1)->name = "Owner";
         p.setTool(19);
         ASSERT_EQ(p.pickBox->Count(), 5);
         for (int32_t i = 0; i < p.pickBox->Count(); ++i)
           p.pickBox->SetSelected(i, p.pickBox->getID(i) == -4 || p.pickBox->Strings(i) == "Owner");
         p.doClick(p.pickBox);
         EXPECT_EQ(f.opt("picker"), "\"-4\",\"Owner\"");
         p.setTool(tool_pan);
         p.setTool(19);
         std::string ticked;
         for (int32_t i = 0; i < p.pickBox->Count(); ++i)
           if (p.pickBox->Selected(i)) ticked += p.pickBox->Strings(i) + ";";
         EXPECT_EQ(ticked, "id;Owner;");
       }},
      {"style-choice-by-uid",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         TmicroStyle ms("");
         TmicroLibrary& lib = ms.library();
         TmicroLibraryItem* label = lib.getItem(lib.add(o_text));
         label->setvalue(7217, 1); // automatic height
         p.setms(&ms);
         // Nothing stored: the point tool marks the style the drawing
         // manager gives new points, the set's default point style.
         p.setTool(tool_point);
         ASSERT_NE(p.stylePick->current, nullptr);
         EXPECT_EQ(p.stylePick->current->uid, currentStyleUid(f.ini(), o_point));
         EXPECT_TRUE(p.stylePick->current->isDefault());
         p.setTool(tool_text);
         int tools = 0;
         p.onTool = [&](void*) { ++tools; };
         p.stylePick->pick(label);
         EXPECT_EQ(f.opt("text uid"), std::to_string(label->uid));
         EXPECT_EQ(f.opt("text autosize"), "yes");
         EXPECT_EQ(f.opt("text height"), "<none>");
         EXPECT_EQ(tools, 1);
         EXPECT_EQ(p.stylePick->current, label);
         p.setms(nullptr);
       }},
      {"query-layer-gone-falls-back-to-live",
       [](PickFixture& f) {
         TtoolPick& p = *f.pick;
         f.ini().writestring("options", "query layers", "Roads");
         p.onNeedQueryLayers = [](TidStrings& l) {
           l.clear();
           l.push_back({"Fields", 0});
         };
         p.setTool(tool_select);
         EXPECT_EQ(p.getqueryId(), -1);
         EXPECT_EQ(f.opt("query layers"), "live layer");
         p.queryBox->SetItemIndex(1);
         p.doClick(p.queryBox);
         EXPECT_EQ(p.getqueryId(), 0);
         EXPECT_EQ(f.opt("query layers"), "Fields");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PickFixture f(std::string("toolpick-") + c.id);
    c.run(f);
  }
}

TEST_F(ToolPick, EveryChangeIsOnDiskAtOnceAndInTheToolObject) {
  KV_NEED_TOOL("diff");
  PickFixture f("toolpick-disk");
  TtoolPick& p = *f.pick;
  const std::string file = toolOptionsPath(f.dir);
  p.setTool(tool_polygon);
  TviewOps* ops = f.dm.toolMan().currentOps();
  auto* draw = dynamic_cast<TdrawOps*>(ops);
  ASSERT_NE(draw, nullptr);
  EXPECT_FALSE(draw->showPolyArea);

  f.click(p.showAreaBox, true);
  EXPECT_TRUE(draw->showPolyArea) << "the tool object reads it without a tool change";
  EXPECT_EQ(f.dm.toolMan().currentOps(), ops);
  p.gridsizeBox->setText("7,5");
  p.doClick(p.gridsizeBox);
  f.click(p.circleBox, true);
  EXPECT_TRUE(f.dm.toolMan().snapperRef().withCursorCircle);
  p.setTool(tool_tape);
  p.linearBox->setselid(53);
  p.doClick(p.linearBox);

  const std::string expected = kvtest::freshDir("toolpick-disk-exp") + "expected.ini";
  // The settings text is written with CR LF line ends, a blank line after
  // each group.
  std::ofstream(expected, std::ios::binary) << "[options]\r\n"
                                               "cutter width=0\r\n"
                                               "snap to grid=no\r\n"
                                               "show polygon area=yes\r\n"
                                               "grid=7.5\r\n"
                                               "with cursor circle=yes\r\n"
                                               "\r\n"
                                               "[units]\r\n"
                                               "linear=53\r\n"
                                               "\r\n";
  EXPECT_EQ(std::system(("diff -u '" + expected + "' '" + file + "' >&2").c_str()), 0);
}

TEST_F(ToolPick, MouseHoverPressMinimiseAndDisable) {
  PickFixture f("toolpick-mouse");
  TtoolPick& p = *f.pick;
  int tools = 0, minimises = 0;
  p.onTool = [&](void*) { ++tools; };
  p.onMinimize = [&](void*) { ++minimises; };
  const TRect zoom = p.box[1], tape = p.box[11];
  p.doMouseMove(0, zoom.left + 3, zoom.top + 3);
  EXPECT_EQ(p.hit, 1);
  p.doMouseMove(ssLeft, tape.left + 3, tape.top + 3); // dragging: hover stays
  EXPECT_EQ(p.hit, 1);
  p.doMouseMove(0, tape.left + 3, tape.top + 3);
  EXPECT_EQ(p.hit, 11);
  p.doMouseDown(TMouseButton::mbLeft, tape.left + 3, tape.top + 3);
  EXPECT_EQ(p.tool(), tool_tape);
  p.setTool(tool_tape); // the same tool again: rebuilt and reported again
  EXPECT_EQ(tools, 2);
  p.doMouseLeave();
  EXPECT_EQ(p.hit, -1);

  p.doMouseMove(0, p.minimBox.left + 2, p.minimBox.top + 2);
  EXPECT_EQ(p.hit, tph_minimise);
  p.doMouseDown(TMouseButton::mbLeft, p.minimBox.left + 2, p.minimBox.top + 2);
  EXPECT_TRUE(p.minimized());
  EXPECT_EQ(minimises, 1);
  EXPECT_EQ(p.currentHeight(), p.tabsHeight());
  p.setMinimize(false);
  EXPECT_EQ(p.currentHeight(), 400);

  p.setEnabled(false);
  p.doMouseMove(0, zoom.left + 3, zoom.top + 3);
  EXPECT_EQ(p.hit, -1);
  p.doMouseDown(TMouseButton::mbLeft, zoom.left + 3, zoom.top + 3);
  EXPECT_EQ(p.tool(), tool_tape);
}

// The Map tab lays its palette out before binding it: the pan tool the
// first layout chose becomes the tool manager's, and the panel gets it, so
// the map is painted and takes the mouse before any tool is picked.
TEST_F(ToolPick, FirstToolOfAPaletteLaidOutBeforeBinding) {
  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  TviewPanel panel;
  Tform host;
  TdrawMan dm(nullptr, &g, kvtest::freshDir("toolpick-early"));
  auto* p = new TtoolPick(&host, &dm.toolMan().toolsini(), nullptr);
  p->defaultToolSet();
  p->SetBounds(0, 0, 300, 400);
  ASSERT_EQ(p->tool(), tool_pan);
  ASSERT_EQ(dm.toolMan().tool(), 0);
  bindPalette(dm, *p);
  EXPECT_EQ(dm.toolMan().tool(), tool_pan);
  dm.setPanel(&panel);
  EXPECT_EQ(panel.viewOps(), &dm.toolMan().navOps());
}

TEST_F(ToolPick, BindingToTheDrawingManager) {
  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  TviewPanel panel;
  Tform host;
  TdrawMan dm(nullptr, &g, kvtest::freshDir("toolpick-bind"));
  auto* p = new TtoolPick(&host, &dm.toolMan().toolsini(), nullptr);
  p->defaultToolSet();
  bindPalette(dm, *p); // before the panel exists
  EXPECT_EQ(p->view, nullptr);
  EXPECT_EQ(p->backUp, dm.undoStore());
  dm.setPanel(&panel);
  EXPECT_EQ(p->view, &panel.view());
  p->SetBounds(0, 0, 300, 400);
  p->setTool(tool_line);
  EXPECT_EQ(dm.toolMan().tool(), tool_line);
  EXPECT_EQ(p->key, dm.toolMan().helpStr());
  EXPECT_FALSE(p->key.empty());
  EXPECT_EQ(dm.toolsHeight(), 400);
  p->setMinimize(true);
  EXPECT_EQ(dm.toolsHeight(), p->tabsHeight());

  // A quick colour cell chosen in the palette reaches the attribute picker,
  // which paints the polygon under the mouse at once.
  panel.SetBounds(0, 0, 200, 150);
  panel.doResize();
  panel.view().setppmm(4);
  panel.view().setmp(1);
  panel.view().centrex = 1000;
  panel.view().centrey = 2000;
  Tgob* poly = g.getItem(g.add(
      o_polyGon, Txyvalues{{980, 1980}, {1020, 1980}, {1020, 2020}, {980, 2020}, {980, 1980}}));
  p->setTool(tool_picker);
  ASSERT_EQ(dm.toolMan().tool(), tool_picker);
  TquickColours* qc = p->quickColours();
  ASSERT_NE(qc, nullptr);
  qc->SetBounds(0, 0, 300, 120);
  qc->onRunChooser = [](TcolourPick&) { return false; };
  colourLibrary->settings().writestring("quick colours", "5", "255,0,0:100;1;red");
  panel.doMouseMove(0, 100, 75);
  const TRect c5 = qc->cellRect(5);
  qc->doMouseDown(c5.left + 2, c5.top + 2);
  qc->doMouseUp(c5.left + 2, c5.top + 2);
  EXPECT_EQ(qc->current, 0x000000FF);
  EXPECT_EQ(poly->styleValue(fill_colour, -1), 0x000000FF);
}

// Shift and the wheel over the map change the brush's diameter; the palette's
// diameter box follows.
TEST_F(ToolPick, BrushDiameterChangedByTheWheelShowsInThePalette) {
  PickFixture f("toolpick-brushwheel");
  TtoolPick& p = *f.pick;
  f.ini().writeFloat("options", "add brush diameter", 40);
  p.setTool(tool_paintadd);
  ASSERT_NE(dynamic_cast<TbrushOps*>(f.dm.toolMan().ops(tk_brush)), nullptr);
  ASSERT_TRUE(f.panel.onMouseWheel);
  bool handled = false;
  f.panel.onMouseWheel(f.panel, ssShift, 120, f.panel.ClientToScreen({100, 75}), handled);
  EXPECT_DOUBLE_EQ(p.brushDia, 45);
  ASSERT_NE(p.diaBox, nullptr);
  EXPECT_EQ(p.diaBox->text(), "45");
}

TEST_F(ToolPick, LaidOutAtItsCreatedSizeAndWithoutOptionsFile) {
  Tform host;
  auto* p = new TtoolPick(&host, nullptr, nullptr);
  const int32_t w = p->Width();
  p->defaultToolSet();   // no resize follows
  EXPECT_EQ(p->rows, 4); // 240 pixels: the captions of edit to select need two rows
  EXPECT_EQ(p->tool(), tool_pan);
  EXPECT_EQ(p->Width(), w);
  // Without an options file the options stay empty and clicks store nothing.
  p->setTool(tool_cutter);
  p->doClick(p->cutterIslandBox);
  Tbitmap bm(p->Width(), p->Height());
  p->Paint(bm.Canvas());
  EXPECT_EQ(p->tool(), tool_cutter);
}

TEST_F(ToolPick, BrushOptionsReachTheBrushToolAtOnce) {
  PickFixture f("toolpick-brushtool");
  TtoolPick& p = *f.pick;
  TtoolMan& man = f.dm.toolMan();
  man.onMakeTool = [](TtoolKind, TtoolMan&) { return std::make_unique<StubTool>(); };
  std::vector<std::string> reads; // what the brush tool read, each time it read
  man.onToolOptions = [&](TtoolKind k, TviewOps&, int32_t tool) {
    if (k != tk_brush) return;
    reads.push_back(std::to_string(tool) + ":" + f.opt("erase brush clip") + ":" +
                    f.opt("erase brush in metres"));
  };
  p.setTool(tool_painterase);
  ASSERT_NE(man.ops(tk_brush), nullptr);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back(), "62:<none>:<none>");
  f.click(p.localBox, true);
  EXPECT_EQ(reads.back(), "62:yes:<none>");
  f.paint();
  p.doMouseMove(0, p.pixelBox.left + 2, p.pixelBox.top + 2);
  ASSERT_EQ(p.hit, tph_units);
  p.doMouseDown(TMouseButton::mbLeft, p.pixelBox.left + 2, p.pixelBox.top + 2);
  EXPECT_EQ(reads.back(), "62:yes:yes");
  EXPECT_EQ(man.tool(), tool_painterase);
}

// At the widths of the side bar, every option box a drawing tool shows has
// room for its whole caption inside the palette.
TEST_F(ToolPick, OptionCaptionsFitInsideThePalette) {
  for (int32_t width : {250, 290, 300}) {
    PickFixture f("toolpick-fit-" + std::to_string(width));
    TtoolPick& p = *f.pick;
    p.SetBounds(0, 0, width, 500);
    for (int32_t tool : {tool_polygon, tool_line}) {
      SCOPED_TRACE("width " + std::to_string(width) + " tool " + std::to_string(tool));
      p.setTool(tool);
      for (TcheckBox* b : {p.guideBox, p.distanceBox, p.segmentBox, p.showAreaBox}) {
        if (!b->Visible()) continue;
        SCOPED_TRACE(b->caption());
        EXPECT_GE(b->Width(), b->NaturalWidth()) << "the caption is clipped";
        EXPECT_LE(b->Left() + b->NaturalWidth(), width) << "the caption runs off the palette";
      }
    }
  }
}

// The tools' captions are drawn at the menu rows' size, where one-colour
// glyphs keep every stroke (at 7 design points the hook of "J" in JOIN was
// dropped, leaving a bare stem), and the rows are laid out so that every
// caption fits its button at the default size and at 150 %.
TEST_F(ToolPick, CaptionsKeepEveryStrokeAndFitTheirButtons) {
  const struct {
    const char* id;
    double magnification;
    int32_t width;
    int32_t rows;
  } cases[] = {{"caption-1 default, 300 px", 1.0, 300, 3},
               {"caption-2 default, 290 px (the side bar)", 1.0, 290, 3},
               {"caption-3 150 %, 435 px", 1.5, 435, 3},
               {"caption-4 150 %, 300 px: more rows", 1.5, 300, 4}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    osScreen().userFontMagnification = k.magnification;
    {
      PickFixture f("toolpick-strokes");
      TtoolPick& p = *f.pick;
      p.SetBounds(0, 0, k.width, 400);
      p.setTool(tool_pan);
      f.paint();
      EXPECT_GE(p.rows, k.rows);
      // Every caption inside its button, in the bold of the selected tool.
      Tbitmap measure(4, 4);
      Tcanvas& mc = measure.Canvas();
      mc.Font.Name = osScreen().fontname();
      mc.Font.SetSize(osScreen().fontsize());
      mc.Font.Style = fsBold;
      for (size_t i = 0; i < p.list.size(); ++i) {
        std::string cap = p.list[i].caption;
        for (char& ch : cap) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        const TRect& r = p.box[i];
        EXPECT_LE(mc.TextWidth(cap) + 2, r.right - r.left) << cap;
        EXPECT_LE(r.right, k.width) << cap;
      }
      // The J: the first run of columns with ink inside the button's face;
      // its hook turns left of its fullest column at the foot.
      int32_t join = -1;
      for (size_t i = 0; i < p.list.size(); ++i)
        if (p.list[i].caption == osText().wd("tools", "join")) join = int32_t(i);
      ASSERT_GE(join, 0);
      const TRect r = p.box[size_t(join)];
      const TColor face = f.at(r.left + 2, r.top + 2);
      const auto ink = [&](int32_t x, int32_t y) {
        const TColor c = f.at(x, y);
        return std::abs(rgbR(c) - rgbR(face)) + std::abs(rgbG(c) - rgbG(face)) +
                   std::abs(rgbB(c) - rgbB(face)) >
               90;
      };
      int32_t first = -1, last = -1;
      for (int32_t x = r.left + 2; x < r.right - 2; ++x) {
        bool any = false;
        for (int32_t y = r.top + 2; y < r.bottom - 2; ++y) any = any || ink(x, y);
        if (any && first < 0) first = x;
        if (!any && first >= 0) break;
        if (any) last = x;
      }
      ASSERT_GE(first, 0) << "no caption";
      int32_t stem = -1, stemInk = 0;
      for (int32_t x = first; x <= last; ++x) {
        int32_t n = 0;
        for (int32_t y = r.top + 2; y < r.bottom - 2; ++y) n += ink(x, y);
        if (n > stemInk) stem = x, stemInk = n;
      }
      int32_t foot = -1;
      for (int32_t y = r.top + 2; y < r.bottom - 2; ++y)
        if (ink(stem, y)) foot = y;
      bool hook = false;
      for (int32_t x = first; x < stem; ++x)
        for (int32_t y = foot - 1; y <= foot + 1; ++y) hook = hook || ink(x, y);
      EXPECT_TRUE(hook) << "columns " << first << ".." << last << ", stem " << stem << ", foot "
                        << foot;
    }
    osScreen().userFontMagnification = 1;
  }
}
