#pragma once
// GPX files (GPS exchange format, 1.0 and 1.1): `Tgpx` reads waypoints,
// routes and tracks into a drawing, `GpxBounds` gives a file's extent and
// `TgpxWrite` writes a drawing's points, lines and polygons as a GPX 1.0
// document.
// Coordinates in the files are WGS84 longitude and latitude in degrees; the
// reader fills x = longitude, y = latitude and leaves conversion to its
// caller. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"

namespace korvane {

class TxmlLite;
class TlatLong2;
class TexportWords;

// ---------------------------------------------------------------------------
// Reads a GPX file. Waypoints (also written self-closing) become point
// objects, routes and tracks line objects; each track segment is one part of
// its track's line, so a gap between segments is not bridged. Columns
// "feature" (a waypoint's "sym") and "description"; the caption is the
// item's name, else its description, else its number from 1. A point
// without a numeric longitude and latitude is skipped and counted, and the
// count is listed in `warnings`. No web service is ever asked.
class Tgpx : public TzqObject {
public:
  Tgpx();
  ~Tgpx() override;
  const char* moduleName() const override { return "r_gpx"; }

  // Clears g and fills it from the file. False (cause in err(), g left with
  // its columns) when the file cannot be opened; a file that stops on an
  // error part-way keeps what was read, says so in `warnings` and gives true.
  bool read(TgobArray& g, const std::string& filename);
  // Opens the file for getnext; false (cause in err()) when it cannot.
  bool open(const std::string& filename);
  // The next waypoint, route or track into the current-item fields; false
  // when there is none left.
  bool getnext();

  std::function<void(Tgpx*)> onItem;     // after each item read; may be empty
  int32_t obType = 0;                    // o_point, o_line; 0 before the first item
  std::string obName, obDesc, obFeature; // the current item's texts
  TpolyXyValues xy;                      // the current item's parts, x = longitude, y = latitude
  int32_t obcnt = 0;                     // items read so far
  int32_t skipped = 0;   // points skipped for want of a numeric longitude and latitude
  double obZ = 0;        // the current item's elevation when all its points share one
  int32_t leftOut = 0;   // routes and tracks without a usable point
  int32_t flattened = 0; // items whose elevations vary, drawn flat
  TStrings features;     // distinct feature values met, in order; the empty value counts
  TStrings warnings;     // what the last read skipped or where it stopped, a line each

private:
  std::unique_ptr<TxmlLite> xml;
  std::string fileName;
  bool zAny = false; // the current item's elevations so far
  double zLo = 0, zHi = 0;
  int32_t nextItem();
  bool readPoint(bool addToPart);
  void readItemText(const std::string& end, bool route);
  void finishRead();
};

// The extent of a GPX file's items: smallest longitude, smallest latitude,
// largest longitude, largest latitude; all 0 when it holds none. False when
// the file cannot be read.
bool GpxBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2);

// ---------------------------------------------------------------------------
// Writes points, lines and polygons as a GPX 1.0 document. Lines are gathered in memory
// and saved by `save` in UTF-8 with CR LF line ends, through a temporary file
// renamed over the target, so a failed save keeps the old file. Names and
// features are escaped, descriptions sit in CDATA sections (a "]]>" inside
// split over two). With `LL` set each object's points are converted to
// longitude/latitude in a copy; the drawing is never changed.
class TgpxWrite : public TzqObject {
public:
  explicit TgpxWrite(const std::string& filename);
  ~TgpxWrite() override;
  const char* moduleName() const override { return "r_gpx"; }

  // Appends g's points (waypoints), lines of one part (routes), lines of
  // several parts (a track, a segment per part) and polygons (a track, a
  // closed segment per ring). featurecol, descCol and zcol are column
  // indexes or col_* codes read as text (gobValue); a waypoint's height in
  // metres is the zcol value, left out where that is no number. The
  // drawing holds no times: no time is written. Other types are not written.
  void write(TgobArray& g, int32_t featurecol, int32_t descCol, int32_t zcol);
  // One waypoint: degrees, height in metres, time as a date-time number;
  // a height or time that is not finite (NaN) is left out; a non-empty
  // `words` (a three-word address) is the waypoint's comment.
  void writeWayPt(double lon, double lat, double z, const std::string& name, double time,
                  const std::string& feature, const std::string& desc,
                  const std::string& words = "");
  // One route; wayPtNames, when given, names the points one by one; a
  // non-empty `words` is the route's comment. A height or time that is not
  // finite is left out (the x,y form writes no heights).
  void writeRoute(const Txyzvalues& xyz, const std::string& name, const TStrings* wayPtNames,
                  double time, const std::string& feature, const std::string& desc,
                  const std::string& words = "");
  void writeRoute(const Txyvalues& xy, const std::string& name, const TStrings* wayPtNames,
                  double time, const std::string& feature, const std::string& desc,
                  const std::string& words = "");
  // One track of the parts, a segment each (empty parts left out), its
  // points without heights or times; a non-empty `words` is its comment.
  void writeTrack(const TpolyXyValues& parts, const std::string& name, const std::string& feature,
                  const std::string& desc, const std::string& words = "");
  // "yyyy-mm-ddThh:nn:ssZ" of a date-time number (days since 30 Dec 1899).
  static std::string dtstr(double dt);
  // Completes the document and writes it; false (cause in err(), old file
  // kept) when it cannot be written. Only the first call writes.
  bool save();

  TStrings head, list; // the lines before the body, the body's lines
  std::string fname;   // the target file
  double minx = 180, miny = 90, maxx = -180, maxy = -90; // extent written, degrees
  int32_t decplace = 6;                                  // decimal places of numbers
  int32_t routecnt = 0;                                  // routes written so far
  TlatLong2* LL = nullptr; // grid to longitude/latitude; none: the drawing is in degrees
  int32_t written = 0;     // waypoints and routes written
  int32_t unconverted = 0; // objects left out: a point that LL cannot place in degrees
  // The three-word addresses that `write` gives each object, as the
  // comment (cmt) of its waypoint or route; none: no addresses.
  const TexportWords* words = nullptr;

private:
  bool fsaved = false;
  std::string num(double v) const;
  void grow(double lon, double lat);
};

} // namespace korvane
