#pragma once
// The property page of a map box's collar (TcollarPage): collar type,
// border, frame and collar widths, collar colour and opacity, the words for
// the compass points on the lat/long frame (program-wide, in the settings
// file), and the map area inside the collar, whose ground extent can be
// saved as a drawing of one polygon or as a text file.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TcomboBox;
class TsliderLite;
class TcolourButton;
class Tedit;
class TZQbutton;
class Tpageitem;

// The inner area of a map box: its size in mm less twice the collar margin
// and that area's ground extent.
struct TinnerBox {
  double widthmm = 0, heightmm = 0;
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
};
bool mapInnerBox(const Tpageitem& box, TinnerBox& inner);
// Writes the inner area's ground extent: as a drawing of one closed polygon
// (asDra) or as four lines "minX = ..." with '.' and 3 decimals. Through a
// temporary file renamed over `filename`; false, `why` saying why, with an
// existing file kept, when it cannot.
bool saveMapInnerBox(const Tpageitem& box, bool asDra, const std::string& filename,
                     std::string& why);

class TcollarPage : public TZQcontrol {
public:
  explicit TcollarPage(Tcontrol* owner);
  ~TcollarPage() override;
  const char* ClassName() const override { return "TcollarPage"; }
  const char* moduleName() const override { return "r_collarPage"; }

  void setP(Tpageitem* box);
  void updateButtons();
  void doClick(void* sender);
  // "Save current bounding box": the pop-up menu, then the picker.
  void doSaveBox();
  // The information box's lines.
  std::vector<std::string> infoLines() const;
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  TcomboBox* typeBox = nullptr;
  TsliderLite *borderSlider = nullptr, *frameSlider = nullptr, *collarSlider = nullptr,
              *opacitySlider = nullptr;
  TcolourButton* colourBut = nullptr;
  TZQbutton* saveBut = nullptr;
  Tedit* words[4] = {}; // North, East, South, West
  TRect infoBox{};
  TZQevent onChange;
  // The bounding-box choice and file: 1 DRA, 20 text; 0 cancelled. The
  // pop-up menu and the save picker.
  std::function<int32_t(std::string& filename)> chooseBoxFile;
  // Tells the user that the file could not be written (a message box).
  std::function<void(const std::string& what, const std::string& why)> onFailure;

protected:
  void Resize() override;

private:
  bool fsetting = false;
};

} // namespace korvane
