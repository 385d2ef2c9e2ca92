#pragma once
// Choosers of a converter's coordinate system:
// - TepsgPanel: a drop-down of the EPSG database's systems ("code: name"),
//   the recently used codes first, and a "#" button to type a code number.
// - TprojPanelLite: the built-in systems plus "EPSG" over a TepsgPanel that
//   is active only for "EPSG"; it drives one converter directly.
// - TepsgPopup: a borderless modal window holding one TepsgPanel that
//   returns the chosen code.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbutton;
class TcomboBox;
class Tepsg2;
class TlatLong2;

// Added to a code to make the id of a recent row of the EPSG list; never
// part of a code.
constexpr int32_t epsgRecentOffset = 10000000;
// The type code of "EPSG" in the list of systems.
constexpr int32_t projTypeEpsg = 10000;

// The EPSG code that goes with a built-in projection type; -1 for a type
// that has none (EPSG itself and any other).
int32_t epsgOfProjType(int32_t projType);

class TepsgPanel : public TZQcontrol {
public:
  // Lists the systems of `epsg` (not owned; it outlives the panel).
  TepsgPanel(Tcontrol* owner, Tepsg2* epsg);
  ~TepsgPanel() override;
  const char* moduleName() const override { return "r_projChoose"; }

  // The chosen code: always a plain EPSG code.
  int32_t epsgCode() const { return fcode; }
  // Why the chosen code converts without a datum shift; empty when it has
  // one or none is known. Also the hint of the list.
  const std::string& shiftNote() const { return fshiftNote; }
  // Chooses the row of `value`; without one the first row, whose plain code
  // becomes the panel's code. Raises nothing. With no rows (no database)
  // the code stays `value`.
  void setCode(int32_t value);
  // Empties the list and fills it again, so that new recent codes show.
  void UpdateList();
  bool getEnabled() const;
  void setEnabled(bool value);
  // What "#" does with a confirmed number: a code of the database is chosen,
  // recorded as recent and reported; any other shows "EPSG code N not found"
  // and changes nothing.
  void chooseNumber(double value);
  // The user chose the list's selected row.
  void chooseRow();

  int32_t fcode = 0;
  Tepsg2* fepsg = nullptr; // not owned
  TcomboBox* epsgBox = nullptr;
  Tbutton* numBut = nullptr;
  TZQevent onChange; // after the user chose a code
  // Asks for a code number beside the "#" button; true with the number when
  // the user confirms. By default the program's number editor.
  std::function<bool(double& value)> onAskNumber = [this](double& value) {
    return askNumber(value);
  };
  // The program's number editor beside the "#" button, opened on the code.
  bool askNumber(double& value);
  // Shows a message to the user; yo unless set.
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override;

private:
  void fill();
  void doNumber();
  void drawRow(int32_t index, const TRect& rect, int32_t state);
  void noteShift();
  bool fenabled = true;
  std::string fshiftNote;
};

class TprojPanelLite : public TZQcontrol {
public:
  // Drives `ll` (not owned; may be none until setLL).
  TprojPanelLite(Tcontrol* owner, TlatLong2* ll);
  ~TprojPanelLite() override;
  const char* moduleName() const override { return "r_projChoose"; }

  TlatLong2* latLong() const { return fLL; }
  // Shows the converter's system: its row, and its EPSG code below.
  void setLL(TlatLong2* value);
  bool enabled() const { return fenabled; }
  void setenabled(bool value);
  // The user chose the selected row of the list of systems.
  void chooseProj();
  // The user chose a code in the EPSG chooser. A code the converter takes
  // as a built-in system of the list (27700 as "GB National Grid") selects
  // that system and turns the EPSG chooser off.
  void chooseEpsg();
  void Paint(Tcanvas& canvas) override;

  TlatLong2* fLL = nullptr; // not owned
  TepsgPanel* ep = nullptr;
  TcomboBox* projBox = nullptr;
  bool fenabled = true;
  TZQevent onChange; // after the user changed the system

protected:
  void Resize() override;

private:
  void showEpsgOf(int32_t type);
};

class TepsgPopup : public Tform {
public:
  TepsgPopup();
  ~TepsgPopup() override;
  const char* ClassName() const override { return "TepsgPopup"; }

  // The code shown when the window opens.
  void setCode(int32_t value) { fcode = value; }
  // The panel's code once it exists, else the code set.
  int32_t getCode() const;
  // Shows the window modally with its top-left corner at a screen point
  // over the codes of `epsg`; true when the user chose a code, false when a
  // click on the title strip or its close cross, or Escape, ended it.
  bool execute(Tepsg2* epsg, int32_t screenx, int32_t screeny);
  void Paint(Tcanvas& canvas) override;

  TepsgPanel* ep = nullptr; // made by execute, freed with the window
  int32_t fcode = 0;
  // Called once the window shows (tests send their input from here); by
  // default nothing: the user answers.
  std::function<void(TepsgPopup&)> onShown = [](TepsgPopup&) {};

protected:
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // Escape cancels as the close cross does; Return takes the list's chosen
  // row. While the list is dropped down both go to the list first.
  void KeyDown(uint16_t& key, TShiftState shift) override;
};

} // namespace korvane
