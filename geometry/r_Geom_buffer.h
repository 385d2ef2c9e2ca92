#pragma once
// Buffers and offsets: `TbufferLite` builds the outline lying at a fixed
// distance from a line or ring, with round joins on the outside of every
// corner. The core offsets a line to one side as a chain of straight and
// circular links (`Tlink`), cuts the chain where it crosses itself, drops the
// pieces that lie nearer the source than the distance and turns the rest into
// point lists. On top of it: ring buffers, the buffer round several rings, the
// circle round a point, round-ended line buffers, one-sided strips and lines,
// fast simple offsets for styled lines, and symbols placed along a line.
// Distances are in the line's units; a positive distance lies to the right of
// the direction of travel (y up). Main thread only (uses `util` and `lineman`).
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

// One link of an offset chain: a straight link or an arc of radius |v| round
// a vertex of the source. Bearings run clockwise from +y.
class Tlink {
public:
  int32_t flags = 0;     // 1 first link of a loop, 2 last link of the last loop, else 0
  int32_t curve = 0;     // 0 straight, 1 arc with rising angle, 2 arc with falling angle
  double x1 = 0, y1 = 0; // straight: start; arc: centre
  double x2 = 0, y2 = 0; // straight: end; arc: unused
  double g1 = 0;         // straight: bearing 0..2pi; arc: start angle
  double g2 = 0;         // straight: length; arc: end angle
  double step = 0;       // arc: angle between drawn points, radians; 0 means pi/12
};
using Tlinkarray = std::vector<Tlink>;

class TbufferLite : public TzqObject {
public:
  TbufferLite();
  ~TbufferLite() override;
  const char* moduleName() const override { return "r_Geom"; }

  // ---- the core and ring buffers (r_Geom_buffer.cpp) ----
  // results := the pieces of the one-sided offset of xy at v. A line of fewer
  // than two distinct points gives no pieces; closed joins the last point to
  // the first.
  void execute(const Txyvalues& xy, double v, bool closed);
  // results := the buffer of a closed ring on the side v gives, stitched into
  // rings. A ring of three points or fewer leaves results as it was.
  void executeClosed(const Txyvalues& xy, double v);
  // results := the pieces at -v followed by those at v.
  void executeTorus(const Txyvalues& xy, double v);
  // results := the outline pieces of every part at once (open parts offset on
  // one side); a single one-point part gives the circle of the point form.
  void execute(const TpolyXyValues& xy, double v);
  // results := one circle of 101 points round (x, y), clockwise from the top.
  void execute(double x, double y, double v);
  // resultsi := the line form's pieces rounded to whole pixels (halves to even).
  void execute(const Tpoints& xy, double v, bool closed);
  // Appends the offset links of one line to q (v must be set already).
  void loadLoop(const Txyvalues& xy, double v, bool closed);
  // u := the chain's self-crossing positions and loop starts, ascending;
  // true when any.
  bool selfcuts();
  // The points of the chain between positions u1 < u2, without repeats.
  Txyvalues getextract(double u1, double u2);
  // Cuts q where it crosses itself (selfcuts) and appends to results the
  // pieces lying no nearer than |v| to the source (chain when it has points,
  // else the parts of poly); closed pieces under v^2 / 100 in area are
  // dropped. Empties u and q.
  void makecut(const Txyvalues& chain, const TpolyXyValues& poly);
  // The point lies nearer than d to a segment of xy (a one-point line: to it).
  bool DistanceLessThan(double x, double y, double d, const Txyvalues& xy);
  bool DistanceLessThan(double x, double y, double d, const TpolyXyValues& xy);

  // ---- round-ended, one-sided and simple offsets (r_Geom_offset.cpp) ----
  // results := the buffer all round the line at distance |v|, stitched into
  // rings, outer rings clockwise; open lines get half-circle ends, a closed
  // line (when checkForClosed) its two sides; one point gives a 41-point circle.
  void ExecuteRoundEnded(const Txyvalues& xy, double v);
  void ExecuteRoundEnded(const Txyvalues& xy, double v, bool checkForClosed);
  // results := the strip between the open line and its offset at v, stitched.
  void ExecuteRightArea(const Txyvalues& xy, double v);
  void ExecuteLeftArea(const Txyvalues& xy, double v);
  // results := the offset pieces of the open line at v, stitched.
  void ExecuteRightLine(const Txyvalues& xy, double v);
  void ExecuteLeftLine(const Txyvalues& xy, double v);
  // resultsi := one closed outline round the screen line, v to the left going
  // out and back on the other side, flat ends; no crossings are resolved.
  void executeSimpleLine(const Tpoints& xy, double v);
  // results := one offset line, right side for v >= 0, left for v < 0; outside
  // corners cut straight across, inside corners trimmed to their crossing.
  void executeSimpleRightLine(const Txyvalues& xy, double v);
  // results := one closed ring: the simple offset and the line itself.
  void executeSimpleRightArea(const Txyvalues& xy, double v);
  // Places symbols every step along the segment from remnant on; returns the
  // distance already run into the next segment.
  double doLine(double x1, double y1, double x2, double y2, double step, double remnant);
  // Places symbols every step (> 0) from the line's first point on.
  void symbolLine(const Txyvalues& xy, double step);
  void symbolLine(const Tpoints& xy, double step);

  double v = 0;                      // distance of the run in progress; > 0 right of travel
  Tdlist u;                          // cut positions of the self-cut pass, ascending
  Tlinkarray q;                      // link chain of the run in progress
  TpolyPoints resultsi;              // results of the screen-point operations
  TpolyXyValues results;             // results of the world-point operations, one list per piece
  TNotifyEvent onSymbol;             // called for every symbol position
  double pendingx = 0, pendingy = 0; // the symbol position handed to onSymbol
  double pendingRot = 0;             // its direction: atan2(dy, dx) of the segment, radians
  int32_t pendingcnt = 0;            // symbols placed so far
  bool purge = true;                 // drop pieces nearer the source than the distance

private:
  // loadLoop with arcs at full reversals drawn every capStep radians (0: pi/12);
  // *markLink := the link count right after segment markSegment's offset link.
  void loadPath(const Txyvalues& xy, double v_, bool closed, double capStep,
                size_t markSegment = SIZE_MAX, int32_t* markLink = nullptr);
  // Loads the closed chain round an open line (xy without repeated points):
  // out along the right side, round the last point, back along the other side
  // and round the first point. Returns the position where the right side ends.
  int32_t loadRound(const Txyvalues& xy, double v_, double capStep);
  // makecut keeping only the pieces that start before position keepBelow.
  void cutAndKeep(const Txyvalues& chain, const TpolyXyValues& poly, double keepBelow);
  // Removes repeated pieces from results[from...], spans being their chain
  // positions (see the source).
  void dropRepeats(size_t from, const std::vector<std::pair<double, double>>& spans);
  // StitchLines, fast for many pieces.
  static void stitch(TpolyXyValues& lines);
  bool allClosed() const;
  void unionOfSegments(const Txyvalues& xy, double r, int32_t capSteps);
  void keepRingPieces(const Txyvalues& xy, double v_);
  // The line form: results := the kept pieces, not stitched.
  void runLine(const Txyvalues& xy, double v_, bool closed);
  // One walk of the simple offsets, adding to out; d > 0 offsets to the left.
  void simpleWalk(const Txyvalues& xy, bool forwards, double d, bool rounding, Txyvalues& out);

  bool foverlap = false; // the last selfcuts found links lying on one another
};

} // namespace korvane
