#pragma once
// The poster sheets panel (TposterPanel): how a page larger than the
// printer's paper splits into sheets, which sheets to print (chosen by
// clicking them), and the print jobs of the chosen sheets, each a one-page
// PDF of the paper's size with its part of the page centred and cut marks
// on its inner sides (writeSheetPdf, page/model/r_pageOutput.h).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "page/model/r_poster.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbutton;
class Tfurniture;
class Tpageitem;

class TposterPanel : public TZQcontrol {
public:
  explicit TposterPanel(Tcontrol* owner);
  ~TposterPanel() override;
  const char* ClassName() const override { return "TposterPanel"; }
  const char* moduleName() const override { return "r_posterPanel"; }

  // Lays the sheets out for the page, paper, trim and overlap and selects
  // every sheet; nothing without a root box.
  void update();
  void selectAll();
  void deselectAll();
  // The sheet under a panel point, or -1.
  int32_t sheetAt(int32_t x, int32_t y) const;
  void doMouseMove(int32_t x, int32_t y);
  void doMouseDown(int32_t x, int32_t y);
  // Prints the selected sheets `copies` times at `dpi`: each job's PDF is
  // written into the temporary folder and handed to `send`, then removed.
  // A job `send` refuses ends the printing: no further sheet or copy is
  // sent. False, `why` the printer's or the writer's message, then.
  bool printSelected(int32_t copies, double dpi, double printerDpi,
                     const std::function<bool(const std::string& pdf, std::string& why)>& send,
                     std::string& why);
  void Paint(Tcanvas& canvas) override;

  TposterData pd;
  int32_t hit = -1, lastHit = -1; // sheet under the mouse, sheet whose hint shows; -1 none
  TRect box;                      // the page in panel pixels
  std::vector<TRect> boxes;       // each sheet's printed area in panel pixels
  double ppmm = 0;                // panel pixels per page mm
  Tbutton *allBut = nullptr, *noneBut = nullptr, *printBut = nullptr; // not owned
  Tpageitem* root = nullptr;                  // the page's root box; not owned
  Tfurniture* furniture = nullptr;            // the page model; not owned
  double paperWidth = 210, paperHeight = 297; // mm, the paper as printed
  double trim = 5, overlap = 10;              // mm
  std::string hintText;                       // the hint of the sheet under the mouse

private:
  void captionPrint();
};

} // namespace korvane
