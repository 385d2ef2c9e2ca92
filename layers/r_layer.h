#pragma once
// One entry of a map's layer stack (Tlayer): the files of one file type
// (drawing files, shapefiles, GPX files, GeoPackage tables, images, tile sets,
// a WMS map or a file fetched from the web), a folder of such files drawn as
// tiles, or a library base map named by its library code. The layer owns how
// it is drawn (style choice with labels, mask, drop-in and drop-out scales,
// hidden flag), decides whether it shows at a view's scale, draws itself into
// a view and saves what it shows as an extract. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "layers/r_styleChoice.h"

namespace korvane {

class Tview;
class TgobArray;
class TpredefinedOptions;
class Tcolumns;
class TlayerFile;
class TimageDir;
struct TtileLite;
class Tmask;
class TvecDraw;
class TdataLinkLite;
class TclickChoice;
class Twebman;
class Tlayer;

// What a layer needs of the stack that owns it; the stack implements it.
class TlayerHost {
public:
  virtual ~TlayerHost() = default;
  // The stack's abort flag: a folder layer stops opening tiles when set.
  virtual bool abort() = 0;
  // The project's style engine; none when the project has none.
  virtual TmicroStyle* projectMs() = 0;
  // Scale of the stack's view; 0 when unknown.
  virtual double viewScale() = 0;
  // The stack's web fetcher, made on first use; none when it cannot be made.
  virtual Twebman* webMan() = 0;
};

// Seams to later subsystems; none is installed until its subsystem exists.
// Library base maps, user XYZ tiles and GB WMTS views draw themselves.
extern std::function<void(Tlayer& layer, Tview& view)> drawLibraryLayer;
// The extract of a library layer (ZoomStack) for the view's box, cut to it.
extern std::function<bool(Tlayer& layer, Tview& view, TgobArray& g)> extractLibraryLayer;
// The extent of a library layer's files in world units; false when the
// library has no files on this machine or they hold no extent.
extern std::function<bool(Tlayer& layer, double& x1, double& y1, double& x2, double& y2)>
    libraryLayerExtent;
// The border pass: the polygon network of the first file and its border
// lines drawn in the style choice's border styles.
extern std::function<void(Tlayer& layer, Tview& view)> drawLayerBorders;
// The vector utility engine's clip of a drawing to a box: copies of the clipped
// objects appended to `out`, with the box outline when includeBox. Until it is
// installed an extract holds copies of the objects whose boxes meet the box,
// unclipped.
extern std::function<bool(TgobArray& source, double x1, double y1, double x2, double y2,
                          bool includeBox, TgobArray& out)>
    clipDrawingToBox;
// The program's text tokens, read by the layers' click choices: whether a
// token of that name exists, and its value.
extern std::function<bool(const std::string& name)> layerTokenExists;
extern std::function<std::string(const std::string& name)> layerGetToken;

// The automatic ids' prefix as stored: between double quotes, so that blanks
// at its ends stay; and back: a stored text beginning with a double quote
// loses its first and last characters.
std::string autoIdPrefixStored(const std::string& prefix);
std::string autoIdPrefixRead(const std::string& stored);

class Tlayer : public TzqObject, public TstyleLayer {
public:
  Tlayer();
  ~Tlayer() override;
  const char* moduleName() const override { return "r_layer"; }

  // Empties the layer: files, tile folder, style, click choice, data link
  // (its unsaved table changes written back first) and vector drawer go;
  // the mask survives. autoIDnext is 1 and the automatic-id settings are
  // read again.
  void clear();
  // Tiles of the folder for a folder layer, else files.
  int32_t getcount() const;
  int32_t count() const { return getcount(); }
  // The file at a position; none outside the range.
  TlayerFile* getItem(int32_t index) const;
  // The attribute columns of the first file; none without a file.
  Tcolumns* getcols() const;

  // Adds one file (a GeoPackage file with its table). The result is the
  // file's position, or -1 when the file is of another type than the
  // layer's, is an ECW file without the ECW library, or cannot be opened
  // (then the layer is unchanged). A first valid file fixes the layer's type
  // and names an unnamed layer.
  int32_t add(const std::string& filename) { return add(filename, ""); }
  int32_t add(const std::string& filename, const std::string& table);
  // Makes the layer a folder layer over the files of a type in `folder`
  // (drawing files, shapefiles or images of types 3, 4, 5, 14, 100, 210).
  // False, without a tile folder, when it holds none.
  bool addDirectory(const std::string& folder, int32_t fileType, bool withSubdirs);
  // Makes the files equal to the list: files not named are deleted, names
  // not held are added; the bounds are recomputed.
  void changeFiles(const TStrings& names);
  // Frees the file at a position and closes the gap; nothing outside.
  void delete_(int32_t index);
  // Swap a file with its neighbour; false (nothing changed) at the ends.
  bool moveUp(int32_t index);
  bool moveDown(int32_t index);
  // The union of the files' bounds; with no file the bounds stay as they are.
  void UpdateBounds();
  // 0 hidden or outside dropIn <= scale x magnify < dropOut; 1 shown; 2 only
  // the labels of a hidden vector layer that shows labels when hidden.
  int32_t visible(Tview& view);
  // Draws the layer into the view: files in order (those meeting the view),
  // tiles of a folder in view (their readers freed once out of view), a
  // library layer through its renderer. Nothing for an empty layer.
  void Draw(Tview& view);
  // Writes what the layer shows in the view to a file: vector layers as a
  // drawing file, images as a georeferenced image. False with the cause in
  // err() when the layer has nothing to write or the write failed.
  bool saveExtract(Tview& view, const std::string& filename);
  // Appends copies of the layer's objects in the view to g; false when the
  // layer has no vector objects to offer.
  bool saveExtract(Tview& view, TgobArray& g);
  // Frees the reader a vector tile holds and clears the tile's reference.
  void doFreeTile(TtileLite* tile);
  // Tiles of a vector folder currently holding a reader.
  int32_t openTileReaders() const;

  // What the style choice asks of its layer.
  int32_t fileCount() override { return int32_t(a.size()); }
  TlayerFile* file(int32_t index) override { return getItem(index); }
  bool isLiveLayer() override { return fIsLive; }
  double viewScale() override;
  TmicroStyle* projectMs() override;

  double x1() const { return fx1; }
  double y1() const { return fy1; }
  double x2() const { return fx2; }
  double y2() const { return fy2; }
  double mp() const { return fmp; }
  int32_t fileType() const { return ftype; }
  bool hidden() const { return fhidden; }

  std::vector<std::unique_ptr<TlayerFile>> a; // the files in order
  TNotifyEvent onMaskPixel;                   // inside-mask test for images; set by the stack
  TgobArray* allLines = nullptr;              // the stack's drawn lines; not owned
  TlayerHost* layers = nullptr;               // the owning stack; not owned
  int32_t ftype = 0;                          // file_* of the files; 0 without files
  bool boundsInitialized = false;             // the bounds were computed
  bool fhidden = false;                       // the user hid the layer
  bool fvisible = false;                      // visible at the project's start scale
  bool fIsLive = false;                       // the project's live layer
  bool fShowLabelsWhenHidden = false;         // a hidden vector layer draws its labels
  bool fMonochrome = false;                   // the first image is 1 bit deep
  TgobArray* fg = nullptr;                    // the live drawing of the live layer; not owned
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;  // bounds, world units (left, bottom, right, top)
  double fmp = 0;                             // metres per pixel of the first image; 1 for WMS
  std::unique_ptr<TimageDir> imageDir;        // tile folder of a folder layer
  std::unique_ptr<Tmask> mask;                // display mask; made at construction
  std::unique_ptr<TvecDraw> vecDraw;          // vector drawer of a vector layer
  std::unique_ptr<TStrings> missingFiles;     // files named in settings but absent
  std::unique_ptr<TstyleChoice> styleChoice;  // styles and labels of a vector layer
  std::unique_ptr<TdataLinkLite> dataLink;    // link to an external table
  std::unique_ptr<TclickChoice> clickChoice;  // what a click on an object does
  double dropIn = 0;                          // smallest scale shown
  double dropOut = 1e9;                       // scale from which on the layer is not shown
  int32_t fileClass = 0;                      // file_class_* of ftype
  int32_t projectVersion = 5;                 // project form the layer came from: 3, 4, 5
  int32_t predefined = 0;                     // library code os_*; 0 for a file layer
  std::unique_ptr<TpredefinedOptions> preDefinedOptions; // base-map options; made with the layer
  std::string name;                                      // shown to the user; copied into id
  bool hitable = false;                                  // object tools may hit the objects
  bool snapAble = true;                                  // objects offered to snapping
  bool readOnly = false;                                 // data never written back (web file)
  bool isWebFile = false;                                // the file was fetched from the web
  double showgridstep = 0;                               // grid spacing, world units; 0 automatic
  bool valid = true;                                     // the last load succeeded
  bool showGrid = false, showGridNum = false, showCentre = false, showOverlaps = false;
  bool autoId = true;       // new live objects get automatic ids
  std::string autoIDprefix; // prefix of automatic ids
  int32_t autoIDnext = 1;   // next automatic id number

  // ---- settings groups, layer files and the live layer (r_layerSettings.cpp) ----
  // Writes the layer's group (its lines replaced): name, hidden, scale range,
  // then for a file or folder layer its file type, folder, files (missing
  // files after the present ones), style, data link and click choices,
  // hitable and snapable; for a library layer its library and options; then
  // the mask when it changes pixels. A deferred layer writes the group it was
  // read from, with its name, hidden flag and scale range as they are now.
  // The live layer writes its own group instead.
  virtual void savetoIni(const std::string& group, TZQini& ini);
  // Empties the layer and reads the group; false (layer empty) without one.
  // A layer that does not show at `startscale` is deferred: its file type is
  // known, it is valid, and the group goes on its stack's deferred list.
  bool LoadFromIni(const std::string& group, TZQini& ini);
  // Loads the group's files ("files" 0: the folder, subfolders included)
  // with the style, data link and click choices and the mask. Missing files
  // are logged and kept; false when no file was added.
  bool loadfiles(const std::string& group, TZQini& ini);
  // A layer file: section "layer" (the group) and section "view" with the
  // centre and scale of the stack's last view. False when not written.
  bool savetofile(const std::string& filename);
  // Reads section "layer" of a layer file; "view" is left to the caller.
  bool loadfromfile(const std::string& filename);
  // Makes the layer the live layer over a drawing file (none or missing:
  // "live.dra" in the log folder); with a settings file, its group "live"
  // and the program settings' section "live" give the display options.
  void LoadAsLive(const std::string& drawingFile, const std::string& group, TZQini* ini);
  // True while the layer is deferred (its files not loaded yet).
  bool deferred() const { return !deferredLines.empty(); }
  std::unique_ptr<TgobArray> fLiveG; // the live drawing of the live layer, made on first use
  std::string missingDir;            // "directory" of the group read, kept for missing files
  TStrings deferredLines;            // the group's lines of a deferred layer

private:
  int32_t addAt(const std::string& filename, const std::string& table, int32_t index);
  void makeVectorObjects();
  void readAutoId();
  void prepareVecDraw(Tview& view);
  void drawFile(Tview& view, TlayerFile& f);
  void releaseFile(TlayerFile& f);
  void drawVectorFolder(Tview& view);
  void collect(TgobArray& source, double x1, double y1, double x2, double y2, bool includeBox,
               bool styled, TgobArray& out);
  bool saveRasterExtract(Tview& view, const std::string& filename);
};

} // namespace korvane
