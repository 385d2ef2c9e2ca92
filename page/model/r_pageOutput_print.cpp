// Print jobs of the page. Operations: writeSheetPdf, printPageJobs, posterSettingsValid,
// printQualities, printQuality, printPosterMode, printImageMegabytes.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_os_files.h"
#include "page/model/r_furniture.h"
#include "page/model/r_pageOutput.h"
#include "page/output/r_pdf.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_sysinfo.h"

namespace korvane {

namespace {

constexpr double kJobPointsPerMM = 72 / 25.4;
constexpr int32_t kCutMarkGrey = 0xA0A0A0; // (160, 160, 160)
constexpr double kCutMarkGapMM = 2, kCutMarkReachMM = 10;

bool jobFinite(double v) {
  return std::isfinite(v);
}

} // namespace

bool writeSheetPdf(Tfurniture& f, const TsheetJob& job, std::string& why) {
  const paneRec& s = job.sheet;
  const double pageW = f.root ? f.root->fwidth : 0, pageH = f.root ? f.root->fheight : 0;
  if (!(job.dpi > 0) || !jobFinite(job.dpi) || !(job.printerDpi > 0) ||
      !jobFinite(job.printerDpi)) {
    why = "the print quality is not a positive number of dots per inch";
    return false;
  }
  if (!(job.paperWidth > 0) || !(job.paperHeight > 0) || !jobFinite(job.paperWidth) ||
      !jobFinite(job.paperHeight)) {
    why = "the paper has no size";
    return false;
  }
  const double eps = 1e-6;
  if (!(s.left2 >= -eps && s.right2 <= pageW + eps && s.bottom2 >= -eps && s.top2 <= pageH + eps &&
        s.right2 > s.left2 && s.top2 > s.bottom2)) {
    why = "the part of the page to print lies outside the page or has no size";
    return false;
  }
  // The part's pixels in the image of the whole page at the quality.
  const double p = job.dpi / 25.4;
  const int32_t width = int32_t(std::clamp(std::nearbyint(pageW * p), 1.0, 2147483647.0));
  const int32_t height = pageImageHeight(f, width);
  const double py = height / pageH; // rows per mm down the page
  const int32_t x0 = std::clamp(int32_t(std::lround(s.left2 * p)), 0, width - 1);
  const int32_t x1 = std::clamp(int32_t(std::lround(s.right2 * p)), x0 + 1, width);
  const int32_t y0 = std::clamp(int32_t(std::lround((pageH - s.top2) * py)), 0, height - 1);
  const int32_t y1 = std::clamp(int32_t(std::lround((pageH - s.bottom2) * py)), y0 + 1, height);

  TPDF pdf;
  pdf.FileName = job.filename;
  pdf.TITLE = "print";
  pdf.BeginDoc(job.paperWidth, job.paperHeight);
  if (!pdf.BeginImage(x1 - x0, y1 - y0)) {
    why = pdf.err();
    return false;
  }
  TdibSection part;
  const auto sink = [&](const TdibSection& band, int32_t, std::string& e) {
    if ((part.width() != x1 - x0 || part.height() != band.height()) &&
        !part.create(x1 - x0, band.height(), 24)) {
      e = "no memory for a band of the sheet";
      return false;
    }
    for (int32_t r = 0; r < band.height(); ++r)
      std::copy_n(band.scanLine(r) + size_t(x0) * 3, size_t(x1 - x0) * 3, part.scanLine(r));
    if (pdf.ImageRows(part)) return true;
    e = pdf.err();
    return false;
  };
  if (!renderPageRows(f, width, y0, y1, kPageBandBytes, sink, why)) return false;
  // The part centred on the paper, in points from the paper's lower left
  // corner; PDF pages have no unprintable margin to take off.
  const double W = s.right2 - s.left2, H = s.top2 - s.bottom2;
  const double L = (job.paperWidth - W) / 2, B = (job.paperHeight - H) / 2;
  const double R = L + W, T = B + H;
  const double k = kJobPointsPerMM;
  if (!pdf.EndImage(L * k, B * k, W * k, H * k)) {
    why = pdf.err();
    return false;
  }
  // The trim rectangle: the sheet's own area on the paper.
  const double tL = L + (s.left - s.left2), tR = R - (s.right2 - s.right);
  const double tT = T - (s.top2 - s.top), tB = B + (s.bottom - s.bottom2);
  const double lw = 72 / job.printerDpi, gap = kCutMarkGapMM, reach = kCutMarkReachMM;
  auto line = [&](double ax, double ay, double bx, double by) {
    pdf.DrawLineAt(ax * k, ay * k, bx * k, by * k, lw, kCutMarkGrey);
  };
  auto across = [&](double y) {
    line(L - reach, y, L - gap, y);
    line(R + gap, y, R + reach, y);
  };
  auto down = [&](double x) {
    line(x, T + gap, x, T + reach);
    line(x, B - reach, x, B - gap);
  };
  if (job.innerTop) across(T), across(tT);
  if (job.innerBottom) across(B), across(tB);
  if (job.innerLeft) down(L), down(tL);
  if (job.innerRight) down(R), down(tR);
  if (!pdf.EndDoc()) {
    why = pdf.err();
    return false;
  }
  return true;
}

bool printPageJobs(Tfurniture& f, const TposterData* sheets, int32_t copies, double dpi,
                   double printerDpi, double paperW, double paperH,
                   const std::function<bool(const std::string& pdf, std::string& why)>& send,
                   std::string& why) {
  if (!f.root) {
    why = "there is no page to print";
    return false;
  }
  std::string t = osFiles().tempdir();
  if (t.empty()) t = "/tmp/";
  const std::string folder = platform::makePrivateFolder(t + "korvane-print-");
  if (folder.empty()) {
    why = "no private temporary folder for the print jobs";
    return false;
  }
  paneRec whole;
  whole.left = whole.left2 = whole.bottom = whole.bottom2 = 0;
  whole.right = whole.right2 = f.root->fwidth;
  whole.top = whole.top2 = f.root->fheight;
  whole.isBottom = whole.isRight = true;
  const int32_t count = sheets ? sheets->count() : 1;
  bool ok = true;
  for (int32_t c = 0; ok && c < copies; ++c)
    for (int32_t i = 0; ok && i < count; ++i) {
      if (sheets && !sheets->getSel(i)) continue;
      const paneRec s = sheets ? sheets->getItem(i) : whole;
      TsheetJob job;
      job.paperWidth = paperW;
      job.paperHeight = paperH;
      job.dpi = dpi;
      job.printerDpi = printerDpi;
      job.sheet = s;
      job.innerTop = s.rownum > 0;
      job.innerBottom = !s.isBottom;
      job.innerLeft = s.colnum > 0;
      job.innerRight = !s.isRight;
      job.filename = folder + "/sheet" + std::to_string(i + 1) + ".pdf";
      ok = writeSheetPdf(f, job, why) && send(job.filename, why);
      std::error_code ec;
      std::filesystem::remove(job.filename, ec);
    }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok;
}

bool posterSettingsValid(double trim, double overlap, double pageW, double pageH, double paperW,
                         double paperH, std::string& why) {
  if (!jobFinite(trim) || trim < 0) {
    why = "the edge trim must be a number of at least 0 mm";
    return false;
  }
  if (!jobFinite(overlap) || overlap < 0) {
    why = "the overlap must be a number of at least 0 mm";
    return false;
  }
  const bool across = pageW > paperW + 0.5, downwards = pageH > paperH + 0.5;
  if ((across && !(paperW - 2 * trim - overlap > 0)) ||
      (downwards && !(paperH - 2 * trim - overlap > 0))) {
    why = "the edge trim and overlap leave no paper for a sheet: twice the trim and the overlap "
          "must be less than the paper";
    return false;
  }
  return true;
}

std::vector<int32_t> printQualities(double printerDpi) {
  std::vector<int32_t> out;
  for (int32_t q : {150, 200, 300, 450, 600, 1200, 2400})
    if (q <= printerDpi) out.push_back(q);
  return out;
}

int32_t printQuality(double printerDpi, int32_t dpi) {
  const std::vector<int32_t> q = printQualities(printerDpi);
  return std::find(q.begin(), q.end(), dpi) != q.end() ? dpi : 150;
}

bool printPosterMode(double pageW, double pageH, double paperW, double paperH) {
  return paperW < pageW - 0.5 || paperH < pageH - 0.5;
}

double printImageMegabytes(double pageW, double pageH, int32_t dpi) {
  const double w = std::nearbyint(pageW * dpi / 25.4), h = std::nearbyint(pageH * dpi / 25.4);
  return w * h * 3 / 1048576;
}

} // namespace korvane
