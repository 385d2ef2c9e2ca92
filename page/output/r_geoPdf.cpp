// The georeferenced page. Operations: TgeoPdf::startPage, saveToFile,
// projectionDictionary.
//
// The page carries the system's WKT beside the LGI projection entries:
// readers that take the entries alone read the British National Grid's
// "OGB-M" datum as WGS 84, and systems the entries cannot name (Irish Grid,
// Web Mercator, EPSG systems) would get no system at all.
#include "page/output/r_geoPdf.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "page/output/r_pdf.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr double kGeoPointsPerMM = 72 / 25.4;

std::string geopdfNum(double v) {
  return osNumbers().DoubleToStrUK(v, 6);
}

std::string geopdfEntry(const std::string& key, const std::string& text) {
  return "/" + key + " " + pdfTextString(text) + "\n";
}

} // namespace

std::string TgeoPdf::projectionDictionary(const TgeoProjection& pp) {
  const int32_t c = pp.projection;
  std::string e;
  if (c == 0) {
    e = geopdfEntry("Datum", "OGB-M") + geopdfEntry("ProjectionType", "TC") +
        geopdfEntry("Units", "M") + geopdfEntry("OriginLatitude", "49") +
        geopdfEntry("CentralMeridian", "-2") + geopdfEntry("ScaleFactor", "0.9996012717") +
        geopdfEntry("FalseEasting", "400000") + geopdfEntry("FalseNorthing", "-100000");
  } else if ((c >= 1 && c <= 60) || (c >= 201 && c <= 260)) {
    e = geopdfEntry("ProjectionType", "UT") + geopdfEntry("Units", "M") +
        geopdfEntry("Zone", std::to_string(c > 200 ? c - 200 : c)) +
        geopdfEntry("Hemisphere", c > 200 ? "S" : "N");
  } else if (c == 61) {
    e = geopdfEntry("ProjectionType", "TC") + geopdfEntry("Units", "M") +
        geopdfEntry("OriginLatitude", geopdfNum(pp.reflatitude)) +
        geopdfEntry("CentralMeridian", geopdfNum(pp.reflongitude)) +
        geopdfEntry("ScaleFactor", geopdfNum(pp.scaling)) +
        geopdfEntry("FalseEasting", geopdfNum(pp.refeasting)) +
        geopdfEntry("FalseNorthing", geopdfNum(pp.refnorthing));
  } else if (c == 62) {
    e = geopdfEntry("ProjectionType", "LE") + geopdfEntry("Units", "M") +
        geopdfEntry("OriginLatitude", geopdfNum(pp.reflatitude)) +
        geopdfEntry("CentralMeridian", geopdfNum(pp.reflongitude));
    if (pp.singleParallel)
      e += geopdfEntry("StandardParallel", geopdfNum(pp.parallelNorth));
    else
      e += geopdfEntry("StandardParallelOne", geopdfNum(pp.parallelNorth)) +
           geopdfEntry("StandardParallelTwo", geopdfNum(pp.parallelSouth));
    e += geopdfEntry("FalseEasting", geopdfNum(pp.refeasting)) +
         geopdfEntry("FalseNorthing", geopdfNum(pp.refnorthing));
  } else if (c == 67) {
    e = geopdfEntry("ProjectionType", "TC") + geopdfEntry("Units", "M") +
        geopdfEntry("OriginLatitude", "53.5") + geopdfEntry("CentralMeridian", "-8") +
        geopdfEntry("ScaleFactor", "0.999820") + geopdfEntry("FalseEasting", "600000") +
        geopdfEntry("FalseNorthing", "750000");
  } else if (c == -1) {
    e = geopdfEntry("ProjectionType", "NONE") + geopdfEntry("Units", "M");
  }
  if (!pp.wkt.empty()) e += geopdfEntry("WKT", pp.wkt);
  if (e.empty()) return "";
  return "<< /Type /Projection\n" + e + ">>";
}

bool TgeoPdf::startPage(const TgeoProjection& pp, double wmm, double hmm, const TgeoFrame& f,
                        double centrex, double centrey, double scale) {
  setproc("startPage");
  ProcGuard guard(*this);
  lgi.clear();
  if (!(wmm > 0) || !(hmm > 0) || !std::isfinite(wmm) || !std::isfinite(hmm)) {
    seterr("the page has no size");
    return guard.fail();
  }
  if (!(f.right > f.left) || !(f.top > f.bottom) ||
      !std::isfinite(f.left + f.right + f.top + f.bottom)) {
    seterr("the map frame has no size");
    return guard.fail();
  }
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(centrex) || !std::isfinite(centrey)) {
    seterr("the map has no scale or centre");
    return guard.fail();
  }
  widthmm = wmm;
  heightmm = hmm;
  // The media box is whole points (beginDoc) and the page's picture is
  // stretched over all of it, so the box's corner W, H holds the paper's
  // corner wmm, hmm: the registration and the neatline follow the picture,
  // not the paper's exact size in points (up to half a point apart).
  const int64_t W = std::max<int64_t>(1, int64_t(std::nearbyint(wmm * kGeoPointsPerMM)));
  const int64_t H = std::max<int64_t>(1, int64_t(std::nearbyint(hmm * kGeoPointsPerMM)));
  // Ground metres per page mm.
  const double k = scale / 1000;
  const double x1 = centrex - (f.left + f.right) / 2 * k;
  const double y1 = centrey - std::fabs(f.top + f.bottom) / 2 * k;
  const double x2 = x1 + wmm * k, y2 = y1 + hmm * k;
  std::string d = "<< /Type /LGIDict\n/Version (2.1)\n";
  const std::string proj = projectionDictionary(pp);
  if (!proj.empty()) d += "/Projection " + proj + "\n";
  d += "/Registration [ [ (0.00000) (0.00000) " + pdfTextString(geopdfNum(x1)) + " " +
       pdfTextString(geopdfNum(y1)) + " ] [ (" + std::to_string(W) + ") (" + std::to_string(H) +
       ") " + pdfTextString(geopdfNum(x2)) + " " + pdfTextString(geopdfNum(y2)) + " ] ]\n";
  if (!(f.right - f.left == wmm && f.top - f.bottom == hmm)) {
    const double qx = double(W) / wmm, qy = double(H) / hmm; // points per page mm
    auto nx = [&](double v) { return pdfTextString(geopdfNum(v * qx)); };
    auto ny = [&](double v) { return pdfTextString(geopdfNum(v * qy)); };
    // The frame's corners as a closed ring: its first corner again at the end
    // (GDAL warned "Non closed ring detected" on the four corners alone).
    d += "/Neatline [ " + nx(f.left) + " " + ny(f.top) + " " + nx(f.right) + " " + ny(f.top) + " " +
         nx(f.right) + " " + ny(f.bottom) + " " + nx(f.left) + " " + ny(f.bottom) + " " +
         nx(f.left) + " " + ny(f.top) + " ]\n";
  }
  d += ">>";
  lgi = d;
  return true;
}

bool TgeoPdf::saveToFile(const TdibSection& bm, const std::string& filename) {
  setproc("saveToFile");
  ProcGuard guard(*this);
  if (!bm.ok() || bm.bitCount() != 24) {
    seterr("the page bitmap is not a 24-bit bitmap");
    return guard.fail();
  }
  TPDF pdf;
  if (!beginDoc(pdf, filename)) return guard.fail();
  pdf.DrawBitmapAt(0, 0.001, pdf.PageWidth - 0.001, pdf.PageHeight - 0.001, bm);
  return guard.result(endDoc(pdf));
}

bool TgeoPdf::beginDoc(TPDF& pdf, const std::string& filename) {
  setproc("beginDoc");
  ProcGuard guard(*this);
  if (lgi.empty()) {
    seterr("no georeferenced page was started");
    return guard.fail();
  }
  pdf.TITLE = TITLE;
  pdf.FileName = filename;
  pdf.PageWidth = std::max(1, int32_t(std::nearbyint(widthmm * kGeoPointsPerMM)));
  pdf.PageHeight = std::max(1, int32_t(std::nearbyint(heightmm * kGeoPointsPerMM)));
  pdf.BeginDoc();
  return true;
}

bool TgeoPdf::endDoc(TPDF& pdf) {
  setproc("endDoc");
  ProcGuard guard(*this);
  pdf.AddPageObject("LGIDict", lgi);
  if (!pdf.EndDoc()) {
    seterr(pdf.err());
    return guard.fail();
  }
  return true;
}

} // namespace korvane
