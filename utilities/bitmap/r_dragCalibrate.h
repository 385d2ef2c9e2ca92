#pragma once
// Calibration of a scan by laying it over a reference drawing. TdragCalibrate
// shows the drawing in a map view with the image drawn over it at an
// adjustable opacity, pinned by one of its pixels (the pivot) to a reference
// point on the ground and turned and stretched about it: the "drag" handle
// slides the image under the reference point, the red circle turns and
// stretches it, a click near a drawing line moves the reference point onto
// the line, and "+", "-" and the wheel zoom. SaveAs writes the fitted image
// north up with its world file, at the ground size of one source pixel.
// TcalibControl is the strip the Bitmaps section shows over its preview:
// buttons for the drawing, the image, zooming, the opacity and saving, the
// pointer's coordinates and a close cross, with a TdragCalibrate below.
//
// Main thread only, the wheel timer included. onFinish is raised through a
// 10 ms delayed call, since its handler frees the control.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbitmap;
class Tbutton;
class TbmTriangle;
class TgobArray;
class TsliderLite;
class Ttimer;
class Tview;
class TviewPanel;
class Twic;
namespace r_pick {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_pick

class TdragCalibrate : public TZQcontrol {
public:
  explicit TdragCalibrate(Tcontrol* owner);
  ~TdragCalibrate() override;
  const char* ClassName() const override { return "TdragCalibrate"; }
  const char* moduleName() const override { return "r_dragCalibrate"; }

  // The reference drawing (drawing file or shapefile); another type, or a
  // drawing whose extent is not a usable box, leaves the drawing empty.
  // Either way the view and the fit are set up again.
  void setDra(const std::string& filename);
  const std::string& draFile() const { return fdrafile; }
  // The image to fit (BMP, TIFF or JPEG); false, the cause shown, when it
  // cannot be read or is too large to hold.
  bool setName(const std::string& filename);
  const std::string& imagefile() const { return fname; }
  bool hasImage() const;
  // Writes the fitted image and its world file; false, the cause in why,
  // when there is no image, the fit gives no usable pixel size, the output
  // would exceed the pixel budget or a file cannot be written.
  bool SaveAs(const std::string& filename, std::string& why);
  // SaveAs under the hourglass, a failure shown; true when saved.
  bool saveChosen(const std::string& filename);

  // The buttons' clicks ("+", "-", "Save as").
  void doClick(void* sender);
  void zoomIn();
  void zoomOut();
  // One wheel step (delta > 0 zooms in) with the pointer at a panel pixel.
  void doMouseWheel(int32_t delta, int32_t x, int32_t y);
  // Applies the pending wheel zoom (what the wheel timer runs).
  void applyWheel();
  bool wheelPending() const { return bool(wheeltimer); }
  // Draws the panel again: the drawing's cache first when needsRedraw.
  void redraw();
  void Resize() override;

  TviewPanel* panel = nullptr; // child
  Tview& view() const;
  // The screen corners of the image as last drawn, top left clockwise.
  double cornerX[4] = {}, cornerY[4] = {};

  bool dragging = false;
  bool needsRedraw = false;
  std::unique_ptr<TgobArray> fg;
  std::unique_ptr<Twic> wic;
  std::unique_ptr<TbmTriangle> bt;
  std::unique_ptr<Tbitmap> basebm, gBm;
  TRect dragBox;
  int32_t centreXi = 0, centreYi = 0, radiusi = 300;
  int32_t hit = 0; // 0 nothing (pan or click), 1 the turning circle, 5 the "drag" handle
  int32_t imageWid = 400;
  int32_t dragx = 0, dragy = 0;
  double wid = 0, hei = 0; // nominal size: the image's pixel size
  double x0 = 0, y0 = 0, px = 0, py = 0, rotation = 0, sppp = 0;
  double newscale = 0, zoomF = 0;
  int32_t opacity = 50;
  int32_t renderCount = 0; // renderings of the drawing's cache, for whoever watches
  TPoint zoomPt;
  Tbutton *plusBut = nullptr, *minusBut = nullptr;
  r_pick::TsaveFileButton* saveBut = nullptr;
  TZQevent onFinish, onCoord;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

private:
  void initView();
  void redrawG();
  void doDraw(Tview* v);
  void doMouseMove();
  void doMouseDown();
  void doMouseUp();
  void message(const std::string& text);
  void logPlaces();

  std::string fname, fdrafile;
  std::unique_ptr<Ttimer> wheeltimer, retiredTimer;
  int32_t pressx = 0, pressy = 0; // the press point, moved along by turning and sliding
  int32_t downx = 0, downy = 0;   // where the present drag began
};

class TcalibControl : public TZQcontrol {
public:
  explicit TcalibControl(Tcontrol* owner);
  ~TcalibControl() override;
  const char* ClassName() const override { return "TcalibControl"; }
  const char* moduleName() const override { return "r_dragCalibrate"; }

  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;
  void Resize() override;

  TdragCalibrate* dg = nullptr; // child
  TRect closeBox;
  int32_t hit = 0; // 1 while the pointer is over the close cross
  r_pick::TopenFileButton *vecBut = nullptr, *bmBut = nullptr;
  r_pick::TsaveFileButton* saveBut = nullptr;
  Tbutton *plusBut = nullptr, *minusBut = nullptr;
  TsliderLite* opacityBox = nullptr;
  std::string coordText; // the pointer's position as shown
  TZQevent onFinish;     // sender: the control, after a save or a click on the cross
  std::function<void(const std::string&)> onMessage;

private:
  TRect coordArea() const;
  void finishLater();
};

} // namespace korvane
