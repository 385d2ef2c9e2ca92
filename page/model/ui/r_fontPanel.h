#pragma once
// The font panel of the page-box property pages: font name, size in mm,
// bold, italic, colour and, when asked for, horizontal and vertical
// justification, with a live preview. Its owner sets the options before
// the first layout and gives the panel its natural height.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TfontPick;
class TfontPreview;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class Tedit;
class Tcanvas;

class TfontPanel : public TZQcontrol {
public:
  explicit TfontPanel(Tcontrol* owner);
  const char* ClassName() const override { return "TfontPanel"; }
  const char* moduleName() const override { return "r_fontPanel"; }

  // Design pixels (scaled): 96, 124 with justification, 148 with vertical
  // justification as well, 34 less without the font name row.
  int32_t naturalHeight() const;
  // Enables or disables the panel and every control it uses.
  void setEnable(bool value);
  bool enabled() const { return fenabled; }
  // Reads the settings back from the controls (a size under 0.7 or not a
  // number keeps the size), then fires onchange.
  void update();
  void Paint(Tcanvas& canvas) override;

  TfontPick* fp = nullptr;
  TfontPreview* preview = nullptr; // made on the first layout with the preview
  TcheckBox *boldBox = nullptr, *italicBox = nullptr;
  TcolourButton* colourBut = nullptr;
  TcomboBox *hjustifyBox = nullptr, *vJustifyBox = nullptr;
  Tedit* sizeEdit = nullptr;
  bool fenabled = true;
  std::function<void(TfontPanel*)> onchange;
  bool bold = false, italic = false;
  std::string fontname;
  double size = 2.5;    // mm
  int32_t hJustify = 0; // 0 left, 6 centre, 2 right, 32 full
  int32_t vjustify = 0; // 0 top, 6 centre, 8 bottom
  int32_t colour = 0;   // 0x00BBGGRR
  bool withJustify = false, withVjustify = false, withPreview = true, withName = true;

private:
  void layout();
  void click();
  bool fupdating = false;
};

} // namespace korvane
