#pragma once
// The marker editor: the small modal dialog in which one marker of the map
// view gets its caption, radius and radius unit, colour, caption
// justification and position, or is deleted. The drawing manager opens it at
// the cursor and acts on its result.
#include <cstdint>

#include "platform/vcl/controls.h"

namespace korvane {

class Tgob;
class Tview;
class Tedit;
class TcomboBox;
class TcolourButton;
class Tbutton;

class TmarkerEdit : public Tform {
public:
  // Builds the controls, 300 x 180 design pixels. The owner is not used: the
  // editor is a window of its own.
  explicit TmarkerEdit(Tcontrol* owner = nullptr);
  ~TmarkerEdit() override;
  const char* ClassName() const override { return "TmarkerEdit"; }

  // Shows the editor for marker `agob` at screen point (x, y), kept inside
  // `area`. Returns 1 after OK (the changes applied), -1 after Delete and 0
  // after Cancel (nothing changed in either case). 0 without a marker.
  int32_t execute(Tgob* agob, int32_t x, int32_t y);

  // The steps of execute, also for callers that run the dialog themselves:
  // the top-left corner for a click at (x, y): left of x when the editor
  // would pass the right edge of `area`, above y when it would pass its
  // bottom.
  TPoint placeAt(int32_t x, int32_t y) const;
  // Fills the controls from `agob` (which becomes `gob`).
  void load(Tgob* agob);
  // Writes the controls into `gob` as OK does. A radius, X or Y text that is
  // no number keeps the former value; the caption is taken as typed.
  void apply();

  Tedit* edit = nullptr;        // caption of the marker
  Tedit* radiusEdit = nullptr;  // radius of its circle
  Tedit* xedit = nullptr;       // X of its point, world units
  Tedit* yedit = nullptr;       // Y
  TcomboBox* hBox = nullptr;    // horizontal justification: ids 0, 6, 2
  TcomboBox* unitBox = nullptr; // radius unit: ids are unit codes
  Tgob* gob = nullptr;          // the marker being edited; not owned
  TcolourButton* colourBut = nullptr;
  Tbutton* delBut = nullptr;    // modal result 3
  Tbutton* okbut = nullptr;     // 1
  Tbutton* cancelBut = nullptr; // 2
  Tview* view = nullptr;        // the map view's transform; not read here
  // The main window's client area in screen coordinates; empty: the
  // screen's work area.
  TRect area{};

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

} // namespace korvane
