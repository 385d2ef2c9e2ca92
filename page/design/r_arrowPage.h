#pragma once
// The property page of a box's callout arrow (TarrowPage): shown or not,
// head type and size, line width, the curve of the stem and the ground
// position of the head.
//
// Main thread only.
#include <cstdint>

#include "ui/controls/r_zqControls.h"
#include "page/design/r_pageEdits.h"

namespace korvane {

class TcheckBox;
class TcomboBox;
class Tedit;
class TsliderLite;
class Tpageitem;

class TarrowPage : public TZQcontrol {
public:
  explicit TarrowPage(Tcontrol* owner);
  ~TarrowPage() override;
  const char* ClassName() const override { return "TarrowPage"; }
  const char* moduleName() const override { return "r_arrowPage"; }

  // Binds the page; a head position still waiting goes to its own box first.
  void setP(Tpageitem* box);
  void doClick(void* sender);
  void flush() { typed.flush(); }
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  TcheckBox* showArrow = nullptr;
  TcomboBox* headBox = nullptr;
  Tedit *sizeEdit = nullptr, *lineEdit = nullptr, *xEdit = nullptr, *yEdit = nullptr;
  TsliderLite* curveSlider = nullptr;
  TZQevent onChange;
  uint32_t typeDelayMs = 400;

protected:
  void Resize() override;

private:
  // Writes the typed head position into TARGET, the box it was typed for,
  // if PAGE (its page then) still holds it: the box itself is not read
  // before that.
  void applyHead(Tedit* edit, Tpageitem* target, const Tfurniture* page);
  bool fsetting = false;
  TtypedValue typed;
};

} // namespace korvane
