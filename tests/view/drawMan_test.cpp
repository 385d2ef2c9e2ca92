// The drawing manager: a new object from a tool takes the current style of
// its type from the tool options file, the live layer's automatic id, and
// opens in the object edit panel; deleting it from the panel removes it.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "layers/r_layer.h"
#include "project/r_project.h"
#include "view/r_liveMan.h"
#include "platform/gdi/canvas.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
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

// A 200 x 150 pixel view at 1 m a pixel centred on (1000, 2000), bound to
// the manager.
void dmBindView(DrawManFixture& f) {
  f.dm.setPanel(&f.view);
  f.view.SetBounds(0, 0, 200, 150);
  f.view.doResize();
  Tview& v = f.view.view();
  v.setppmm(4);
  v.setmp(1);
  v.centrex = 1000;
  v.centrey = 2000;
}

// A click on the view panel as the user makes it: move there, press, release.
void dmClick(DrawManFixture& f, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  f.view.doMouseMove(0, x, y);
  f.view.doMouseDown(b, s, x, y);
  f.view.doMouseUp(b, 0, x, y);
}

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

TEST(DrawMan, TheSnappersDeleteRemovesThatObjectAndHidesThePanel) {
  DrawManFixture f;
  Tsnapper& sn = f.dm.toolMan().snapperRef();
  ASSERT_TRUE(sn.onDelete);
  const int32_t a = f.g.add(o_line, Txyvalues{{0, 0}, {10, 0}});
  const int32_t b = f.g.add(o_line, Txyvalues{{0, 5}, {10, 5}});
  Tgob* first = f.g.getItem(a);
  Tgob* second = f.g.getItem(b);
  sn.inEditMode = true;
  f.dm.doEditMode({second});
  ASSERT_EQ(f.panel->gob(), second);
  const int changedBefore = f.liveChanged;
  sn.onDelete(second);
  EXPECT_EQ(f.g.count(), 1);
  EXPECT_EQ(f.g.getItem(0), first);
  EXPECT_EQ(f.panel->gob(), nullptr);
  EXPECT_FALSE(f.panel->isVisible());
  EXPECT_EQ(f.liveChanged, changedBefore + 1);
  // An object no longer in the drawing, or none, changes nothing.
  sn.onDelete(nullptr);
  EXPECT_EQ(f.g.count(), 1);
}

TEST(DrawMan, ALineDrawnWithTheLineToolIsStyledNumberedAndOpened) {
  DrawManFixture f;
  dmBindView(f);
  f.dm.toolMan().toolsini().writeCardinal("options", "line uid", f.road->uid);
  f.dm.toolMan().settool(tool_line);
  dmClick(f, TMouseButton::mbLeft, ssLeft, 50, 50);
  dmClick(f, TMouseButton::mbLeft, ssLeft, 150, 100);
  dmClick(f, TMouseButton::mbRight, ssRight, 150, 100); // finishes the line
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
    dmBindView(f);
    Tview& v = f.view.view();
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
  dmBindView(f); // bound first: the resize sizes the bitmaps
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

namespace {

std::string dmStyleNames(TmicroStyle& ms) {
  std::string names;
  TmicroLibrary& lib = ms.library();
  for (int32_t i = 0; i < lib.getcount(); ++i)
    if (const TmicroLibraryItem* it = lib.getItem(i))
      if (it->name.rfind("global default", 0) != 0) names += it->name + ";";
  return names;
}
} // namespace

TEST(DrawMan, LiveCaptionBoxesAreLaidOutForEachObject) {
  DrawManFixture f;
  dmBindView(f);
  f.live.styleChoice->labelOptions.push_back({"default caption", lb_default});
  Tgob* wood = f.g.getItem(f.g.add(
      o_polyGon, Txyvalues{{950, 1950}, {1050, 1950}, {1050, 2050}, {950, 2050}, {950, 1950}}));
  wood->setcol(col_caption, "Wood");
  TmicroLibraryItem* woodStyle = f.lib().getItem(f.lib().add(o_polyGon));
  woodStyle->UserStyleNum = 43;
  woodStyle->codes = Tpoints{{fill_type, 1}, {fill_colour, 0x20A020}, {fill_opacity, 100}};
  wood->styleNumber = 43;
  Tgob* bare = f.g.getItem(f.g.add(
      o_polyGon, Txyvalues{{905, 2030}, {935, 2030}, {935, 2060}, {905, 2060}, {905, 2030}}));
  f.g.updateBounds();
  f.dm.toolMan().Redraw();
  TliveMan& lm = f.dm.toolMan().liveManRef();
  Tview& v = f.view.view();

  // Without caption text: 24 x 12 pixels around its label point.
  captionBoxRec* cb = nullptr;
  ASSERT_TRUE(lm.findCaption(bare, cb));
  EXPECT_TRUE(cb->empty);
  EXPECT_TRUE(cb->active);
  int32_t sx = 0, sy = 0;
  v.screenXY(bare->seedx + bare->labelx, bare->seedy + bare->labely, sx, sy);
  EXPECT_EQ(cb->box, (TRect{sx - 12, sy - 6, sx + 12, sy + 6}));
  EXPECT_EQ(cb->linelabelmode, 0);
  EXPECT_FALSE(cb->circle);

  // A text object: its first point's pixel, +-4 across and +-2 down, also
  // when the overlay draws no captions.
  Tgob* text = f.g.getItem(f.g.add(o_text, Txyvalues{{1010, 1990}}));
  lm.withCaptions = false;
  lm.pendingGob = text;
  lm.pendingBox = captionBoxRec{};
  f.dm.doDrawLiveCaption(v);
  v.screenXY(1010, 1990, sx, sy);
  EXPECT_EQ(lm.pendingBox.box, (TRect{sx - 4, sy - 2, sx + 4, sy + 2}));
  EXPECT_EQ(lm.pendingBox.inx, sx);
  EXPECT_EQ(lm.pendingBox.gob, text);
  // Any other object is left alone then.
  lm.pendingGob = bare;
  lm.pendingBox = captionBoxRec{};
  lm.pendingBox.inx = -77;
  f.dm.doDrawLiveCaption(v);
  EXPECT_EQ(lm.pendingBox.inx, -77);
  EXPECT_TRUE(lm.pendingBox.box.isEmpty());

  // With a caption, drawn into a raw bitmap: the box its label was drawn
  // in, with the label's anchor and font height, recorded for the object.
  Tbm24 bm;
  bm.setsize(200, 150);
  bm.fillWhite();
  v.box = TRect{0, 0, 200, 150};
  v.setbm24(&bm);
  v.canvas = bm.canvas();
  lm.withCaptions = true;
  f.dm.doDrawLiveGob(nullptr);
  lm.pendingGob = wood;
  lm.pendingBox = captionBoxRec{};
  f.dm.doDrawLiveCaption(v);
  v.setbm24(nullptr);
  v.canvas = nullptr;
  const captionBoxRec& got = lm.pendingBox;
  EXPECT_TRUE(got.active);
  EXPECT_FALSE(got.empty);
  EXPECT_EQ(got.gob, wood);
  ASSERT_FALSE(got.box.isEmpty());
  EXPECT_GT(got.fontHt, 0);
  EXPECT_FALSE(got.circle);
  EXPECT_LE(got.box.left, got.inx);
  EXPECT_GE(got.box.right, got.inx);
  EXPECT_FALSE(got.bounds.isEmpty());
  // The label's ink lies in the box.
  int ink = 0;
  for (int32_t y = got.box.top; y < got.box.bottom; ++y)
    for (int32_t x = got.box.left; x < got.box.right; ++x) {
      if (y < 0 || y >= 150 || x < 0 || x >= 200) continue;
      const uint8_t* px = bm.rowPt(y) + x * 3;
      if (px[0] != 255 || px[1] != 255 || px[2] != 255) ++ink;
    }
  EXPECT_GT(ink, 0);
}

TEST(DrawMan, RightClicksFinishTheOpenObjectThenReachTheMenu) {
  DrawManFixture f;
  dmBindView(f);
  std::vector<TzqObject*> menus;
  f.dm.toolMan().onRightClick = [&](TzqObject* s) { menus.push_back(s); };
  f.dm.toolMan().settool(tool_line);
  dmClick(f, TMouseButton::mbLeft, ssLeft, 50, 50);
  dmClick(f, TMouseButton::mbLeft, ssLeft, 150, 100);
  dmClick(f, TMouseButton::mbRight, ssRight, 150, 100); // finishes the line
  ASSERT_EQ(f.g.count(), 1);
  Tgob* ob = f.g.getItem(0);
  ASSERT_TRUE(f.panel && f.panel->isVisible());
  EXPECT_EQ(ob->state, 4);
  // The drawing tool holds the new object in edit mode while it highlights it.
  f.dm.toolMan().snapperRef().inEditMode = true;
  // Nothing drawn: the right click finishes the object open in the panel,
  // and the object is no longer in edit mode (the menu offers "edit object").
  dmClick(f, TMouseButton::mbRight, ssRight, 120, 60);
  EXPECT_FALSE(f.panel->isVisible());
  EXPECT_EQ(ob->state, 0);
  EXPECT_TRUE(menus.empty());
  EXPECT_FALSE(f.dm.toolMan().snapperRef().inEditMode);
  // The next one opens the object menu, with the tool manager as sender.
  dmClick(f, TMouseButton::mbRight, ssRight, 120, 60);
  EXPECT_EQ(menus, (std::vector<TzqObject*>{&f.dm.toolMan()}));
  EXPECT_EQ(f.g.count(), 1);

  // In edit mode the right click quits the edit, and only once.
  int quits = 0;
  f.dm.onQuitEdit = [&] { ++quits; };
  Tsnapper& sn = f.dm.toolMan().snapperRef();
  sn.inEditMode = true;
  f.dm.doEditMode({ob});
  ASSERT_TRUE(sn.onFinishEdit);
  sn.onFinishEdit(&sn);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(f.panel->isVisible());
  EXPECT_FALSE(sn.onFinishEdit);
}

TEST(DrawMan, OpensItsOwnStyleSetCopiedFromTheProgramFolder) {
  const std::string base = kvtest::freshDir("drawman-program");
  const std::string savedBase = os.basedir();
  {
    TmicroStyle shipped("");
    shipped.library().getItem(shipped.library().add(o_line))->name = "Shipped";
    ASSERT_TRUE(shipped.library().savetofile(base + "/styles.ini"));
  }
  os.setBaseDir(base + "/");
  struct Case {
    const char* id;
    const char* existing; // a style set already in the configuration folder
    bool handIn;          // an engine is handed in
    const char* expect;   // style names of the engine in use
  } const cases[] = {
      {"first-start", nullptr, false, "Shipped;"},
      {"kept", "Mine", false, "Mine;"},
      {"handed-in", nullptr, true, "Given;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string config = kvtest::freshDir(std::string("drawman-config-") + c.id);
    if (c.existing) {
      TmicroStyle mine("");
      mine.library().getItem(mine.library().add(o_point))->name = c.existing;
      ASSERT_TRUE(mine.library().savetofile(config + "/styles.ini"));
    }
    TmicroStyle given("");
    given.library().getItem(given.library().add(o_text))->name = "Given";
    TgobArray g;
    TdrawMan dm(c.handIn ? &given : nullptr, &g, config);
    ASSERT_NE(dm.fms, nullptr);
    EXPECT_EQ(dm.stylesOwned, !c.handIn);
    EXPECT_EQ(dmStyleNames(*dm.fms), c.expect);
    EXPECT_EQ(dm.toolMan().fms, dm.fms);
    // The configuration folder has a style set for the next start.
    EXPECT_TRUE(os.FileExists(config + "/styles.ini"));
  }
  os.setBaseDir(savedBase);
}

TEST(DrawMan, TheUndoStoreIsTheProjectsWhileTheManagerLives) {
  Tview view;
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  project = std::make_unique<Tproject>(&view, nullptr);
  {
    TgobArray g;
    TdrawMan dm(nullptr, &g, kvtest::freshDir("drawman-undo"));
    EXPECT_EQ(project->bul, dm.undoStore());
    ASSERT_NE(project->bul, nullptr);
  }
  EXPECT_EQ(project->bul, nullptr);
  project.reset();
}

TEST(DrawMan, SearchHitsAreMarkedOnTheTopBitmapForOneLiveRedraw) {
  DrawManFixture f;
  dmBindView(f);
  f.g.add(o_polyGon, Txyvalues{{950, 1950}, {1050, 1950}, {1050, 2050}, {950, 2050}, {950, 1950}});
  f.g.updateBounds();
  TtoolMan& tm = f.dm.toolMan();
  bool results = true; // the search results waiting
  auto topAt = [&](int32_t x, int32_t y) { return tm.topBm().ScanLine(y)[x * 3 + 1]; };
  tm.onHighlightResults = [&](Tview&, Tbitmap& top) {
    // The live picture is on the top bitmap already.
    EXPECT_EQ(top.ScanLine(75)[100 * 3 + 1], tm.liveBitmap().ScanLine(75)[100 * 3 + 1]);
    if (std::exchange(results, false)) top.ScanLine(10)[10 * 3 + 1] = 7;
  };
  tm.RedrawLive(nullptr);
  EXPECT_EQ(topAt(10, 10), 7);
  tm.RedrawLive(nullptr);
  EXPECT_EQ(topAt(10, 10), tm.liveBitmap().ScanLine(10)[10 * 3 + 1]);
  EXPECT_NE(topAt(10, 10), 7);
}

// A full redraw as the running program does it, looked at on the painted
// panel: the layers' styled polygon and the live layer's styled polygon are
// filled, the live polygon's caption is drawn with its box recorded, and the
// id bitmap names the live polygon under its pixels.
TEST(DrawMan, TheShownMapHasFilledPolygonsCaptionsAndObjectIds) {
  DrawManFixture f;
  f.view.setPostPaint([](void*) {}); // painting goes through the off-screen bitmap
  dmBindView(f);
  f.live.styleChoice->labelOptions.push_back({"default caption", lb_default});
  const TColor liveFill = TColor(0x20A020), baseFill = TColor(0xC08040);
  // The layers: one polygon at pixels 5..35 x 85..115 in its own style.
  TmicroStyle baseMs("");
  Tgob baseOb;
  baseOb.fobtype = o_polyGon;
  baseOb.xy = TpolyXyValues{{{905, 1960}, {935, 1960}, {935, 1990}, {905, 1990}, {905, 1960}}};
  baseOb.updateBounds(false);
  baseOb.microstyle = Tpoints{{fill_type, 1}, {fill_colour, 0xC08040}, {fill_opacity, 100}};
  f.dm.toolMan().onRedraw = [&](TzqObject* s) { baseMs.Draw(*static_cast<Tview*>(s), baseOb); };
  // The live layer: a polygon at pixels 50..150 x 25..125 with a caption.
  Tgob* wood = f.g.getItem(f.g.add(
      o_polyGon, Txyvalues{{950, 1950}, {1050, 1950}, {1050, 2050}, {950, 2050}, {950, 1950}}));
  wood->setcol(col_caption, "Wood");
  TmicroLibraryItem* woodStyle = f.lib().getItem(f.lib().add(o_polyGon));
  woodStyle->UserStyleNum = 43;
  woodStyle->codes = Tpoints{{fill_type, 1}, {fill_colour, 0x20A020}, {fill_opacity, 100}};
  wood->styleNumber = 43;
  f.g.updateBounds();

  f.dm.toolMan().settool(tool_pan);
  f.dm.toolMan().Redraw();
  Tbitmap screen(200, 150, pf24bit);
  f.view.Paint(screen.Canvas());
  Tcanvas& shown = screen.Canvas();

  EXPECT_EQ(shown.Pixel(20, 100), baseFill);
  EXPECT_EQ(shown.Pixel(60, 35), liveFill);
  EXPECT_EQ(shown.Pixel(190, 5), TColor(0xFFFFFF));

  TliveMan& lm = f.dm.toolMan().liveManRef();
  EXPECT_EQ(lm.getId(60, 35), int32_t(wood->index));
  EXPECT_EQ(lm.getId(140, 115), int32_t(wood->index));
  EXPECT_EQ(lm.getId(20, 100), 16777215); // the layers' object has no id
  EXPECT_EQ(lm.getId(190, 5), 16777215);

  captionBoxRec* cb = nullptr;
  ASSERT_TRUE(lm.findCaption(wood, cb));
  EXPECT_FALSE(cb->empty);
  ASSERT_FALSE(cb->box.isEmpty());
  EXPECT_GT(cb->fontHt, 0);
  // The caption's ink: pixels in its box that are neither fill nor outline.
  int ink = 0;
  for (int32_t y = std::max(cb->box.top, 30); y < std::min(cb->box.bottom, 120); ++y)
    for (int32_t x = std::max(cb->box.left, 55); x < std::min(cb->box.right, 145); ++x)
      if (shown.Pixel(x, y) != liveFill) ++ink;
  EXPECT_GT(ink, 0);
}

// With the pan tool the panel paints the overlay's live picture: the
// overlap tint shows there as in the live bitmap.
TEST(DrawMan, TheShownMapKeepsTheOverlapTint) {
  DrawManFixture f;
  f.view.setPostPaint([](void*) {});
  dmBindView(f);
  f.g.add(o_polyGon, Txyvalues{{950, 1950}, {1050, 1950}, {1050, 2050}, {950, 2050}, {950, 1950}});
  f.g.add(o_polyGon,
          Txyvalues{{1000, 1950}, {1050, 1950}, {1050, 2050}, {1000, 2050}, {1000, 1950}});
  f.g.updateBounds();
  TtoolMan& tm = f.dm.toolMan();
  tm.showOverlaps = true;
  tm.settool(tool_pan);
  tm.Redraw();
  Tbitmap screen(200, 150, pf24bit);
  f.view.Paint(screen.Canvas());
  auto liveAt = [&](int32_t x, int32_t y) {
    const uint8_t* p = tm.liveBitmap().ScanLine(y) + 3 * x;
    return TColor(p[2] | p[1] << 8 | p[0] << 16);
  };
  // (130, 60) is covered twice, (70, 60) once.
  EXPECT_NE(liveAt(130, 60), liveAt(70, 60));
  EXPECT_EQ(screen.Canvas().Pixel(130, 60), liveAt(130, 60));
  EXPECT_EQ(screen.Canvas().Pixel(70, 60), liveAt(70, 60));

  // Live redraws with nothing drawing the live objects lay the tint on the
  // base picture each time, never over the last one.
  tm.onRedrawLivelayer = nullptr;
  tm.RedrawLive(nullptr);
  const TColor once = liveAt(130, 60);
  tm.RedrawLive(nullptr);
  tm.RedrawLive(nullptr);
  EXPECT_EQ(liveAt(130, 60), once);
}
