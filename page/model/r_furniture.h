#pragma once
// The page model: a printable page as a tree of rectangular boxes measured
// in millimetres, whose root is the sheet of paper. Boxes lie inside their
// parents, positioned from the parent's top-left corner, and are drawn after
// their parent and the siblings before them. The model numbers, re-parents
// and snaps the boxes, reads and writes them as sections of a settings file
// ("page" and "furniture-N"), renders the page into a bitmap and runs the
// "print" and "load template" script commands.
//
// Map boxes, scale bars, north points, text and rich-text boxes and image
// captions carry their own records; legend boxes only name their style set
// file. Box kinds whose records are not built here keep the lines of their
// record as read and write them back unchanged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TZQini;
class Tview;
class TdibSection;
class TmacroRec;
struct TRect;
class Tfurniture;
class Tmapdata;
class TmapBox;
class TscaleData;
class TscaleBar;
class Tnorthdata;
class Tnorth;
class TlatLong;
class Ttextdata;
class TtextBox;
class TrtfData;
class TrtfDraw;
class Tlegend;
class TmicroStyle;
class TmicroLibrary;
class TmapCore;
struct TgeoProjection;

enum TAnchorType : uint8_t { anchor_tl = 1, anchor_tr = 2, anchor_br = 4, anchor_bl = 8 };
using Tanchor = uint8_t; // set of TAnchorType bits; never empty

constexpr int32_t t_template = 1, t_blank = 2, t_map = 3, t_rtf = 4, t_north = 5, t_scale = 6,
                  t_text = 7, t_emf = 8, t_page = 9, t_legend = 10, t_image = 11, t_screen = 12,
                  t_browser = 13, t_location = 14, t_doc = 15, t_button = 16, t_arrow = 17;

// Hit-test results of Tfurniture::over (the window frame has hit codes of its own).
namespace r_furniture {
constexpr int32_t hit_none = 0, hit_inside = 1, hit_left = 2, hit_top = 4, hit_right = 8,
                  hit_bottom = 16, hit_topleft = 6, hit_topright = 12, hit_bottomleft = 18,
                  hit_bottomright = 24, hit_alledges = 30, hit_centre = 32, hit_arrow = 33;
} // namespace r_furniture

constexpr int32_t cm_print = 101, cm_loadtemplate = 102;

// Largest number of boxes a page file may hold; a larger one is refused.
constexpr int32_t kMaxPageBoxes = 100000;

// What every box shares: position and size, margins, colours, border and
// arrow. (Its own namespace: the style records have a TpanelData too.)
namespace r_furniture {
class TpanelData : public TzqObject {
public:
  TpanelData();
  const char* moduleName() const override { return "r_furniture"; }
  void clear();
  // clear, then the common box keys of one page-file section's lines.
  void loadFromList(const TStrings& list);
  // Appends the common box keys.
  void saveToList(TStrings& list) const;

  std::function<std::string(const std::string&)> onDetoken; // token replacement for texts
  Tanchor fanchor = anchor_tl;
  int32_t version = 0;                    // settings form being read
  int32_t colour = 0xFFFFFF;              // panel fill 0x00BBGGRR; negative: no fill
  int32_t linecolour = -1;                // border colour; negative: no border
  int32_t opacity = 100;                  // percent, 0..100
  int32_t uid = 0;                        // persistent identity; 0: none
  int32_t arrowCurve = 0;                 // 0 straight, else signed percentage
  int32_t arrowXi = -100, arrowYi = -100; // arrow tip pixel in the last view; -100: none
  int32_t arrowType = 3;                  // arrow head style 0..7
  double linewidth = 0.2;                 // mm
  double fwidth = 100, fheight = 100;     // mm
  uint8_t edges = 30;                     // border sides: 2 left, 4 top, 8 right, 16 bottom
  bool realsize = false, arrowUsed = false, fixedwidth = false, centreV = false, centreH = false;
  double leftMargin4 = 0, topMargin4 = 0, rightMargin4 = 0, bottomMargin4 = 0; // mm
  double leftmm = 10, topmm = 10;    // offset from the parent's top-left corner, mm
  double aspect = 0;                 // width / height kept while resizing when > 0
  double marginmm = 0;               // inner margin on all sides, mm
  double arrowx = 0, arrowy = 0;     // ground point of the arrow tip; both 0: use mm offsets
  double arrowxmm = 0, arrowymm = 0; // arrow tip from the box centre, mm (x right, y up)
  double arrowSizemm = 4.0, arrowLineMM = 0.6;
  std::string filename; // the file the box shows; empty: none
};
} // namespace r_furniture

class Tpageitem : public r_furniture::TpanelData {
public:
  Tpageitem();
  ~Tpageitem() override;
  // TpanelData::clear, frees the children (however deep) and the arrow.
  void clear();

  int32_t getCount() const { return int32_t(a.size()); }
  Tpageitem* getItem(int32_t index) const { return a[size_t(index)].get(); }
  int32_t indexOf(const Tpageitem* p) const;
  void exchange(int32_t i, int32_t j);
  bool sendToBack(Tpageitem* p);
  bool bringToFront(Tpageitem* p);
  bool sendBackOne(Tpageitem* p);
  bool bringForwardOne(Tpageitem* p);
  void setanchor(Tanchor value) { fanchor = value == 0 ? Tanchor(anchor_tl) : value; }

  // Page coordinates in mm: x to the right from the paper's left edge, y
  // upwards from its bottom edge; gety is the y of the box's top edge.
  double getx();
  double gety();
  void setx(double value);
  void sety(double value);
  // Resize under the anchor and aspect rules: children anchored on both
  // sides stretch (never below 1 mm either way), children anchored on the far
  // side only move with that edge.
  void setwidth(double value);
  void setheight(double value);
  TRect screenBox(const Tview& view);
  TRect innerBox(const Tview& view);
  void setType(int32_t value);
  int32_t add();
  int32_t add(int32_t itemType);
  // Moves `p` (taken out of its parent; a box without one is taken over)
  // to the end of this box's children; -1, nothing moved, when `p` is this
  // box or one of its ancestors.
  int32_t add(Tpageitem* p);
  void delete_(int32_t index);
  void delete_(Tpageitem* p);
  bool isContained(Tpageitem* p);
  bool getArrow() const;
  void setArrow(bool value);

  int32_t id = 0;                            // pre-order number, root 0
  std::vector<std::unique_ptr<Tpageitem>> a; // children in drawing order
  int32_t ftype = t_blank;
  bool changingAspect = false;
  std::function<void(Tpageitem*)> onChangeBox;
  std::string groupName; // section the box was read from
  Tfurniture* furniture = nullptr;
  Tpageitem* parent = nullptr;
  // Lines of the box's own record (keys other than the common ones), kept
  // as read and written back after "type=".
  TStrings recordLines;
  // The records of map, scale-bar and north-point boxes; none for other kinds.
  std::unique_ptr<Tmapdata> mapData;
  std::unique_ptr<TscaleData> scaleData;
  std::unique_ptr<Tnorthdata> northData;
  // Text boxes; rich-text boxes and image boxes (their caption).
  std::unique_ptr<Ttextdata> textData;
  std::unique_ptr<TrtfData> rtfData;

private:
  // Takes child `index` out without freeing it.
  std::unique_ptr<Tpageitem> detach(int32_t index);
  void stretch(double delta, bool horizontal);
};

// One map box's view record: its ground extent, centre and scale, and its
// place on the page (x of the left edge, y of the top edge, mm).
struct TboxRecPlus {
  double left = 0, bottom = 0, right = 0, top = 0;
  double centrex = 0, centrey = 0, scale = 0;
  double x = 0, y = 0, widthmm = 0, heightmm = 0;
  Tpageitem* p = nullptr;
};

class Tfurniture : public TzqObject {
public:
  Tfurniture();
  ~Tfurniture() override;
  const char* moduleName() const override { return "r_furniture"; }

  Tpageitem* selected() const { return fselected; }
  void setsel(Tpageitem* p);

  // Pre-order numbering, root 0. None of the tree walks recurses per level.
  void renumber();
  // Every box in pre-order below (and with) `from`.
  std::vector<Tpageitem*> preorder(Tpageitem* from, bool withFrom = false) const;
  void checkParent(Tpageitem* p);
  // Re-derives parents from geometry: each box goes into the smallest box
  // containing it. A box never becomes its own ancestor: of two boxes with
  // identical rectangles the earlier in pre-order stays the parent.
  void checkParents();
  void Updatesnap(Tpageitem* p);
  void Updatesnap() { Updatesnap(root.get()); }
  // Hit test of the view's cursor (hit_* code); `p` gets the box hit.
  int32_t over(const Tview& view, Tpageitem*& p);

  // An empty page of the printer's paper, landscape.
  void LoadNewpage();

  // ---- page file ----
  void SaveToList(Tpageitem* p, const std::string& dir, TStrings& list);
  void SaveToList(Tpageitem* p, TStrings& list) { SaveToList(p, "", list); }
  bool saveToIni(TZQini& ini);
  // Reads the page into `p`. False, err() saying why, for a page of more
  // than kMaxPageBoxes boxes (the page is then left as it was).
  bool LoadFromIni(Tpageitem* p, TZQini& ini);
  bool LoadFromFile(const std::string& filename) { return LoadFromFile(root.get(), filename); }
  // ---- older page layouts ----
  // Replaces the page with a version 4 page template (".ZQpage") or the
  // "furniture n" sections of a version 4 project; a file with a "Project"
  // section goes to LoadFromV3. Box sections are the ones the file holds
  // (numbers ascending, at most "boxes" of them); a "parent" index that names
  // no earlier box or the box itself leaves the box on the paper. Legend
  // boxes become legend files (version4legend), and the files an earlier
  // import of the same project wrote, which name it on their marker line,
  // are deleted first. False, err() saying why, for any other file.
  bool LoadFromV4(const std::string& filename);
  // Adds the "Map-box n" boxes of a version 3 project to the page.
  bool LoadFromV3(const std::string& filename);
  // Writes the legend of a version 4 legend box (its section's lines) as a
  // style library file beside the project, marked with the project's name;
  // its name, or empty when it cannot be written.
  std::string version4legend(const std::string& filename, const TStrings& list, TZQini& ini);
  // A document box identity that no box of the page and no cached metafile uses.
  int32_t freeDocUid() const;
  // The project's style set, which version 4 legends list; not owned, may be none.
  TmicroLibrary* projectStyles = nullptr;
  // False, err() saying why, for a missing file or one without a "page" section.
  bool LoadFromFile(Tpageitem* p, const std::string& filename);

  // ---- map views ----
  // One record per map box in pre-order; the main map is the widest or
  // tallest; north points take its centre and true north.
  void UpdateMapViews();
  // Every scale bar takes the nearest map box.
  void parentScalebars();
  const TboxRecPlus* mainMap() const {
    return fmainMap < 0 ? nullptr : &mapViews[size_t(fmainMap)];
  }
  std::vector<TboxRecPlus> mapViews;
  int32_t fmainMap = -1;        // index into mapViews; -1 without a map box
  Tview* projectView = nullptr; // the project's map view; not owned
  std::unique_ptr<TlatLong> LL; // the page's coordinate system; made when first needed
  int32_t projectionCode = 0;   // the project's projection type code, for LL
  // LL on the project's projection, made on first use.
  TlatLong& pageLL();
  // Draws the map content of a map box (the project binds it).
  std::function<void(Tview& view, const TRect& box, const TRect& inner, double centrex,
                     double centrey, double mp, TmapCore* other)>
      onDrawMap;
  std::unique_ptr<TmapBox> mapBox;
  std::unique_ptr<TscaleBar> scalebar;
  std::unique_ptr<Tnorth> north;
  std::unique_ptr<TtextBox> textBox;
  std::unique_ptr<TrtfDraw> rtfDraw;
  std::unique_ptr<Tlegend> legend;
  // The style engine handed to the legend drawer (the system's); may be none.
  static TmicroStyle* systemMs;
  // The page's token filling: onDetoken, else the token manager at the main
  // map's centre and scale; empty without either.
  std::function<std::string(const std::string&)> pageDetoken();
  bool refreshingMapItem = false;
  int32_t epsgCode = 0; // the map's EPSG code when LL is an EPSG system
  // The page's coordinate system for a georeferenced page, with its WKT.
  TgeoProjection pageProjection();

  // ---- output ----
  // Draws box `p` and its sub-tree into the view's bitmap.
  void Draw(Tview& view, Tpageitem* p, bool withBoxes);
  void Draw(Tview& view, bool withBoxes) { Draw(view, root.get(), withBoxes); }
  // Redraws one map box and the boxes inside it (those showing only their
  // previews), then refreshes its view record.
  void DrawMapItem(Tview& view, Tpageitem* p);
  // Every callout arrow of the page, over the boxes; an arrow whose tip
  // follows a ground point takes its millimetre offsets from where the main
  // map shows that point.
  void DrawArrows(Tview& view);
  // One box's arrow from its screen rectangle `box`; `dragging` keeps the
  // canvas pen.
  void DrawArrow(Tview& view, const TRect& box, Tpageitem* p, bool dragging);
  // The selection marks of `p` on the view's canvas: a red outline of its
  // screen box and of that box grown by 2 pixels (dotted, or with
  // `solidLine` a 2-pixel solid pen), and an anchor mark at each anchored
  // corner of its parent's screen box.
  void DrawSelection(Tview& view, Tpageitem* p, bool solidLine = false);
  // The desk and the paper alone into the view's bitmap.
  void DrawPageOnly(Tview& view);
  // The last drawing's final arrow pass drew at least one arrow.
  bool hasArrows() const { return fHasArrows; }
  bool fHasArrows = false;
  // The page into a 24-bit bitmap `pixelwidth` wide at the paper's aspect.
  // False, err() saying why, for a bitmap above the limit (bitmapLimit
  // bytes) or one that cannot be made.
  bool saveToBitmap(TdibSection& bm24, int32_t pixelwidth);
  // "print" (101) and "load template" (102); false, err() giving the cause,
  // when the command fails.
  bool doMacro(TmacroRec& mr);

  std::string fname; // the page file last read by LoadFromFile
  Tpageitem* fselected = nullptr;
  bool loading = false;
  std::unique_ptr<Tpageitem> root;
  double snapGrid = 0; // mm; 0: off
  double magnify = 1;  // output pixels per view pixel for line widths
  bool printing = false;
  int32_t lastOrphans = 0; // boxes of the last page read whose parent was missing
  std::function<std::string(const std::string&)> onDetoken;
  std::function<void(Tfurniture*)> onSelChange;

  // Where the page meets the printer; unset, the "no printer" values hold
  // (A4 portrait paper, a 200 MB bitmap limit, jobs failing with "no printer").
  static std::function<double()> paperWidthMM;  // the printer's raw paper width, mm
  static std::function<double()> paperHeightMM; // the printer's raw paper height, mm
  // The printer's largest page bitmap in bytes; unset: 200 MB.
  static std::function<int64_t()> bitmapLimit;
  // Prints a page bitmap on `target` (empty: the current printer) at
  // `ppmm`; unset: printing fails with "no printer".
  static std::function<bool(TdibSection& bm, const std::string& target, double ppmm, double widthMM,
                            double heightMM, std::string& why)>
      printBitmap;
  TdibSection* pageBm = nullptr;     // the bitmap Draw paints into; not owned
  double trimMM = 5, overlapMM = 10; // the printer papers' poster settings read with a page

private:
  // A length in mm as view pixels; a positive length is at least 1.
  int32_t pixels(const Tview& view, double mm) const;
  void readBox(Tpageitem* box, const std::string& section, const TStrings& lines,
               const std::string& rootDir);
  void drawBox(Tview& view, Tpageitem* p, bool withBoxes);
  void drawMapBox(Tview& view, Tpageitem* p, const TRect& box);
};

// Type names written after "type=" and read back.
std::string pageTypeName(int32_t type);
int32_t pageTypeFromName(const std::string& name);

} // namespace korvane
