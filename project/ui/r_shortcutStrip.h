#pragma once
// The strip of shortcut buttons that floats in the top-left corner of the
// map view: a heading, then one row per shortcut line of the project. A
// pressed row hands its line to the shortcut manager, which runs it 50 ms
// later, outside the mouse handler. Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class TshortMan;

class TshortGroup : public TZQcontrol {
public:
  // On the owner (the map view panel) at (12, 12).
  explicit TshortGroup(Tcontrol* owner);
  ~TshortGroup() override;
  const char* ClassName() const override { return "TshortGroup"; }
  const char* moduleName() const override { return "r_shortcutStrip"; }

  // Shows the lines of a list (none or empty: the strip hides) and sizes
  // the strip to them; hit becomes -1.
  void setList(TStrings* list);
  // setList of the current list again (the manager's change event).
  void doUpdate(TzqObject* sender);
  // Repaints row index; nothing for an index outside the list.
  void refresh(int32_t index);
  // The heading text: the upper-case "project shortcuts", or "shortcuts"
  // when that is wider than the strip less 8 pixels.
  std::string heading(Tcanvas& canvas) const;
  void Paint(Tcanvas& canvas) override;
  void doMouseMove(int32_t x, int32_t y);
  void doMouseLeave();
  void doMouseDown(int32_t x, int32_t y);

  TStrings* fshortcuts = nullptr; // the lines shown, borrowed
  int32_t hit = -1;               // row under the mouse; -1 none
  int32_t h = 22;                 // row height, pixels
  int32_t capH = 12;              // heading height, pixels
  TshortMan* shortMan = nullptr;  // runs the pressed line, borrowed

private:
  int32_t rowAt(int32_t y) const;
};

} // namespace korvane
