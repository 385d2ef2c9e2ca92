#pragma once
// OpenStreetMap XML (the OSM 0.6 data format): `Tosm` reads nodes, ways and
// multipolygon relations into a drawing, `TosmWrite` writes a drawing's
// points, lines and polygons as an OSM 0.6 document whose objects are new
// (negative ids, no version), as editors expect of data not yet uploaded.
// Coordinates are WGS84 longitude and latitude in degrees; the reader fills
// x = longitude, y = latitude. Main thread only.
#include <cstdint>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"

namespace korvane {

class TlatLong2;

// ---------------------------------------------------------------------------
// Reads an OpenStreetMap XML file in one pass. Nodes with a "name" or a
// column tag become points, every way a line (but a relation's member way
// with no name and no column tag of its own, which is only a ring of that
// relation's polygon), and each relation's "outer"
// and "inner" member ways are joined end to end into closed rings: each outer
// ring with the inner rings inside it becomes a polygon. References resolve
// through hash maps, in any order of the file. Tags become text columns
// (not "name", which is the caption, nor "created_by", "type", "source" or
// keys holding "name:"). An element with a malformed id or reference, or a
// node without a numeric position, is skipped and counted in `warnings`, as
// is every way or relation the drawing could not take whole.
class Tosm : public TzqObject {
public:
  Tosm();
  ~Tosm() override;
  const char* moduleName() const override { return "r_osm"; }

  // Clears g and `features` and fills them. False (cause in err()) when the
  // file cannot be opened; a file that stops on an error part-way keeps what
  // was read, says so in `warnings` and gives true.
  bool doImport(TgobArray& g, const std::string& filename);

  TStrings features;     // the tag keys that became columns, in order of first appearance
  int32_t skipped = 0;   // elements and references skipped as malformed
  int32_t openRings = 0; // relation rings whose member ways do not close
  // What the drawing could not take, each said in `warnings`: ways drawn
  // without the nodes the file lacks, ways left with fewer than two nodes
  // (their nodes missing, or one node only), relations with no outer or inner
  // member way (routes, sites, ...) and multipolygon relations without one
  // whole ring.
  int32_t waysPartial = 0, waysMissing = 0, waysShort = 0;
  int32_t relationsOther = 0, relationsEmpty = 0;
  TStrings warnings; // what the last import skipped or where it stopped, a line each
};

// ---------------------------------------------------------------------------
// Writes an OSM 0.6 document: all nodes, then the ways, then the relations.
// Ids count down from -1 and carry no version; a closed ring's last point
// reuses its first node; each part of a line is a way of its own with the
// line's tags; the caption is written as the "name" tag and the
// columns as tags, keys and values escaped. Polygons with holes become a
// multipolygon relation of untagged ways. Lines are gathered in memory and
// saved by `save` through a temporary file renamed over the target. With
// `LL` set each object's points are converted in a copy.
class TosmWrite : public TzqObject {
public:
  explicit TosmWrite(const std::string& filename);
  ~TosmWrite() override;
  const char* moduleName() const override { return "r_osm"; }

  void write(TgobArray& g);
  // tags: key=value lines, or none
  void writePoint(double lon, double lat, const TStrings* tags);
  void writeLine(const Txyvalues& xy, const TStrings* tags);
  void writePolygon(const TpolyXyValues& parts, const TStrings* tags);
  void checkXY(double x, double y);
  // Completes the document and writes it; false (cause in err(), old file
  // kept) when it cannot. Only the first call writes. An export without
  // objects has no bounds.
  bool save();

  std::string fname;
  TStrings nodeLines, wayLines, relationLines;   // the document's three sections
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;         // extent of the nodes written
  bool anyNode = false;                          // the extent is set
  int64_t nodes = -1, ways = -1, relations = -1; // the next id of each kind
  TlatLong2* LL = nullptr; // grid to longitude/latitude; none: the drawing is in degrees
  int32_t unconverted = 0; // objects left out: a point that LL cannot place in degrees

private:
  bool fsaved = false;
  int64_t wayOf(const Txyvalues& xy, const TStrings* tags);
  void tagLines(TStrings& to, const TStrings* tags, const char* indent);
};

} // namespace korvane
