#pragma once
// The georeferenced page: a one-page PDF whose page dictionary carries an
// "LGIDict" entry naming the coordinate system, pairing two page points with
// ground coordinates and outlining the map frame, so that GIS readers place
// the page on the ground.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TdibSection;
class TPDF;

// The coordinate system of a georeferenced page.
struct TgeoProjection {
  int32_t projection = 0; // projection type code
  double reflatitude = 0, reflongitude = 0, scaling = 1, refeasting = 0, refnorthing = 0;
  bool singleParallel = false;
  double parallelNorth = 0, parallelSouth = 0;
  std::string wkt; // the system's WKT; empty when none is known
};

// A rectangle on the page in mm, y upwards from the bottom edge.
struct TgeoFrame {
  double left = 0, top = 0, right = 0, bottom = 0;
};

class TgeoPdf : public TzqObject {
public:
  TgeoPdf() : TzqObject("") {}
  const char* moduleName() const override { return "r_geoPdf"; }

  // The LGI dictionary of a page widthmm x heightmm whose map frame shows
  // (centrex, centrey) at its centre at 1:scale. False, err() saying why,
  // for a page or frame without size, or a scale or centre that is not a
  // finite positive number.
  bool startPage(const TgeoProjection& pp, double widthmm, double heightmm,
                 const TgeoFrame& mapFrame, double centrex, double centrey, double scale);
  // Writes `bm` over the whole page with the dictionary; false, err()
  // saying why, nothing written, when the page was not started or the file
  // cannot be written.
  bool saveToFile(const TdibSection& bm, const std::string& filename);
  // The same for a page image that arrives in bands: beginDoc opens the
  // page in `pdf` (its size in whole points, the file `filename`); the
  // caller streams one image through TPDF::BeginImage, ImageRows and
  // EndImage; endDoc adds the dictionary and writes the file. False, err()
  // saying why, when the page was not started or the file cannot be written.
  bool beginDoc(TPDF& pdf, const std::string& filename);
  bool endDoc(TPDF& pdf);
  // The projection dictionary's text; empty for codes without entries.
  static std::string projectionDictionary(const TgeoProjection& pp);

  std::string lgi; // the LGI dictionary of the page started
  double widthmm = 0, heightmm = 0;
  std::string TITLE;
};

} // namespace korvane
