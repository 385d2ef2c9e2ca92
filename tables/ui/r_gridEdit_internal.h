#pragma once
// The grid's single-line cell editor: the toolkit's edit box, with Escape
// closing the edit unwritten. Shared by the grid's sources only.
#include "tables/ui/r_grid.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TgridEditBox : public Tedit {
public:
  explicit TgridEditBox(TZQgrid* grid) : Tedit(grid), fgrid(grid) {}
  const char* ClassName() const override { return "TgridEditBox"; }

protected:
  void KeyDown(uint16_t& key, TShiftState shift) override {
    if (key == VK_ESCAPE) {
      key = 0;
      fgrid->cancelEdit();
      return;
    }
    Tedit::KeyDown(key, shift);
  }

private:
  TZQgrid* fgrid;
};

} // namespace korvane
