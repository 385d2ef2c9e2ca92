#pragma once
// Text laid along a path of ground points so that it fills the path exactly:
// the characters are spread evenly from the path's start to its end, each
// turned to the path's direction at its place. Two points make a straight
// path, three an arc of the circle through them (read clockwise), four or
// more a smooth curve of cubic Bezier segments through all of them. Repeated
// points are dropped first; a path shorter than one pixel draws the text at
// its first point. Nothing carries over from one draw to the next.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tview;

class TstretchText : public TzqObject {
public:
  // Draws `textStr` along `ctrlPts` (ground metres, at least two distinct
  // points) into the view's canvas in the canvas font's name, style and
  // colour, the character height being `textHtM` ground metres; `vjustify`
  // 0 puts the characters' tops on the path, 6 centres them on it, 8 sets
  // their bottoms on it. Nothing for an empty text, a non-finite point or
  // height, or a view without a canvas or scale.
  void Draw(Tview& view, const Txyvalues& ctrlPts, double textHtM, int32_t vjustify,
            const std::string& textStr);

  // One character placed by the last Draw: its centre's point on the path
  // after the vertical move (screen pixels) and its angle in degrees
  // counter-clockwise on the screen.
  struct Tplaced {
    double x = 0, y = 0, angle = 0;
  };
  const std::vector<Tplaced>& placed() const { return fplaced; }

  Txyvalues fxy;               // the path's points without repeats, ground metres
  Txyvalues a;                 // Bezier control polygon: 3 (points - 1) + 1 points
  Txyvalues curve;             // 101 samples of the curve at u = 0, 0.01, ..., 1
  double total = 0;            // the curve's ground length
  std::vector<double> lengths; // ground length of each Bezier segment
  double localU = 0;           // segment parameter of the last lookup
  int32_t controlIndex = 0;    // segment of the last lookup
  std::vector<double> control; // fraction of total at each point

private:
  // Position on the Bezier curve at the path parameter u (clamped to 0..1).
  xyrec positionAt(double u);
  std::vector<Tplaced> fplaced;
};

} // namespace korvane
