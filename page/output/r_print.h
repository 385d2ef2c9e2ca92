#pragma once
// The printer and paper access: the one process-wide printer object `print`
// (TPrint). It chooses and remembers the printer, reports the paper in mm,
// the resolution, the unprintable margins and the orientation, and sends
// page bitmaps and page PDFs as print jobs. Every job is one PDF of the
// paper's size. Without a print server or a printer it holds the "no
// printer" values (A4 portrait, 300 dpi) and jobs fail with "no printer".
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/pr_cups.h"

namespace korvane {

class TdibSection;

class TPrint {
public:
  TPrint();

  // The printer choice: the current printer's name, else the default's.
  std::string getPrinterName() const;
  std::string GetDefaultPrinter() const;
  // Selects `name` when a destination has it and stores the choice in
  // "current printer"; refresh in every case.
  void setPrinterName(const std::string& name);
  bool printerExists(const std::string& name) const;
  std::vector<std::string> printerNames() const;
  // Re-reads the current printer: paper, margins, resolution, orientation.
  void refresh();

  double getpaperwidth() const { return paperWidth; }
  double getpaperheight() const { return paperHeight; }
  double getleft() const { return landscape ? topmargin : leftmargin; }
  double gettop() const { return landscape ? leftmargin : topmargin; }
  void setlandscape(bool value);
  // The paper by its PWG name, and the resolution in dpi, of the current
  // printer; both stored per printer in "printers".
  bool setMedia(const std::string& mediaName);
  bool setResolution(int32_t value);
  void storePrinter();
  bool getStoredPrinter();
  std::string getPaperName() const;
  std::string getPaperShortName() const { return papershortname; }
  std::string getSizeString() const;
  int32_t px(double mm) const;

  // Sends the PDF file as one job with `copies`, the orientation, the paper
  // and the resolution; with `targetPDFfile` set the PDF is copied there
  // instead. False, `why` holding the printer's message.
  bool printPdf(const std::string& pdf, std::string& why);
  // One job of the page bitmap placed at the paper's top left corner at
  // widthMM x heightMM on a page of the paper's size.
  bool PrintPageBitmap(const TdibSection& bm, double widthMM, double heightMM, std::string& why);
  // One job of the bitmap centred on the paper inside `marginMM` at the
  // largest size that keeps its aspect.
  bool printBitmapFitted(const TdibSection& bm, double marginMM, std::string& why);

  int32_t dpi = 300;
  double dotsPermm = 300 / 25.4;
  double printdpmm = 300 / 25.4;
  double rawPaperWidth = 210, rawPaperHeight = 297;
  double paperWidth = 210, paperHeight = 297;
  double leftmargin = 0, topmargin = 0;
  bool landscape = false;
  uint16_t PaperSizeCode = 9;
  std::string printername;
  std::string papername, papershortname, papersize;
  std::string mediaName; // the PWG name of the paper used; empty: the printer's default
  std::vector<std::string> currentPrinterPaperNames;
  std::vector<int32_t> resolutions; // what the printer offers, dpi
  uint32_t MaximumBitmapSize = 200u * 1048576u;
  int32_t MaxDPI = 600;
  int32_t copies = 1;
  double Xstretch = 1, Ystretch = 1;
  std::string targetPDFfile;
  bool available = false; // a printer answered at the last refresh

private:
  bool writePagePdf(const TdibSection& bm, double x, double y, double w, double h,
                    std::string& why);
  int32_t chosenDpi = 0; // 0: the printer's default
};

// A printer's job options as section "printers" keeps them: the paper's
// PWG name (empty: none), the orientation (3 portrait, 4 landscape, 0 none)
// and the resolution in dpi (0: none).
struct TstoredPrinter {
  std::string media;
  int32_t orientation = 0;
  int32_t dpi = 0;
  bool operator==(const TstoredPrinter&) const = default;
};
// Reads "media=...;orientation-requested=...;printer-resolution=...dpi".
// Unknown keys and values that are not a PWG name, 3 or 4, or a whole
// number of 1 to 100000 dpi are left out.
TstoredPrinter parseStoredPrinter(const std::string& text);
// The text parseStoredPrinter reads back equal; the options left out are
// not written.
std::string storedPrinterText(const TstoredPrinter& stored);

// The platform code of a PWG paper name: A4 9 and the others the printer
// papers know; 0 for any other paper.
uint16_t paperSizeCodeOf(const std::string& pwgName);

// The printer object, created on first use.
TPrint& print();

} // namespace korvane
