#pragma once
// The label and text page: the lettering of a style. Made for the caption
// group (1201) it edits a style's label with three tabs, "Text" (font,
// colour, height, bold, italic, justification), "Background panel" (panel
// type, colour, opacity, margin, shadow) and "Arrow"; made for the text
// group (7201), or bound to a text style or object, it shows one column with
// halo, outline, extra spacing and the height of new text objects. Every
// change is written at once through the shared binding. Main thread only.
#include <cstdint>

#include "editors/r_stylePage.h"

namespace korvane {

class Tbitmap;
class Tbutton;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class Tedit;
class TfontPick;
class TsliderLite;
class Ttabs;

class TlabelPage : public TstylePage {
public:
  // group: 1201 (caption) or 7201 (text).
  TlabelPage(Tcontrol* owner, int32_t group);
  const char* ClassName() const override { return "TlabelPage"; }
  const char* moduleName() const override { return "r_labelPage"; }

  void updatevalues() override;
  // Enables the controls from the values shown.
  void updateButtons();
  // Shows the selected tab's controls (caption layout only).
  void doTab();
  void doClick(void* sender) override;
  void doResize();
  void Paint(Tcanvas& canvas) override;
  bool textLayout() const { return obType == 20; }

  int32_t fontgroup = 0; // 0 caption group, 6000 text group
  int32_t obType = 0;    // the object type laid out for: 20 text
  bool asStyleSet = false;
  bool hideneverBox = false; // no never box, no preview, short justification captions
  Ttabs* tabs = nullptr;
  TfontPick* fp = nullptr;
  TcolourButton* colourBut = nullptr;
  Tedit* htEdit = nullptr;
  TcheckBox* boldbox = nullptr;
  TcheckBox* italicBox = nullptr;
  TcheckBox* haloBox = nullptr;
  TcheckBox* outlineBox = nullptr;
  TsliderLite* spaceBox = nullptr;
  TcheckBox* autoBox = nullptr;
  Tedit* textHeightEdit = nullptr;
  TcomboBox* hjustifyBox = nullptr;
  TcomboBox* vJustifyBox = nullptr;
  TcheckBox* neverBox = nullptr;
  TcomboBox* backBox = nullptr;
  TcolourButton* backColourBut = nullptr;
  TsliderLite* opacityBox = nullptr;
  TsliderLite* marginBox = nullptr;
  TsliderLite* shadowBox = nullptr;
  TcomboBox* arrowBox = nullptr;
  TcolourButton* arrowColourBut = nullptr;
  Tedit* arrowSizeEdit = nullptr;
  Tedit* arrowWidEdit = nullptr;
  Tbutton* allBut = nullptr;    // shown on the "Text" tab while one library style of a set is bound
  Tbitmap* previewbm = nullptr; // preview background; not owned
  TRect previewBox;

protected:
  void bindingChanged() override;

private:
  void fillBackList();
  void fillHjustify();
  bool justifyPlaced = false;
  bool filling = false; // lists filled by code: their events write nothing
};

} // namespace korvane
