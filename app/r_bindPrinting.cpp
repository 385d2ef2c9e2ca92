// The printer object bound where the page model, the print panel, the
// raster manager and the Map tab meet the printer.
#include "app/r_bindPrinting.h"

#include <string>

#include "app/r_printerSetup.h"
#include "foundation/r_base.h"
#include "page/design/r_printPanel.h"
#include "page/model/r_furniture.h"
#include "page/output/r_print.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"

namespace korvane {

bool printMapImage(TdibSection& bm) {
  std::string why;
  TPrint& p = print();
  p.copies = 1;
  if (p.printBitmapFitted(bm, 10, why)) {
    log("map printed on " + p.printername);
    return true;
  }
  log("map not printed: " + why);
  os.seterr(why);
  return false;
}

void bindPrintingHooks() {
  static bool bound = false;
  if (bound) return;
  bound = true;
  Tfurniture::paperWidthMM = [] { return print().rawPaperWidth; };
  Tfurniture::paperHeightMM = [] { return print().rawPaperHeight; };
  Tfurniture::bitmapLimit = [] { return int64_t(print().MaximumBitmapSize); };
  Tfurniture::printBitmap = [](TdibSection& bm, const std::string& target, double, double widthMM,
                               double heightMM, std::string& why) {
    TPrint& p = print();
    if (!target.empty()) {
      if (!p.printerExists(target)) {
        why = "no printer called " + target;
        return false;
      }
      p.setPrinterName(target);
    }
    // The paper turns to the page, as the Page tab turns it before its
    // print panel: a landscape page on portrait paper would lose its right
    // part.
    if ((widthMM > heightMM) != p.landscape) p.setlandscape(widthMM > heightMM);
    p.copies = 1;
    return p.PrintPageBitmap(bm, widthMM, heightMM, why);
  };
  getBitman().printerLimit = [] { return int64_t(print().MaximumBitmapSize); };
  TprintPanel::getPrinter = [](TprinterInfo& info) {
    TPrint& p = print();
    p.refresh();
    info = TprinterInfo{};
    info.name = p.available ? p.printername : std::string();
    info.paperName = p.getPaperName();
    info.sizeText = p.getSizeString();
    info.paperWidth = p.paperWidth;
    info.paperHeight = p.paperHeight;
    info.dpi = p.dpi;
    info.landscape = p.landscape;
    return p.available;
  };
  TprintPanel::setLandscape = [](bool landscape) { print().setlandscape(landscape); };
  TprintPanel::setUpPrinter = [] { return showPrinterSetup(print()); };
  TprintPanel::sendJob = [](const std::string& pdf, std::string& why) {
    TPrint& p = print();
    p.copies = 1;
    return p.printPdf(pdf, why);
  };
}

} // namespace korvane
