#pragma once
// Terrain previews (TgridRender): a quick coloured picture of an elevation
// grid, a terrain file or a triangulated network in a view's canvas. Each
// point's colour is a height tint (a colour ramp, or two colours) darkened
// for slope and for the direction the slope faces. Grids and files are drawn
// in cells sized from the view's scale (gradient cells from 4 pixels up, flat
// squares below), networks triangle by triangle, each shaded by its own plane.
#include <cstdint>
#include <memory>

#include "foundation/r_object.h"

namespace korvane {

class Tgradient;
class Tgrid;
class TgobArray;
class TTerRead;
class TTriangles3d;
class Tview;

// A value-to-colour ramp for the height tint (colour ranges implement it).
class TvalueColour {
public:
  virtual ~TvalueColour() = default;
  // The colour (red in the low byte) of a height.
  virtual int32_t colourOf(double z) const = 0;
};

class TgridRender : public TzqObject {
public:
  TgridRender();
  ~TgridRender() override;
  const char* moduleName() const override { return "r_gridRender"; }

  // The colour at (x, y) with height z; shading needs a surface being drawn.
  int32_t getColour(double x, double y, double z);
  void Preview(Tview& view, Tgrid& g) { Preview(view, g, true); }
  void Preview(Tview& view, Tgrid& g, bool clipIt);
  void Preview(Tview& view, TTerRead& ter);
  void Preview(Tview& view, TTriangles3d& tri);
  // The line objects of a drawing as thin maroon lines.
  void PreviewContours(Tview& view, TgobArray& g);

  std::unique_ptr<Tgradient> grad; // the triangulated preview's gradient filler
  double minz = 0, maxz = 0;       // height range of the surface being drawn
  Tgrid* fgrid = nullptr;          // surfaces being drawn, during a Preview only
  TTerRead* fter = nullptr;
  TTriangles3d* ftri = nullptr;
  bool showedges = false;
  bool showAltitude = true;
  bool showSlope = false;
  bool showDirection = false;
  const TvalueColour* cr = nullptr; // optional ramp, not owned
  int32_t mincolour = 0, maxcolour = 16777215;
  int32_t altIntensity = 40, slopeIntensity = 40, directionIntensity = 60; // percent
  int32_t resolution = 1;                // preview cells per grid cell
  double mincolourZ = 0, maxcolourZ = 0; // fixed tint range when maxcolourZ > mincolourZ

private:
  bool fhaveTriPlane = false;            // the network preview's triangle plane
  double ftriSlope = 0, ftriBearing = 0; // radians
  int32_t shade(int32_t colour, double slope, double bearing) const;
  int32_t tint(double z) const;
  // The flat-square grid preview written straight into a 24-bit bitmap;
  // false, nothing drawn, when the grid's node positions do not allow it.
  bool previewGridDirect(Tview& view, Tgrid& g, bool clipIt, int64_t r0, int64_t r1, int64_t c0,
                         int64_t c1, int32_t S);
};

} // namespace korvane
