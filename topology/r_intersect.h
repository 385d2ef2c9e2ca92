#pragma once
// `Tintersect2024`: whether two straight segments meet and where: the position
// of the meeting point along each, whether it lies at an end of either, and
// for collinear segments the stretch they share. One small absolute
// tolerance, `usnap`. Used by the map view's snapping and drawing tools and
// held by the layer stack. Main thread only; one caller at a time.
#include <cstdint>

namespace korvane {

class Tgob;
class TgobArray;

class Tintersect2024 {
public:
  // "No position".
  static constexpr double noPosition = 2147483647.0;

  Tintersect2024() = default;
  virtual ~Tintersect2024() = default;

  // Segment 1 (x1, y1)-(x2, y2) against segment 2 (x3, y3)-(x4, y4). When their
  // boxes do not touch: false and every output as it was. Otherwise u1 and u2
  // get the positions (0 start .. 1 end) of the meeting point along each
  // (noPosition when none) and the properties describe the case. A segment of
  // zero length (ends equal within usnap) meets the other only where its
  // point lies on it within usnap, at position 0 of its own with the end flag 0.
  bool intersects(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4, double& u1, double& u2);
  // Does nothing: false, the drawing and the object unchanged.
  bool addNewIntersections(TgobArray& g, Tgob& newGob);

  bool overlaps() const { return foverlap; }
  double overlapX1() const { return fox1; }
  double overlapY1() const { return foy1; }
  double overlapX2() const { return fox2; }
  double overlapY2() const { return foy2; }
  double overlapU1a() const { return fou1a; }
  double overlapU1b() const { return fou1b; }
  double overlapU2a() const { return fou2a; }
  double overlapU2b() const { return fou2b; }
  int32_t onEnd1() const { return fonEnd1; }
  int32_t onEnd2() const { return fonEnd2; }

  double usnap = 1e-9; // the tolerance, world units

private:
  bool eq(double& a, double& b) const; // equal within usnap; both become their mean
  bool rangeAndFlags(double& u1, double& u2, double len1, double len2);
  bool pointOnSegment(double px, double py, double xa, double ya, double xb, double yb,
                      double& u) const;

  bool foverlap = false;            // the last pair was collinear with touching boxes
  double fox1 = 0, foy1 = 0;        // start of the shared stretch (segment 1 at fou1a)
  double fox2 = 0, foy2 = 0;        // its end (segment 1 at fou1b)
  double fou1a = 0, fou1b = 0;      // positions along segment 1 of segment 2's ends, 0..1
  double fou2a = 0, fou2b = 0;      // positions along segment 2 of segment 1's ends, 0..1
  int32_t fonEnd1 = 0, fonEnd2 = 0; // 0 at the start, 1 at the end, -1 elsewhere
};

} // namespace korvane
