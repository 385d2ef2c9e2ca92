#pragma once
// The style name page: the legend name, description and label, the
// user-defined categories, the drawing order and whether the sizes are
// metres on the ground, of one or several library styles of a style set.
// What is typed goes into every selected style. Main thread only.
#include <memory>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TmicroArray;
class TmicroStyle;

// The various state of a box or memo of the page.
bool namePageVarious(const TeditPlus* e);

class TstyleNamePage : public TZQcontrol {
public:
  TstyleNamePage(Tcontrol* owner, TmicroStyle* engine);
  ~TstyleNamePage() override;
  const char* ClassName() const override { return "TstyleNamePage"; }
  const char* moduleName() const override { return "r_styleNamePage"; }

  // Shows the styles of fma; with none the boxes are emptied and disabled.
  void update();
  // The change handler of every box.
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  std::unique_ptr<TmicroArray> fma; // the selected styles (the styles are not owned)
  TmicroStyle* ms = nullptr;        // not owned
  TeditPlus* nameedit = nullptr;    // always hidden
  Tedit* numedit = nullptr;         // always hidden
  TMemoPlus* namememo = nullptr;    // legend name
  TMemoPlus* memo = nullptr;        // description
  TeditPlus* labelEdit = nullptr;   // legend label
  TMemoPlus* catmemo = nullptr;     // categories
  Tedit* priorityEdit = nullptr;    // drawing order
  TcheckBox* sizeBox = nullptr;     // metres on the ground
  TeditEvent onchanged;             // legend label (sender: page) and metres box (sender: box)
  TeditEvent onSizeChange;          // the style list must re-measure (page) or repaint (none)
  TeditEvent onUnitsChanged;        // after the metres box changed; sender: the page

private:
  bool fshowing = false; // update is filling the boxes: changes write nothing
};

} // namespace korvane
