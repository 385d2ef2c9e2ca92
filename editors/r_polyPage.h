#pragma once
// The fill page of a polygon style: fill type, colour and opacity, the edge
// band (width, opacity, colour, graded, outside) and how fill symbols are
// trimmed at the boundary. Bound to library styles it previews the style as
// an oval patch over the preview background. Main thread only.
#include "editors/r_stylePage.h"

namespace korvane {

class Tbitmap;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TsliderLite;
class Ttab;

class TpolyPage : public TstylePage {
public:
  explicit TpolyPage(Tcontrol* owner);
  const char* ClassName() const override { return "TpolyPage"; }
  const char* moduleName() const override { return "r_polyPage"; }

  void updatevalues() override;
  void updateButtons();
  void doClick(void* sender) override;
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tbitmap* bm = nullptr;   // preview background; not owned
  Ttab* symbolT = nullptr; // the editor's fill tabs; the editor enables them
  Ttab* dotT = nullptr;
  TcomboBox* fillStyleBox = nullptr;
  TcomboBox* trimBox = nullptr;
  TsliderLite* opacityBox = nullptr;
  TsliderLite* edgeBox = nullptr;
  TsliderLite* edgeOpacityBox = nullptr;
  TcolourButton* edgeColourBut = nullptr;
  TcheckBox* gradedBox = nullptr;
  TcheckBox* outBox = nullptr;
  TcolourButton* colourBut = nullptr;
  TRect previewBox;
  TeditEvent onFillChange; // after the user changed the fill type; sender: the page

private:
  // Sets the edge band slider's range for the unit of the bound style.
  void setEdgeUnits(bool metres);
  bool filling = false;
};

} // namespace korvane
