#pragma once
// The virtual cell grid of the attribute tables: it keeps no table data. For
// every redraw it asks its owner for the cells in view only (onNeedRow per
// row, onNeedValue per cell), paints them into an off-screen bitmap and
// presents it. Columns carry width, colour, click and draw handlers, a menu
// and a pick list; the grid scrolls in whole rows and columns, shows a tinted
// new-row line below the last row, highlights the hovered cell and edits
// cells in place (text, multi-line, yes/no, date, file and pick list). Every
// edit goes back to the owner through onEdited. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_delayed.h"
#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;
class Tcolumns;
class TgridCol;
class TmultiLine;
class Tquicklist;
class TVscrollBar2;
class THscrollBar2;
class TZQgrid;
class TgridEditBox;
class Tpickdate2;
struct TquickEntry;

// Owner drawing of a cell: canvas, column, row, cell rectangle.
using TDrawCell = std::function<void(Tcanvas& canvas, int32_t col, int32_t row, const TRect& box)>;

// The exchange fields through which the grid and its owner talk: the
// owner reads or writes them inside the grid's events.
class TZQdataDisplay : public TZQcontrol {
public:
  explicit TZQdataDisplay(Tcontrol* owner) : TZQcontrol(owner) {}
  TgridCol* pendingGridCol = nullptr; // column of the last column-menu command
  int32_t pendingcol = 0;             // column of the current request or edit
  int32_t pendingrow = 0;             // row of the current request or edit
  bool pendingValid = true;           // the owner clears it: the cell has no value
  std::string pendingValue;           // the value asked for, or the edited value
  TStrings pendingList;               // a whole row handed back by the owner
  bool pendingListSet = false;        // the owner set pendingList in onNeedRow
  int32_t pendingCommand = 0;         // d_* id of the last menu choice
  int32_t pendingCommandCol = 0;      // column of the last column command
  TRect pendingBox;                   // screen box a command or file request concerns
};

// One column of the grid, owned by the grid.
class TgridCol {
public:
  TZQgrid* g = nullptr;               // owning grid
  TDrawCell onDraw;                   // owner drawing of the cells; none: the grid draws
  TStrings menuItems;                 // column menu: captions
  std::vector<int32_t> menuIds;       // the command id per caption; 0 ends a group
  int32_t index = 0;                  // position in the grid
  intptr_t tag = 0;                   // free for the owner
  int32_t menuCode = 0;               // command chosen in the column's menu
  TRect box;                          // header cell, header coordinates
  TRect menuBox;                      // hot spot of the header's menu arrow; empty: no menu
  TeditEvent onClick;                 // a click on a cell; none: not clickable
  const TStrings* pickList = nullptr; // shared pick list (the pick-list manager's); none
  int32_t colour = 0xFFFFFF;          // cell background, 0x00BBGGRR
  bool multiline = false;             // "|"-separated multi-line values
  bool readonly = false;              // never edited
  int32_t setIndex = 0;               // 0 own columns, > 0 a linked set, < 0 default columns
  Tcolumns* columns = nullptr;        // schema the column was made from; not owned
  int32_t colIndex = 0;               // index in that schema
  int32_t ftType = 1;                 // ft* data type
  int32_t decplaces = 2;              // decimal places of ftFloat values
  bool filtered = false;              // a filter is active on the column
};

// Coalesces redraw requests into at most one redraw per frame: the first
// request after a quiet frame runs one frame later, a request within a frame
// of the last redraw runs at the end of that frame, and requests while one is
// pending add nothing. So a steady stream of requests still redraws once in
// every frame. The clock and the one-shot timer are given by the owner.
class TredrawPacer {
public:
  static constexpr uint32_t kFrameMs = 16;
  using Tclock = std::function<uint32_t()>;
  using Tarm = std::function<void(uint32_t ms)>; // calls fire() after ms
  TredrawPacer(Tclock clock, Tarm arm, std::function<void()> redraw) {
    fclock = std::move(clock);
    farm = std::move(arm);
    fredraw = std::move(redraw);
  }
  void request();
  // The timer's call: runs the redraw when one is pending.
  void fire();
  // Forgets a pending request (a redraw ran meanwhile).
  void ran();
  bool pending() const { return fpending; }
  uint32_t lastRedraw() const { return flast; }

private:
  Tclock fclock;
  Tarm farm;
  std::function<void()> fredraw;
  bool fpending = false;
  bool fever = false; // a redraw ran once
  uint32_t flast = 0; // clock of the last redraw
};

class TZQgrid : public TZQdataDisplay {
public:
  explicit TZQgrid(Tcontrol* owner);
  ~TZQgrid() override;
  const char* ClassName() const override { return "TZQgrid"; }
  const char* moduleName() const override { return "r_grid"; }

  // ---- columns ----
  // Appends a column (width in screen pixels); its index.
  int32_t addCol(int32_t width, int32_t colour, TeditEvent onClick, TDrawCell onDraw);
  void deleteCol(int32_t index);
  void swapCols(int32_t a, int32_t b);
  // Frees every column; the window goes back to the top left.
  void clearColumns();
  int32_t colCount() const { return int32_t(g.size()); }
  TgridCol* col(int32_t index) const {
    return index >= 0 && index < colCount() ? g[size_t(index)].get() : nullptr;
  }

  // ---- window ----
  void savePosition();
  void restorePosition();
  int32_t maxcol() const { return fmaxcol; }
  int32_t maxrow() const { return fmaxrow; }
  int32_t colOver() const { return fcolOver; }
  int32_t rowOver() const { return frowOver; }
  bool filtered() const { return ffiltered; }
  void setRows(int32_t n) { rows = std::max(0, n); }

  // ---- redraws ----
  // Refills the value cache for the current window.
  void refreshValues();
  // Full redraw now (nothing while one runs).
  void redraw();
  // Redraw request: coalesced into frames while wantDelay, else at once.
  void doRedraw();
  // Scroll bars from the columns, rows and bitmap size.
  void initScroll();
  void reenter() { initScroll(); }

  // ---- geometry ----
  bool cellFromXY(int32_t x, int32_t y, int32_t& col, int32_t& row) const;
  bool inView(int32_t col, int32_t row) const;
  // The cell's rectangle in grid coordinates; false (box untouched) out of view.
  bool getCellRect(TRect& box, int32_t col, int32_t row) const;
  bool scrollIntoView(int32_t col, int32_t row);
  void scrollToTop();
  // Closes an open pick list, clears the hovered cell and repaints.
  void leave();
  // The cache index of a cell in view; -1 outside.
  int32_t cacheIndex(int32_t col, int32_t row) const;
  // The cached value of a cell in view; empty outside.
  std::string cachedValue(int32_t col, int32_t row) const;
  int32_t pageRows() const;      // whole rows the bitmap shows
  int32_t vscrollWidth() const;  // the vertical bar's width
  int32_t hscrollHeight() const; // the horizontal bar's height

  // ---- editing ----
  void doClick(void* sender);
  void doStringClick(void* sender);
  // Commits the open editor: true when closed (a refused decimal keeps it open).
  bool closeEdit();
  void doCloseEdit(void*) { closeEdit(); }
  // Closes the open editor without writing.
  void cancelEdit();
  // Hovers the cell, as the pointer would (for the owner's keyboard paths).
  void hoverCell(int32_t col, int32_t row);
  // Draws one cell into the bitmap from a value and invalidates it.
  void drawCellNow(int32_t col, int32_t row, const std::string& value, bool valid);

  // ---- state ----
  int32_t toprow = 0, leftcol = 0, rows = 0, rowHt = 18;
  int32_t fmaxcol = -1, fmaxrow = -1;
  int32_t maxx = 0, maxy = 0;
  std::vector<std::unique_ptr<TgridCol>> g;
  TiList colwidths;
  TStrings values;             // the cells of the last redraw, row-major
  std::vector<uint8_t> valids; // 1 where the owner marked the cell valid
  int32_t currentValue = -1;   // cache index of the edited cell
  int32_t fcolOver = -1, frowOver = -1;
  TRect overBox, arrowBox;
  Tquicklist* ql = nullptr; // the open pick-list list; none
  std::unique_ptr<std::vector<TquickEntry>> qlEntries;
  int32_t qlCol = -1, qlRow = -1;
  int32_t editCol = -1, editRow = -1;
  TRect editRect;
  bool editing = false;
  int32_t editKind = 0;  // the open editor: 0 none, 1 the edit box, 2 the multi-line editor
  std::string editStart; // the value when the editor opened
  TgridEditBox* editBox = nullptr;
  Tpickdate2* picker = nullptr; // the date picker while it is open
  TmultiLine* memo = nullptr;
  bool withNewRow = false, withDeleteRow = false, ffiltered = false, colDragging = false;
  bool supressRedraw = false, wantDelay = true;
  std::unique_ptr<Tbitmap> bm;
  bool redrawing = false, scrolling = false;
  bool dragHourglass = false;     // the hourglass stays up while a thumb is dragged
  TCursor beforeDrag = crDefault; // the cursor to bring back when the drag ends
  THscrollBar2* hscroll = nullptr;
  TVscrollBar2* vscroll = nullptr;
  int32_t sLeft = 0, sTop = 0;
  double sHpos = 0, sVpos = 0;
  int32_t redrawCount = 0; // redraws that ran (presented a picture)
  int32_t rowTextHt = 0;   // height of the cell font's text; 0 until measured
  TeditEvent onNeedValue, onNeedRow, onEdited, onRedraw, onNewRow, onFilename, onRequestNewRow;
  TeditEvent onPainted; // after each paint of the window (its picture goes to the screen)
  std::function<void(TgridCol* col)> onMenu;

  void Paint(Tcanvas& canvas) override;
  // The cell's painting into a canvas (the bitmap's by the redraw).
  // onStrip: the cell's column strip is already painted in its colour.
  void drawcell(Tcanvas& c, int32_t col, int32_t row, const TRect& box, const std::string& value,
                bool valid, bool onStrip = false);

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
  void DblClick() override;

private:
  void doScroll(void* sender);
  void openPickList();
  void closePickList();
  void placeEditor();
  void startEditor(int32_t col, int32_t row);
  void editDate(TgridCol& c, int32_t col, int32_t row);
  int32_t fetchedCols() const { return fmaxcol - leftcol + 1; }
  std::unique_ptr<TredrawPacer> fpacer;
  struct TglyphCache;
  std::unique_ptr<TglyphCache> fglyphs; // cell text pictures by character
  // Writes a one-line text at (x, y) clipped to `clip`, on background `bg`.
  void cellText(Tcanvas& c, const TRect& clip, int32_t x, int32_t y, const std::string& text,
                int32_t ink, int32_t bg);
  TdelayedOwner fdelays; // last: frees pending timers first
};

} // namespace korvane
