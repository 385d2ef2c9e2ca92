#pragma once
// `Tcrop`: keeps the parts of a drawing's objects that lie inside an outline:
// one polygon (its rings), the polygons of another drawing, or a box, which
// can also frame the result with lines along its bounding box. Polygons are
// cut exactly through the kernel's noding and tracing, lines at their
// crossings with the outline; points and texts stay when their point lies
// inside or on the outline. Every piece keeps the type, style, caption, id
// and values of the object it came from; multi-part objects are cut part by
// part. Main thread only: the shared equality tolerance and the list rule are
// changed during a call and put back on every way out.
#include <cstdint>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;

class Tcrop : public TzqObject {
public:
  Tcrop();
  ~Tcrop() override;
  const char* moduleName() const override { return "r_crop"; }

  // source := its parts inside poly (outer ring then holes), objects whose
  // bounds miss the box (default: poly's bounds) passed over, object
  // `exclude` (-1 none) left out. True when anything lies inside; false
  // leaves source unchanged.
  bool crop(TgobArray& source, const TpolyXyValues& poly);
  bool crop(TgobArray& source, const TpolyXyValues& poly, double x1, double y1, double x2,
            double y2);
  bool crop(TgobArray& source, int32_t exclude, const TpolyXyValues& poly, double x1, double y1,
            double x2, double y2);
  // source := its parts inside the polygons of clipper (which may overlap).
  // False (source unchanged) when nothing lies inside or clipper has no polygon.
  bool crop(TgobArray& source, TgobArray& clipper);
  // source := its parts inside the box (edges count as inside); with
  // addBoundingBox framed. True when anything is left.
  bool cropToBox(TgobArray& source, double x1, double y1, double x2, double y2,
                 bool addBoundingBox = false);
  // Adds to target (taking source's columns when it has none) the parts of
  // source inside the box; true when target received objects.
  bool cropToBox(TgobArray& source, TgobArray& target, double x1, double y1, double x2, double y2,
                 bool addBoundingBox);
  // Adds lines along g's bounding box where no object's edge runs along it,
  // after snapping g onto its coordinate grid.
  void addBoundingBox(TgobArray& g);
};

} // namespace korvane
