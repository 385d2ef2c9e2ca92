#pragma once
// The range page of the style set editor: one change applied to three or
// more picked styles of one type at once, either the same value for every
// style or a value graded from a start to a finish along the selection
// (colours, widths, spacings, dash lengths and gaps, symbol sizes, text
// heights, style numbers), or a serial name pattern ("species #+5 present").
// Each change is written into the library styles at once and reported
// through onchange. Typed values are held to what a style stores: lengths
// within 32-bit hundredths, style numbers within 0..9999. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TcheckBox;
class TcolourButton;
class TcomboBox;
class TfontPick;
class TmicroArray;
class TmicroStyle;
class TsliderLite;
class Ttab;
class Ttabs;

// Tab ids of the range page.
constexpr int32_t range_fill = 1, range_hatch = 2, range_line = 3, range_symbol = 4, range_text = 5,
                  range_name = 6;

class TmicroRange : public TZQcontrol {
public:
  explicit TmicroRange(Tcontrol* owner);
  ~TmicroRange() override;
  const char* ClassName() const override { return "TmicroRange"; }
  const char* moduleName() const override { return "r_rangePage"; }

  // Takes a selection (not owned; none or fewer than two styles: the page
  // writes nothing): every remembered value starts over.
  void setma(TmicroArray* selection);
  TmicroArray* selMa() const { return fma; }
  // Lets go of the selection before its styles are freed.
  void unbind() { setma(nullptr); }
  // The one handler of every control and of the tab strip.
  void doClick(void* sender);
  // Selects a tab as a click would (enabling it).
  void selectTab(int32_t id);
  int32_t tabId() const;
  bool tabEnabled(int32_t id) const;
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TmicroStyle* ms = nullptr; // the set's engine, for the symbol list; not owned
  int32_t obType = 0;
  int32_t fillType = -1, linetype = -1, hatchType = -1, symbolType = -1;
  int32_t fillmin = -1, fillMax = -1, lineMin = -1, lineMax = -1, hatchMin = -1, hatchMax = -1;
  int32_t symbolMin = -1, symbolMax = -1, textMin = -1, textMax = -1;
  int32_t numMin = -1, numMax = -1;
  double lineMinMM = -1, lineMaxMM = -1, hatchMinMM = -1, hatchMaxMM = -1;
  double SpaceMinMM = -1, spaceMaxMM = -1;
  double dashMinMM = -1, dashMaxMM = -1, gapMinMM = -1, gapMaxMM = -1;
  double HdashMinMM = -1, HdashMaxMM = -1, HgapMinMM = -1, HgapMaxMM = -1;
  double symbolMinMM = -1, symbolMaxMM = -1;

  Ttabs* tabs = nullptr;
  Ttab *nameT = nullptr, *fillT = nullptr, *hatchT = nullptr, *lineT = nullptr, *symbolT = nullptr,
       *textt = nullptr;
  TcomboBox* fillStyleBox = nullptr;
  TcomboBox* linestylebox = nullptr;
  TcomboBox* symbolStyleBox = nullptr;
  TcolourButton* fillMinBut = nullptr;
  TcolourButton* fillMaxBut = nullptr;
  TsliderLite* opacityBox = nullptr;
  Tedit *lineMinEdit = nullptr, *lineMaxEdit = nullptr;
  Tedit *spaceMinEdit = nullptr, *spaceMaxEdit = nullptr;
  Tedit *dashMinEdit = nullptr, *dashMaxEdit = nullptr;
  Tedit *gapMinEdit = nullptr, *gapMaxEdit = nullptr;
  Tedit *sizeMinEdit = nullptr, *sizeMaxEdit = nullptr;
  Tedit* nameedit = nullptr;
  Tedit *numMinEdit = nullptr, *numMaxEdit = nullptr;
  TcheckBox *boldBox = nullptr, *italicBox = nullptr, *outlineBox = nullptr;
  TfontPick* fp = nullptr;
  TeditEvent onchange; // after each change written; sender: the page

private:
  void showTab(int32_t id);
  void enableDashes(int32_t type);
  void writeColours();
  void writeLengths(Tedit* minEdit, Tedit* maxEdit, double& start, double& finish, int32_t code);
  void writeNumbers();
  void changed();
  int32_t spacingCode() const;
  int32_t symbolCode(int32_t pointCode, int32_t polyCode) const;
  void makeTextControls();
  TmicroArray* fma = nullptr;
  bool filling = false;
  std::unique_ptr<TwordWrapLite> ww;
};

} // namespace korvane
