#pragma once
// Coordinate records and list types shared by the whole program: points in
// world units, boxes, lines and rings, multi-part objects and the plain number,
// integer and screen-point lists. Plain data only; the operations on them are
// those of `Tutil` (geometry/r_util.h) and the line engine (geometry/r_Geom.h).
#include <bitset>
#include <cstdint>
#include <vector>

#include "foundation/r_inlineList.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

// A point in world or map units; y grows upward (north). Equality is exact
// (0 equals -0, a NaN never equals anything).
struct xyrec {
  double x = 0; // world units
  double y = 0; // world units
  friend bool operator==(const xyrec&, const xyrec&) = default;
};

// A point with a third value: a height, or a sort key where an operation says so.
struct xyzrec {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const xyzrec&, const xyzrec&) = default;
};

// An axis-parallel box; in world use `top` holds the larger y and `bottom` the smaller.
struct boxrec {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  friend bool operator==(const boxrec&, const boxrec&) = default;
};

// Lists. Every list is an independent value: a list of lists owns its members
// and copying it copies every member. Counts and indexes are 32-bit signed in
// the program's interfaces; the first element has index 0.
// one line or ring; a ring repeats its first point last. A single point is
// held in the list itself (most point objects' only part).
using Txyvalues = TinlineList<xyrec>;
// parts of one object: outer ring first, then holes; a single part is held
// in the list itself.
using TpolyXyValues = TinlineList<Txyvalues>;
using TpolyPolyXYvalues = std::vector<TpolyXyValues>; // several multi-part objects
using PxyValues = Txyvalues*;                         // non-owning reference to a point list
using TPpolyXYvalues =
    std::vector<PxyValues>;             // non-owning references to point lists held elsewhere
using Txyzvalues = std::vector<xyzrec>; // a line with a third value per point
using TpolyXyzValues = std::vector<Txyzvalues>; // parts of x,y,z lines
using Tdlist = std::vector<double>;             // numbers, ascending positions along lines
using Ttlist = std::vector<double>;             // date-times (days from 30 Dec 1899)
using TiList = std::vector<int32_t>;            // indexes, codes
using TcList = std::vector<uint32_t>;           // identifiers
using TboolList = std::vector<bool>;            // flags
using TbList = std::vector<uint8_t>;            // bytes
using Tpoints = std::vector<TPoint>;            // screen lines, any list of integer pairs
using TpolyPoints = std::vector<Tpoints>;       // several screen lines
using TpolyIlist = std::vector<TiList>;         // lists of integer lists
using TpolyDlist = std::vector<Tdlist>;         // lists of number lists
using bSet = std::bitset<256>;                  // set of byte values 0..255
using charSet = std::bitset<256>;               // set of 8-bit characters

} // namespace korvane
