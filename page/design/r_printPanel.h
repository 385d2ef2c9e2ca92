#pragma once
// The Page tab's "Print" panel (TprintPanel): the current printer and
// paper, orientation, quality and copies; a page larger than the paper
// prints as poster sheets chosen on the sheet panel. Every job is a
// one-page PDF of the paper's size (printPageJobs, page/model/r_pageOutput.h)
// handed to the printer access.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbutton;
class TcheckBox;
class TcomboBox;
class Tedit;
class Tfurniture;
class Tpageitem;
class TposterPanel;
class TsideItem;

// What the printer access tells of the current printer.
struct TprinterInfo {
  std::string name;                           // empty: no printer
  std::string paperName;                      // the paper and its orientation in brackets
  std::string sizeText;                       // the paper size as the units write it
  double paperWidth = 210, paperHeight = 297; // mm, as printed (landscape swaps them)
  double dpi = 0;                             // the device's horizontal dots per inch
  bool landscape = false;
};

class TprintPanel : public TZQcontrol {
public:
  explicit TprintPanel(Tcontrol* owner);
  ~TprintPanel() override;
  const char* ClassName() const override { return "TprintPanel"; }
  const char* moduleName() const override { return "r_printPanel"; }

  // Re-reads the printer, rebuilds the quality list, decides poster mode,
  // lays the sheets out again and sets the panel's height; nothing before
  // `si` is set.
  void refreshDpi();
  // The section opened or the Page tab re-entered: refreshDpi.
  void reenter();
  void doClick(void* sender);
  // Prints `copies` copies at `dpi` under the busy window; a refused job
  // is shown in the message dialog and ends the printing. False then.
  bool print();
  void Paint(Tcanvas& canvas) override;

  // The printer access, bound with it in app/: the current printer (false
  // without one), the orientation, the set-up dialog (true when a printer
  // was confirmed) and a job (a PDF file; false with the printer's message).
  static std::function<bool(TprinterInfo& info)> getPrinter;
  static std::function<void(bool landscape)> setLandscape;
  static std::function<bool()> setUpPrinter;
  static std::function<bool(const std::string& pdf, std::string& why)> sendJob;

  int32_t copies = 1;
  int32_t dpi = 200;
  TsideItem* si = nullptr;
  TposterPanel* posterPanel = nullptr;
  Tbutton *printBut = nullptr, *editBut = nullptr, *allBut = nullptr, *noneBut = nullptr;
  TcheckBox* landBox = nullptr;
  bool fposterMode = false;
  TcomboBox *copiesBox = nullptr, *dpiBox = nullptr;
  Tedit *trimEdit = nullptr, *overLapEdit = nullptr;
  Tpageitem* root = nullptr;       // not owned
  Tfurniture* furniture = nullptr; // not owned; holds the trim and overlap
  TprinterInfo printer;            // as last read
  std::string lastMessage;         // the last message shown; empty for none

protected:
  void Resize() override;

private:
  void takeTrim(Tedit* edit);
  // Where the lists and poster sheets lie in the window (the sheets in the
  // poster panel), for the log.
  void logPlaces();
};

} // namespace korvane
