#pragma once
// Triangulated terrain TTriangles3d: the geometry's triangulated network with
// a height per node, an optional ring of eight context points one data extent
// out (so that the surface reaches beyond the data's hull), planar heights
// inside triangles, slope and bearing per triangle, contours, and the settings
// file form with heights (".ZQtri": sections "nodes" x,y,z, "triangles" a,b,c
// and "edges" a,b, numbered from 0). Nodes from datacnt on are context points:
// they answer heights but are left out of contours and previews.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "geometry/r_Geom_tin.h"

namespace korvane {

class TplaneLite;

class TTriangles3d : public Ttriangles, public TzqObject {
public:
  static constexpr double unsetZ = -99;               // defaultZ when not set
  static constexpr int64_t maxFileBytes = 64ll << 20; // largest ".ZQtri" read

  TTriangles3d();
  ~TTriangles3d() override;
  const char* moduleName() const override { return "r_3d_tin"; }

  // Builds the network over the points (the context ring when withContext).
  void setXYZ(const Txyzvalues& points);
  // The height in the triangle holding (x, y); false when none does.
  bool getZ(double x, double y, double& z);
  double getZ(double x, double y);
  // The height on triangle index's plane (0 when index < 0), and with its
  // slope and bearing in radians.
  double getZ(int32_t index, double x, double y);
  double getZ(int32_t index, double x, double y, double& slope, double& bearing);
  // Slope and bearing (radians) of triangle index; false outside the list.
  bool getSlopeBearing(int32_t index, double& slope, double& bearing);
  // The contour at height z over the data triangles (half-open per edge).
  bool GetContour(double z, TpolyXyValues& lines) const;
  // Reads a ".ZQtri" file: every node counts as data and the height range is
  // the nodes'. A missing file changes nothing (true); a file that cannot be
  // read, a number that is not finite or a triangle or edge naming a node the
  // file does not have leaves the network as it was and answers false.
  bool setname(const std::string& value);
  const std::string& filename() const { return fname; }
  bool savetofile(const std::string& filename);
  // The same reading from text held in memory.
  bool loadText(const std::string& text, const std::string& name);
  bool isDataTriangle(int32_t index) const;
  // The working plane (the last triangle asked for); none before the first query.
  TplaneLite* plane() const { return p.get(); }

  std::string fname;      // the file last loaded
  int32_t lastIndex = -1; // the triangle whose plane p holds; -1 none
  double lastSlope = 0, lastBearing = 0;
  std::unique_ptr<TplaneLite> p; // working plane, made on the first query
  Txyvalues xy1;                 // data points, then context points
  double minz = 0, maxz = 0;     // data heights
  bool withContext = false;      // add the eight context points
  int32_t datacnt = 0;           // nodes from datacnt on are context points
  double defaultZ = unsetZ;      // height of the context points; -99 unset

private:
  void loadPlane(int32_t index);
};

} // namespace korvane
