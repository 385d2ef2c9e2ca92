#pragma once
// `TbufferPolys`: buffer zones of the objects of a drawing, at one width or
// at a width read from an attribute column of each object. The inner band of
// each polygon (optionally with the core it leaves), the zone round the
// outside of the polygons with the polygons cut out, and the round-ended zone
// of points and lines. The raw offset curves (of each polygon ring, built
// about the polygon's own corner, and of each line; the circles round points
// by the buffer builder) are noded with the source outlines, traced into faces, and the
// faces of the zone, judged by where their interior points lie, are
// dissolved into one polygon per connected zone. The source drawing is never changed; the shared
// equality tolerance is put back on every way out. Main thread only.
#include <cstdint>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class TlineNet;

class TbufferPolys : public TzqObject {
public:
  TbufferPolys();
  ~TbufferPolys() override;
  const char* moduleName() const override { return "r_bufferPolys"; }

  // results := the band within the width inside each polygon of g (with
  // keepResidue also the core left inside the band), each carrying its
  // polygon's attributes. field: the column of each object's width
  // (col_none: bufferwidth for all); a width that is no number, 0 or
  // negative skips the polygon. True when results holds any polygon.
  bool PolygonBuffers(TgobArray& g, int32_t field, double bufferwidth, TgobArray& results,
                      bool keepResidue);
  // results := the zone within the width round the polygons of g, the
  // polygons themselves cut out; zones of neighbours merge. No attributes.
  // False (results untouched) when there was nothing to buffer.
  bool ExternalBuffers(TgobArray& g, int32_t field, double bufferwidth, TgobArray& results);
  // results := the round-ended zone within the width of the points and lines
  // of g, merged. No attributes. False (results untouched) when nothing.
  bool LineBuffers(TgobArray& g, int32_t field, double bufferwidth, TgobArray& results);

  // The offset outlines of the last ExternalBuffers or LineBuffers.
  std::unique_ptr<TlineNet> lineNet;

private:
  bool doBuffers(TgobArray& g, int32_t field, double bufferwidth, TgobArray& results,
                 bool polygons);
};

} // namespace korvane
