#pragma once
// GeoJSON reader (`Tjson`): the geometries of a FeatureCollection, a single
// Feature or a bare Geometry as points, lines and polygons of a drawing,
// longitude as x and latitude as y, without conversion; a multi geometry
// gives one object per member, and so does each member of a geometry
// collection (nested ones too). Each feature's scalar properties become
// attribute columns of every object its geometry makes, typed as GDAL types
// them (integer, 64-bit integer, real, boolean, text); nested property
// values are passed over. The file is parsed as JSON (RFC 8259) in one
// streaming pass with caps on its size and nesting; ids, boxes and other
// members are passed over, so a "geometry" inside a property never starts a
// geometry. The name of an old-style top-level "crs" member is kept. A value the reader does not
// use cannot refuse the file: an escaped lone surrogate reads as U+FFFD, and a number beyond the
// range of a double is no value (where it is a coordinate, its position is left out).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/r_object.h"

namespace korvane {

class TgobArray;

class Tjson : public TzqObject {
public:
  static constexpr uint64_t defaultMaxBytes = uint64_t(2) << 30; // 2 GiB
  static constexpr int32_t defaultMaxDepth = 128;                // nested arrays and objects

  Tjson();
  ~Tjson() override;
  const char* moduleName() const override { return "r_json"; }

  // Empties `g` and reads the file's geometries into it. False (cause in
  // err) when the file cannot be read, is larger than maxBytes, nests deeper
  // than maxDepth or is not JSON; the geometries read before the fault stay.
  bool doImport(TgobArray& g, const std::string& filename);
  // The same from text in memory.
  bool doImportText(TgobArray& g, std::string_view text);
  bool loadfromfile(const std::string& filename); // doImport into the reader's own drawing
  bool saveTo(const std::string& filename);       // the own drawing as a drawing file

  std::unique_ptr<TgobArray> g; // the reader's own drawing
  // The top-level "crs" member's name as the file gives it
  // ("urn:ogc:def:crs:EPSG::27700"); empty when it has none (RFC 7946:
  // WGS 84 longitude and latitude).
  std::string crsName;
  // What the read could not keep, a line each: features without a geometry
  // left out, geometries whose heights vary drawn flat (a geometry of one
  // height keeps it as its objects' height).
  TStrings warnings;
  uint64_t maxBytes = defaultMaxBytes;
  int32_t maxDepth = defaultMaxDepth;
};

} // namespace korvane
