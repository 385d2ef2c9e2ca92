#pragma once
// The property page every box of a page shares (TpanelPage): position and
// size on the paper, panel and border colours, border width and sides,
// internal margin, centring in the parent and the anchor corners. While
// the pointer is over the page canvas the page shows a diagram of the box
// in its parent with the gaps in mm instead of its controls.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "page/design/r_pageEdits.h"

namespace korvane {

class Tedit;
class TcolourButton;
class TsliderLite;
class TcheckBox;
class Tpageitem;
class Tfurniture;

class TpanelPage : public TZQcontrol {
public:
  explicit TpanelPage(Tcontrol* owner);
  ~TpanelPage() override;
  const char* ClassName() const override { return "TpanelPage"; }
  const char* moduleName() const override { return "r_panelPage"; }

  // Binds the page to a box and shows its values (no change event). A
  // value still waiting from typing goes to the box it was typed for first.
  void setP(Tpageitem* box);
  void doClick(void* sender);
  // The pointer entered the page canvas: the diagram shows.
  void doEnter(void* sender);
  // The pointer left it: the controls return, bound to `selected`.
  void doLeave(Tpageitem* selected);
  // The value typed last goes to its box now.
  void flush() { typed.flush(); }
  // The box is no longer one of page `f`'s (a page read replaced its boxes):
  // the page lets it go, and the value still waiting for it, untouched.
  void forgetFreed(const Tfurniture* f);
  // The hit code at a client point: 1..4 anchor corners, 11..14 border sides.
  int32_t hitAt(int32_t x, int32_t y) const;
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  Tedit *leftEdit = nullptr, *topEdit = nullptr, *widthEdit = nullptr, *heightEdit = nullptr;
  TcolourButton *panelBut = nullptr, *borderBut = nullptr;
  TsliderLite *opacitySlider = nullptr, *borderSlider = nullptr, *marginSlider = nullptr;
  TcheckBox *centreH = nullptr, *centreV = nullptr;
  TRect anchorBox{}, bordersBox{};
  int32_t hit = 0;
  bool diagram = false; // the controls are hidden and the diagram shows
  // The labels of the diagram painted last: the gaps above, below, left and
  // right of the box, its height and width ("" for a gap of 0).
  std::vector<std::string> diagramLabels;
  // Where those labels were written, in the order of the non-empty ones.
  std::vector<TRect> diagramLabelBoxes;
  TZQevent onChange;
  uint32_t typeDelayMs = 1000;

  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

protected:
  void Resize() override;

private:
  void changed();
  void applyTyped(Tedit* edit, Tpageitem* target);
  void showControls(bool on);
  void paintDiagram(Tcanvas& canvas);
  // An anchor mark at each corner of `r` the box is anchored to.
  void paintAnchors(Tcanvas& canvas, const TRect& r);
  bool hasBorder() const;
  // Logs where the diagram and its labels lie in the window when that changed.
  void logDiagram(const TRect& outer);
  TtypedValue typed;
  std::string loggedDiagram;
};

} // namespace korvane
