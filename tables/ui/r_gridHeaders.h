#pragma once
// The two header strips of the string table: TrowList, left of the grid,
// shows the 1-based row numbers, the "new" label of the new-row line and
// the selected row, and opens the row menu; TcolList, above the grid and
// over the corner, shows a cell per column (the owner draws its text),
// marks read-only, filtered, linked and default columns by colour, opens
// each column's menu and the corner menu as quick menus when the pointer
// reaches their arrows, lets the user drag column borders
// (never below 50 pixels) and shows the record count in the corner. Both
// read the grid's geometry and are redrawn after every grid redraw.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tables/ui/r_grid.h"

namespace korvane {

class Tbitmap;
class TmenuItem3;
class TpopUpMenu3;
class TquickMenu;
class TZQstrTable;

class TrowList : public TZQcontrol {
public:
  TrowList(Tcontrol* owner, TZQgrid* grid);
  ~TrowList() override;
  const char* ClassName() const override { return "TrowList"; }
  const char* moduleName() const override { return "r_gridHeaders"; }

  void redraw();
  // The row menu's items for a data row, as (caption, id).
  std::vector<std::pair<std::string, int32_t>> menuFor(int32_t row) const;

  TZQgrid* g = nullptr;
  std::unique_ptr<Tbitmap> bm;
  int32_t frowover = -1;
  std::unique_ptr<TpopUpMenu3> menu;
  std::function<void(int32_t id)> onmenu; // a row-menu item was chosen
  TeditEvent onRowSelect;
  bool withEditing = false;
  int32_t index = -1; // selected row

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

class TcolList : public TZQcontrol {
public:
  TcolList(Tcontrol* owner, TZQgrid* grid);
  ~TcolList() override;
  const char* ClassName() const override { return "TcolList"; }
  const char* moduleName() const override { return "r_gridHeaders"; }

  void redraw();
  // The menu tree of a column, built from its items.
  void fillColumnMenu(TgridCol& c, TmenuItem3& root) const;

  TZQgrid* g = nullptr;
  TRect menuRect;
  TZQstrTable* st = nullptr;
  int32_t leftMargin = 50;
  std::unique_ptr<Tbitmap> bm;
  int32_t overLine = -1; // index in pt of the border under the pointer
  int32_t overcol = -1;  // -2 the corner, -1 none
  int32_t menux = 0;
  int32_t hit = -1;
  std::vector<std::pair<int32_t, int32_t>> pt; // borders: x, column
  bool dragging = false;
  TDrawCell onDrawCell, onPostDrawHeader;
  // The corner menu: asked to fill `root` (chosen < 0), then told the choice;
  // a release over the corner calls it with no root.
  std::function<void(TmenuItem3* root, int32_t chosen)> onMenu;
  // The open quick menu of a column or of the corner; none. At most one is
  // open; it closes when the pointer leaves both it and its arrow.
  TquickMenu* qm = nullptr;
  int32_t qmColumn = -1;            // the column whose menu is open; -2 the corner's
  std::unique_ptr<TmenuItem3> root; // the open menu's tree
  // The tree before, kept while its closed menu waits to be freed.
  std::unique_ptr<TmenuItem3> spareRoot;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;

private:
  void openColumnMenu(int32_t column);
  void openCornerMenu();
  void showMenu(const TPoint& corner, int32_t column);
  void closeMenu();
  void doMenuChoice(int32_t column, TmenuItem3* item);
  void doLeaveMenu();
};

} // namespace korvane
