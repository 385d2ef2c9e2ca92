// The grid's in-place editors in a real window on an X server, over a fake
// owner of 50 rows, driven with xdotool as a person would: text committed by
// Return and left by Escape, a click on another cell, a decimal left
// unchanged or refused, yes/no toggles (a read-only one stays), the date
// picker on a date-time, a pick-list choice, the multi-line editor near the
// bottom edge, a delayed redraw while typing and the hourglass while the
// scroll thumb is dragged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_gridHeaders.h"
#include "tables/ui/r_gridEdit_internal.h"
#include "tables/ui/r_strTable.h"
#include "drawing/r_Data.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

// Columns of the fixture: text, decimal, yes/no, read-only yes/no,
// date-time, pick list, multi-line.
enum { gxText, gxDecimal, gxBool, gxBoolRO, gxDateTime, gxPick, gxMulti, gxCols };

struct GridEdit {
  int32_t col, row;
  std::string value;
  void* sender;
};

class RealXGrid : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
    for (int r = 0; r < 50; ++r)
      data.push_back({"t" + std::to_string(r), "1.23456", "true", "yes", "2024-03-05 14:30:00",
                      "beta", "one|two"});
    form = std::make_unique<Tform>();
    form->SetCaption("Grid");
    form->SetBounds(40, 40, 900, 420);
    g = new TZQgrid(form.get());
    g->SetBounds(0, 0, 900, 420);
    const int32_t types[gxCols] = {ftString,   ftFloat,  ftBoolean, ftBoolean,
                                   ftDateTime, ftString, ftString};
    for (int i = 0; i < gxCols; ++i) {
      const int k = g->addCol(
          110, 0xFFFFFF, [this](void* s) { g->doStringClick(s); }, nullptr);
      g->g[size_t(k)]->ftType = types[i];
    }
    g->g[gxDecimal]->decplaces = 2;
    g->g[gxBoolRO]->readonly = true;
    g->g[gxBoolRO]->onClick = nullptr;
    g->g[gxPick]->pickList = &pick;
    g->g[gxMulti]->multiline = true;
    g->rows = 50;
    g->onNeedValue = [this](void*) {
      if (g->pendingrow < 50) g->pendingValue = data[size_t(g->pendingrow)][size_t(g->pendingcol)];
    };
    g->onEdited = [this](void* sender) {
      edits.push_back({g->pendingcol, g->pendingrow, g->pendingValue, sender});
      data[size_t(g->pendingrow)][size_t(g->pendingcol)] = g->pendingValue;
    };
    form->Show();
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    g->initScroll();
    g->redraw();
    kvui::settle();
  }
  void TearDown() override {
    form.reset();
    kvui::RealXTest::TearDown();
  }
  int cx(int col) const { return col * 110 + 55; }
  int cy(int row) const { return (row - g->toprow) * g->rowHt + g->rowHt / 2; }
  bool clickCell(int col, int row) { return kvui::xClick(*g, cx(col), cy(row)); }
  bool type(const std::string& t) { return kvui::xdo({"type", "--delay", "20", t}); }
  bool key(const std::string& k) { return kvui::xdo({"key", k}); }

  std::unique_ptr<Tform> form;
  TZQgrid* g = nullptr;
  std::vector<std::vector<std::string>> data;
  std::vector<GridEdit> edits;
  TStrings pick{"alpha", "beta", "gamma"};
};

} // namespace

TEST(XvfbGrid, EditorsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXGrid.*", 6));
}

// Return commits a typed text; Escape leaves the value and fires nothing; a
// click on another cell commits the first and opens the second.
TEST_F(RealXGrid, ReturnCommitsEscapeLeavesAndAClickMovesOn) {
  ASSERT_TRUE(clickCell(gxText, 1));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editBox->Visible(); }));
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(type("hello"));
  ASSERT_TRUE(key("Return"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !edits.empty(); }));
  EXPECT_EQ(edits.back().value, "hello");
  EXPECT_EQ(edits.back().row, 1);
  EXPECT_FALSE(g->editBox->Visible());

  ASSERT_TRUE(clickCell(gxText, 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editBox->Visible(); }));
  ASSERT_TRUE(type("zzz"));
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !g->editBox->Visible(); }));
  EXPECT_EQ(edits.size(), 1u);
  EXPECT_EQ(data[2][gxText], "t2");
  EXPECT_EQ(g->cachedValue(gxText, 2), "t2");

  ASSERT_TRUE(clickCell(gxText, 3));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editBox->Visible(); }));
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(type("abc"));
  ASSERT_TRUE(clickCell(gxText, 4));
  ASSERT_TRUE(kvui::pumpUntil([&] { return edits.size() == 2 && g->editRow == 4; }));
  EXPECT_EQ(edits.back().value, "abc");
  EXPECT_EQ(edits.back().row, 3);
  EXPECT_TRUE(g->editBox->Visible()) << "the second cell's editor is open";
}

// A decimal left as it was fires nothing and keeps its digits; text that is
// no number is refused and the editor stays; a typed number is written
// with the column's decimals.
TEST_F(RealXGrid, DecimalCellsChangeOnlyWhenTyped) {
  ASSERT_TRUE(clickCell(gxDecimal, 1));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editBox->Visible(); }));
  ASSERT_TRUE(clickCell(gxText, 8));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editRow == 8; }));
  EXPECT_TRUE(edits.empty());
  EXPECT_EQ(data[1][gxDecimal], "1.23456");

  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(clickCell(gxDecimal, 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editBox->Visible() && g->editRow == 2; }));
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(type("abc"));
  ASSERT_TRUE(key("Return"));
  kvui::settle();
  EXPECT_TRUE(g->editBox->Visible()) << "not a number: the editor stays open";
  EXPECT_TRUE(edits.empty());
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(type("3"));
  ASSERT_TRUE(key("Return"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !edits.empty(); }));
  EXPECT_EQ(edits.back().value, os.DoubleToStr(3.0, 2));
}

// A yes/no cell toggles "true" -> "no" -> "yes"; a read-only one does not;
// the date picker keeps a date-time's time of day.
TEST_F(RealXGrid, YesNoTogglesAndTheDateKeepsItsTime) {
  ASSERT_TRUE(clickCell(gxBool, 1));
  ASSERT_TRUE(kvui::pumpUntil([&] { return edits.size() == 1; }))
      << edits.size() << " edits, hover " << g->fcolOver << "," << g->frowOver;
  EXPECT_EQ(edits.back().value, "no");
  ASSERT_TRUE(clickCell(gxBool, 2));
  ASSERT_TRUE(clickCell(gxBool, 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return edits.size() == 3; }));
  EXPECT_EQ(edits[1].value, "no");
  EXPECT_EQ(edits[2].value, "yes");
  ASSERT_TRUE(clickCell(gxBoolRO, 1));
  kvui::settle();
  EXPECT_EQ(edits.size(), 3u) << "a read-only yes/no cell does not toggle";

  // The picker opens inside the click; a timer drives it as a hand would:
  // the 10th, then OK.
  bool drove = false;
  Ttimer t;
  t.SetInterval(30);
  t.SetOnTimer([&](Ttimer& self) {
    Tpickdate2* p = g->picker;
    if (!p || drove || !p->Showing() || p->days.size() < 10) return;
    drove = true;
    self.SetEnabled(false);
    const TRect d = p->days[9];
    const TPoint o = p->gridOrigin();
    kvui::xClick(*p, o.x + (d.left + d.right) / 2, o.y + (d.top + d.bottom) / 2);
    kvui::xClick(*p->okbut, 5, 5);
  });
  ASSERT_TRUE(clickCell(gxDateTime, 1));
  ASSERT_TRUE(kvui::pumpUntil([&] { return edits.size() == 4; }, 10000))
      << "drove " << drove << " edits " << edits.size() << " last " << edits.back().value;
  EXPECT_EQ(edits.back().value, "2024-03-10 14:30:00");
}

// A pick-list choice reaches onEdited with the list as sender and shows at
// once; the multi-line editor of a cell near the bottom stays inside.
TEST_F(RealXGrid, PickListChoiceAndMultiLineNearTheBottom) {
  const int x = gxPick * 110 + 110 - 5, y = cy(1);
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", std::to_string(kvui::x11WindowOf(*form)),
                         std::to_string(x - 30), std::to_string(y)}));
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", std::to_string(kvui::x11WindowOf(*form)),
                         std::to_string(x), std::to_string(y)}));
  kvui::settle();
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->ql && g->ql->Visible(); }))
      << "hover " << g->fcolOver << "," << g->frowOver << " arrow " << g->arrowBox.left << ".."
      << g->arrowBox.right << " x " << x;
  Tquicklist* q = g->ql;
  ASSERT_TRUE(kvui::xClick(*q, 10, q->itemheight * 2 + q->itemheight / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !edits.empty(); }));
  EXPECT_EQ(edits.back().value, "gamma");
  EXPECT_EQ(edits.back().sender, static_cast<void*>(q)) << "the list is the sender";
  EXPECT_EQ(g->cachedValue(gxPick, 1), "gamma");

  const int last = g->toprow + g->pageRows() - 1;
  ASSERT_TRUE(clickCell(gxMulti, last));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->memo->Visible(); }));
  EXPECT_LE(g->memo->Top() + g->memo->Height(), g->bm->Height());
  EXPECT_GT(g->memo->Height(), g->rowHt);
  EXPECT_EQ(g->memo->barText(), "one|two");
}

// A delayed redraw while typing leaves the editor open with its text.
TEST_F(RealXGrid, ADelayedRedrawKeepsTheEditorAndItsText) {
  ASSERT_TRUE(clickCell(gxText, 5));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->editBox->Visible(); }));
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(type("typing"));
  const int before = g->redrawCount;
  g->doRedraw();
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->redrawCount > before; }));
  EXPECT_TRUE(g->editBox->Visible());
  EXPECT_EQ(g->editBox->text(), "typing");
  EXPECT_TRUE(edits.empty());

  // Wheeled out of view the editor hides with its text; back in view it
  // shows again over its cell, and Return writes the text.
  ASSERT_TRUE(
      kvui::xdo({"mousemove", "--window", std::to_string(kvui::x11WindowOf(*form)), "600", "200"}));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(kvui::xdo({"click", "5"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->toprow == 8 && !g->editBox->Visible(); }));
  EXPECT_TRUE(edits.empty());
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(kvui::xdo({"click", "4"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return g->toprow == 0 && g->editBox->Visible(); }));
  EXPECT_EQ(g->editBox->Top(), 5 * g->rowHt);
  EXPECT_EQ(g->editBox->text(), "typing");
  ASSERT_TRUE(kvui::xClick(*g->editBox, 5, 5));
  ASSERT_TRUE(key("End"));
  ASSERT_TRUE(key("Return"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !edits.empty(); }));
  EXPECT_EQ(edits.back().value, "typing");
  EXPECT_EQ(edits.back().row, 5);
}

namespace {

// A string table of one column per kind of cell, four rows and the new-row
// line, on a real window.
class RealXTable : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
    const struct {
      const char* name;
      int32_t type;
    } defs[] = {{"text", ftString},   {"count", ftInteger}, {"flag", ftBoolean},
                {"size", ftFloat},    {"when", ftDateTime}, {"blob", ftBlob},
                {"file", ftFilename}, {"fixed", ftString},  {"chosen", ftString}};
    for (const auto& d : defs) cols.Add(d.type, d.name)->width = 90;
    cols.getitem(7)->readOnly = true;
    form = std::make_unique<Tform>();
    form->SetCaption("Table");
    form->SetBounds(40, 40, 900, 260);
    st = new TZQstrTable(form.get());
    st->SetBounds(0, 0, 900, 260);
    st->setWithRowNew(true);
    st->setCols(&cols);
    st->g->g[8]->filtered = true;
    st->g->ffiltered = true;
    st->onNeedRow = [this](void*) {
      const int r = st->g->pendingrow;
      st->g->pendingList = {"name " + std::to_string(r),
                            std::to_string(r * 7),
                            r % 2 ? "no" : "TRUE",
                            "2.50",
                            r % 2 ? "2024-01-02 10:15:00" : "2024-01-02 00:00:00",
                            r == 1 ? "" : "data",
                            r == 2 ? "" : "/tmp/a.txt",
                            "kept",
                            "x"};
      st->g->pendingListSet = true;
    };
    st->setRows(4);
    form->Show();
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    st->g->redraw();
    kvui::settle();
  }
  void TearDown() override {
    form.reset();
    kvui::RealXTest::TearDown();
  }
  Tcolumns cols;
  std::unique_ptr<Tform> form;
  TZQstrTable* st = nullptr;
};

} // namespace

TEST(XvfbGrid, TablePicturesOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXTable.*", 2));
}

// The cells by type (colours, yes/no, blob and file marks, the cut midnight
// time), the tinted new-row line over the hatch, the "READ ONLY" and
// filtered headers and the record count; then a width drag's dotted lines
// and a drag that stops at 50 pixels.
TEST_F(RealXTable, CellsHeadersAndAWidthDrag) {
  EXPECT_TRUE(kvui::matchesGolden(*form, "tests/tables/ref/", "strtable_cells", 150, 5));
  EXPECT_EQ(st->g->cachedValue(4, 0), "2024-01-02 00:00:00") << "the value itself is whole";

  // The border between the first two columns, in the header.
  const int border = st->leftmargin + st->g->colwidths[0];
  const unsigned long win = kvui::x11WindowOf(*form);
  const std::string w = std::to_string(win), y = std::to_string(st->topmargin / 2);
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", w, std::to_string(border - 1), y}));
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", w, std::to_string(border), y}));
  ASSERT_TRUE(kvui::xdo({"mousedown", "1"}));
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", w, std::to_string(border - 20), y}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return st->g->colDragging; }));
  kvui::settle();
  EXPECT_TRUE(kvui::matchesGolden(*form, "tests/tables/ref/", "strtable_drag", 150, 5));
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", w, std::to_string(border - 120), y}));
  ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !st->g->colDragging; }));
  EXPECT_EQ(st->g->colwidths[0], 50) << "a drag stops at 50 pixels";
}

// A column's menu and the corner menu open as quick menus when the pointer
// reaches their arrows; a row clicked reaches the owner as the column's
// command; the pointer leaving header and menu closes the menu.
TEST_F(RealXTable, ColumnAndCornerMenusOpenOnTheirArrows) {
  int32_t command = 0, commandCol = -1, corner = 0;
  st->onCommand = [&](void*) {
    command = st->g->pendingCommand;
    commandCol = st->g->pendingCommandCol;
  };
  st->colList->onMenu = [&](TmenuItem3* root, int32_t chosen) {
    if (root && chosen < 0) {
      root->add("first", 71);
      root->add("second", 72);
    } else if (root) {
      corner = chosen;
    }
  };
  st->colList->redraw();
  st->colList->Invalidate();
  kvui::settle();
  TcolList& head = *st->colList;
  const std::string w = std::to_string(kvui::x11WindowOf(*form));
  auto hover = [&](int x, int y) {
    // Two steps, so that the header sees a move inside it.
    return kvui::xdo({"mousemove", "--window", w, std::to_string(head.Left() + x - 2),
                      std::to_string(head.Top() + y)}) &&
           kvui::xdo({"mousemove", "--window", w, std::to_string(head.Left() + x),
                      std::to_string(head.Top() + y)});
  };
  auto rowOf = [&](int64_t id) -> Tquickmenuitem* {
    if (!head.qm) return nullptr;
    for (Tquickmenuitem* r : head.qm->a)
      if (r->mi && r->mi->id == id) return r;
    return nullptr;
  };
  // The second column's arrow: its menu opens below the header cell.
  const int left = head.leftMargin + st->g->colwidths[0];
  ASSERT_TRUE(hover(left + 8, head.Height() - 6));
  ASSERT_TRUE(kvui::pumpUntil([&] { return head.qm && head.qm->Visible(); }));
  EXPECT_EQ(head.qmColumn, 1);
  ASSERT_NE(rowOf(d_moveleft), nullptr);
  EXPECT_TRUE(rowOf(d_moveleft)->clickable) << "the first column has a menu";
  Tquickmenuitem* rename = rowOf(d_renamecolumn);
  ASSERT_NE(rename, nullptr);
  EXPECT_EQ(head.qm->ClientToScreen({0, 0}).x, head.ClientToScreen({left + 1, 0}).x);
  EXPECT_EQ(head.qm->ClientToScreen({0, 0}).y, head.ClientToScreen({0, head.Height()}).y);
  ASSERT_TRUE(kvui::xClick(*rename, 6, 4));
  ASSERT_TRUE(kvui::pumpUntil([&] { return command != 0; }));
  EXPECT_EQ(command, d_renamecolumn);
  EXPECT_EQ(commandCol, 1);
  ASSERT_TRUE(kvui::pumpUntil([&] { return head.qm == nullptr; }));

  // Opened again, the pointer leaving for the cells closes it unchosen.
  command = 0;
  ASSERT_TRUE(hover(left + 8, head.Height() - 6));
  ASSERT_TRUE(kvui::pumpUntil([&] { return head.qm && head.qm->Visible(); }));
  ASSERT_TRUE(kvui::xdo({"mousemove", "--window", w, "600", "220"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return head.qm == nullptr; }));
  kvui::settle();
  EXPECT_EQ(command, 0);

  // The corner's arrow: the owner fills the menu and hears the choice.
  ASSERT_TRUE(hover(8, head.Height() - 6));
  ASSERT_TRUE(kvui::pumpUntil([&] { return head.qm && head.qm->Visible(); }));
  EXPECT_EQ(head.qmColumn, -2);
  ASSERT_NE(rowOf(72), nullptr);
  ASSERT_TRUE(kvui::xClick(*rowOf(72), 6, 4));
  ASSERT_TRUE(kvui::pumpUntil([&] { return corner != 0; }));
  EXPECT_EQ(corner, 72);
}

// While the scroll thumb is held and dragged the hourglass stays up between
// the redraws, on the X server too; the release brings the arrow back.
TEST_F(RealXGrid, TheHourglassShowsWhileTheThumbIsDragged) {
  TVscrollBar2& bar = *g->vscroll;
  const TRect thumb = bar.box[sbhit_thumb];
  const TPoint at =
      bar.ClientToScreen({(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  ASSERT_TRUE(kvui::settle());
  const std::string arrow = kvui::xCursorImage();
  if (arrow.empty()) GTEST_SKIP() << "the X server shows no cursor image";
  ASSERT_TRUE(kvui::xdo({"mousedown", "1"}));
  int moved = 0;
  const int before = g->redrawCount;
  ASSERT_TRUE(kvui::pumpUntil([&] {
    if (moved < 40) ++moved;
    kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y + moved)});
    return g->toprow > 0 && g->redrawCount > before;
  }));
  kvui::settle();
  EXPECT_TRUE(bar.tracking());
  EXPECT_EQ(Screen().Cursor(), crHourGlass);
  const std::string dragged = kvui::xCursorImage();
  EXPECT_FALSE(dragged.empty());
  EXPECT_NE(dragged, arrow);
  ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return Screen().Cursor() == crDefault; }));
  kvui::settle();
  EXPECT_FALSE(bar.tracking());
  EXPECT_EQ(kvui::xCursorImage(), arrow);
}
