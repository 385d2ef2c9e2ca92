#pragma once
// The quick colours: a grid of 60 numbered colour cells (10 columns, 6 rows)
// from the colour library, shown among the attribute picker's options. A
// press chooses a cell (its colour and fill style become `current` and
// `currentFillStyle`); a release near the press opens the colour chooser to
// redefine the cell. Every release fires onChanged, which the drawing
// manager hands to the picker tool.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class TZQini;
class TcolourPick;

class TquickColours : public TZQcontrol {
public:
  // `toolOptions` is the tool options file; not owned.
  TquickColours(Tcontrol* owner, TZQini* toolOptions);
  ~TquickColours() override;
  const char* ClassName() const override { return "TquickColours"; }
  const char* moduleName() const override { return "r_quickColours"; }

  // The rectangle of cell n (0..59) for the control's size; empty outside.
  TRect cellRect(int32_t n) const;
  // The cell whose rectangle holds a client point (row * 10 + col); -1
  // outside the control.
  int32_t cellAt(int32_t x, int32_t y) const;
  // Draws the grid into `bm` and repaints.
  void redraw();

  // Handlers, public for the owner and the tests.
  void doMouseDown(int32_t x, int32_t y);
  void doMouseUp(int32_t x, int32_t y);
  void doMouseMove(int32_t x, int32_t y);

  TZQini* ini = nullptr;                       // the tool options file; not owned
  std::unique_ptr<Tbitmap> bm;                 // 24-bit picture of the grid
  std::string lastName;                        // name of the cell last chosen
  int32_t downx = 0, downy = 0;                // where the button went down
  TStrings names;                              // the 60 cell names of the last redraw
  std::function<void(void* sender)> onChanged; // every release
  int32_t current = -1;         // colour of the chosen cell (intensity applied); -1 none
  int32_t currentFillStyle = 1; // its fill style, 1 solid
  int32_t col = 0, row = 0;     // cell under the mouse at the last press
  int32_t cols = 10, rows = 6;
  // Runs the colour chooser for a cell: true when a colour was chosen (the
  // chooser's fields then hold it). The toolkit's dialog (runDialog) unless
  // a test answers for it.
  std::function<bool(TcolourPick& pick)> onRunChooser = [this](TcolourPick& pick) {
    return runDialog(pick);
  };
  bool runDialog(TcolourPick& pick);

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
};

} // namespace korvane
