// The selected objects' attribute table.
#include "selection/ui/r_selTable.h"

#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_strTable.h"

namespace korvane {

TselTable::TselTable(Tcontrol* owner) : TZQcontrol(owner) {
  key = osText().wd("select", "Edit attributes of the selected objects");
  SetBounds(0, 0, osScreen().gp(800), osScreen().gp(500));
  table = new TdataTable(this);
  table->SetBounds(0, 0, Width(), Height());
}

TselTable::~TselTable() = default;

void TselTable::setg(TgobArray* g, bool readOnly) {
  fg = g;
  // Read-only before the columns are built: their cells take no click.
  if (TZQstrTable* tb = table->strTable()) tb->readonly = readOnly;
  table->setg(g);
  table->onDataChanged = [this](void*) { fchanged = true; };
}

bool TselTable::finishEdit() {
  TZQstrTable* tb = table ? table->strTable() : nullptr;
  return !tb || !tb->g || tb->g->closeEdit();
}

void TselTable::Resize() {
  if (table) table->SetBounds(0, 0, Width(), Height());
}

void TselTable::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xFFFFFF;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
}

} // namespace korvane
