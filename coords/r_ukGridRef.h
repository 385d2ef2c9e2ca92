#pragma once
// British National Grid references and Ordnance Survey tile names: writes
// the reference of a point at every precision from the 100 km square to the
// metre, reads references back, names data tiles from their south-west
// corners, gives the box of a tile from its file name and walks the tiles
// that cover a box. Coordinates are eastings and northings in metres from
// the grid's false origin. The square letters are Tunits' table and the tile
// names are read by the image calibration's reader, so the three agree.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TukGridRef : public TzqObject {
public:
  TukGridRef();

  // The reference of (x, y) (algorithm of the grid's lettering): `figures`
  // below 0 gives the two letters alone; 0, 2, 4, 6, 8 or 10 the letters and
  // digits, truncated (never rounded) so the square named holds the point.
  // `withsubref` adds the rest of the position inside the square in
  // brackets, `withSpaces` puts blanks between the groups. Empty for any
  // other `figures`, and for a coordinate that is not finite or lies more
  // than 10^9 m from the false origin.
  std::string OScoord(double x, double y, int32_t figures, bool withsubref, bool withSpaces) const;
  std::string OScoord(double x, double y, int32_t figures, bool withsubref) const {
    return OScoord(x, y, figures, withsubref, true);
  }
  std::string OScoord(double x, double y, int32_t figures) const {
    return OScoord(x, y, figures, true, true);
  }

  // Reads a reference: only digits and capital letters count (blanks,
  // punctuation and lower-case letters are dropped). True with the
  // south-west corner of the square named in x, y; `lastFormat` becomes the
  // number of figures read (left alone for two letters). False, x and y
  // untouched, when the text is no reference.
  bool GridReftoXY(const std::string& ref, double& x, double& y);

  // The name of the tile of width 100,000, 10,000, 5,000 or 1,000 m whose
  // south-west corner is (x, y); empty for any other width.
  std::string getTileName(int32_t x, int32_t y, int32_t tilewidth) const;

  // The south-west corner and width of a tile from its name or file name
  // (folders after '/' or '\' and everything from the first '.' dropped,
  // either case): 2, 4, 6 or 8 characters in the H, N, S and T squares.
  // False, outputs untouched, when the name is no tile name.
  bool getTileSW(const std::string& name, double& x1, double& y1, double& width) const;

  // The box of a tile from a file name without folder and extension, with
  // the longer forms (eight digits, 500 m and 250 m quarters, suffixes).
  // False, outputs untouched, when the name is not understood.
  bool getTileBox(const std::string& prefix, double& x1, double& y1, double& x2, double& y2) const;
  // The same box rounded to whole metres.
  bool getTileBox(const std::string& prefix, int32_t& x1, int32_t& y1, int32_t& x2,
                  int32_t& y2) const;

  // Calls `onTile` (sender this) for every tile of `tilewidth` metres that
  // meets the box, south to north and west to east, with its name in
  // `pendingTile` (empty for a tile no name is given to). Walks nothing for
  // a width of 0 or less or a box that is not finite, and nothing, logging
  // why, when the walk would pass more than a million tiles.
  void EnumerateTiles(double x1, double y1, double x2, double y2, int32_t tilewidth,
                      const TNotifyEvent& onTile);

  static constexpr double kMaxTiles = 1e6; // most tiles one walk passes

  uint32_t cell = 10000;   // width in metres of four-character names
  int32_t lastFormat = 0;  // figures (2..10) of the last reference read with figures
  std::string pendingTile; // the tile name handed to `onTile`
};

} // namespace korvane
