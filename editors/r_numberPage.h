#pragma once
// The style numbering page: renumbers a run of one type's styles (by their
// serial position among that type's styles) with consecutive numbers,
// reorders the type's styles by number, and warns in red while two styles
// of the type share a number. Main thread only.
#include <cstdint>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TmicroLibrary;
class TmicroNum;
class TmicroStyle;

class TnumberPage : public TZQcontrol {
public:
  TnumberPage(Tcontrol* owner, TmicroStyle* engine);
  ~TnumberPage() override;
  const char* ClassName() const override { return "TnumberPage"; }
  const char* moduleName() const override { return "r_numberPage"; }

  // Starts over for a type: the whole run, numbered from 0.
  void setType(int32_t type);
  int32_t obype() const { return fObType; }
  // The tab is shown again: the run's end and the warning are brought up
  // to date; the boxes keep what they show.
  void reenter();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  bool duplicates = false;
  TmicroLibrary* flibrary = nullptr; // not owned
  TmicroNum* microNum = nullptr;     // shared, not owned
  int32_t fObType = 6;
  int32_t start = 0, finish = 0, first = 0, limit = 0;
  Tbutton* applyBut = nullptr;
  Tbutton* orderBut = nullptr;
  Tedit* startEdit = nullptr;
  Tedit* finishEdit = nullptr;
  Tedit* firstEdit = nullptr;
  TeditEvent onChanged; // after a renumbering
  TeditEvent onReorder; // after a reordering
};

} // namespace korvane
