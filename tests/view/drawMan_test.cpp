// The drawing manager: a new object from a tool takes the current style of
// its type from the tool options file, the live layer's automatic id, and
// opens in the object edit panel; deleting it from the panel removes it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "platform/gdi/canvas.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A panel that records what it was shown.
struct FakeEditPanel : TobjectEditPanel {
  std::vector<std::pair<Tgob*, bool>>* shown = nullptr;
  Tgob* fgob = nullptr;
  bool visible = false;
  bool fchanged = false;
  void showGob(Tgob& ob, bool isNew) override {
    fgob = &ob;
    visible = true;
    shown->push_back({&ob, isNew});
  }
  void hidePanel() override { visible = false; }
  bool isVisible() const override { return visible; }
  Tgob* gob() const override { return fgob; }
  bool changed() const override { return fchanged; }
  void dropGob() override { fgob = nullptr; }
  void placePanel(int32_t l, int32_t t, int32_t w, int32_t h) override { placed = {l, t, w, h}; }
  std::vector<int32_t> placed;
};

struct DrawManFixture {
  DrawManFixture() : dm(nullptr, &g, kvtest::freshDir("drawman")) {
    live.styleChoice = std::make_unique<TstyleChoice>();
    live.styleChoice->externalStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = live.styleChoice->externalStyles->library();
    road = lib.getItem(lib.add(o_line));
    road->UserStyleNum = 42;
    road->name = "Road";
    live.autoId = true;
    live.autoIDprefix = "P";
    live.autoIDnext = 7;
    dm.live = &live;
    dm.onMakeEditPanel = [this](TdrawMan&) {
      auto p = std::make_unique<FakeEditPanel>();
      p->shown = &shown;
      panel = p.get();
      return p;
    };
    dm.onLiveChanged = [this](TzqObject*) { ++liveChanged; };
  }
  // What the drawing tool does when a line is finished.
  Tgob* drawLine(double y) {
    const int32_t at = g.add(o_line, Txyvalues{{0, y}, {100, y}});
    Tgob* ob = g.getItem(at);
    dm.toolMan().onNewObject(ob);
    return ob;
  }
  TmicroLibrary& lib() { return live.styleChoice->externalStyles->library(); }
  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  Tlayer live;
  TviewPanel view; // outlives the manager, which unbinds it
  TdrawMan dm;
  TmicroLibraryItem* road = nullptr;
  FakeEditPanel* panel = nullptr;
  std::vector<std::pair<Tgob*, bool>> shown;
  int liveChanged = 0;
};

} // namespace

TEST(DrawMan, NewLineTakesTheCurrentLineStyle) {
  struct Case {
    const char* id;
    const char* lineUid; // "line uid" in the tool options file; null: missing
    bool expectRoad;     // else the line block's default
  } const cases[] = {
      {"uid-missing", nullptr, false},
      {"uid-road", "road", true},
      {"uid-unknown", "1000000099", false},
      {"uid-garbage", "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawManFixture f;
    if (c.lineUid)
      f.dm.toolMan().toolsini().writestring(
          "options", "line uid",
          std::string(c.lineUid) == "road" ? std::to_string(f.road->uid) : c.lineUid);
    Tgob* ob = f.drawLine(10);
    const TmicroLibraryItem* def = f.lib().getItem(f.lib().findOrDefault(1000000000u));
    ASSERT_NE(def, nullptr);
    ASSERT_NE(def, f.road);
    EXPECT_EQ(ob->styleNumber, c.expectRoad ? 42 : def->UserStyleNum);
    EXPECT_EQ(ob->state, 4);
  }
}

TEST(DrawMan, NewLinesGetAutomaticIdsAndOpenInTheEditPanel) {
  DrawManFixture f;
  Tgob* a = f.drawLine(10);
  Tgob* b = f.drawLine(20);
  EXPECT_EQ(a->getid(), "P7");
  EXPECT_EQ(b->getid(), "P8");
  EXPECT_EQ(f.live.autoIDnext, 9);
  ASSERT_EQ(f.shown.size(), 2u);
  EXPECT_EQ(f.shown[0], std::make_pair(a, true));
  EXPECT_EQ(f.shown[1], std::make_pair(b, true));
  EXPECT_EQ(f.liveChanged, 2);
  // Without automatic ids the id stays empty.
  f.live.autoId = false;
  EXPECT_EQ(f.drawLine(30)->getid(), "");
  // A new line starting hides the panel.
  EXPECT_TRUE(f.panel->isVisible());
  f.dm.toolMan().onStartLine(nullptr);
  EXPECT_FALSE(f.panel->isVisible());
}

TEST(DrawMan, StyleNameOrNumberWrittenIntoTheChosenField) {
  struct Case {
    const char* id;
    int32_t option, fieldid;
    std::string caption, idText;
    int32_t styleNumber;
  } const cases[] = {
      {"name-caption", 3, col_caption, "Road", "", 5},
      {"number-id", 2, col_id, "", "42", 5},
      {"name-unknown-field", 3, -7, "", "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawManFixture f;
    f.live.autoId = false;
    f.live.styleChoice->option = c.option;
    f.live.styleChoice->fieldid = c.fieldid;
    f.dm.toolMan().toolsini().writeCardinal("options", "line uid", f.road->uid);
    const int32_t at = f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    Tgob* ob = f.g.getItem(at);
    ob->styleNumber = 5;
    f.dm.doNewObject(*ob);
    EXPECT_EQ(ob->getcaption(), c.caption);
    EXPECT_EQ(ob->getid(), c.idText);
    EXPECT_EQ(ob->styleNumber, c.styleNumber);
  }
}

TEST(DrawMan, DeletingTheNewObjectRemovesItAndDropsThePanelReference) {
  DrawManFixture f;
  f.drawLine(10);
  Tgob* b = f.drawLine(20);
  ASSERT_EQ(f.g.count(), 2);
  const int changedBefore = f.liveChanged;
  f.dm.deleteNew();
  EXPECT_EQ(f.g.count(), 1);
  EXPECT_EQ(f.g.IndexOf(b), -1);
  EXPECT_EQ(f.panel->gob(), nullptr);
  EXPECT_FALSE(f.panel->isVisible());
  EXPECT_EQ(f.liveChanged, changedBefore + 1);
  // A second delete has nothing left to remove.
  f.dm.deleteNew();
  EXPECT_EQ(f.g.count(), 1);
}

TEST(DrawMan, ALineDrawnWithTheLineToolIsStyledNumberedAndOpened) {
  DrawManFixture f;
  f.view.SetBounds(0, 0, 200, 150);
  f.view.doResize();
  Tview& v = f.view.view();
  v.setppmm(4);
  v.setmp(1);
  v.centrex = 1000;
  v.centrey = 2000;
  f.dm.setPanel(&f.view);
  f.dm.toolMan().toolsini().writeCardinal("options", "line uid", f.road->uid);
  f.dm.toolMan().settool(tool_line);
  auto press = [&](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    f.view.doMouseMove(0, x, y);
    f.view.doMouseDown(b, s, x, y);
    f.view.doMouseUp(b, 0, x, y);
  };
  press(TMouseButton::mbLeft, ssLeft, 50, 50);
  press(TMouseButton::mbLeft, ssLeft, 150, 100);
  press(TMouseButton::mbRight, ssRight, 150, 100); // finishes the line
  ASSERT_EQ(f.g.count(), 1);
  Tgob* ob = f.g.getItem(0);
  EXPECT_EQ(ob->obType(), o_line);
  EXPECT_EQ(ob->styleNumber, 42);
  EXPECT_EQ(ob->getid(), "P7");
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0], std::make_pair(ob, true));
  EXPECT_EQ(f.liveChanged, 1);
}

TEST(DrawMan, ANewPointGetsBoundsOfTenPixels) {
  DrawManFixture f;
  f.view.SetBounds(0, 0, 200, 150);
  f.view.doResize();
  f.view.view().setppmm(4);
  f.view.view().setmp(2.5);
  f.dm.setPanel(&f.view);
  const int32_t at = f.g.addPoint(300, 400);
  Tgob* ob = f.g.getItem(at);
  f.dm.doNewObject(*ob);
  EXPECT_DOUBLE_EQ(ob->x1, 275);
  EXPECT_DOUBLE_EQ(ob->x2, 325);
  EXPECT_DOUBLE_EQ(ob->y1, 375);
  EXPECT_DOUBLE_EQ(ob->y2, 425);
}

TEST(DrawMan, AClickOnAMarkerOpensTheMarkerEditorInsteadOfRecentring) {
  struct Case {
    const char* id;
    int32_t result; // what the editor returns
    int32_t markersAfter;
  } const cases[] = {{"editor-delete", -1, 0}, {"editor-ok", 1, 1}, {"editor-cancel", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DrawManFixture f;
    f.view.SetBounds(0, 0, 200, 150);
    f.view.doResize();
    Tview& v = f.view.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    f.dm.setPanel(&f.view);
    f.dm.toolMan().settool(tool_pan);
    Tsnapper& sn = f.dm.toolMan().snapperRef();
    ASSERT_NE(sn.markers, nullptr);
    sn.markers->add(1020, 2010); // pixel (120, 65)
    f.dm.toolMan().Redraw();     // the markers are drawn in the view
    int opened = 0;
    f.dm.onMarkerEditor = [&](Tmarkers&, int32_t index, TPoint) {
      ++opened;
      EXPECT_EQ(index, 0);
      return c.result;
    };
    f.view.doMouseMove(0, 120, 65);
    f.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 120, 65);
    f.view.doMouseUp(TMouseButton::mbLeft, 0, 121, 65);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(sn.markers->count(), c.markersAfter);
    EXPECT_EQ(v.centrex, 1000);
    EXPECT_EQ(v.centrey, 2000);
  }
}

TEST(DrawMan, CaptionPopupOpensInsideTheMainWindow) {
  const TRect win{0, 0, 1000, 800};
  struct Case {
    const char* id;
    TPoint cursor;
    TPoint expected;
  } const cases[] = {
      {"popup-plain", {100, 100}, {100, 100}},         {"popup-right-edge", {800, 100}, {500, 100}},
      {"popup-bottom-margin", {100, 670}, {100, 550}}, // 670 + 120 + 12 passes 800
      {"popup-just-fits", {100, 668}, {100, 668}},     {"popup-corner", {900, 790}, {600, 670}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TPoint at = captionPopupAt(c.cursor, 300, 120, win, 12);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
  }
}

TEST(DrawMan, LabelEditingWritesTheCaptionOrOpensTheTextInThePanel) {
  DrawManFixture f;
  TcaptionPopupResult answer;
  std::string extraSeen;
  f.dm.onCaptionPopup = [&](const std::string& title, const std::string& caption,
                            const std::string& extra, TPoint) {
    EXPECT_EQ(title, "caption");
    EXPECT_EQ(caption, "old");
    extraSeen = extra;
    return answer;
  };
  Tgob* into = nullptr;
  f.dm.onIntoEditMode = [&](Tgob& ob) { into = &ob; };
  struct Case {
    const char* id;
    int32_t result;
    const char* caption;
    bool intoEdit;
  } const cases[] = {
      {"label-ok", 1, "new", false},
      {"label-cancel", 0, "old", false},
      {"label-edit-line", 2, "new", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int32_t at = f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
    Tgob* ob = f.g.getItem(at);
    ob->setcol(col_caption, "old");
    into = nullptr;
    answer = {c.result, "new"};
    f.dm.doEditLabel(*ob);
    EXPECT_EQ(extraSeen, "Edit line");
    EXPECT_EQ(ob->getcaption(), c.caption);
    EXPECT_EQ(into == ob, c.intoEdit);
  }
  // A text object opens in the edit panel as an existing object.
  const int32_t t = f.g.add(o_text, Txyvalues{{5, 5}});
  f.dm.doEditLabel(*f.g.getItem(t));
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0], std::make_pair(f.g.getItem(t), false));
}

TEST(DrawMan, EditModeOpensThePanelAndLeavingItTakesThePendingTool) {
  DrawManFixture f;
  Tsnapper& sn = f.dm.toolMan().snapperRef();
  const int32_t at = f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
  Tgob* ob = f.g.getItem(at);
  // Entering: the first object opens as an existing one.
  sn.inEditMode = true;
  f.dm.doEditMode({ob});
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0], std::make_pair(ob, false));
  EXPECT_TRUE(f.panel->isVisible());
  // Finish and delete buttons reach the edit tool; delete drops the reference.
  std::vector<std::string> calls;
  f.dm.onQuitEdit = [&] { calls.push_back("quit"); };
  f.dm.onDeleteEdit = [&] { calls.push_back("delete"); };
  f.dm.doFinishEdit(false);
  EXPECT_EQ(f.panel->gob(), ob);
  f.dm.doEditMode({ob});
  f.dm.doFinishEdit(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"quit", "delete"}));
  EXPECT_EQ(f.panel->gob(), nullptr);
  EXPECT_FALSE(f.panel->isVisible());
  // Leaving with a tool pending makes it current once.
  f.dm.doEditMode({ob});
  int32_t pending = tool_line;
  f.dm.takePendingTool = [&] { return std::exchange(pending, 0); };
  sn.inEditModePlus = true;
  f.dm.quitEditMode();
  EXPECT_FALSE(sn.inEditMode);
  EXPECT_FALSE(sn.inEditModePlus);
  EXPECT_FALSE(f.panel->isVisible());
  EXPECT_EQ(f.dm.toolMan().tool(), tool_line);
  EXPECT_EQ(pending, 0);
}

TEST(DrawMan, LiveObjectsAreDrawnIntoTheLiveBitmap) {
  DrawManFixture f;
  f.dm.setPanel(&f.view); // bound first: the resize sizes the bitmaps
  f.view.SetBounds(0, 0, 200, 150);
  f.view.doResize();
  Tview& v = f.view.view();
  v.setppmm(4);
  v.setmp(1);
  v.centrex = 1000;
  v.centrey = 2000;
  // A polygon over the view centre in the default polygon style.
  f.g.add(o_polyGon, Txyvalues{{950, 1950}, {1050, 1950}, {1050, 2050}, {950, 2050}, {950, 1950}});
  f.g.updateBounds();
  f.dm.toolMan().Redraw();
  // Some pixel of the polygon (outline or fill) differs from the white base.
  int painted = 0;
  for (int32_t y = 15; y < 135; ++y) {
    const uint8_t* row = f.dm.toolMan().liveBitmap().ScanLine(y);
    ASSERT_NE(row, nullptr);
    for (int32_t x = 40; x < 160; ++x)
      if (row[x * 3] != 255 || row[x * 3 + 1] != 255 || row[x * 3 + 2] != 255) ++painted;
  }
  EXPECT_GT(painted, 0);
  // Nothing outside it.
  const uint8_t* top = f.dm.toolMan().liveBitmap().ScanLine(5);
  EXPECT_EQ(top[5 * 3], 255);
}

TEST(DrawMan, TextBoundsComeFromTheTextStyle) {
  DrawManFixture f;
  const int32_t at = f.g.add(o_text, Txyvalues{{100, 200}});
  Tgob* ob = f.g.getItem(at);
  ob->setcol(col_caption, "A longer caption");
  ob->textheight = 5;
  ob->x1 = ob->x2 = 100;
  ob->y1 = ob->y2 = 200;
  f.dm.toolMan().onTextBounds(ob);
  EXPECT_GT(ob->x2 - ob->x1, 10);
  EXPECT_GT(ob->y2 - ob->y1, 1);
}

TEST(DrawMan, TheOpenEditPanelTakesTheSideBarDownToTheScaleBar) {
  DrawManFixture f;
  f.view.SetBounds(0, 0, 800, 600);
  f.dm.setPanel(&f.view);
  TZQcontrol scale, palette;
  scale.SetBounds(0, 540, 800, 30);
  scale.Tag = 540;
  palette.SetBounds(0, 570, 800, 50);
  f.dm.scalePanel = &scale;
  f.dm.palette = &palette;
  f.dm.xdivide = 250;
  f.drawLine(10);
  EXPECT_EQ(f.panel->placed, (std::vector<int32_t>{0, 0, 250, 520}));
  EXPECT_EQ(scale.Top(), 520);
  EXPECT_EQ(palette.Top(), 550);
  // A minimised palette: the layout follows when the height changes.
  f.dm.toolsHeight = [] { return 20; };
  f.dm.HeightChanged();
  EXPECT_EQ(f.panel->placed, (std::vector<int32_t>{0, 0, 250, 550}));
  EXPECT_EQ(scale.Top(), 550);
  EXPECT_EQ(palette.Top(), 580);
  // Finishing puts the scale bar back at its normal top, the palette below it.
  f.dm.finishNew();
  EXPECT_EQ(scale.Top(), 540);
  EXPECT_EQ(palette.Top(), 570);
}
