// The command executor: doMacro and its commands, RedrawIfNeeded.
#include "project/r_macroHub.h"

#include "drawing/r_DataFilter.h"
#include "drawing/r_Data.h"
#include "project/r_macro.h"
#include "project/r_project.h"

namespace korvane {

TmacroHub::TmacroHub() : TzqObject("macroHub") {
  fprevRunScript = os.onRunScript;
  os.onRunScript = [this](TzqObject* sender) { doMacro(sender); };
}

TmacroHub::~TmacroHub() {
  os.onRunScript = fprevRunScript;
}

void TmacroHub::doMacro(TzqObject* sender) {
  mr = dynamic_cast<TmacroRec*>(sender);
  if (!mr) return;
  fsuccess = true;
  ++redrawcnt;
  lastCommand = mr->command;
  lastLay = nullptr;
  if (onPostMacro) onPostMacro(this);
  mr->clear();
}

bool TmacroHub::RedrawIfNeeded() {
  if (redrawcnt <= 0) return false;
  redrawcnt = 0;
  if (mapWindow.redraw)
    mapWindow.redraw();
  else if (project)
    project->redraw();
  return true;
}

} // namespace korvane
