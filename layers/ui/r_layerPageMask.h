#pragma once
// The layer editor's site-mask page (TeditMaskPage): chooses or clears the
// project's site mask file, switches the mask and its shading on, sets the
// shading intensity, the inner band and the boundary line, previews the mask
// polygons with their total area and offers to clip the live layer to the
// mask. Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class TgobArray;
class TsliderLite;
class TcolourButton;
namespace r_edit {
class TopenFileButton;
}
using r_edit::TopenFileButton;

// The site mask as the page edits it. The map tools' mask implements the
// operations; the values are read and written in place.
class TsiteMask {
public:
  virtual ~TsiteMask() = default;
  // Reads the drawing file as the mask: fclipfile, fclipG and fclipArea. A
  // file that cannot be read leaves the mask without file and objects.
  virtual void loadFromFile(const std::string& filename) = 0;
  // Removes the mask file and its objects.
  virtual void clearMask() = 0;
  // Rebuilds the mask for the current view.
  virtual void refreshClip() = 0;

  std::string fclipfile;       // the mask's drawing file; empty when there is none
  TgobArray* fclipG = nullptr; // the objects read from it; owned by the implementation
  double fclipArea = 0;        // total area of its polygons, square metres
  bool active = false, showclip = false, showBoundary = false, asMetres = false;
  int32_t intensity = 50;
  double bandMM = 2, boundaryMM = 0.5;
  int32_t bandPercent = 50;
  int32_t bandColour = 0, boundaryColour = 0; // RGB
};

// The area written below a mask preview: below 10000 m² in square metres
// (" m²"), below 1000000 in hectares (" Ha"), else in square kilometres
// (" Km²"); at most 2 decimals in the user's number format, trailing zeros
// dropped.
std::string maskAreaText(double squareMetres);

class TeditMaskPage : public TZQcontrol {
public:
  explicit TeditMaskPage(Tcontrol* owner);
  ~TeditMaskPage() override;
  const char* ClassName() const override { return "TeditMaskPage"; }
  const char* moduleName() const override { return "r_layerPageMask"; }

  // Binds the page to a mask and loads every control from it.
  void setMeta(TsiteMask* mask);
  // Applies the control's change to the mask, then raises onChanged.
  void doClick(void* sender);
  void layout();
  // The preview rectangle: the right half below the file button.
  TRect previewRect() const;
  void Paint(Tcanvas& canvas) override;

  TsiteMask* fmeta = nullptr; // not owned
  TopenFileButton* openBut = nullptr;
  TcheckBox *activeBox = nullptr, *showBox = nullptr, *bShowBox = nullptr, *metresBox = nullptr;
  TsliderLite* intensitySlider = nullptr;
  TsliderLite* BpercentSlider = nullptr;
  TcolourButton* colourBut = nullptr;
  TcolourButton* BcolourBut = nullptr;
  Tedit* widEdit = nullptr;
  Tedit* BwidEdit = nullptr;
  Tbutton* clipBut = nullptr;
  TeditEvent onChanged;
  TeditEvent onClipLive;

private:
  void enableBoundary();
};

} // namespace korvane
