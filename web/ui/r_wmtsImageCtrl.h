#pragma once
// The XYZ tile-service image export (TwmtsImageCtrl): one service of
// "WMTS.ini" drawn into an off-screen view of a chosen projection, centre,
// resolution and size, saved as a BMP, TIFF or JPEG with its world file and
// ".prj". The last centre, resolution, size and projection are kept in the
// settings section "wmts". A service missing from "WMTS.ini" cannot be saved.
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
class TlatLong2;
class TprojPanelLite;
class Tview;

class TwmtsImageCtrl : public TwebEditFrame {
public:
  explicit TwmtsImageCtrl(Tcontrol* owner);
  ~TwmtsImageCtrl() override;
  const char* ClassName() const override { return "TwmtsImageCtrl"; }
  const char* moduleName() const override { return "r_wmtsImageCtrl"; }

  // The service name: its template and zoom limit are read from "WMTS.ini".
  void setName(const std::string& name);
  const std::string& service() const { return fname; }
  // Draws and saves the image with its world file and ".prj"; false, cause
  // in err(), when the service is unknown, the size is refused, tiles could
  // not be fetched or a file could not be written.
  bool saveImage(const std::string& filename);
  // Writes the settings of the last save.
  void writeSettings();
  void recalc();
  // Whether "Save image" may run (a known service and a size allowed).
  bool canSave() const;
  void doClick(Tcontrol* sender) override;
  void Paint(Tcanvas& canvas) override;

  std::string fname, url;
  int32_t zoomLimit = 19;
  bool known = false; // the service is in "WMTS.ini"
  std::unique_ptr<Tview> vw;
  std::unique_ptr<TlatLong2> latLong;
  TprojPanelLite* projBox = nullptr;
  Tedit* xedit = nullptr;
  Tedit* yedit = nullptr;
  Tedit* mpedit = nullptr;
  Tedit* widedit = nullptr;
  Tedit* heiEdit = nullptr;
  Tbutton* okBut = nullptr;
  Tbutton* extentBut = nullptr;
  TZQevent onClose;
  // How the target and the drawing are asked for (true with a file); the
  // picker by default.
  std::function<bool(std::string&file)> askTarget, askDrawing;
  // Shows the saved image; the image preview by default.
  std::function<void(const std::string& file)> showPreview;
  // Shows a failure; the program's message dialog by default.
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override;
};

} // namespace korvane
