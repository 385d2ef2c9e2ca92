// The printer object over the platform's CUPS access.
#include "page/output/r_print.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "page/output/r_pdf.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr double kPtPerMM = 72.0 / 25.4;

std::string fmtMM(double v) {
  return fixedText(v, 0);
}

} // namespace

uint16_t paperSizeCodeOf(const std::string& pwg) {
  static const struct {
    const char* prefix;
    uint16_t code;
  } kCodes[] = {{"na_letter_", 1}, {"na_ledger_", 4}, {"na_legal_", 5}, {"iso_a3_", 8},
                {"iso_a4_", 9},    {"iso_a5_", 11},   {"iso_a2_", 66},  {"iso_a6_", 70},
                {"na_tabloid", 3}, {"iso_b5_", 34}};
  for (const auto& c : kCodes)
    if (pwg.rfind(c.prefix, 0) == 0) return c.code;
  return 0;
}

TPrint::TPrint() {
  const int32_t mb = settings().readInteger("settings", "max printer bitmap size", 200);
  MaximumBitmapSize = uint32_t(std::clamp(mb, 1, 4000)) * 1048576u;
  MaxDPI = std::clamp(settings().readInteger("settings", "max printer dpi", 600), 60, 9600);
  printername = settings().readString("settings", "current printer", "");
  if (!printername.empty()) getStoredPrinter();
  refresh();
}

std::vector<std::string> TPrint::printerNames() const {
  std::vector<std::string> names;
  std::string def, why;
  cupsDestinations(names, def, why);
  return names;
}

std::string TPrint::GetDefaultPrinter() const {
  std::vector<std::string> names;
  std::string def, why;
  cupsDestinations(names, def, why);
  if (def.empty() && !names.empty()) def = names.front();
  return def;
}

std::string TPrint::getPrinterName() const {
  if (!printername.empty() && printerExists(printername)) return printername;
  return GetDefaultPrinter();
}

bool TPrint::printerExists(const std::string& name) const {
  for (const std::string& n : printerNames())
    if (n == name) return true;
  return false;
}

void TPrint::setPrinterName(const std::string& name) {
  if (printerExists(name)) {
    if (name != printername) {
      printername = name;
      mediaName.clear();
      chosenDpi = 0;
      getStoredPrinter();
    }
    settings().writestring("settings", "current printer", name);
  }
  refresh();
}

void TPrint::refresh() {
  TprintDest d;
  std::string why;
  const std::string name = getPrinterName();
  available = !name.empty() && cupsDestInfo(name, d, why);
  if (!available) {
    // The "no printer" values.
    d = TprintDest{};
    d.media.name = "iso_a4_210x297mm";
    d.media.widthMM = 210;
    d.media.heightMM = 297;
    d.dpi = 300;
  } else {
    // A paper or resolution the printer no longer offers is dropped: the
    // job would ask for it.
    TprintMedia m;
    if (!mediaName.empty() && cupsDestMedia(name, mediaName, m, why))
      d.media = m;
    else
      mediaName.clear();
    if (std::find(d.resolutions.begin(), d.resolutions.end(), chosenDpi) != d.resolutions.end())
      d.dpi = chosenDpi;
    else
      chosenDpi = 0;
  }
  if (available) printername = d.name;
  resolutions = d.resolutions;
  dpi = std::clamp(d.dpi, 1, 100000);
  dotsPermm = dpi / 25.4;
  printdpmm = dotsPermm;
  rawPaperWidth = std::round(std::min(d.media.widthMM, d.media.heightMM) * 10) / 10;
  rawPaperHeight = std::round(std::max(d.media.widthMM, d.media.heightMM) * 10) / 10;
  if (rawPaperWidth <= 0 || rawPaperHeight <= 0) {
    rawPaperWidth = 210;
    rawPaperHeight = 297;
  }
  leftmargin = d.media.leftMM;
  topmargin = d.media.topMM;
  paperWidth = landscape ? rawPaperHeight : rawPaperWidth;
  paperHeight = landscape ? rawPaperWidth : rawPaperHeight;
  PaperSizeCode = paperSizeCodeOf(d.media.name);
  currentPrinterPaperNames.clear();
  for (const TprintMedia& m : d.mediaList) currentPrinterPaperNames.push_back(m.name);
  papershortname = d.media.name;
  papername = getPaperName();
  papersize = getSizeString();
}

void TPrint::setlandscape(bool value) {
  landscape = value;
  refresh();
}

bool TPrint::setMedia(const std::string& name) {
  TprintMedia m;
  std::string why;
  if (!available || !cupsDestMedia(printername, name, m, why)) return false;
  mediaName = m.name;
  refresh();
  return true;
}

bool TPrint::setResolution(int32_t value) {
  for (int32_t r : resolutions)
    if (r == value) {
      chosenDpi = value;
      refresh();
      return true;
    }
  return false;
}

void TPrint::storePrinter() {
  if (printername.empty()) return;
  TstoredPrinter stored;
  stored.media = mediaName.empty() ? papershortname : mediaName;
  stored.orientation = landscape ? 4 : 3;
  stored.dpi = dpi;
  settings().writestring("printers", printername, storedPrinterText(stored));
}

bool TPrint::getStoredPrinter() {
  const std::string text = settings().readString("printers", printername, "");
  if (text.empty()) return false;
  const TstoredPrinter stored = parseStoredPrinter(text);
  if (!stored.media.empty()) {
    TprintMedia m;
    std::string why;
    if (cupsDestMedia(printername, stored.media, m, why)) mediaName = m.name;
  }
  if (stored.orientation != 0) landscape = stored.orientation == 4;
  if (stored.dpi > 0) chosenDpi = stored.dpi;
  return true;
}

namespace {

// A PWG media name: lower-case letters, digits, '_', '.' and '-', at most
// 255 of them.
bool pwgMediaName(const std::string& s) {
  if (s.empty() || s.size() > 255) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'))
      return false;
  return true;
}

} // namespace

TstoredPrinter parseStoredPrinter(const std::string& text) {
  TstoredPrinter out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "media") {
      if (pwgMediaName(value)) out.media = value;
    } else if (key == "orientation-requested") {
      if (value == "3" || value == "4") out.orientation = value[0] - '0';
    } else if (key == "printer-resolution") {
      const std::string digits = value.size() > 3 && value.compare(value.size() - 3, 3, "dpi") == 0
                                     ? value.substr(0, value.size() - 3)
                                     : value;
      int32_t dpi = 0;
      const char* b = digits.data();
      const char* e = b + digits.size();
      const auto [ptr, ec] = std::from_chars(b, e, dpi);
      if (!digits.empty() && digits[0] != '-' && ec == std::errc() && ptr == e && dpi >= 1 &&
          dpi <= 100000)
        out.dpi = dpi;
    }
  }
  return out;
}

std::string storedPrinterText(const TstoredPrinter& stored) {
  std::string text;
  auto add = [&](const std::string& item) { text += (text.empty() ? "" : ";") + item; };
  if (pwgMediaName(stored.media)) add("media=" + stored.media);
  if (stored.orientation == 3 || stored.orientation == 4)
    add("orientation-requested=" + std::to_string(stored.orientation));
  if (stored.dpi >= 1 && stored.dpi <= 100000)
    add("printer-resolution=" + std::to_string(stored.dpi) + "dpi");
  return text;
}

std::string TPrint::getPaperName() const {
  std::string name = papershortname.empty() ? std::string("paper") : papershortname;
  return name + " (" + (landscape ? "landscape" : "portrait") + ")";
}

std::string TPrint::getSizeString() const {
  return fmtMM(paperWidth) + " mm x " + fmtMM(paperHeight) + " mm";
}

int32_t TPrint::px(double mm) const {
  return int32_t(std::lround(mm * dotsPermm));
}

bool TPrint::printPdf(const std::string& pdf, std::string& why) {
  if (!targetPDFfile.empty()) {
    std::string cause;
    if (platform::copyFileReplacing(pdf, targetPDFfile, cause)) return true;
    why = "cannot write " + targetPDFfile + ": " + cause;
    return false;
  }
  refresh();
  if (!available) {
    why = "no printer";
    return false;
  }
  TprintJobOptions o;
  o.title = "Korvane page";
  o.copies = copies;
  o.landscape = landscape;
  o.media = mediaName;
  o.dpi = chosenDpi;
  return cupsPrintPdf(printername, pdf, o, why);
}

bool TPrint::writePagePdf(const TdibSection& bm, double x, double y, double w, double h,
                          std::string& why) {
  const std::string file = cupsJobFile();
  if (file.empty()) {
    why = "cannot make a file for the print job";
    return false;
  }
  TPDF pdf;
  pdf.FileName = file;
  pdf.BeginDoc(paperWidth, paperHeight);
  bool ok = pdf.DrawBitmapAt(x * kPtPerMM, y * kPtPerMM, w * kPtPerMM, h * kPtPerMM, bm);
  ok = pdf.EndDoc() && ok;
  if (!ok) why = pdf.err().empty() ? std::string("cannot write the print job") : pdf.err();
  if (ok) ok = printPdf(file, why);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return ok;
}

bool TPrint::PrintPageBitmap(const TdibSection& bm, double widthMM, double heightMM,
                             std::string& why) {
  if (!(widthMM > 0) || !(heightMM > 0) || bm.width() <= 0 || bm.height() <= 0) {
    why = "nothing to print";
    return false;
  }
  const double w = widthMM * Xstretch, h = heightMM * Ystretch;
  return writePagePdf(bm, 0, paperHeight - h, w, h, why);
}

bool TPrint::printBitmapFitted(const TdibSection& bm, double marginMM, std::string& why) {
  const double boxW = paperWidth - 2 * marginMM, boxH = paperHeight - 2 * marginMM;
  if (bm.width() <= 0 || bm.height() <= 0 || !(boxW > 0) || !(boxH > 0)) {
    why = "nothing to print";
    return false;
  }
  const double s = std::min(boxW / bm.width(), boxH / bm.height());
  const double w = bm.width() * s, h = bm.height() * s;
  return writePagePdf(bm, (paperWidth - w) / 2, (paperHeight - h) / 2, w, h, why);
}

TPrint& print() {
  static std::unique_ptr<TPrint> object;
  if (!object) object = std::make_unique<TPrint>();
  return *object;
}

} // namespace korvane
