// Placeholders for the edit tool's extended edit mode, caption drags and
// keys until their own files (r_editTool_mode.cpp, r_editTool_labels.cpp,
// r_editTool_keys.cpp) land; delete this file when they do.
#include "view/r_editTool.h"

namespace korvane {

void TeditOps::doMouseDownEditModePlus(TzqObject*) {}
void TeditOps::doMouseMoveEditModePlus(TzqObject*) {}
void TeditOps::doMouseUpEditModePlus(TzqObject*) {}
void TeditOps::doKeyUpEditModePlus(TzqObject*, uint16_t&, TShiftState) {}
bool TeditOps::doMouseMoveLabels() {
  return false;
}
bool TeditOps::doMouseUpLabels() {
  return false;
}
void TeditOps::doKeyUp(TzqObject*, uint16_t&, TShiftState) {}
void TeditOps::doDeleteEdit(TzqObject* sender) {
  uint16_t key = 46;
  doKeyUp(sender, key, 0);
}

} // namespace korvane
