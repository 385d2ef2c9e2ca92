// The attribute picker: a drag copies the chosen attributes from one live
// object to another and later clicks copy them again (numbering ids upward
// when asked); a quick colour paints the objects clicked; the copy list
// comes from the tool options file; hover moves outside the panel arrive
// through the application's mouse-move hook.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "storage/r_dataLinks.h"
#include "storage/r_dbase.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_picker.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// The tool manager's 200 x 150 panel at 1 m a pixel centred on (1000, 2000):
// world (1000 + dx, 2000 - dy) is pixel (100 + dx, 75 + dy). Four points A,
// B, C, D at pixels (100, 75), (140, 75), (60, 75), (100, 45).
struct PickerFixture : kvtm::ToolManFixture {
  PickerFixture() {
    view().setmp(1);
    a = point(1000, 2000);
    b = point(1040, 2000);
    c = point(960, 2000);
    d = point(1000, 2030);
    a->styleNumber = 5;
    a->setcol(col_id, "7");
  }
  Tgob* point(double x, double y) { return g.getItem(g.addPoint(x, y)); }
  TpickerOps& picker() { return *dynamic_cast<TpickerOps*>(man.ops(tk_picker)); }
  void options(const std::string& list, const char* autoInc) {
    man.toolsini().writestring("options", "picker", list);
    man.toolsini().writestring("options", "auto-increment id", autoInc);
  }
  void click(int32_t x, int32_t y) {
    panel.doMouseMove(0, x, y);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, x, y);
    panel.doMouseUp(TMouseButton::mbLeft, 0, x, y);
  }
  void press(int32_t x, int32_t y) {
    panel.doMouseMove(0, x, y);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, x, y);
  }
  void dragOver(int32_t x, int32_t y) { panel.doMouseMove(ssLeft, x, y); }
  void release(int32_t x, int32_t y) { panel.doMouseUp(TMouseButton::mbLeft, 0, x, y); }
  void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    press(x0, y0);
    dragOver(x1, y1);
    release(x1, y1);
  }
  void keyUp(uint16_t key) {
    ASSERT_TRUE(panel.onKeyUp);
    panel.onKeyUp(panel, key, ssLeft);
  }
  Tgob *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST(Picker, DragThenClicksCopyIdsNumberedFromTheSource) {
  struct Case {
    const char* id;
    const char* autoInc; // "auto-increment id"
    const char* sourceId;
    const char* expect[3]; // B (drag), C and D (clicks)
  } const cases[] = {
      {"number-7", "yes", "7", {"8", "9", "10"}},
      {"number-off", "no", "7", {"7", "7", "7"}},
      {"number-text-id", "yes", "P7", {"P7", "P7", "P7"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    PickerFixture f;
    f.options("-4", k.autoInc);
    f.a->setcol(col_id, k.sourceId);
    f.man.settool(tool_picker);
    f.drag(100, 75, 140, 75);
    f.click(60, 75);
    f.click(100, 45);
    EXPECT_EQ(f.b->getid(), k.expect[0]);
    EXPECT_EQ(f.c->getid(), k.expect[1]);
    EXPECT_EQ(f.d->getid(), k.expect[2]);
    EXPECT_EQ(f.a->getid(), k.sourceId);
    EXPECT_EQ(f.a->state, gob_normal) << "the source's press mark is cleared";
    EXPECT_TRUE(f.man.snapperRef().fullredrawNeeded);
  }
}

TEST(Picker, CopyListIsReadFromTheToolOptionsFile) {
  struct Case {
    const char* id;
    const char* list; // "picker" as stored
    std::vector<int32_t> codes;
  } const cases[] = {
      {"list-code-and-quoted-name", "-4,\"Owner\"", {col_id, 2}},
      {"list-names", "-2, -10 ,Owner", {col_stylenum, col_caption, 2}},
      {"list-unknown-name", "Nosuch,-13,1005", {col_stylecodes, 1005}},
      {"list-case-ignored", "owner", {2}},
      {"list-empty", "", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    PickerFixture f;
    f.g.addColumn("Name", "", ftString);
    f.g.addColumn("Type", "", ftString);
    f.g.addColumn("Owner", "", ftString);
    f.options(k.list, "no");
    f.man.settool(tool_picker);
    EXPECT_EQ(f.picker().colsToCopy, k.codes);
    EXPECT_FALSE(f.picker().autoIncrement);
  }
  // A change of the file reaches the current picker without a tool change.
  PickerFixture f;
  f.man.settool(tool_picker);
  f.options("-10", "yes");
  f.man.doSettingChanged(nullptr);
  EXPECT_EQ(f.picker().colsToCopy, std::vector<int32_t>{col_caption});
  EXPECT_TRUE(f.picker().autoIncrement);
}

TEST(Picker, DragCopiesStyleCaptionAndANamedColumn) {
  PickerFixture f;
  f.g.addColumn("Name", "", ftString);
  f.g.addColumn("Type", "", ftString);
  f.g.addColumn("Owner", "", ftString);
  f.a->setcol(col_caption, "Mill");
  f.a->setcol(0, "a-name");
  f.a->setcol(2, "Smith, J");
  f.a->setcol(col_id, "A1");
  f.a->updateStyle(symbol_colour, 0x00FF00);
  f.options("-2,-10,Owner", "no");
  f.man.settool(tool_picker);
  f.drag(100, 75, 140, 75);
  EXPECT_EQ(f.b->styleNumber, 5);
  EXPECT_EQ(f.b->getcaption(), "Mill");
  EXPECT_EQ(f.b->getcol(2), "Smith, J");
  EXPECT_EQ(f.b->getcol(0), "") << "columns not listed stay";
  EXPECT_NE(f.b->getid(), "A1");
  EXPECT_EQ(f.b->styleValue(symbol_colour, -1), -1) << "overrides only with -13";
}

TEST(Picker, TextAndPointAreBothSourcesAndTargets) {
  PickerFixture f;
  const int32_t at = f.g.add(o_text, Txyvalues{{1000, 2060}}); // pixel (100, 15)
  Tgob* text = f.g.getItem(at);
  text->x1 = 995, text->x2 = 1005, text->y1 = 2055, text->y2 = 2065;
  text->styleNumber = 3;
  text->setcol(col_caption, "Church");
  f.options("-2,-10", "no");
  f.man.settool(tool_picker);
  f.drag(100, 15, 140, 75);
  EXPECT_EQ(f.b->styleNumber, 3);
  EXPECT_EQ(f.b->getcaption(), "Church");
  // A line cannot be hit where it is not; a release off every object copies
  // nothing, and a release outside the panel keeps the press pending.
  f.drag(100, 75, 180, 120);
  EXPECT_EQ(f.g.getItem(at)->styleNumber, 3);
  f.press(60, 75);
  f.dragOver(260, 75);
  f.release(260, 75);
  EXPECT_EQ(f.c->state, gob_select);
}

TEST(Picker, QuickColourPaintsTheObjectUnderTheMouseAndLaterClicks) {
  kvtm::UnitsGuard units;
  TgobArray g;
  TviewPanel panel;
  TdrawMan dm(nullptr, &g, kvtest::freshDir("picker-colour"));
  dm.setPanel(&panel);
  panel.SetBounds(0, 0, 200, 150);
  panel.doResize();
  panel.view().setppmm(4);
  panel.view().setmp(1);
  panel.view().centrex = 1000;
  panel.view().centrey = 2000;
  const int32_t poly = g.add(
      o_polyGon, Txyvalues{{980, 1980}, {1020, 1980}, {1020, 2020}, {980, 2020}, {980, 1980}});
  const int32_t line = g.add(o_line, Txyvalues{{1040, 1990}, {1040, 2010}}); // pixel x 140
  const int32_t src = g.addPoint(960, 2000);                                 // pixel (60, 75)
  g.getItem(src)->styleNumber = 9;
  dm.toolMan().toolsini().writestring("options", "picker", "-2");

  panel.doMouseMove(0, 100, 75);
  dm.doColourPick(0x0000FF, 1); // the picker was never used: nothing
  EXPECT_EQ(g.getItem(poly)->styleValue(fill_colour, -1), -1);

  dm.toolMan().settool(tool_picker);
  // A drag from the source makes it the one later clicks copy from.
  panel.doMouseMove(0, 60, 75);
  panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 60, 75);
  panel.doMouseMove(ssLeft, 140, 75);
  panel.doMouseUp(TMouseButton::mbLeft, 0, 140, 75);
  ASSERT_EQ(g.getItem(line)->styleNumber, 9);

  panel.doMouseMove(0, 100, 75); // over the polygon
  dm.doColourPick(0x0000FF, 1);
  Tgob* p = g.getItem(poly);
  EXPECT_EQ(p->styleValue(fill_colour, -1), 0x0000FF);
  EXPECT_EQ(p->styleValue(fill_type, -1), 1);
  EXPECT_EQ(p->styleValue(fill_hatch_colour, -1), 0x000099) << "red 40 % toward black";
  EXPECT_EQ(p->styleNumber, 0) << "a painted object is not copied to";

  // With the mouse gone from the panel (over the palette) a colour paints
  // nothing at once.
  panel.doMouseMove(0, 100, 75);
  panel.mouseEvent = m_leave;
  panel.doMouseEvent();
  dm.doColourPick(0x00FF00, 1);
  EXPECT_EQ(p->styleValue(fill_colour, -1), 0x0000FF);
  dm.doColourPick(0x0000FF, 1);

  // The colour stays for later clicks, which no longer copy the source.
  g.getItem(line)->styleNumber = 0;
  panel.doMouseMove(0, 140, 75);
  panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 140, 75);
  panel.doMouseUp(TMouseButton::mbLeft, 0, 140, 75);
  EXPECT_EQ(g.getItem(line)->styleValue(line_colour, -1), 0x0000FF);
  EXPECT_EQ(g.getItem(line)->styleNumber, 0);
  EXPECT_EQ(g.getItem(line)->styleValue(fill_colour, -1), -1);
}

TEST(Picker, InsertCopiesToEachObjectPassedWhileDragging) {
  PickerFixture f;
  f.options("-2,-4", "yes");
  f.man.settool(tool_picker);
  int beeps = 0;
  f.picker().onSound = [&](int32_t s) { beeps += s == sound_minibeep; };
  f.press(100, 75);
  f.dragOver(140, 75);
  f.keyUp(45);
  f.dragOver(60, 75);
  f.keyUp(45);
  f.keyUp(65); // any other key does nothing
  f.dragOver(100, 45);
  f.release(100, 45);
  EXPECT_EQ(beeps, 2);
  for (Tgob* t : {f.b, f.c, f.d}) EXPECT_EQ(t->styleNumber, 5);
  EXPECT_EQ(f.b->getid(), "7") << "Insert copies the id as it is";
  EXPECT_EQ(f.c->getid(), "7");
  EXPECT_EQ(f.d->getid(), "8") << "the release numbers";
}

TEST(Picker, AnEmptyLiveLayerIsReportedOnRelease) {
  kvtm::ToolManFixture f;
  f.man.settool(tool_picker);
  auto& p = *dynamic_cast<TpickerOps*>(f.man.ops(tk_picker));
  std::vector<std::string> shown;
  p.onMessage = [&](const std::string& s) { shown.push_back(s); };
  f.panel.doMouseMove(0, 50, 50);
  f.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 50, 50);
  f.panel.doMouseUp(TMouseButton::mbLeft, 0, 50, 50);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "The picker tool works with the live layer. The live layer is currently empty.");
}

// The source kept from a drag is deleted from the live drawing (an undo, a
// delete): a later click copies nothing and reads nothing of it.
TEST(Picker, ADeletedSourceIsNotCopiedFrom) {
  PickerFixture f;
  f.options("-2", "no");
  f.man.settool(tool_picker);
  f.drag(100, 75, 140, 75);
  ASSERT_EQ(f.b->styleNumber, 5);
  ASSERT_TRUE(f.g.delete_(int32_t(f.a->index)));
  f.a = nullptr;
  f.click(60, 75);
  EXPECT_EQ(f.c->styleNumber, 0);
  // A press mark on an object deleted before the release is not touched.
  f.press(140, 75);
  ASSERT_TRUE(f.g.delete_(int32_t(f.b->index)));
  f.b = nullptr;
  f.dragOver(60, 75);
  f.release(60, 75);
  EXPECT_EQ(f.c->styleNumber, 0);
}

TEST(Picker, HoverFromOutsideThePanelArrivesThroughTheApplicationHook) {
  PickerFixture f;
  std::vector<TzqObject*> hovered;
  f.man.onPickerHover = [&](TzqObject* s) { hovered.push_back(s); };
  auto moveAt = [&](TPoint client, uintptr_t buttons, HWND target) {
    Tmsg m;
    m.hwnd = target;
    m.message = WM_MOUSEMOVE;
    m.wParam = buttons;
    m.pt = f.panel.ClientToScreen(client);
    bool handled = false;
    os.MsgHandler(m, handled);
  };
  const HWND elsewhere = HWND(0x7F001);
  f.man.settool(tool_pan);
  moveAt({140, 75}, 0, elsewhere);
  EXPECT_TRUE(hovered.empty()) << "only the picker hovers";
  f.man.settool(tool_picker);
  moveAt({140, 75}, 0, elsewhere);
  ASSERT_EQ(hovered.size(), 1u);
  EXPECT_EQ(hovered[0], f.b);
  EXPECT_EQ(f.picker().hoverGob, f.b);
  EXPECT_EQ(f.view().cursorx, 140);
  moveAt({300, 75}, 0, elsewhere); // outside the view's pixel box
  EXPECT_EQ(hovered.size(), 1u);
  moveAt({60, 75}, MK_LBUTTON, elsewhere); // held button: no hover change
  EXPECT_EQ(hovered.size(), 1u);
  EXPECT_EQ(f.view().shiftState & ssLeft, ssLeft);
  moveAt({60, 75}, 0, elsewhere);
  ASSERT_EQ(hovered.size(), 2u);
  EXPECT_EQ(hovered[1], f.c);
}

} // namespace

namespace {

// Two managers chain themselves into the application's mouse-move hook and
// leave it in either order: the hook that was there first keeps being
// called and no move reaches a manager that went.
TEST(Picker, ManagersLeaveTheMouseMoveHookInAnyOrder) {
  kvtm::UnitsGuard units;
  int first = 0;
  os.onMouseMoving = [&](int64_t) { ++first; };
  TgobArray g;
  TviewPanel pa, pb;
  auto a = std::make_unique<TtoolMan>(nullptr, &g, kvtest::freshDir("hook-a"));
  auto b = std::make_unique<TtoolMan>(nullptr, &g, kvtest::freshDir("hook-b"));
  a->setpanel(&pa);
  b->setpanel(&pb);
  a->settool(tool_picker);
  b->settool(tool_picker);
  Tmsg m;
  m.hwnd = HWND(0x7F002);
  m.message = WM_MOUSEMOVE;
  bool handled = false;
  os.MsgHandler(m, handled);
  EXPECT_EQ(first, 1);
  a.reset();
  os.MsgHandler(m, handled);
  EXPECT_EQ(first, 2);
  b.reset();
  os.MsgHandler(m, handled);
  EXPECT_EQ(first, 3);
  os.onMouseMoving = nullptr;
}

} // namespace

namespace {

// A name found only among the data link's columns is a link field (1000 +
// its index); a drag copies the source's row value into the target's row.
TEST(Picker, DragCopiesADataLinkField) {
  PickerFixture f;
  const std::string file = kvtest::freshDir("picker-link") + "owners.dbf";
  {
    TdbfMake m;
    m.add("code", 'C', 4, 0);
    m.add("owner", 'C', 10, 0);
    ASSERT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    for (const char* owner : {"Smith", "Jones", "Brown", "Green"})
      t.setStringValue(1, t.addrow(), owner);
  }
  TdataLinkLite link;
  link.loadFromStr("file=" + file);
  ASSERT_TRUE(link.data);
  link.setSerial(true); // object n is row n
  f.man.liveDataLink = [&] { return &link; };
  f.options("OWNER,Nosuch", "no");
  f.man.settool(tool_picker);
  EXPECT_EQ(f.picker().colsToCopy, std::vector<int32_t>{1001});
  f.drag(100, 75, 140, 75);
  EXPECT_EQ(link.getValue(f.b, 1), "Smith");
  EXPECT_EQ(link.getValue(f.c, 1), "Brown");
  // Without a link the same code copies nothing.
  f.man.liveDataLink = nullptr;
  f.man.settool(tool_picker);
  f.drag(100, 75, 60, 75);
  EXPECT_EQ(link.getValue(f.c, 1), "Brown");
}

} // namespace
