#pragma once
// Page output: the page of a page model rendered in horizontal bands, each
// band a view over one strip of the paper, and streamed into the writer of
// the chosen file, so that a page of any size a format can hold is saved
// within a fixed memory budget. The Page tab's save and print panels and the
// "print" script command all save through savePage.
//
// Outputs: a PDF (georeferenced when the page has a main map box), a BMP,
// TIF or JPG with its world file and ".prj" (none without a map box), and
// the zip of a JPG, its ".jgw" and a ".wkt". Every file is written under a
// temporary name beside its target and renamed over it when whole.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "page/model/r_poster.h"

namespace korvane {

class Tfurniture;
class TdibSection;

// Pixel bytes one band may hold. A map box crossing a band draws its part
// into a bitmap of its own, up to a band again.
constexpr int64_t kPageBandBytes = int64_t(32) << 20;

struct TpageSaveRequest {
  int32_t fileType = 0;   // file_pdf, file_bmp, file_tif, file_jpeg or file_zip
  std::string filename;   // the target
  int32_t width = 0;      // pixels of the page image across the paper
  double shiftLeftMM = 0; // georeferenced PDF: the page image moved right, mm
  double shiftTopMM = 0;  // georeferenced PDF: the page image moved down, mm
  int64_t bandBytes = kPageBandBytes;
};

// The height of the page image `width` pixels wide at the paper's aspect,
// round(width x paper height / paper width); 0 when the paper has no size,
// the width is below 1 or the height would pass 2^31 - 1.
int32_t pageImageHeight(const Tfurniture& f, int32_t width);

// Renders the page `width` pixels wide in bands of at most `bandBytes` of
// pixels, from the top down; `sink` gets each band (a 24-bit bitmap of the
// image's width) and the image row of its top. False, `why` saying why, for
// a paper or width without size, a row wider than a band, a band that
// cannot be made or a sink that returns false (its own `why` kept).
bool renderPageBands(
    Tfurniture& f, int32_t width, int64_t bandBytes,
    const std::function<bool(const TdibSection& band, int32_t top, std::string& why)>& sink,
    std::string& why);

// The same for the image rows firstRow to endRow - 1 alone (the rows of
// the whole image `width` pixels wide); false also for rows outside it.
bool renderPageRows(
    Tfurniture& f, int32_t width, int32_t firstRow, int32_t endRow, int64_t bandBytes,
    const std::function<bool(const TdibSection& band, int32_t top, std::string& why)>& sink,
    std::string& why);

// Saves the page as rq.fileType into rq.filename. Sizes a format cannot
// hold are refused before anything is rendered. False, `why` saying why
// (the limit, the writer's failure), with an earlier file of the name left
// as it was; a zip needs a main map box and a coordinate system with WKT.
bool savePage(Tfurniture& f, const TpageSaveRequest& rq, std::string& why);

// One print job: a one-page PDF of the paper's size carrying the page's
// part `sheet.left2`..`right2` x `sheet.bottom2`..`top2` (page mm, y up)
// at `dpi`, centred on the paper, with grey (160, 160, 160) cut marks one
// printer dot wide, 2 to 10 mm out from the image, on the inner sides.
struct TsheetJob {
  double paperWidth = 210, paperHeight = 297; // mm, as printed
  double dpi = 200;                           // the page image's quality
  double printerDpi = 600;                    // the printer's dots per inch: the cut marks' width
  paneRec sheet;                              // the part printed; `left`..`bottom` its own area
  bool innerTop = false, innerBottom = false, innerLeft = false, innerRight = false;
  std::string filename; // the job's PDF
};

// Writes the job's PDF. False, `why` saying why, for a part outside the
// page or without size, a quality that is not a positive finite number or
// a file that cannot be written.
bool writeSheetPdf(Tfurniture& f, const TsheetJob& job, std::string& why);

// Prints the page `copies` times as one-page PDF jobs of the paper
// (paperW x paperH mm as printed) at `dpi`: with `sheets`, one job per
// selected sheet (in index order) per copy, else one job of the whole page
// centred. Each job's PDF is written into a private temporary folder,
// handed to `send` and removed. The first job that cannot be written or
// that `send` refuses ends the printing: false, `why` its message.
bool printPageJobs(Tfurniture& f, const TposterData* sheets, int32_t copies, double dpi,
                   double printerDpi, double paperW, double paperH,
                   const std::function<bool(const std::string& pdf, std::string& why)>& send,
                   std::string& why);

// Whether a trim and overlap (mm) leave paper for poster sheets of a page
// pageW x pageH on paper paperW x paperH: a finite trim of at least 0 and,
// in each direction in which the page is larger than the paper, paper less
// twice the trim less the overlap above 0. False, `why` saying why.
bool posterSettingsValid(double trim, double overlap, double pageW, double pageH, double paperW,
                         double paperH, std::string& why);

// The print qualities a printer of `printerDpi` dots per inch offers: those
// of 150, 200, 300, 450, 600, 1200 and 2400 not above it, rising.
std::vector<int32_t> printQualities(double printerDpi);
// The quality shown for a stored `dpi`: itself when offered, else 150.
int32_t printQuality(double printerDpi, int32_t dpi);
// A page printed as poster sheets: the paper as printed is below the page
// by more than half a millimetre either way.
bool printPosterMode(double pageW, double pageH, double paperW, double paperH);
// The page image's size in Mb of 1,048,576 bytes at `dpi`: W x H x 3, W and
// H the page's millimetres at that resolution, rounded.
double printImageMegabytes(double pageW, double pageH, int32_t dpi);

// The EPSG code of the page's coordinate system; 0 when none is known.
int32_t pageEpsgCode(Tfurniture& f);

// Reads "left mm" and "top mm" from a correction file of key=value lines;
// both stay 0 when the file is missing or a value is no finite number.
void readPdfCorrection(const std::string& file, double& leftMM, double& topMM);

} // namespace korvane
