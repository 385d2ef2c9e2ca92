#pragma once
// The symbol page: one symbol of a style, the point symbol (8101), the first
// or second fill symbol (4101, 5101) or the first or second line symbol
// (18101, 19101). It offers the symbol set's symbols and the style set's
// custom symbols, the font and character of a font symbol, size, colour and
// rotation and, by group, spacing, randomness, square spacing, trimming, mix,
// alignment, spacing type and the insertion point. Showing a style never
// writes: a character or font missing here is shown as missing until the
// user chooses. Main thread only.
#include <cstdint>

#include "editors/r_stylePage.h"

namespace korvane {

class Tbitmap;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TcustomSymbols;
class TfontPick;
class TinsertionControl;
class TsliderLite;

class TsymbolPage : public TstylePage {
public:
  // group: 8101, 4101, 5101, 18101 or 19101.
  TsymbolPage(Tcontrol* owner, int32_t group);
  const char* ClassName() const override { return "TsymbolPage"; }
  const char* moduleName() const override { return "r_symbolPage"; }

  void updatevalues() override;
  void updateButtons();
  // Reloads the symbol list with the style set's custom symbols.
  void reenter();
  // Rebuilds the character list for the chosen font and selects the stored
  // character; never writes.
  void refreshFont();
  // Passes the binding on to the insertion control.
  void Updateinsertion();
  void doUnits(bool metres);
  void doClick(void* sender) override;
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // The rotation slider is laid out: always on the fill and line symbol
  // pages, only for a bound object on the point symbol page.
  bool rotationShown() const;

  int32_t rawSymbolGroup = 8101;
  int32_t symbolGroup = 0;
  TcustomSymbols* symbols = nullptr; // not owned
  TcomboBox* symbolStyleBox = nullptr;
  TcomboBox* charBox = nullptr;
  TfontPick* fp = nullptr;
  TcolourButton* colourBut = nullptr;
  TsliderLite* sizeBox = nullptr;
  TsliderLite* rotBox = nullptr;
  TsliderLite* spaceBox = nullptr;
  TsliderLite* randomBox = nullptr;
  TsliderLite* mixBox = nullptr;
  TcheckBox* squareBox = nullptr;
  TcomboBox* trimBox = nullptr;
  TcomboBox* alignBox = nullptr;
  TcomboBox* spaceTypeBox = nullptr;
  TinsertionControl* insertionControl = nullptr;
  Tbitmap* previewbm = nullptr; // not owned
  TRect previewBox;
  bool fontMissing = false; // the stored font is not installed here
  bool charMissing = false; // the stored character is not in the shown font

private:
  void drawSymbolRow(int32_t index, const TRect& rect, uint32_t state);
  void drawCharRow(int32_t index, const TRect& rect, uint32_t state);
  // The user chose the font symbol, or a font: selects and stores the
  // font's first character when the stored one is not there.
  void chooseCharacter();
  bool filling = false;
};

} // namespace korvane
