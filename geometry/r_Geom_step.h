#pragma once
// Stepping along a line: `TstepLine` hands out points at a fixed (alternating
// or random) spacing measured along a world or screen line, one per call, with
// the direction of the segment each lies on; the lossless walk also stops at
// every vertex and divides each segment into equal sub-steps. Distances are in
// the line's units; all arithmetic is in 64-bit floats.
#include <cstdint>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TstepLine : public TzqObject {
public:
  ~TstepLine() override;
  const char* moduleName() const override { return "r_Geom"; }

  double spacing() const { return fspacing; }
  void setSpacing(double v) { fspacing = v; }
  double spacing2() const { return fspacing2; }
  void setSpacing2(double v) { fspacing2 = v; }
  double sing() const { return foldsing; } // direction of the last point: dy / length
  double cosg() const { return foldcosg; } // dx / length
  int32_t stepCnt() const { return sCnt; }
  double totalLength() const { return total; }
  double position() const { return fpos; }
  const Tpoints& points() const { return a; }
  const Txyvalues& xy() const { return fxy; }

  // Takes the screen line and rewinds.
  void setA(const Tpoints& line);
  // Takes the world line, merges repeated consecutive points, and rewinds.
  void setXy(const Txyvalues& line);
  // Rewinds to the start of the active line; a spacing of 0 (or below) becomes 10.
  void start();
  // The next point at the step spacing; false when the line is used up (the
  // outputs then unchanged). The screen form rounds halves to even.
  bool getNext(double& x, double& y);
  bool getNext(int32_t& xi, int32_t& yi);
  bool doGetNext(double& x, double& y);
  // The next point of the walk that hands out every vertex and equal sub-steps
  // no longer than the spacing; false when used up.
  bool getNextLossless(double& x, double& y);
  // Random step lengths between min and max when both are above 0.
  void setMinMax(double min_, double max_);
  int32_t gLength() const;
  double gx(int32_t index) const; // point index of the active line (clamped to it)
  double gy(int32_t index) const;

  bool startOffset = false; // centre the steps on the line

private:
  void segment(int32_t first); // d, fsing, fcosg of the segment from vertex first

  double fspacing = 0;  // step length; 0 means 10
  double fspacing2 = 0; // when above 0, the length of every odd-numbered step
  double fsing = 0, fcosg = 0;
  double foldsing = 0, foldcosg = 0;
  double min = 0, max = 0;
  Tpoints a;
  Txyvalues fxy;
  bool randomMode = false;
  bool asInteger = false;
  int32_t cnt = 0;   // first vertex of the current segment
  int32_t vcnt = 0;  // steps taken (lossless: sub-steps on this segment)
  int32_t sCnt = -1; // last step handed out
  int32_t steps = 0; // sub-steps of the current segment (lossless)
  double remnant = 0, total = 0, d = 0, u = 0, used = 0, fpos = 0;
};

} // namespace korvane
