#pragma once
// The calibration panels of the Bitmaps section. TcalibPanel calibrates a
// scan from points whose ground coordinates are known: two points (a turned
// calibrated copy), a point and a distance (the image itself, north up) or
// four points near the corners (a rectified copy); its TdetailPanel shows the
// image magnified about the current point, and dragging the picture there
// places the point to the pixel. TcalibOptions calibrates an image from its
// known left, right and bottom edges. Every panel finishes only after its
// files were written; a refusal or a failed write is shown and the panel
// stays open.
//
// Main thread only. onFinish is raised through a 10 ms delayed call, since
// its handler frees the panel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "utilities/bitmap/r_bmOperations.h"
#include "view/r_viewPanel.h"

namespace korvane {

class Tbitmap;
class Tbutton;
class Tedit;
class TimageOb;
class Tview;

constexpr int32_t ubit_calib_two = 1, ubit_calib_distance = 2, ubit_calib_scale = 3,
                  ubit_calib_extent = 4, ubit_calib_four = 5, ubit_calib_vec = 6;

class TdetailPanel : public TZQcontrol {
public:
  explicit TdetailPanel(Tcontrol* owner);
  ~TdetailPanel() override;
  const char* ClassName() const override { return "TdetailPanel"; }
  const char* moduleName() const override { return "r_calibPanel"; }

  TimageOb* io() const { return fio; }
  void setio(TimageOb* value);
  // Centres the magnified picture on a world point of the image.
  void setCentre(double x, double y);
  void redraw();
  void Paint(Tcanvas& canvas) override;
  Tview& view() { return *vw; }

  std::unique_ptr<Tbitmap> bm; // 24-bit picture of the panel's size
  bool dragging = false;
  TimageOb* fio = nullptr; // not owned
  double ppp = 4.0;        // screen pixels per image pixel
  std::unique_ptr<Tview> vw;
  TZQevent onChange;            // after a drag: newx, newy hold the chosen point
  double newx = 0, newy = 0;    // world position now under the crosshair
  int32_t downx = 0, downy = 0; // pixel of the press
  int32_t curx = 0, cury = 0;   // pixel of the pointer

private:
  void doResize();
};

class TcalibPanel : public TZQcontrol {
public:
  explicit TcalibPanel(Tcontrol* owner);
  ~TcalibPanel() override;
  const char* ClassName() const override { return "TcalibPanel"; }
  const char* moduleName() const override { return "r_calibPanel"; }

  int32_t option() const { return foption; }
  void setOption(int32_t value);
  int32_t stage() const { return fstage; }
  void setStage(int32_t value);
  // Shows the current point in the fields and the detail view.
  void update();
  // Every control's event; nullptr does nothing.
  void doClick(void* sender);
  // Methods 1 and 5: writes the calibrated copy. Method 2: calibrates
  // `filename` in place (the name is not used). False, the cause shown,
  // when the points give no calibration or a file could not be written.
  bool saveAs(const std::string& target);
  bool calibrateInPlace();
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TviewPanel* vp = nullptr; // the section's preview, not owned
  int32_t foption = 0;
  int32_t fstage = 0;
  TdetailPanel* dp = nullptr; // child
  Tview* viewBm = nullptr;    // the image's own pixel view, not owned
  int32_t screenx = 0, screeny = 0;
  double distance = 0; // method 2: metres from A to B
  double scale = 0;    // method 3
  Tedit *xedit = nullptr, *yedit = nullptr, *distEdit = nullptr;
  Tbutton *finishBut = nullptr, *cancelBut = nullptr;
  TcalPoint cp[4];
  TZQevent onFinish; // sender: the panel; raised 10 ms after finishing or cancelling
  std::string filename;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void message(const std::string& text);
  void finishLater();
  // The metres per pixel of A and B lying `ground` metres apart; false, the
  // cause shown, without an image, with A and B on one pixel or a ground
  // distance that is not above 0 (`groundCause` says what to mend).
  bool scaleAB(double ground, const char* groundCause, double& mp);
  bool wholeImage(std::unique_ptr<Tbitmap>& bm);
  bool twoPoints(const std::string& target);
  bool fourPoints(const std::string& target);
};

class TcalibOptions : public TZQcontrol {
public:
  explicit TcalibOptions(Tcontrol* owner);
  ~TcalibOptions() override;
  const char* ClassName() const override { return "TcalibOptions"; }
  const char* moduleName() const override { return "r_calibPanel"; }

  // The buttons and the fields' changes; nullptr checks the fields.
  void doClick(void* sender);
  // Writes the world file and the calibration block of `filename` from the
  // fields; false, the cause shown, when nothing could be calibrated.
  bool finish();
  void doResize();
  void Paint(Tcanvas& canvas) override;

  double x1 = 0, y1 = 0, x2 = 0; // left, bottom and right edges in metres
  Tedit *x1edit = nullptr, *x2edit = nullptr, *y1edit = nullptr;
  Tbutton *cancelBut = nullptr, *finishBut = nullptr;
  TZQevent onFinish;
  std::string filename;
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void message(const std::string& text);
};

// The Bitmaps section's point preview: the view panel's picture, then the
// calibration points painted over it by onPaintPoints.
class TpointPreview : public TviewPanel {
public:
  explicit TpointPreview(Tcontrol* owner) : TviewPanel(owner) {}
  const char* ClassName() const override { return "TpointPreview"; }
  void Paint(Tcanvas& canvas) override {
    TviewPanel::Paint(canvas);
    if (onPaintPoints) onPaintPoints(canvas);
  }
  std::function<void(Tcanvas&)> onPaintPoints;
};

// Writes the world file and the calibration block of an image file whose
// bottom-left corner is (x1, y1) with mp metres per pixel, and updates it
// in the image manager; false with why naming the file.
bool calibrateFile(const std::string& filename, int32_t width, int32_t height, double x1, double y1,
                   double mp, std::string& why);

// The pixel size of an image file: from the image manager when it is open
// there, else from its header. False when neither knows it.
bool imagePixelSize(const std::string& filename, int32_t& width, int32_t& height);

} // namespace korvane
