#pragma once
// Helpers shared by the shapefile reader, windowed reader and writer.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/r_shp.h"

namespace korvane {

class Treadstream;

constexpr uint32_t shp_header_bytes = 100; // main and index file headers
constexpr uint32_t shp_file_code = 9994;
constexpr double shp_us_foot = 0.3048006096012192; // metres in a US survey foot, 1200/3937

// The name with its last three characters replaced ("roads.shp", "dbf" -> "roads.dbf").
std::string shpSibling(const std::string& filename, const std::string& ext);
bool shpFileExists(const std::string& name);
// o_point, o_line or o_polyGon for a shape type (Z and M variants too); 0 for others.
int32_t shpObjectType(int32_t shapeType);
bool shpIsMultipoint(int32_t shapeType);
// The file type by which the free routines choose a reader or writer
// (file_dra, file_shp; others 0): the environment's table, else the extension.
int32_t shpTypeOfName(const std::string& filename);
// Reads the 100-byte header; false when the file is shorter or its file code
// is not a shapefile's.
bool shpReadHeader(Treadstream& f, uint8_t* header);
// The metres of the unit of a lower-cased WKT1 projection text: 1 for a text
// that is not a projected system; 0 with `problem` set when its unit cannot
// be read.
double shpUnitOfPrj(const std::string& lower, std::string& problem);

// How the rings of one polygon record or object nest: per ring its parent
// (the smallest ring of larger area around it; -1 for none), its depth (0
// for a ring inside no other: an outer ring; 1 a hole; 2 an island in a
// hole, ...) and its twice-signed area (positive clockwise).
struct TshpRingNest {
  std::vector<int32_t> parent, depth;
  std::vector<double> area;
};
void shpNestRings(const TpolyXyValues& rings, TshpRingNest& nest);

} // namespace korvane
