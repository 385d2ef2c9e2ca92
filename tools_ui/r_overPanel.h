#pragma once
// The cursor-over panel: lists the values of the drawing object under the
// cursor (caption, id, style number and name, size and its attribute and
// linked-table columns), one row each, painted off screen into `bm`. With the
// attribute picker tool current the fields the picker carries are
// highlighted. The live layer panel and the selection page own one each; the
// map views call doHover as the cursor moves.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tgob;
class TgobArray;
class TstyleChoice;
class TdataLinkLite;
class TListBox;

// The tool number of the attribute picker tool.
constexpr int32_t over_pickerTool = 19;

// One row of the panel: the name, the value and the row's id (a built-in
// column code, below 0; an attribute column index; 1000 + the index of a
// column of the linked table).
struct ToverRow {
  std::string name;
  std::string value;
  int32_t id = 0;
  int32_t height = 13; // pixels, set by the last redraw
};

class ToverPanel : public TZQcontrol {
public:
  explicit ToverPanel(Tcontrol* owner);
  ~ToverPanel() override;
  const char* ClassName() const override { return "ToverPanel"; }
  const char* moduleName() const override { return "r_overPanel"; }

  // Shows an object, or none: its style name is looked up in the style
  // choice's style set when there is one; then the panel is redrawn.
  void doHover(Tgob* agob);
  // Draws everything into `bm` (sized to the control) and repaints.
  void redraw();
  // Builds `values` for `fgob` without drawing (empty without an object).
  void buildRows();

  Tgob* fgob = nullptr;                // the object under the cursor; not owned; none
  std::string fstyleName;              // its style's name, empty when none is found
  std::unique_ptr<Tbitmap> bm;         // the panel off screen, sized to it
  std::vector<ToverRow> values;        // the rows of the last redraw
  Tgob* priorGob = nullptr;            // the object shown last; not owned
  TgobArray* g = nullptr;              // the object's drawing (its attribute columns); not owned
  TstyleChoice* styleChoice = nullptr; // not owned; none: style names stay empty
  TListBox* pickBox = nullptr;         // the picker's carried fields, ids as the rows; not owned
  TdataLinkLite* dataLink = nullptr;   // the linked table; not owned; none
  int32_t tool = 0;                    // the current tool number

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  bool picked(int32_t id) const;
};

} // namespace korvane
