#pragma once
// The dot fill page of a polygon style: the dots' colour and size, their
// spacing, spacing and size randomness, square spacing, and polygonal dots
// optionally over a solid fill. No preview of its own. Main thread only.
#include "editors/r_stylePage.h"

namespace korvane {

class TcolourButton;
class TsliderLite;
class TcheckBox;

class TdotPage : public TstylePage {
public:
  explicit TdotPage(Tcontrol* owner);
  const char* ClassName() const override { return "TdotPage"; }
  const char* moduleName() const override { return "r_dotPage"; }

  void updatevalues() override;
  // The one handler of every control.
  void doClick(void* sender) override;
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TcolourButton* colourBut = nullptr;
  TsliderLite* randomBox = nullptr;     // spacing randomness, % (stored x 100)
  TsliderLite* sizeBox = nullptr;       // dot size
  TsliderLite* randomSizeBox = nullptr; // size randomness, % (stored x 100)
  TsliderLite* spaceBox = nullptr;      // dot spacing
  TcheckBox* squarebox = nullptr;
  TcheckBox* polybox = nullptr;  // "Polygonal dots"
  TcheckBox* solidBox = nullptr; // "...with solid fill"
};

} // namespace korvane
