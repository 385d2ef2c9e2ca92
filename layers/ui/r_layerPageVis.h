#pragma once
// The layer editor's visibility page (TvisPage): drop-in and drop-out scales
// with reset crosses, the hidden flag, intensity, opacity, greyscale and tint
// inside and outside the mask polygons, the mask file, white as transparent
// for images, vertex and boundary display for vector layers, and "Copy to
// live layer" for drawing files, shapefiles and GeoPackage tables. Every
// change is written into the layer at once and reported through onChange.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class Tlayers;
class TsliderLite;
class TcolourButton;
namespace r_edit {
class TopenFileButton;
}
using r_edit::TopenFileButton;

// The command that moves a layer's objects into the live layer.
constexpr int32_t cm_movelayertolive = 47;

// The scale range a WMS server declares for the layer of a WMS layer's first
// file (drop-in, drop-out). Installed by the web map services; until then a
// WMS layer uses the ordinary defaults 0 and 1000000000.
extern std::function<bool(Tlayer& layer, double& dropIn, double& dropOut)> wmsScaleRange;

class TvisPage : public TZQcontrol {
public:
  explicit TvisPage(Tcontrol* owner);
  ~TvisPage() override;
  const char* ClassName() const override { return "TvisPage"; }
  const char* moduleName() const override { return "r_layerPageVis"; }

  // Loads the layer into the controls; nothing when it is already shown.
  void setLayer(Tlayer* layer);
  Tlayer* layer() const { return flayer; }
  // Applies the enablement again (the tab was shown again).
  void reenter() { UpdateButtons(); }
  // Enablement; for the bottom layer folds an opacity below 100 into the
  // intensity first. Nothing without a layer.
  void UpdateButtons();
  // The one handler of every control and of clicks on the page itself.
  void doClick(void* sender);
  // The default scales: 0 and 1000000000, or the WMS server's range.
  double defaultIn() const;
  double defaultOut() const;
  // The labels of the three inside-mask controls for the mask's polygons.
  std::string intensityLabel() const;
  std::string opacityLabel() const;
  std::string greyLabel() const;
  // Lays the controls out (design pixels scaled).
  void layout();

  Tlayer* flayer = nullptr;  // not owned
  Tlayers* layers = nullptr; // the project's stack; not owned
  int32_t hit = -1;          // reset cross under the pointer: -1 none, 1 drop-in, 2 drop-out
  Tedit* inEdit = nullptr;
  Tedit* outEdit = nullptr;
  TRect inBox{}, outBox{};
  TcheckBox* hideBox = nullptr;
  TsliderLite* intensityBox = nullptr;
  TsliderLite* opacityBox = nullptr;
  TcheckBox* greyBox = nullptr;
  TcolourButton* monoBut = nullptr;
  TcheckBox* tranBox = nullptr;
  TopenFileButton* maskBut = nullptr;
  TsliderLite* outIntensityBox = nullptr;
  TsliderLite* outOpacityBox = nullptr;
  TcheckBox* outGreyBox = nullptr;
  TcolourButton* outMonoBut = nullptr;
  TcheckBox* vertexBox = nullptr;
  TcheckBox* boundBox = nullptr;
  Tbutton* copyBut = nullptr;
  TeditEvent onChange;
  // "Copy to live layer": the command and the layer; the host runs it.
  std::function<void(int32_t command, Tlayer* layer)> onCopyToLive;

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
  bool isBottom() const;
  bool isRaster() const;
  bool isVector() const;
  int32_t polyObjects() const;
  void scaleEdit(bool in);
  void resetScale(bool in);
  void changed();
};

} // namespace korvane
