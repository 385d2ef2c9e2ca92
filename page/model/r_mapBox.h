#pragma once
// Map boxes of a page: the settings record of one map box (which map, its
// centre and scale, collar, grid, margin texts, location marks), read from
// and written to the box's section of the page file, and the drawer that
// paints a box: the map content through the page's draw-map event, the
// collar with its grid ticks and numbers, grid lines blended over the map,
// the margin texts and the rectangles of the page's other map boxes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tpageitem;
class TmapCore;
class Tview;
class Tcanvas;
class TdibSection;
class TlatLong;

constexpr int32_t c_none = 0, c_single = 1, c_simple = 2, c_numbered = 3, c_full = 4, c_fullll = 5;

// Draws the map content of a box: into `view` (its box set to `box`, its
// centre to (centrex, centrey), `mp` metres per pixel), the layers limited to
// `inner`; `other` is the project a box shows instead of the current one.
using TdrawMapEvent =
    std::function<void(Tview& view, const TRect& box, const TRect& inner, double centrex,
                       double centrey, double mp, TmapCore* other)>;

class Tmapdata : public TzqObject {
public:
  Tmapdata();
  ~Tmapdata() override;
  const char* moduleName() const override { return "r_mapBox"; }

  void clear();
  // Copies the stored settings, the original centre and scale, the grid
  // line width, the file name, ppmm and the preview.
  void assign(const Tmapdata& source);
  void loadFromList(const TStrings& list);
  void saveToList(TStrings& list) const;
  // What the collar adds round the map on each side, mm.
  double marginmm() const;
  void getExtent(double widthmm, double heightmm, double& x1, double& y1, double& x2,
                 double& y2) const;
  // The map centre and scale a project file stores; the projection defaults
  // for a missing file or missing keys.
  static void getProjectCentre(const std::string& filename, double& centrex, double& centrey,
                               double& scale);

  Tpageitem* p = nullptr;
  std::unique_ptr<TdibSection> previewBm;
  bool previewFull = false;
  TRect lastDrawBox;
  int32_t version = 5;
  std::unique_ptr<TmapCore> mapCore; // another project's map; none for the current project's
  bool useCurrent = true, specifyCentre = false, specifyScale = false, showPreview = false,
       asLocation = false;
  double originalScale = 10000, originalX = 100000, originalY = 100000;
  double scale = 10000, centrex = 100000, centrey = 100000;
  double lastmp = 0;
  TRect box, dragBox;
  std::string filename;
  int32_t locColour = 128;
  double locWidth = 0.5;
  int32_t collarType = c_simple;
  int32_t opacity = 50;
  int32_t collarcolour = 15386796;
  bool withGrid = false;
  int32_t gridcolour = 8388608, LLgridcolour = 128;
  int32_t gridStep = 0;
  double gridfontht = 2;
  std::string gridfontname;
  bool gridbold = false, griditalic = false;
  double gridlinewidth = 0.1;
  int32_t gridOpacity = 50;
  double linewidth = 0.4, collarwidth = 10, framewidth = 3;
  double ppmm = 0;
  double marginTextSize = 2.5;
  bool marginBold = false, marginItalic = false;
  int32_t marginTextColour = 0;
  std::string marginFont;
  std::string tltext, tmtext, trtext, bltext, bmtext, brtext;
  bool forceRedraw = false;
  // Raised by the page canvas: a content drag begins on a box whose centre
  // follows the main map; the centre or scale changed (no sender: chosen
  // from the canvas's scale menu). The map box's property page binds them.
  std::function<void(void*sender)> onSpecifyCentre, onChangeCentre;
};

class TmapBox : public Tmapdata {
public:
  TmapBox();
  ~TmapBox() override;

  // The map content in the box's screen rectangle `box`. `projectView`, when
  // given, supplies the centre and scale a box does not fix itself.
  void DrawMap(Tview& view, const TRect& box, const Tview* projectView, bool printing);
  // Collar, grid and margin texts round the map rectangle `box`.
  void Draw(Tview& view, const TRect& box, double ppmm);
  void DrawCollar(Tview& view, const TRect& box, double ppmm);
  void DrawLLgrid(Tview& view, const TRect& outer, const TRect& inner);
  // The rectangle of the ground extent (x1, y1)-(x2, y2), clipped to LocationBox.
  void DrawLocation(Tview& view, const TRect& LocationBox, double x1, double y1, double x2,
                    double y2);
  void drawDragBox(Tview& view, const TRect& box);

  // One latitude or longitude label; unit 0 degrees, 1 minutes, 2 seconds.
  static std::string LLtext(double value, int32_t unit, bool complete, bool latitude);
  // The three parts (small, large, tail) a grid value is written in.
  static void gridTextParts(double value, std::string& small, std::string& large,
                            std::string& tail);
  // The parts a grid number shows (corner: all three).
  static std::string gridTextShown(double value, bool corner);
  // The value a corner shows: snapped to a tenth of the minor interval.
  static double snapCorner(double value, double minor);
  // The grid step for the record's scale and its subdivisions.
  void gridInterval(double& step, int32_t& subdivs) const;
  int32_t px(double mm) const;
  // The margin text with "<scale>" and the tokens filled in.
  std::string marginText(const std::string& text);

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TRect outerBox;
  double pendingX = 0, pendingY = 0, pendingMp = 0;
  TRect pendingBox, pendingInnerBox;
  Tview* pendingView = nullptr;
  std::function<std::string(const std::string&)> onDetoken;
  TdrawMapEvent onDrawMap;
  TlatLong* LL = nullptr;    // the page's coordinate system; not owned
  TdibSection* bm = nullptr; // the bitmap the view draws into; not owned
  Tmapdata* owner = nullptr; // the box's own record (preview kept there)
  int32_t mapCalls = 0;      // content drawings through onDrawMap (for the cache's tests)

private:
  int32_t doGridText(Tcanvas& canvas, int32_t x, int32_t y, double value, double size, bool corner,
                     bool draw);
};

} // namespace korvane
