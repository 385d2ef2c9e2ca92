#pragma once
// The Web Map Services section of the Utilities tab: its side menu
// (TwmsPanel) opens the ".wms" file editor (TwmsEdit), the WMS image export,
// the XYZ service editor and the XYZ image export, each a pop-out placed on
// the panel's owner at the point of the click. The editor fetches the
// server's capabilities when Enter is pressed in its address box or
// "Refresh layers" is clicked, never per keystroke.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/ui/r_webEditFrame.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class Tbutton;
class TlistBox;
class Tmemo;
class TrestCtrl;
class TwmsLayer2;
class TwmsTileCtrl;
class TwmtsImageCtrl;
class Twms2;
class TwmsUrlEdit;

class TwmsEdit : public TwebEditFrame {
public:
  explicit TwmsEdit(Tcontrol* owner);
  ~TwmsEdit() override;
  const char* ClassName() const override { return "TwmsEdit"; }
  const char* moduleName() const override { return "r_wmsCtrl"; }

  // Shows the service's address and named layers and selects `layer`.
  void setWms(Twms2* service, TwmsLayer2* layer);
  // Fetches the capabilities of the address in the box (Enter).
  void addressEntered();
  // Fetches them again, keeping the chosen layer while its title is offered.
  void refresh();
  // Writes the file under the service's name; without one, as saveAs.
  void save();
  void saveAs();
  // Writes the ".wms" file; false with the cause shown through onMessage.
  bool writeFile(const std::string& filename);
  void chooseLayer(int32_t index);
  void doClick(Tcontrol* sender) override;
  void Paint(Tcanvas& canvas) override;

  Twms2* fwms = nullptr;      // not owned
  TwmsLayer2* flay = nullptr; // of fwms
  TwmsUrlEdit* urlEdit = nullptr;
  Tbutton* refreshBut = nullptr;
  Tbutton* saveBut = nullptr;
  Tbutton* saveAsBut = nullptr;
  TlistBox* layerBox = nullptr;
  Tmemo* memo = nullptr;
  TZQevent onChange, onClose;
  // How a file name to save under is asked for; the save picker by default.
  std::function<bool(std::string& file)> askSaveName;
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override;

private:
  void fillLayers();
};

class TwmsPanel : public Tsidemenu {
public:
  // `host` gets the pop-outs (the panel's owner, the Utilities page).
  TwmsPanel(Tcontrol* owner, Tcontrol* host);
  ~TwmsPanel() override;
  const char* ClassName() const override { return "TwmsPanel"; }
  const char* moduleName() const override { return "r_wmsCtrl"; }

  // Runs the chosen row: top row `top`, sub-row id `id`, file `value`,
  // at the screen point (sx, sy).
  void runRow(int32_t top, int32_t id, const std::string& value, int32_t sx, int32_t sy);
  // Fills row 5's sub-menu with the services.
  void doPopulate(Tcontrol* row);
  // Closes every pop-out (stored first) and clears the highlight.
  void doClose();

  Tcontrol* host = nullptr;
  std::string fname;
  std::unique_ptr<Twms2> wms;
  std::unique_ptr<TwmsEdit> edit;
  std::unique_ptr<TwmsTileCtrl> tileCtrl;
  std::unique_ptr<TrestCtrl> rc;
  std::unique_ptr<TwmtsImageCtrl> wmtsCtrl;
  int32_t priorTopId = 0;
  // How a ".wms" file is asked for at a screen point; the open picker by default.
  std::function<bool(int32_t sx, int32_t sy, std::string& file)> askWmsFile;

private:
  void place(Tcontrol* c, int32_t sx, int32_t sy);
  void closeLater();
  bool closing = false;
};

} // namespace korvane
