#pragma once
// KML placemark files: `Tkml` reads points, lines and polygons into a
// drawing, `TkmlWrite` writes a drawing's points, lines and polygons as a
// KML 2.1 document with one style per feature value. Coordinates are WGS84
// longitude and latitude in degrees; the reader fills x = longitude,
// y = latitude and leaves conversion to its caller. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"

namespace korvane {

class TxmlLite;
class TlatLong2;
class TexportWords;

// ---------------------------------------------------------------------------
// Reads a KML file. Each Point, LineString and Polygon becomes an object
// (every geometry of a MultiGeometry one of its own) with its Placemark's
// name as caption, wherever the name stands in the Placemark, and the
// Placemark's style reference (with its '#') in the column "feature".
// Polygon rings come in file order, the outer boundary first. Coordinate
// tuples are separated by any white space; a tuple without a numeric
// longitude and latitude is skipped and counted in `warnings`. No web
// service is ever asked.
class Tkml : public TzqObject {
public:
  Tkml();
  ~Tkml() override;
  const char* moduleName() const override { return "r_kml"; }

  // Clears g and fills it. False (cause in err()) when the file cannot be
  // opened; a file that stops on an error part-way keeps what was read, says
  // so in `warnings` and gives true.
  bool doImport(TgobArray& g, const std::string& filename);

  TStrings features;   // distinct style references met, in order; the empty value counts
  int32_t skipped = 0; // tuples skipped for want of a numeric longitude and latitude
  TStrings warnings;   // what the last import skipped or where it stopped, a line each
};

// ---------------------------------------------------------------------------
// Writes a KML 2.1 document. Lines are gathered in memory and saved by
// `save` in UTF-8 with CR LF line ends, through a temporary file renamed
// over the target. Titles, names, style ids and references are escaped;
// descriptions sit in CDATA sections. With `LL` set each object's points
// are converted to longitude/latitude in a copy; the drawing is not changed.
class TkmlWrite : public TzqObject {
public:
  // An empty title becomes the file name without folder and extension; an
  // empty description the program's credit.
  TkmlWrite(const std::string& filename, const std::string& title, const std::string& description);
  explicit TkmlWrite(const std::string& filename) : TkmlWrite(filename, "", "") {}
  ~TkmlWrite() override;
  const char* moduleName() const override { return "r_kml"; }

  // Appends one style per distinct non-empty feature, then a placemark per
  // point, line (every part) and polygon (every part); featurecol, descCol and zcol are column
  // indexes or col_* codes read as text (gobValue); a polygon with a height above 0 is draped
  // (curtains and the ground polygon).
  void write(TgobArray& g, int32_t featurecol, int32_t descCol, int32_t zcol);
  void writePoint(double lon, double lat, double z, const std::string& name,
                  const std::string& feature, const std::string& desc);
  void writeLine(const Txyvalues& xy, const std::string& name, const std::string& feature,
                 const std::string& desc);
  // Every non-empty part of a line: one LineString, or a MultiGeometry of
  // one LineString per part.
  void writeLines(const TpolyXyValues& parts, const std::string& name, const std::string& feature,
                  const std::string& desc);
  // A polygon whose parts are outer rings and holes in any order: each
  // outer ring with the holes inside it becomes a Polygon (outer and inner
  // boundaries), several of them a MultiGeometry.
  void writePoly(const TpolyXyValues& parts, const std::string& name, const std::string& feature,
                 const std::string& desc);
  // A curtain per part, then the ground polygons as writePoly nests them.
  void writeDrapePoly(const TpolyXyValues& parts, double height, const std::string& name,
                      const std::string& feature, const std::string& desc);
  // The style colour of a feature: "cf" and the blue, green and red bytes of
  // a whole-number colour (0x00BBGGRR), else "afffffff".
  static std::string styleColour(const std::string& feature);
  // Appends a LookAt element: the view of an observer at (x, y) and `height`
  // above the ground toward the target (targetX, targetY) on the ground, in
  // the drawing's units: range the distance in three dimensions, heading
  // the bearing from observer to target (0 to 360 degrees, clockwise from
  // north), tilt 90 degrees less the angle of the sight line below the
  // horizontal. With `LL` set the target is written in longitude/latitude
  // (as given when it cannot be converted). Six decimals each.
  void lookAt(double x, double y, double height, double targetX, double targetY);
  // Completes the document and writes it; false (cause in err(), old file
  // kept) when it cannot. Only the first call writes.
  bool save();

  std::string fname;       // the target file
  TStrings list;           // the document's lines
  int32_t decplace = 6;    // decimal places of coordinates
  TlatLong2* LL = nullptr; // grid to longitude/latitude; none: the drawing is in degrees
  int32_t written = 0;     // placemarks written
  int32_t unconverted = 0; // objects left out: a point that LL cannot place in degrees
  // The three-word addresses that `write` gives each object's placemark, as
  // its extended data "what3words"; none: no addresses.
  const TexportWords* words = nullptr;

private:
  bool fsaved = false;
  std::string fwords; // the address of the placemark being written
  void head(const std::string& name, const std::string& feature, const std::string& desc);
  void ring(const Txyvalues& pts, double z);
  void lineString(const Txyvalues& xy);
  void polygon(const TpolyXyValues& rings, bool tessellate);
  std::string tuple(double lon, double lat, double z) const;
};

} // namespace korvane
