#pragma once
// The ordered stack of a map's layers (Tlayers): position 0 is the bottom and
// is drawn first. Layers are added empty, from files (a GeoPackage file with
// "[table]"), from folders and from library codes, reordered and removed; the
// stack draws every layer that shows at the view's scale and meets the view,
// gathers the drawings snapping may use, and serves its layers as their host
// (abort flag, style engine, web fetcher). Main thread only.
//
// The settings forms of add live with the layer settings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "layers/r_layer.h"

namespace korvane {

class TBitOps;
class Tbm24;
class TgobArray;
class ThitList;
class Tintersect2024;
class TlayerReport;
class TmaskBase;
class TmicroStyle;
class TpolyClip;
class Tview;
class Twebman;

class Tlayers : public TzqObject, public TlayerHost {
public:
  Tlayers();
  ~Tlayers() override;
  const char* moduleName() const override { return "r_layers"; }

  int32_t getcount() const { return int32_t(a.size()); }
  int32_t count() const { return getcount(); }
  // The layer at a position; none outside the range.
  Tlayer* getLayer(int32_t index) const;
  // True once Escape was pressed since the last setabort; stays true.
  bool getabort();
  // The flag becomes whether Escape is down now, whatever the value given.
  void setabort(bool value);
  // Frees every layer (fIsLl decided from them first).
  void clear();
  int32_t indexOf(const Tlayer* layer) const;
  // The first layer whose name equals `name` ignoring case; -1 when none.
  int32_t indexOf(const std::string& name) const;
  // A new empty layer at the top; its position.
  int32_t add();
  // A new empty layer at position 0; 0.
  int32_t addAsBottom();
  // A layer over one file ("file [table]" names a GeoPackage table); -1 when
  // the file fails the layer-file check. A file that passes but cannot be
  // added leaves an empty layer, whose position is still the result.
  int32_t add(const std::string& filename);
  // A library layer: the web and OS online codes (16, 17, 30..34) at the
  // bottom, others at the top; named by `libraryName` when installed.
  int32_t add(int32_t libraryCode);
  // A folder layer; -1 (no layer left) when the folder has no such files.
  int32_t add(const std::string& folder, int32_t fileType, bool withSubdirs);
  // One layer over several files of a folder ("|"-separated names); those
  // failing the layer-file check are left out. -1 when none is left; one
  // saved layer file alone is added as a file.
  int32_t add(const std::string& folder, const std::string& names);
  // A GeoPackage file as a layer over `table`; other files as add(file).
  int32_t addEx(const std::string& filename, const std::string& table);
  // Fills the list, top layer first, with the layers a query may use:
  // vector layers of one file, fully shown in the last view, not read-only;
  // each with its position as id.
  void doNeedQueryLayers(TidStrings& list);
  // Empties g, then appends for every vector layer (and the ZoomStack
  // library layer) shown in the view, and for a live layer holding objects,
  // a simplified copy of each object in the view: type, coordinates, id,
  // caption and style number.
  void saveVectorExtract(Tview& view, TgobArray& g);
  void delete_(int32_t index);
  void exchange(int32_t i, int32_t j);
  // Moves a layer, shifting those between by one; nothing when from == to.
  void moveLayer(int32_t from, int32_t to);
  // Some layer is a vector layer of one file.
  bool containsSearchableVectors() const;
  // fIsLl: the union of the layers' bounds with the origin lies within
  // -180..180, -90..90 (and so does a live layer holding objects).
  void updateIsLL();
  // Draws every layer bottom first that shows at the view's scale and is a
  // library layer or meets the view; layers not drawn release their image
  // decoders. Stops between layers once Escape was pressed. A layer whose
  // mask changes pixels (other than BMP, TIFF and JPEG layers, which mask
  // while their images are drawn) and every WMS layer are drawn into a work
  // bitmap and laid onto the view's 24-bit bitmap (view.bm24()) through the
  // mask; a view without one draws the layer unmasked.
  void Draw(Tview& view);
  // The grid of the live layer's (else the bottom layer's) grid options:
  // lines faded 20% toward gridcolour, with showGridNum their kilometre
  // numbers on yellow panels just inside the edges, and the live layer's
  // red dotted centre cross on the screen (not in prints or exports);
  // nothing while printing.
  void DrawGrid(Tview& view);
  // The attribution lines ("|"-separated copyrightmessages, with the world
  // imagery line when usingArcGIS) on a panel faded toward white at the
  // lower left of innerbox (else the view box). A font size below 1 mm
  // becomes 2.6 mm; the font shrinks a point at a time until the widest line
  // fits 3 mm short of the right edge, but not below attributionMinPoints.
  void DrawCopyright(Tview& view);
  // The point size of the attribution font in the latest DrawCopyright.
  int32_t copyrightPoints = 0;
  // The colour mask's pixel test: pendingWhite becomes whether its pending
  // pixel lies inside the rasterised mask polygons.
  void doMaskPixel(TmaskBase* colourMask);
  // Empties the snap-layer list; the next Draw gathers it again.
  void refreshSnapLayers();
  // Writes the live layer's drawing to `filename` (a GeoPackage file through
  // writeGpkg, else the vector writer the extension names, both with
  // epsgCode) and adds the file as a layer whose style and click choices
  // copy the live layer's. Its position; -1 without a live drawing, when the
  // write fails (cause in err()) or the file cannot become a layer.
  int32_t SaveLiveAsLayer(const std::string& filename);
  // Hit test over the vector layers (type 1, 6, 146, 211) that are hitable
  // and visible at the start scale (fvisible), top layer first, or over
  // `layer` alone. selKind: 0 the point (x1, y1) within `tolerance`; 1 the box
  // (x1, y1)-(x2, y2) in any corner order; 2 the circle of `radius` about
  // (x2, y2); 3 the polygon and 4 the line `points` (within `tolerance`).
  // hitList gets a record per object hit (index, obType, layerIndex, tag the
  // Tgob); true when anything was hit.
  bool hit(Tlayer* layer, int32_t selKind, double x1, double y1, double x2, double y2,
           double radius, double tolerance, const Txyvalues& points);
  std::unique_ptr<ThitList> hitList;        // the result of the last hit
  std::unique_ptr<TlayerReport> liveReport; // the live layer's report; rebuilt by Draw while active
  std::unique_ptr<Tintersect2024> ict;      // the intersection engine, made with the stack

  // The host of every layer.
  bool abort() override { return getabort(); }
  TmicroStyle* projectMs() override;
  double viewScale() override;
  Twebman* webMan() override;

  std::vector<std::unique_ptr<Tlayer>> a; // position 0 the bottom
  Tview* fview = nullptr;                 // the view of the latest Draw; not owned
  bool fabort = false;                    // Escape was pressed during the draw
  bool fIsLl = false;                     // the map is in latitude and longitude
  bool printing = false;                  // the grid is not drawn
  int32_t epsgCode = 0;                   // EPSG code of the map's coordinate system
  TRect innerbox;                         // when not empty, anchors the attribution
  bool usingArcGIS = false;               // a world-imagery base map is shown
  std::string copyrightmessages;          // attribution lines separated by "|"
  std::string copyrightFont = "Arial";    // font of the attribution lines
  double copyrightFontSizeMM = 0;         // their size, mm; below 1 means 2.6
  int32_t gridcolour = 0;                 // grid colour 0x00BBGGRR; settings "live" "grid colour"
  std::unique_ptr<TgobArray> allLines;    // lines drawn in the latest draw
  // The drawings snapping may use, by reference: those of the snap layers
  // drawn by the latest Draw; emptied when a layer leaves the stack.
  TgobArrays snapLayers;
  Tlayer* livelayer = nullptr;                // the project's live layer; not owned
  TmicroStyle* systemStyles = nullptr;        // the system style engine; not owned
  std::unique_ptr<TmicroStyle> projectStyles; // the project's own style engine
  std::unique_ptr<Twebman> fwebMan;           // web fetcher, made on first need
  std::unique_ptr<TpolyClip> pc;              // mask polygons rasterised over the view
  std::unique_ptr<Tbm24> tempBm;              // work bitmap of masked layers
  std::unique_ptr<TBitOps> bo;                // grid pixel fades, made on the first grid

  // ---- layers from settings groups (r_layerSettings.cpp) ----
  // A new layer at the top loaded from the group (Tlayer::LoadFromIni) with
  // the project form given to it and its mask; when it loads, its click
  // choice opens projects through onOpenProject2. Its position whatever the
  // outcome.
  int32_t add(const std::string& group, TZQini& ini, int32_t projectVersion);
  // A new layer at the top loaded from the group, nothing more; its position.
  int32_t add(const std::string& group, TZQini& ini);
  // Loads the files of the deferred layers still in the stack from their
  // groups in `ini` and empties the deferred list; false when one failed.
  bool loadDelayed(TZQini& ini);
  // Takes a layer off the deferred list (freed or loaded).
  void forgetDelayed(const Tlayer* layer);
  TNotifyEvent onOpenProject2; // the main window's open-project handler
  // Deferred layers: the settings group of each with its layer (not owned).
  std::vector<std::pair<std::string, Tlayer*>> delayed;

private:
  void release(Tlayer& layer);
  void drawMasked(Tview& view, Tlayer& layer);
  // One layer of Draw's loop: masked, an image folder or the layer's own draw.
  void drawLayer(Tview& view, Tlayer& layer);
  // The window's picture of the layers (before the grid and the attribution)
  // after a draw that finished, for the next draw when the view has only
  // moved by whole pixels since: the kept pixels are shifted and the layers
  // drawn again only along the edges (drawShifted).
  static constexpr int32_t kReachUnasked = -2;
  struct KeptPicture {
    bool ok = false;
    std::unique_ptr<Tbm24> pixels; // the view box's pixels
    TRect box;
    double centrex = 0, centrey = 0, mp = 0, mpy = 0;
    uint64_t series = 0; // the view's series of whole-pixel moves, 0 none
    int32_t dx = 0, dy = 0;
    std::vector<const Tlayer*> layers; // the layers drawn, bottom first
    // The pixels the layers paint beyond their objects' (the edges drawn
    // again are this much wider), -1 when the layers cannot be shifted,
    // kReachUnasked before the first shift asks.
    int32_t reach = kReachUnasked;
  } kept;
  std::unique_ptr<Tbm24> shiftWork, shiftBlank;
  // Draws the layers `shown` by shifting the kept picture when that gives
  // the pixels of a whole draw; false (nothing drawn) when it cannot.
  bool drawShifted(Tview& view, const std::vector<Tlayer*>& shown);
  // Keeps (or forgets) the picture after a window draw; `shifted` when
  // drawShifted made it and left it in kept.pixels already.
  void keepPicture(Tview& view, const std::vector<Tlayer*>& shown, bool shifted);
};

// The edge strips, box-relative, drawn again when a picture of a w x h box
// is shifted by (dx, dy), and the kept rectangle `inner` that stays; false
// when no pixel of the picture stays exact (the move too large).
bool shiftStrips(int32_t w, int32_t h, int32_t dx, int32_t dy, int32_t reach, TRect& inner,
                 std::vector<TRect>& strips);

// The grid spacing in world units at a scale: 1000, 10000 from 1:100,000,
// 100 below 1:5000; a layer's step above 0 replaces it when it is at least a
// twentieth of it.
double gridSpacing(double scale, double step);
// The text of a grid number: the value / 1000 cut to its whole part, and
// when that has a fraction its three decimals after "." (else empty).
void gridNumberText(double value, std::string& whole, std::string& decimals);

// The smallest attribution font in points: on a view too narrow for any size
// the lines are drawn at it (and cut at the edge) rather than shrinking on.
constexpr int32_t attributionMinPoints = 4;
// The extra attribution line of the world imagery base map.
extern const char* const arcGisAttribution;

// The name of a library code; installed with the library base maps. Until
// then a library layer is named "library " and its code.
extern std::function<std::string(int32_t code)> libraryName;

} // namespace korvane
