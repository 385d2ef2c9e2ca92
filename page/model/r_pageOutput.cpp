// Page output in bands. Operations: pageImageHeight, renderPageBands,
// savePage (PDF, georeferenced PDF, BMP/TIF/JPG with world file and
// ".prj", GeoTIFF tags in a TIF, zip), pageEpsgCode, readPdfCorrection.
#include "page/model/r_pageOutput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <new>
#include <sstream>

#include "coords/r_LL.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "foundation/r_zip.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/output/r_geoPdf.h"
#include "page/output/r_pdf.h"
#include "platform/core/pl_file.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_bands.h"
#include "platform/shell/sh_sysinfo.h"
#include "web/r_imagePrj.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr double kPointsPerMM = 72 / 25.4;

using TbandSink = std::function<bool(const TdibSection& band, int32_t top, std::string& why)>;

// The main map box's frame on the paper, mm, y up from the bottom edge:
// inside its margin when that leaves a frame, else the whole box.
TgeoFrame pageMapFrame(const TboxRecPlus& m) {
  const double margin = m.p && m.p->mapData ? m.p->mapData->marginmm() : 0;
  TgeoFrame f;
  f.left = m.x + margin;
  f.right = m.x + m.widthmm - margin;
  f.top = m.y - margin;
  f.bottom = m.y - m.heightmm + margin;
  if (!(f.right > f.left && f.top > f.bottom)) {
    f.left = m.x;
    f.right = m.x + m.widthmm;
    f.top = m.y;
    f.bottom = m.y - m.heightmm;
  }
  return f;
}

// Where an image `width` x `height` pixels of the page lies on the ground:
// the paper placed by the main map box's centre, scale and place; x1, y1
// the image's bottom-left corner and mp its pixel size, map units. False,
// `why` saying why, when the box has no finite scale or centre.
// The rows hold the paper's height rounded to whole pixels with the paper
// centred on them, as renderPageRows draws it, so the image's bottom edge
// lies half the rounding above the paper's.
bool pagePlacement(Tfurniture& f, int32_t width, int32_t height, double& x1, double& y1, double& mp,
                   std::string& why) {
  const TboxRecPlus& m = *f.mainMap();
  const double ppmm = width / f.root->fwidth;
  mp = m.scale / (ppmm * 1000);
  const double left = m.x, top = m.y, right = m.x + m.widthmm, bottom = m.y - m.heightmm;
  x1 = m.centrex - (left + right) / 2 * mp * ppmm;
  const double paperBottom = m.centrey - (top + bottom) / 2 * mp * ppmm;
  y1 = paperBottom + (f.root->fheight * ppmm - height) / 2 * mp;
  if (!(mp > 0) || !std::isfinite(mp) || !std::isfinite(x1) || !std::isfinite(y1)) {
    why = "the main map box has no scale or centre for a world file";
    return false;
  }
  return true;
}

// The world file of such an image.
bool pageWorldFile(Tfurniture& f, const std::string& image, int32_t width, int32_t height,
                   std::string& why) {
  double x1 = 0, y1 = 0, mp = 0;
  if (!pagePlacement(f, width, height, x1, y1, mp, why)) return false;
  if (!MakeWorldFile(image, width, height, x1, y1, mp)) {
    why = imageFileError();
    if (why.empty()) why = "the world file of " + image + " cannot be written";
    return false;
  }
  return true;
}

// The ".prj" of `image` from the page's system; `written` tells whether
// there was a text to write.
bool pagePrj(Tfurniture& f, const std::string& image, bool& written, std::string& why) {
  const int32_t projType = f.pageLL().fcode, epsg = pageEpsgCode(f);
  written = projType == p_UKgrid || epsg > 0;
  return writeImagePrj(image, projType, epsg, why);
}

TimageFormat pageImageFormat(int32_t fileType) {
  switch (fileType) {
  case file_bmp:
    return TimageFormat::bmp;
  case file_tif:
    return TimageFormat::tiff;
  case file_jpeg:
  case file_zip:
    return TimageFormat::jpeg;
  default:
    return TimageFormat::unknown;
  }
}

// The page as an image with, when the page has a main map box, its world
// file and ".prj".
bool pageImage(Tfurniture& f, const TpageSaveRequest& rq, const std::string& target, int32_t h,
               std::string& why) {
  // A TIFF carries its place and system as GeoTIFF tags too.
  std::vector<TtiffTag> tags;
  if (rq.fileType == file_tif && f.mainMap()) {
    double x1 = 0, y1 = 0, mp = 0;
    if (!pagePlacement(f, rq.width, h, x1, y1, mp, why)) return false;
    tags = geoTiffTags(x1, y1 + h * mp, mp, mp, pageEpsgCode(f));
  }
  auto w = openBandWriter(pageImageFormat(rq.fileType), target, rq.width, h, why, 75, tags);
  if (!w) return false;
  const TbandSink sink = [&](const TdibSection& band, int32_t, std::string& e) {
    return w->rows(band, e);
  };
  if (!renderPageBands(f, rq.width, rq.bandBytes, sink, why) || !w->finish(why)) return false;
  if (!f.mainMap()) return true;
  bool written = false;
  return pageWorldFile(f, target, rq.width, h, why) && pagePrj(f, target, written, why);
}

bool pagePdf(Tfurniture& f, const TpageSaveRequest& rq, int32_t h, std::string& why) {
  TPDF pdf;
  pdf.TITLE = osFiles().ExtractFileName(rq.filename);
  TgeoPdf geo;
  const TboxRecPlus* m = f.mainMap();
  double x = 0, y = 0.001;
  if (m) {
    geo.TITLE = pdf.TITLE;
    if (!geo.startPage(f.pageProjection(), f.root->fwidth, f.root->fheight, pageMapFrame(*m),
                       m->centrex, m->centrey, m->scale) ||
        !geo.beginDoc(pdf, rq.filename)) {
      why = geo.err();
      return false;
    }
    // The correction moves the picture over the page, y of PDF pages upwards.
    if (std::isfinite(rq.shiftLeftMM)) x += rq.shiftLeftMM * kPointsPerMM;
    if (std::isfinite(rq.shiftTopMM)) y -= rq.shiftTopMM * kPointsPerMM;
  } else {
    pdf.FileName = rq.filename;
    const double wpt = f.root->fwidth * kPointsPerMM;
    pdf.PageWidth = std::max(1, int32_t(std::nearbyint(wpt)));
    pdf.PageHeight = std::max(1, int32_t(std::nearbyint(wpt * h / rq.width)));
    pdf.BeginDoc();
  }
  // The image covers the media box to a thousandth of a point short of its
  // right and bottom edges, as TPDF::BMtoPDF places a page bitmap.
  const double wPt = pdf.PageWidth - 0.001, hPt = pdf.PageHeight - 0.001;
  const TbandSink sink = [&](const TdibSection& band, int32_t, std::string& e) {
    if (pdf.ImageRows(band)) return true;
    e = pdf.err();
    return false;
  };
  if (!pdf.BeginImage(rq.width, h)) {
    why = pdf.err();
    return false;
  }
  if (!renderPageBands(f, rq.width, rq.bandBytes, sink, why)) return false;
  if (!pdf.EndImage(x, y, wPt, hPt)) {
    why = pdf.err();
    return false;
  }
  if (m) {
    if (!geo.endDoc(pdf)) {
      why = geo.err();
      return false;
    }
    return true;
  }
  if (!pdf.EndDoc()) {
    why = pdf.err();
    return false;
  }
  return true;
}

// A private folder under the temporary folder, removed with this object.
struct TprivateDir {
  std::string path; // '/'-ended; empty when none could be made
  TprivateDir() {
    std::string t = osFiles().tempdir();
    if (t.empty()) t = "/tmp/";
    const std::string made = platform::makePrivateFolder(t + "korvane-zip-");
    if (!made.empty()) path = made + "/";
  }
  ~TprivateDir() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TprivateDir(const TprivateDir&) = delete;
  TprivateDir& operator=(const TprivateDir&) = delete;
};

bool pageZip(Tfurniture& f, const TpageSaveRequest& rq, int32_t h, std::string& why) {
  if (!f.mainMap()) {
    why = "the page has no map box: a zip for the mobile map viewer needs one for its world file";
    return false;
  }
  const int32_t projType = f.pageLL().fcode, epsg = pageEpsgCode(f);
  if (projType != p_UKgrid && epsg <= 0) {
    why = "the project's coordinate system has no WKT text for the zip's \".wkt\"";
    return false;
  }
  if (!bandFormatHolds(TimageFormat::jpeg, rq.width, h, why)) return false;
  const TprivateDir dir;
  if (dir.path.empty()) {
    why = "no private temporary folder for the zip's files";
    return false;
  }
  const std::string stem = std::filesystem::path(rq.filename).stem().string();
  const std::string jpg = dir.path + stem + ".jpg";
  TpageSaveRequest one = rq;
  one.fileType = file_jpeg;
  bool written = false;
  if (!pageImage(f, one, jpg, h, why)) return false;
  if (!pagePrj(f, jpg, written, why)) return false;
  Tzip zip;
  zip.add(jpg);
  zip.add(dir.path + stem + ".jgw");
  zip.add(dir.path + stem + ".prj", stem + ".wkt");
  if (!zip.zip(rq.filename)) {
    why = zip.err().empty() ? "the zip " + rq.filename + " cannot be written" : zip.err();
    return false;
  }
  return true;
}

} // namespace

int32_t pageImageHeight(const Tfurniture& f, int32_t width) {
  if (!f.root || width < 1) return 0;
  const double W = f.root->fwidth, H = f.root->fheight;
  if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return 0;
  const double hd = std::nearbyint(width * H / W);
  if (!(hd <= 2147483647.0)) return 0;
  return int32_t(std::max(1.0, hd));
}

bool renderPageBands(Tfurniture& f, int32_t width, int64_t bandBytes, const TbandSink& sink,
                     std::string& why) {
  return renderPageRows(f, width, 0, pageImageHeight(f, width), bandBytes, sink, why);
}

bool renderPageRows(Tfurniture& f, int32_t width, int32_t firstRow, int32_t endRow,
                    int64_t bandBytes, const TbandSink& sink, std::string& why) {
  const int32_t height = pageImageHeight(f, width);
  if (height < 1) {
    why = width < 1
              ? "the page image must be at least one pixel wide"
              : "the paper has no size for a page image " + std::to_string(width) + " pixels wide";
    return false;
  }
  const int64_t rowBytes = dibRowBytes(width, 24);
  if (rowBytes > bandBytes) {
    why = "a page image " + std::to_string(width) + " pixels wide is more than the " +
          std::to_string(bandBytes / 3) + " pixels a side one band of memory holds";
    return false;
  }
  if (firstRow < 0 || endRow > height || firstRow >= endRow) {
    why = "no rows of the page image to draw";
    return false;
  }
  const int32_t rowsPerBand = int32_t(std::min<int64_t>(bandBytes / rowBytes, height));
  const double W = f.root->fwidth, H = f.root->fheight;
  const double keep = f.magnify;
  f.magnify = 1;
  f.printing = true;
  TdibSection band;
  bool ok = true;
  for (int32_t top = firstRow; ok && top < endRow; top += rowsPerBand) {
    const int32_t bh = std::min(rowsPerBand, endRow - top);
    if (band.height() != bh && !band.create(width, bh, 24)) {
      why = "no memory for a band of " + std::to_string(width) + " x " + std::to_string(bh) +
            " pixels";
      ok = false;
      break;
    }
    Tview view;
    view.box = TRect{0, 0, width, bh};
    view.setppmm(width / W);
    view.setscale(1);
    // The band's view shows the strip of the paper from image row `top`:
    // its top edge lies `top` rows below the paper's.
    view.centrex = W / 2000;
    const double paperTop = H / 2000 + height / 2.0 * view.mp();
    view.centrey = paperTop - (top + bh / 2.0) * view.mp();
    f.pageBm = &band;
    Tcanvas canvas(&band);
    view.canvas = &canvas;
    try {
      f.Draw(view, false);
    } catch (const std::bad_alloc&) {
      why = "no memory to draw the page";
      ok = false;
    }
    view.canvas = nullptr;
    f.pageBm = nullptr;
    if (ok) ok = sink(band, top, why);
  }
  f.printing = false;
  f.magnify = keep;
  return ok;
}

bool savePage(Tfurniture& f, const TpageSaveRequest& rq, std::string& why) {
  if (!f.root) {
    why = "there is no page to save";
    return false;
  }
  const int32_t h = pageImageHeight(f, rq.width);
  if (h < 1) {
    why = rq.width < 1 ? "the page image must be at least one pixel wide"
                       : "a page image " + std::to_string(rq.width) +
                             " pixels wide cannot be made of this paper";
    return false;
  }
  if (dibRowBytes(rq.width, 24) > rq.bandBytes) {
    why = "a page image " + std::to_string(rq.width) + " pixels wide is more than the " +
          std::to_string(rq.bandBytes / 3) + " pixels a side one band of memory holds";
    return false;
  }
  f.UpdateMapViews();
  switch (rq.fileType) {
  case file_pdf:
    return pagePdf(f, rq, h, why);
  case file_bmp:
  case file_tif:
  case file_jpeg:
    return pageImage(f, rq, rq.filename, h, why);
  case file_zip:
    return pageZip(f, rq, h, why);
  default:
    why = "the page cannot be saved as " + rq.filename;
    return false;
  }
}

int32_t pageEpsgCode(Tfurniture& f) {
  const int32_t code = f.pageLL().fcode;
  if (code == p_UKgrid) return 27700;
  if (code == p_irish) return 29902;
  if (code == p_irishtm) return 2157;
  if (code == 69) return 3857;
  if (code == p_latlong_wgs84) return 4326;
  if (code >= p_utmZone1 && code <= p_utmZone60) return 32600 + code;
  if (code >= p_utmZone1_south && code <= p_utmZone60_south) return 32700 + code - 200;
  if (code == p_epsg) return f.epsgCode;
  return 0;
}

void readPdfCorrection(const std::string& file, double& leftMM, double& topMM) {
  leftMM = topMM = 0;
  std::string text, why;
  if (!platform::readRegularFile(file, text, why, size_t(1) << 20)) return;
  std::istringstream in(text);
  std::string line;
  for (int32_t n = 0; n < 1000 && std::getline(in, line); ++n) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = asciiLower(osText().Trim(line.substr(0, eq)));
    const std::string text = osText().Trim(line.substr(eq + 1));
    double v = 0;
    if (!osNumbers().StrToDoubleUK(text, v) || !std::isfinite(v) || std::fabs(v) > 1000) continue;
    if (key == "left mm") leftMM = v;
    if (key == "top mm") topMM = v;
  }
}

} // namespace korvane
