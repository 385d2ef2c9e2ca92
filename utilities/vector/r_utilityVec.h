#pragma once
// `TutilityVec`: the vector utility engine. One operation code at a time on
// one drawing (or two): polygon topology, clips to a box or to polygons,
// conversions between points, lines and polygons, shifts, stretches and
// rotations, point spacing and resampling, identical objects, label and text
// amendments, merging two drawings, duplicates by key and buffer zones. The
// geometry is done by the topology and geometry engines; this module only
// prepares their input and gathers what they give.
//
// Used step by step behind a parameter panel (the panel attaches through
// TvecStepPanel and sets the engine's fields), or without one: the caller
// sets the fields it needs, calls Transform or doBuffer on its own drawing
// and reads the result from that drawing or from g1.
//
// Main thread only. The shared equality tolerance is changed while an
// operation runs and put back on every way out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class Tgob;
class TgobArray;
class TlinksLite;
class TlinkLite;
class TtwoFiles;
class Tview;
class TdibSection;
class Ttrans;

// ---- operation codes: a group N, or operation N * 100 + k of group N ----
constexpr int32_t vec_extract = 3, vec_extractobs = 301, vec_extractall = 302;
constexpr int32_t vec_topology = 5, vec_topotidy = 501, vec_topoheirarchy = 502, vec_toposnap = 503,
                  vec_topomerge = 504, vec_topoouter = 505;
constexpr int32_t vec_clip = 6, vec_cliptobox = 601, vec_cliptopoly = 602;
constexpr int32_t vec_intersect = 7;
constexpr int32_t vec_inherit = 8, vec_inheritFromPoly = 801, vec_inheritFromLine = 802,
                  vec_inheritFromPoint = 803;
constexpr int32_t vec_buffer = 9, vec_bufferlines = 901, vec_bufferinternal = 902,
                  vec_bufferexternal = 903;
constexpr int32_t vec_transform = 10, vec_polygonstopoints = 1001, vec_linestopoints = 1003,
                  vec_pointstoline = 1004, vec_linetopolys = 1007, vec_polystoline = 1008,
                  vec_polystolinegood = 1009, vec_polystolinebad = 1010, vec_shift = 1011,
                  vec_stretch = 1012, vec_stitchlines = 1013, vec_spag = 1014, vec_spag_poly = 1015,
                  vec_merge = 1016, vec_square = 1017, vec_pointtocircle = 1018,
                  vec_linetopolys_spag = 1019, vec_polystopolys_spag = 1020,
                  vec_linestopoints2 = 1021, vec_duplicateobjects = 1023;
constexpr int32_t vec_labels = 11, vec_labelrotate = 1101, vec_labelshift = 1102,
                  vec_labeljustify = 1103, vec_labelthin = 1104, vec_labelset = 1105,
                  vec_idset = 1106, vec_labelinside = 1107, vec_linelabel = 1108,
                  vec_labeldefault = 1109, vec_labelWhat3Words = 1110, vec_labelarrow = 1111;
constexpr int32_t vec_duplicates = 12, vec_mergefiles = 13;
constexpr int32_t vec_resample = 14, vec_resamplefixed = 1401, vec_resamplelossless = 1402;
constexpr int32_t vec_generate = 15;
constexpr int32_t vec_text = 16, vec_texttopoints = 1601, vec_pointtotext = 1602,
                  vec_textheight = 1603, vec_textrotation = 1604, vec_textjustify = 1605;

// The "fixed value" choice of a field list: the operation takes the value
// typed in the panel (dr, strValue) instead of a column's.
constexpr int32_t vec_fixedValue = 999;
// The "style's justification" choice of the label justification lists.
constexpr int32_t vec_styleJustify = 99;
// Text justification choices from this id up are a fixed code plus it (left
// 0, right 2, centre 6, stretch 32; top 0, bottom 8); ids below name a column.
constexpr int32_t vec_justifyCode = 1000;

// Duplicate rules of mergeFiles.
constexpr int32_t dup_allow = 1, dup_first = 2, dup_last = 3;

// The most points a spacing or resampling run may make; a larger run is
// refused before any work.
constexpr double vec_maxPoints = 1e7;

// The caption of an operation code, through the wording group "utility";
// "transform" for codes without one.
std::string VecCodetoStr(int32_t code);

// The result of the intersect operation that the panel has chosen (getG).
enum TintersectResult : int32_t {
  ir_none = 0,   // the first drawing as read
  ir_all = 1,    // every piece, with the columns "a" and "b"
  ir_both = 2,   // pieces in both drawings
  ir_first = 3,  // pieces in the first
  ir_second = 4, // pieces in the second
  ir_notFirst = 5,
  ir_notSecond = 6
};

// What the engine needs of a parameter panel attached to it.
class TvecStepPanel {
public:
  virtual ~TvecStepPanel() = default;
  virtual void setStep(int32_t step) = 0;
  // The operation step1 prepared.
  virtual void setOperation(int32_t topid, int32_t id) {
    (void)topid;
    (void)id;
  }
};

class TutilityVec : public TzqObject {
public:
  // With a panel, the engine owns it and shows the busy window while it works.
  explicit TutilityVec(std::unique_ptr<TvecStepPanel> panel = nullptr);
  ~TutilityVec() override;
  const char* moduleName() const override { return "r_utilityVec"; }

  // ---- lifecycle (r_utilityVec.cpp) ----
  // Frees the drawing g holds and the last operation's drawings, reads the
  // file into a new drawing in g and prepares operation id of group topid.
  // False when the file gives no objects (g keeps the empty drawing), or for
  // the topology group when it holds no polygon.
  bool step1(int32_t topid, int32_t id, const std::string& filename, std::unique_ptr<TgobArray>& g);
  // Intersect: overlays g1 with g2 (true; the panel advances when there was
  // an overlap). Inherit: advances the panel.
  bool step2();
  // Inherit: g1 takes the chosen columns of g2 by location.
  bool step3();
  // The drawing to show and save; never makes one.
  TgobArray* getG();
  TgobArray* g1() const { return fg1.get(); }
  TgobArray* g2() const { return fg2.get(); }
  TgobArray* original() const { return fOriginal.get(); }
  TgobArray* drawing() const { return fg; }
  // The second drawing of the two-drawing operations (the engine owns it).
  void setG2(std::unique_ptr<TgobArray> g);
  int32_t step() const { return fstep; }
  const std::string& title() const { return ftitle; }
  TvecStepPanel* paramPanel() const { return fparam.get(); }
  // The hierarchy's network; none for other operations.
  TlinksLite* links() const { return lil.get(); }
  TtwoFiles* overlay() const { return twoFiles.get(); }

  // Applies operation code to g (r_utilityVec_geom.cpp, _labels.cpp). False,
  // with the cause in err(), when the operation was refused before any work
  // (coordinates or parameters that are not finite, a run of more than
  // vec_maxPoints points); g is then unchanged.
  bool Transform(TgobArray& g, int32_t code);

  // ---- merging, duplicates, buffers (r_utilityVec_merge.cpp) ----
  // g1 := g1 followed by g2 under the duplicate rule, keys from column
  // colIndex (col_caption, col_id or an attribute column) compared ignoring
  // case. False, both drawings unchanged, for an unknown rule, or for rules 2
  // and 3 without a key column.
  bool mergeFiles(TgobArray& g1, TgobArray& g2, int32_t colIndex, int32_t dupMode);
  // Removes the later (iValue != 0) or earlier (iValue 0) objects of a
  // repeated key of colList's one column from getG (or g when none).
  bool doDuplicates();
  bool doDuplicates(TgobArray& g);
  // g := buffer polygons of operation id (901 lines and points, 902 inside
  // polygons, 903 outside); field col_none for the fixed width, else the
  // column of each object's width. False, g unchanged, when no buffer was made.
  bool doBuffer(TgobArray& g, int32_t id, int32_t field, double width, bool withResidue);

  // The level of a hierarchy link from the captions of its two polygons.
  void doNeedLevel(TlinkLite* link);
  // The level parts of an object's values in colList.
  void getLevelCaption(TStrings& list, Tgob& ob);

  // ---- preview (r_utilityVec_preview.cpp) ----
  // Paints what the operation shows beyond the drawing on the view's canvas:
  // the tidy's overlaps, the hierarchy's levels and captions, the clipping
  // polygons, the second drawing and the labels as they will be placed.
  void Draw(Tview& view);
  // Tints red (50 per cent) where two or more polygons of g meet inside the
  // view: one pass of region arithmetic into a one-bit mask of the view's size.
  void findOverlap(Tview& view, TgobArray& g);
  // The caption lines of one object for the label preview.
  void getCaption(TStrings& list, Tgob& ob);
  // Canvas transforms still pushed by the label preview (0 after Draw).
  int32_t transformDepth() const;

  // The count of the last removal of identical objects, and its message.
  int32_t deletedCount() const { return fdeleted; }
  static std::string deletedMessage(int32_t n);
  // A text's angle in degrees, counter-clockwise; a two-point text's
  // direction point turns with it.
  static void setTextAngle(Tgob& ob, double degrees);

  // ---- parameters ----
  std::string strValue;
  int32_t topid = 0;
  int32_t id = 0;
  int32_t iValue = 0, iValue2 = 0;
  bool merge = false;
  bool includeCropBox = false;
  double dx = 0, dy = 0, df = 0, dr = 0, dw = 0;
  double clipx1 = 0, clipy1 = 0, clipx2 = 0, clipy2 = 0;
  double minsize = 0, maxsize = 0, narrowness = 0, snap = 0;
  TiList colList;
  std::string filename;
  std::string field; // radius column of vec_pointtocircle; empty: dr
  int32_t projType = 0, epsgCode = 0;
  int32_t intersectResult = ir_none; // set by the panel
  std::function<void(TutilityVec*)> onNeedRedraw;
  std::unique_ptr<TStrings> leftList, rightList;

private:
  friend struct TvecFrame;
  void freeWork();
  void needRedraw() {
    if (onNeedRedraw) onNeedRedraw(this);
  }
  // Label and text codes (r_utilityVec_labels.cpp); the working drawing.
  void prepareLabels(int32_t group);
  TgobArray& labelTarget(TgobArray& g, int32_t code);
  void doLabels(TgobArray& g, int32_t code);
  double valueOf(Tgob& ob, double fixed, double scale);
  // Geometry codes (r_utilityVec_geom.cpp).
  bool refuse(TgobArray& g, int32_t code);
  void doGeometry(TgobArray& g, int32_t code);
  void clipToBox(TgobArray& g);
  void clipToPolygons(TgobArray& g);
  void toPoints(TgobArray& g);
  void pointsToLine(TgobArray& g);
  void spacedPoints(TgobArray& g);
  void resample(TgobArray& g);
  void circles(TgobArray& g);
  void stretch(TgobArray& g);
  int32_t removeIdentical(TgobArray& g);
  void topologyTidy();
  void drawLabels(Tview& view);

  std::unique_ptr<TgobArray> fg1, fg2, fg3, fOriginal;
  std::unique_ptr<TgobArray> fwork;  // the snapped copy a clip reads
  std::vector<uint32_t> fsourceUids; // a box clip: uid of each object of the drawing clipped
  std::unique_ptr<TlinksLite> lil;
  std::unique_ptr<TtwoFiles> twoFiles;
  std::unique_ptr<TvecStepPanel> fparam;
  std::unique_ptr<TdibSection> overlapBm; // the overlap mask, the view's size
  std::unique_ptr<Ttrans> trans;          // the label preview's transforms
  TgobArray* fg = nullptr;                // the drawing step1 read; the caller's
  int32_t fstep = 0;
  int32_t fdeleted = 0;
  std::string ftitle;
};

} // namespace korvane
