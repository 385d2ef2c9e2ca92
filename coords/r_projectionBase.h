#pragma once
// The one process-wide projection base (`projection`): the coordinate
// converter of the open map, the default view of new maps, the switch that
// turns the UK features on, the coordinate text of the status line and the
// conversion of longitude/latitude drawings into the map's grid. The first
// project makes it; it lives for the whole run. Main thread only.
//
// The base-map renderer with its UK data libraries (`ukdata`) belongs to the
// UK base-map subsystem, which installs its maker; the base only owns it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TlatLong2;
class Tepsg2;
class TgobArray;
class TukData;

// The base-map renderer as the projection base holds it: the UK base-map
// subsystem derives the real one and reaches its other operations itself.
class TbaseMapRenderer {
public:
  virtual ~TbaseMapRenderer() = default;
  // The UK data libraries, made on first read.
  virtual TukData* ukdata() = 0;
};
// Makes the base-map renderer; installed once at start-up by the UK
// base-map subsystem. Until then a projection base has no renderer.
extern std::function<std::unique_ptr<TbaseMapRenderer>()> makeBaseMapRenderer;

class TprojectionBase : public TzqObject {
public:
  // Converter on the British National Grid, default view (100000, 100000)
  // at 1:10000, UK switch from the locale or the settings' "settings" /
  // "is uk". Leaves step labels "a".."c" for the procedure trace.
  TprojectionBase();
  ~TprojectionBase() override;
  const char* moduleName() const override { return "r_projectionBase"; }

  bool UKenabled() const { return fukenabled; }
  TlatLong2& LL() { return *fLL; }
  Tepsg2* epsg() const { return fEpsg; }

  // The coordinate text of a position for the status line: type 100 gives
  // "east/west,  north/south" in degrees with 3 decimals; any other type the
  // metric pair with decimals chosen from `scale`; type 0 then two blanks
  // and the six-figure grid reference. coordLength becomes the length of
  // the text before that grid reference.
  std::string coordStr(int32_t projType, double x, double y, double scale);
  // Converts every point of g from WGS84 longitude (x) / latitude (y) into
  // the map's grid in place and recomputes the boxes. Nothing when the map
  // itself is WGS84 longitude/latitude (type 101) or g holds no object.
  void convertFromLatLong(TgobArray& g);
  // The display name of a coordinate system.
  std::string projectionString(int32_t projType, int32_t epsgCode) const;
  // The renderer, made by makeBaseMapRenderer on first use; none without it.
  TbaseMapRenderer* renderer();
  // The UK data libraries of the renderer; none without one.
  TukData* ukdata();

  std::unique_ptr<TlatLong2> fLL; // the map's converter; owned
  Tepsg2* fEpsg = nullptr;        // the converter's EPSG access; not owned
  bool fukenabled = false;        // the UK features are on; fixed at creation
  double defaultX = 100000;       // default view centre, world metres
  double defaultY = 100000;       // default view centre, world metres
  double defaultScale = 10000;    // default view scale, 1 : value
  int32_t coordLength = 0;        // characters of the last coordStr before the grid reference
  std::unique_ptr<TbaseMapRenderer> ukRender; // the base-map renderer; owned
};

// The projection base; none until the first project makes it (getProjection).
extern std::unique_ptr<TprojectionBase> projection;
// The projection base, made on first use.
TprojectionBase& getProjection();

} // namespace korvane
