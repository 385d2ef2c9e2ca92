#pragma once
// The style search: a small panel that narrows a list of library styles by
// a piece of the name, by categories a style must carry and by a range of
// style numbers. Names and categories match without regard to case over
// all letters (Unicode case folding), so "átha" finds "Baile Átha Cliath".
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TmicroLibraryItem;
class TmicroStyle;
class Tcanvas;

// Whether the style's name holds `text`, letter case ignored over all
// letters; an empty text is held by every name.
bool styleNameHolds(const TmicroLibraryItem& style, const std::string& text);

// The filter switches of the style lists (the set editor's list and the
// predefined lists), one bit per type: point 1, line 2, polygon 4, text 8,
// under a settings key of their own. An older number under "with search"
// is taken over once; the pickers' "yes" or "no" there is not theirs.
uint8_t styleListWithFlags();
void writeStyleListWithFlags(uint8_t flags);

// One row of a list of styles: the style's number, its preview and its
// name, `pad` pixels in from the row's left, white on the selection colour
// when selected.
void drawStyleListRow(Tcanvas& cv, const TRect& rect, TmicroLibraryItem& style, TmicroStyle& ms,
                      bool selected, int32_t pad);
uint8_t styleListTypeBit(int32_t type);

class TmicroSearch : public TZQcontrol {
public:
  explicit TmicroSearch(Tcontrol* owner);
  const char* ClassName() const override { return "TmicroSearch"; }
  const char* moduleName() const override { return "r_styleSearch"; }

  bool valid(const TmicroLibraryItem& style) const;
  // Shows name, notes, min and max in the boxes.
  void update();
  // No name, no categories, numbers 0 to 99999.
  void clear();
  // Connects or disconnects the boxes' change events.
  void setactive(bool on);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  std::string name; // held case folded
  std::vector<std::string> notes;
  int32_t min = 0, max = 99999;
  TeditPlus* nameEdit = nullptr;
  TMemoPlus* memo = nullptr;
  Tedit* minEdit = nullptr;
  Tedit* maxEdit = nullptr;
  TeditEvent onchange;

private:
  bool active = true;
};

} // namespace korvane
