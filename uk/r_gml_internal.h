#pragma once
// Shared pieces of the GML readers: coordinate text to points, dimensions,
// names and the conversion's finishing step.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {

class TxmlLite;
class TgobArray;
class TwriteDra;
class Tgob;
class TzqObject;

namespace gmlgeo {

// The element name of a tag token without any attributes.
std::string_view tagName(std::string_view token);

// The srsDimension attribute of the current tag: 0 when absent, the value
// otherwise (-1 when it is not a whole number).
int32_t srsDimension(TxmlLite& xml);
// A dimension a geometry may use: 0 (not given) or 2 to 4.
inline bool dimensionOk(int32_t d) {
  return d == 0 || (d >= 2 && d <= 4);
}

// Blank-separated numbers, `dim` (2 when 0) a position, into points (x, y
// kept, a point equal to the one before it not repeated). False when a
// position is not a finite number (the part is to be dropped). A number
// that cannot be read at all counts as 0. Trailing numbers that do not
// fill a position are ignored. With `zs`, the third number of each position
// of 3 or 4 is appended to it.
bool posList(std::string_view text, int32_t dim, Txyvalues& out, std::vector<double>* zs = nullptr);
// GML 2 tuples: blank-separated, each "x,y" or "x,y,z" (z appended to `zs`).
bool coordinates(std::string_view text, Txyvalues& out, std::vector<double>* zs = nullptr);
// The first position of a "gml:pos" text (its third number appended to `zs`).
bool pos(std::string_view text, Txyvalues& out, std::vector<double>* zs = nullptr);

// One number: '.' or ',' as the decimal point, 0 when not a number; false
// only for a number that is not finite.
bool number(std::string_view text, double& d);
int32_t integer(std::string_view text);

// Reads the next token into `s`; true when it is element content (an empty
// element gives an empty text).
bool nextText(TxmlLite& xml, std::string& s);

// Writes `g` as the drawing file `filename` when it holds an object; false
// otherwise, with the writer's cause in `who`'s err().
bool saveDrawing(TzqObject& who, TgobArray* g, const std::string& filename);
// Streams a file into the drawing file `target`: `read` gives the writer one
// object at a time and leaves the drawing's columns in `columns`; the target
// is replaced only when the whole file was read and written.
bool streamToDrawing(TzqObject& who, const std::string& target,
                     const std::function<bool(TwriteDra*)>& read,
                     const std::unique_ptr<TgobArray>& columns);

} // namespace gmlgeo
} // namespace korvane
