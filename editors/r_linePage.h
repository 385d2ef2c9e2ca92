#pragma once
// One line page for six groups of line properties: the main line or a
// polygon's border (10000) with its background line, ends and symbols
// switch; the two hatch lines of a fill (2000, 3000); and the right, left
// and centre bands (12000, 13000, 14000) with their effects. Lengths switch
// between millimetres and metres on the ground (doUnits). Bound to a library
// style it previews it. Main thread only.
#include <cstdint>

#include "editors/r_stylePage.h"

namespace korvane {

class Tbitmap;
class Tbutton;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TsliderLite;
class Ttab;

class TsimpleLinePage : public TstylePage {
public:
  // group: 10000, 2000, 3000, 12000, 13000 or 14000.
  TsimpleLinePage(Tcontrol* owner, int32_t group);
  const char* ClassName() const override { return "TsimpleLinePage"; }
  const char* moduleName() const override { return "r_linePage"; }

  void updatevalues() override;
  void updateButtons();
  // Switches the length sliders' ranges between millimetres and metres;
  // positions are taken at the next refresh.
  void doUnits(bool metres);
  void doClick(void* sender) override;
  void doResize();
  void Paint(Tcanvas& canvas) override;
  bool bandPage() const { return rawlinegroup >= 12000; }
  // The effect type code of a band page (15901, 16901, 17901); 0 elsewhere.
  int32_t effectCode() const;

  bool asStyleset = false;      // the all-styles button is offered
  Tbitmap* previewbm = nullptr; // not owned
  TRect previewbox;
  int32_t obType = 0;
  int32_t rawlinegroup = 10000;
  bool isHatch = false;
  Tbutton* allBut = nullptr;
  TcomboBox* lineStyleBox = nullptr;
  TcolourButton* colourBut = nullptr;
  TsliderLite* widthBox = nullptr;
  TsliderLite* dashBox = nullptr;
  TsliderLite* dotBox = nullptr;
  TsliderLite* gapBox = nullptr;
  TsliderLite* spacingBox = nullptr;
  TsliderLite* opacityBox = nullptr;
  TcheckBox* backBox = nullptr;
  TcheckBox* symbolBox = nullptr;
  TsliderLite* extraBox = nullptr;
  TcolourButton* backcolourBut = nullptr;
  TcomboBox* effectBox = nullptr;
  TsliderLite* effectSizeBox = nullptr;
  TsliderLite* effectSpacingBox = nullptr;
  TsliderLite* effectRandomBox = nullptr;
  TsliderLite* effectOpacityBox = nullptr;
  TcolourButton* effectcolourBut = nullptr;
  TcomboBox* startBox = nullptr;
  TcomboBox* endBox = nullptr;
  TsliderLite* startSizeBox = nullptr;
  TsliderLite* endSizeBox = nullptr;
  Ttab* symbolT = nullptr; // the editor's line "Symbol" tab; not owned
  TeditEvent& onChange = onchange;

protected:
  void bindingChanged() override;

private:
  bool filling = false;
  bool endsShown = false;
};

} // namespace korvane
