#pragma once
// TzoomStack: the ZoomStack GeoPackage drawn as a base map in the program's
// own colours, layers and features chosen by the view's scale, and the same
// features inside a box copied into a drawing. Both files are opened
// read-only; a missing path or a file that is no GeoPackage draws nothing.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TgobArray;
class TliteDB;
class Tview;
class Tbm24;

// The layers a ZoomStack GeoPackage and its extras hold, in drawing order;
// nothing else is ever read.
extern const char* const zoomStackLayers[16];
bool isZoomStackLayer(const std::string& name);

class TzoomStack : public TzqObject {
public:
  explicit TzoomStack(const std::string& filename);
  ~TzoomStack() override;
  const char* moduleName() const override { return "r_zoomStack"; }

  // True when the file opened as a GeoPackage.
  bool valid() const { return fvalid; }
  bool extrasPresent() const { return fextrasPresent; }
  // Draws into the view's canvas; the objects of the last box are kept and
  // drawn again while the box stays the same.
  void Draw(Tview& view);
  // The features inside the box into g (emptied first). A theme is a
  // comma-separated list of layer names; a theme naming anything but the
  // ZoomStack layers is refused (false, g empty, cause in err). Without a
  // view: no extras, "local_buildings".
  bool MakeExtract(Tview* view, TgobArray& g, const std::string& theme, double x1, double y1,
                   double x2, double y2);
  bool MakeExtract(TgobArray& g, const std::string& theme, double x1, double y1, double x2,
                   double y2) {
    return MakeExtract(nullptr, g, theme, x1, y1, x2, y2);
  }
  // The union of the extents the file's contents table states for the
  // ZoomStack layers it holds (world units); false when it states none.
  bool extent(double& x1, double& y1, double& x2, double& y2);
  bool doWantText(double scale, const std::string& feature) const;
  bool doWantRoad(double scale, const std::string& feature) const;

  std::unique_ptr<TgobArray> g1, g2, g3; // cached land/water, roads, buildings and names
  std::unique_ptr<TliteDB> db, db1;      // the GeoPackage: index queries, feature rows
  std::unique_ptr<TliteDB> db2, db3;     // the extras GeoPackage, opened on first need
  std::unique_ptr<Tbm24> temp;           // the view before the first contour
  bool fextrasPresent = false;
  std::string extrasFile;
  double lastx1 = 0, lasty1 = 0, lastx2 = 0, lasty2 = 0;
  bool boxLoaded = false;
  bool wantText = true, wantRocks = false, wantExtras = false, wantContours = false,
       justWater = false;
  int32_t landcolour = 0, waterColour = 0, foreshoreColour = 0; // colour values 0x00BBGGRR
  int32_t waterLineColour = 0; // water lines outside water-only mode
  int64_t statements = 0;      // index queries run; for callers that watch the cache

private:
  struct Tcols; // a layer's names found in the file
  bool openGpkg(TliteDB& d, const std::string& filename, bool logMissing);
  bool layerInfo(TliteDB& d, const std::string& layer, Tcols& c);
  // Reads one layer's rows inside the box into g; `forDraw` applies the
  // draw-only road and contour filters at `scale`.
  void readLayer(bool extras, const std::string& layer, TgobArray& g, double x1, double y1,
                 double x2, double y2, bool forDraw, double scale);
  void loadLayers(TgobArray& a1, TgobArray& a2, TgobArray& a3, double x1, double y1, double x2,
                  double y2, bool forDraw, double scale, bool withExtras);
  bool openExtras();
  bool fvalid = false;
};

} // namespace korvane
