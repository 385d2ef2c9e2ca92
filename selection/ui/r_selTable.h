#pragma once
// "Edit attributes of the selected objects" (TselTable): the full attribute
// table over the selected objects, hosted by the Map tab's child panel.
// `changed` tells the host, when the panel closes, whether the layer's file
// must be written back. Main thread only.
#include "ui/controls/r_zqControls.h"

namespace korvane {

class TgobArray;
class TdataTable;

class TselTable : public TZQcontrol {
public:
  explicit TselTable(Tcontrol* owner);
  ~TselTable() override;
  const char* ClassName() const override { return "TselTable"; }
  const char* moduleName() const override { return "r_selPage"; }

  // Shows the objects (not owned); a read-only table takes no edit (a
  // layer whose file is never written back).
  void setg(TgobArray* g, bool readOnly);
  // Set once a value was changed through the table; never cleared.
  bool changed() const { return fchanged; }
  // Takes a value still being typed in a cell as if Return had been pressed;
  // false when the table refuses it (a number that does not read).
  bool finishEdit();
  void Paint(Tcanvas& canvas) override;

  TgobArray* fg = nullptr;
  bool fchanged = false;
  TdataTable* table = nullptr; // child

protected:
  void Resize() override;
};

} // namespace korvane
