#pragma once
// The WMS image export (TwmsTileCtrl): an area of one layer of the service
// of a ".wms" file, downloaded as squares of `edge` pixels in a format the
// server offers for GetMap (GeoTIFF or TIFF, else PNG, else JPEG), then
// joined into one georeferenced BMP, TIFF or JPEG with its world file and
// ".prj", or built into a zoomable ".ZQtiles" set. A square that cannot be
// fetched, or Escape in the download window, fails the whole export with a
// message and leaves the target untouched. The squares live in a private
// temporary folder made for the run and removed on every path.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/ui/r_webEditFrame.h"

namespace korvane {

class Tbutton;
class Tedit;
class TlistBox;
class Twms2;
class TwmsLayer2;

class TwmsTileCtrl : public TwebEditFrame {
public:
  explicit TwmsTileCtrl(Tcontrol* owner);
  ~TwmsTileCtrl() override;
  const char* ClassName() const override { return "TwmsTileCtrl"; }
  const char* moduleName() const override { return "r_wmsTileCtrl"; }

  // Reads the ".wms" file and the server's capabilities and fills the lists.
  void setName(const std::string& wmsFile);
  void setSingle(bool value) { asSingle = value; }
  bool asSingleImage() const { return asSingle; }
  // The choices of the user, also for tests.
  void chooseLayer(int32_t index);
  void chooseProj(int32_t index);
  void recalc();
  // Whether "Save as" may run.
  bool canSave() const;
  // "INVALID SETTINGS" for a box of no pixels, "TOO LARGE" over a limit,
  // else empty.
  std::string statusText() const;
  // The export; false, cause in err(), with the target untouched.
  bool saveAs(const std::string& filename);
  void doClick(Tcontrol* sender) override;
  void Paint(Tcanvas& canvas) override;

  std::string fname;
  std::unique_ptr<Twms2> wms;
  TwmsLayer2* lay = nullptr;
  int32_t cols = 0, rows = 0;
  int32_t EPSGcode = 0;
  int32_t decplaces = 0;
  int32_t tileLimit = 200;
  int32_t pixLimit = 9000000;
  int64_t px = 0, py = 0;
  TlistBox* layerList = nullptr;
  TlistBox* projList = nullptr;
  Tedit* xedit = nullptr;
  Tedit* yedit = nullptr;
  Tedit* wedit = nullptr;
  Tedit* hedit = nullptr;
  Tedit* mpEdit = nullptr;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double xc = 0, yc = 0, mp = 0, wid = 0, hei = 0;
  double x1d = 0, y1d = 0, x2d = 0, y2d = 0;
  Tbutton* saveBut = nullptr;
  Tbutton* extentBut = nullptr;
  bool asSingle = true;
  int32_t edge = 500;
  TZQevent onClose;
  std::string lastTempDir; // the last run's temporary folder (gone after it)
  std::function<bool(std::string&file)> askTarget, askDrawing;
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override;

private:
  void showValues();
  bool fsetting = false;
  bool laidOut = false;
};

} // namespace korvane
