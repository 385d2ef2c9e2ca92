#pragma once
// The editor of the XYZ tile services (TrestCtrl): one row per service of
// "WMTS.ini", edited through a name box, a URL box and a zoom-level box, with
// new, delete, import and export. Every accepted keystroke changes its row at
// once; a name that is empty, holds a character that breaks the file, or
// equals another row's name without regard to case marks the name box
// invalid and leaves the row as it was; a URL that is not an http or https
// template marks the URL box invalid the same way. Closing (store) writes
// "WMTS.ini" through a temporary file renamed over it.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "web/ui/r_webEditFrame.h"
#include "web/r_wmtsServices.h"

namespace korvane {

class Tbutton;
class TcomboBox;
class Tedit;
class TlistBox;
namespace r_pick {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_pick

class TrestCtrl : public TwebEditFrame {
public:
  explicit TrestCtrl(Tcontrol* owner);
  ~TrestCtrl() override; // stores the list unless store() ran
  const char* ClassName() const override { return "TrestCtrl"; }
  const char* moduleName() const override { return "r_restCtrl"; }

  // Writes every row to `file` as a service file; false with `why`.
  bool saveAs(const std::string& file, std::string& why);
  // Appends the services of a file, names made unique; the number added, -1
  // when the file cannot be read. `refused` gets the services left out for
  // a template that is not http or https.
  int32_t load(const std::string& file, int32_t* refused = nullptr);
  // Writes "WMTS.ini"; false (the cause shown through onMessage) when it fails.
  bool store();
  // The row choices of the user, also for tests.
  void selectRow(int32_t index);
  void newService();
  void deleteService();
  // The name, URL or level box changed.
  void boxesChanged();
  void doClick(Tcontrol* sender) override;

  const std::vector<TwmtsService>& services() const { return rows; }
  std::string rowText(int32_t index) const;
  void Paint(Tcanvas& canvas) override;

  int32_t xdivide = 0;
  Tedit* urlEdit = nullptr;
  Tedit* nameEdit = nullptr;
  TlistBox* listBox = nullptr;
  TcomboBox* levelBox = nullptr;
  Tbutton* newBut = nullptr;
  Tbutton* delBut = nullptr;
  r_pick::TopenFileButton* importBut = nullptr;
  r_pick::TsaveFileButton* exportBut = nullptr;
  TZQevent onClose;
  // Shows a failure to the user; the program's message dialog by default.
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void refill(int32_t select);
  void enableBoxes();
  std::vector<TwmtsService> rows;
  bool loaded = false, stored = false, filling = false;
};

} // namespace korvane
