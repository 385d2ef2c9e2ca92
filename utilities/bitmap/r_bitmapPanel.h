#pragma once
// The Bitmaps section of the Utilities tab (Tbitmappanel): a side menu of
// the bitmap commands. "Raster to vector" asks for a calibrated monochrome
// BMP or TIFF, shows it in a line preview in the tab's preview strip and
// opens the raster-to-vector panel in the page's pop-out; the result is drawn
// over the scan. The other commands' rows are shown disabled until their
// panels are built.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_types.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class Tcanvas;
class TcalibOptions;
class TcalibPanel;
class TimageOb;
class TpointPreview;
class TsideItem;
class TsidePage;
class Tr2vOptions;
class Tview;
class TviewPanelLines;
class TviewScroll;

constexpr int32_t ubit_calib = 1, ubit_format = 2, ubit_extract = 3, ubit_r2v = 4, ubit_size = 5,
                  ubit_tiles = 6, ubit_world = 7;

class Tbitmappanel : public Tsidemenu {
public:
  // `page` holds the pop-out and the preview strip.
  Tbitmappanel(Tcontrol* owner, TsidePage* page);
  ~Tbitmappanel() override;
  const char* ClassName() const override { return "Tbitmappanel"; }
  const char* moduleName() const override { return "r_bitmapPanel"; }

  void doClick(Tcontrol* sender);
  // Runs row `id` of top row `topid`; a file name given skips the picker.
  void run(int32_t topid, int32_t id, const std::string& file = std::string());
  void doClose(Tcontrol* sender);
  void doFinish(Tcontrol* sender);
  void doDraw(Tview* view);
  void reenter();
  void resize();

  TsideItem* si = nullptr;
  TsidePage* sidePage = nullptr;
  TimageOb* io = nullptr; // owned by the image manager
  std::unique_ptr<Tr2vOptions> r2vOptions;
  TcalibPanel* calibPanel = nullptr;     // fly-out of the first row while open
  TcalibOptions* calibOptions = nullptr; // in the page's pop-out while open
  std::unique_ptr<Tview> viewBm;         // the image's own pixel view
  TpointPreview* vp = nullptr;           // point preview, child of the section
  bool dragging = false;                 // a calibration point is being dragged
  int32_t hit = -1;                      // the point under the mouse; -1 none
  TviewPanelLines* vpL = nullptr;        // child of the section
  TviewScroll* preview = nullptr;        // child of the page
  int32_t ftopidNow = 0, fidNow = 0;     // the command under way
  TsideEvent onchangeHeight, onCaption;  // sender: the section, and its side-bar item
  // How a file is asked for at a screen point; the picker by default.
  std::function<bool(int32_t sx, int32_t sy, const std::string& title, std::string& file)>
      chooseFile;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

  // The point preview's painting and mouse handling.
  void doPaintPoints(Tcanvas& canvas);
  void doMouseMoveVp();
  void doMouseDownVp();
  void doMouseUpVp();

private:
  void calibrate(int32_t method, const std::string& file);
  void primePoints();
  void logPlaces();
  int32_t pointCount() const;
  // Depth test of a BMP, TIFF or JPEG; false with the message shown.
  bool recognisedImage(const std::string& file);
  bool pickOne(const std::string& title, const bSet& types, std::string& file);
  void showInPopOut(Tcontrol* panel, const std::string& caption);
  void closeCalibration();
  void message(const std::string& text);
  void placePreview();
  void rasterToVector(int32_t method, const std::string& file);
  void setStatus(const std::string& text);
};

} // namespace korvane
