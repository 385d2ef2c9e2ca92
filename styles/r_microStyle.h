#pragma once
// Styles on drawing objects and in style libraries. A style is a list of
// (property code, value) pairs holding only the properties that differ from
// their defaults; an object styled from a library style begins with the pair
// (1, uid) linking it to that style, which becomes (2, uid) once any of its
// properties is edited. TmicroLibrary is an ordered set of typed, numbered
// styles with four built-in defaults and the legend settings; it loads and
// saves ".styles", ".legend", ".ini", CSV and project sections and imports
// older style files. TmicroNum keeps style numbers unique per object type.
// TmicroStyle is the style engine: it owns a library and reads, sets,
// compares and restores style values on objects.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_rgnMake.h"
#include "graphics/r_trans.h"
#include "styles/r_textMan.h"

namespace korvane {

class Tgob;
class TgobArray;
class TZQini;
class TcustomSymbols;
class TFancyStyleData;
class TmicroStyle;
class TmicroLibrary;
class TpolyClip;
class TmicroSymbols;
class TlineDraw;
class Tbm24;
class Tcanvas;
class Trgn;
class Tview;

// ---- Pseudo-codes: fields of an object or a library style ----
constexpr int32_t style_predefined = 1;    // (1, uid): the object is exactly a library style
constexpr int32_t style_waspredefined = 2; // (2, uid): it came from that style and was edited
constexpr int32_t style_labelfont = -1;
constexpr int32_t style_symbolfont = -2;
constexpr int32_t style_rotation = -3; // text rotation x 100
constexpr int32_t style_hjustify = -4;
constexpr int32_t style_vjustify = -5;
constexpr int32_t style_caption = -6;
constexpr int32_t style_notes = -7;
constexpr int32_t style_category = -8;
constexpr int32_t style_name = -9;
constexpr int32_t style_legendlabel = -10;
constexpr int32_t style_styleNum = -11;
constexpr int32_t style_legendname = -12;

// Where a library's custom symbols come from.
constexpr int32_t symbols_internal = 0, symbols_system = 1, symbols_file = 2;

// A uid's block (uid / uidBlock) tells its type: polygon 0, line 1, point 2, text 3.
constexpr uint32_t uidBlock = 1000000000u;
// The first uid of a type's block (other types: the polygon block).
uint32_t uidBlockStart(int32_t obType);
// The style-number offset of a type: polygon 0, line 10000, point 20000,
// text 30000; -1 for other types.
int32_t styleNumberOffset(int32_t obType);

// The value of the first pair with the code, else def.
int32_t getStyleValue(const Tpoints& list, int32_t code, int32_t def);
// The form of a project file: 4 when its second byte is 'v', else 5 (also
// for a file that cannot be read or is shorter than two bytes).
int32_t geoVersion(const std::string& filename);

// ---------------------------------------------------------------------------
// One style of a library.
class TmicroLibraryItem {
public:
  TmicroLibraryItem() = default;
  // 0 for a negative code; the first pair's value; else the engine's default.
  int32_t getvalue(int32_t code) const;
  // Code >= 0: removes the pair when value is the default, else replaces or
  // appends it; -11 sets UserStyleNum; other negative codes are ignored.
  void setvalue(int32_t code, int32_t value);
  // Copies everything but uid, ms, tag, flag, changed and unique.
  void assign(const TmicroLibraryItem& source);
  // Applies the style to an object of its type: list (1, uid), style number,
  // justification, rotation and text height; false for another type.
  bool apply2(Tgob& ob) const;
  // Captures the style of an object (see the header comment of the engine).
  void loadfrom(const Tgob& ob);
  bool isDefault() const { return uid % uidBlock == 0; }

  TmicroStyle* ms = nullptr; // engine giving the defaults; not owned
  int64_t tag = 0;           // free for callers
  int32_t flag = 0;          // 1: selected in a style list
  bool changed = false;      // edited since the last propagation
  bool unique = false;       // style number unique within its type
  std::string name;
  std::string category;
  std::string notes;
  double heightmm = 12.0; // legend entry height, mm
  double legGap = 0;      // extra legend gap, mm
  int32_t legBorder = 1;  // legend patch border kind
  std::string legLabel = "Abc";
  std::string legName;      // legend name; empty: the style name
  std::string legStylefile; // file the legend style is refreshed from
  bool legAutoUpdate = false;
  bool withLine = false;
  bool withBreak = false;
  int32_t obtype = 0;       // o_* code
  uint32_t uid = 0;         // unique within the library, in its type's block
  int32_t UserStyleNum = 0; // 0..9999; -1 for the built-in defaults
  Tpoints codes;            // (code, value) pairs; no code-1 pair
};

// A selection of library styles (not owned).
class TmicroArray {
public:
  TmicroLibraryItem* getItem(int32_t i) const { return a[size_t(i)]; }
  int32_t getcount() const { return int32_t(a.size()); }
  void clear() { a.clear(); }
  void add(TmicroLibraryItem* item) { a.push_back(item); }
  void setValue(int32_t code, int32_t value);
  void setValue(int32_t code, const std::string& text);
  // Style i gets start + (finish - start) * i / (n - 1), truncated.
  void setRange(int32_t code, int32_t start, int32_t finish);
  // Style i gets start faded towards finish by i * 100 / (n - 1) percent.
  void setColourRange(int32_t code, int32_t start, int32_t finish);
  // Names (code -9 only) from a pattern: "#", "#+N" is replaced by N + i.
  void setRange(int32_t code, const std::string& pattern);

  std::vector<TmicroLibraryItem*> a;
};

// A name and a style of a listing (loadList).
struct TstyleListEntry {
  std::string name;
  TmicroLibraryItem* item = nullptr;
};
using TstyleList = std::vector<TstyleListEntry>;

// ---------------------------------------------------------------------------
// A style set.
class TmicroLibrary : public TzqObject {
public:
  // The four defaults, then the file (when named) loaded.
  TmicroLibrary(const std::string& filename, TmicroStyle* engine);
  ~TmicroLibrary() override;
  const char* moduleName() const override { return "r_microStyle"; }

  int32_t getcount() const { return int32_t(a.size()); }
  int32_t count() const { return getcount(); }
  TmicroLibraryItem* getItem(int32_t i) const { return a[size_t(i)].get(); }
  int32_t IndexOf(const TmicroLibraryItem* item) const;
  bool withDefaults() const { return !a.empty() && a[0]->uid == 0; }
  const std::string& filename() const { return fname; }

  int32_t add(int32_t type);                      // fresh uid; marks changed
  int32_t add();                                  // type 0, uid 0; for readers
  int32_t insert(int32_t position, int32_t type); // does not mark changed
  void insert(int32_t position, const TmicroArray& selection, bool newUids);
  void delete_(int32_t position);                              // frees; marks changed
  std::unique_ptr<TmicroLibraryItem> remove(int32_t position); // hands the style over
  std::unique_ptr<TmicroLibraryItem> remove(TmicroLibraryItem* item);
  void delete_(TmicroLibraryItem* item);
  void exchange(int32_t i, int32_t j); // marks changed
  void exchange(TmicroLibraryItem* s1, TmicroLibraryItem* s2);
  void clearDefaults();
  // Legend settings reset; styles past the defaults freed; own symbols emptied.
  void clear();
  void clearAll();
  // Legend settings and copies (fresh uids) of the source's styles.
  void assign(const TmicroLibrary& source);
  // The custom symbols by symbolsOption; none for an unknown option.
  TcustomSymbols* getSSS();
  // Keeps a non-zero uid no style holds; otherwise draws fresh ones in the
  // type's block until one is unused.
  void checkUid(uint32_t& uid, int32_t type) const;
  int32_t find(uint32_t uid) const;
  int32_t find(int32_t type, uint32_t uid) const;
  int32_t findOrDefault(uint32_t uid) const;
  int32_t findOrDefault(int32_t type, uint32_t uid) const;
  int32_t find(const std::string& name) const;
  int32_t find(const std::string& name, int32_t type) const;
  int32_t findFromStyleNumber(int32_t type, int32_t number) const;
  int32_t findFromStyleNumber(int32_t number) const;
  // The default of a type, or for a line with number 1 to 5 one of the
  // temporary line styles (the same object, rewritten on every call).
  TmicroLibraryItem* defaultStyle(int32_t type, int32_t number);
  TmicroLibraryItem* defaultStyle(int32_t type) { return defaultStyle(type, 0); }
  void loadList(int32_t type, TstyleList& list);
  void loadList(int32_t type, const std::string& filter, int32_t min, int32_t max,
                TstyleList& list);
  void loadList(int32_t type, const std::string& filter, int32_t min, int32_t max, bool withDefault,
                TstyleList& list);
  void sort(int32_t type);
  void sortByStyleNumber(int32_t type);
  void setAllLabels(const TmicroLibraryItem& source);
  void setAllLines(const TmicroLibraryItem& source);
  void setAllBorders(const TmicroLibraryItem& source);
  // Sets the pairs of changed styles on the objects linked to them.
  void updateInternalStyles(TgobArray& objects);
  // Refreshes the styles marked for automatic update from their style files
  // (the project's style set for projectStylefile; other files when written
  // after this library's file), keeping their own legend texts and sizes.
  void updateLegend();

  // ---- files (r_microLibrary_files.cpp) ----
  // Writes by the file's type (CSV, or settings text for .ini/.styles/
  // .legend); only the listed positions when positions is given. False with
  // the cause in err() when nothing could be written.
  bool savetofile(const std::string& filename, const std::vector<int32_t>* positions = nullptr);
  // Into an open settings object, or (ini none) as a text file; the file is
  // written under a temporary name and renamed over the old one when complete.
  bool saveToIni(TZQini* ini, const std::string& filename, TcustomSymbols* symbols,
                 const std::vector<int32_t>* positions);
  // clear, then the reader of the file's type; duplicates eliminated; fname
  // set and changed cleared. False (cause in err()) when the file could not
  // be read: the library then holds what clear left.
  bool loadfromfile(const std::string& filename);
  void loadFromIni(TZQini& ini);
  bool loadfromCSV(const std::string& filename);
  bool loadfrom4(const std::string& filename, TcustomSymbols* projectSymbols, bool standalone);
  // loadfrom4 into a fresh store whose symbols become the set's own.
  void loadfrom4Symbols(const std::string& filename);
  bool loadfrom3(const std::string& filename);
  // The text of the style library file (the lines saveToIni writes).
  void saveToLines(TStrings& lines, TcustomSymbols* symbols, const std::vector<int32_t>* positions,
                   const std::string& baseDir);

  std::string fname;
  std::unique_ptr<TcustomSymbols> extStyleSetSymbols; // option 2, loaded on first use
  bool fDuplicates = false;
  std::unique_ptr<TmicroLibraryItem> tempMli; // the temporary line style
  TmicroStyle* ms = nullptr;                  // owning engine; not owned
  std::vector<std::unique_ptr<TmicroLibraryItem>> a;
  bool changed = false;
  bool justSymbols = false;
  double legColumnWidth = 70.0; // mm
  double legPatchWidth = 20.0;  // mm
  std::string legFont = "Arial";
  std::string legTitleFont = "Arial";
  std::string legTitle;
  double legFontSize = 2.5;  // mm
  double legTitleSize = 3.5; // mm
  double legSpace = 0;       // mm
  double defaultLegendItemHeight = 0;
  bool suppresslegendLabels = false;
  int32_t legTitleColour = 0;
  bool legTitleBold = false, legTitleItalic = false;
  int32_t symbolsOption = symbols_system;
  std::string symbolsFile;
  std::unique_ptr<TcustomSymbols> intStyleSetSymbols;

private:
  std::unique_ptr<TmicroLibraryItem> makeItem(int32_t type) const;
  void resetLegend();
  void freeFrom(size_t first);
  void readLines(const TStrings& lines, const std::string& baseDir);
  void eliminateDuplicatesAfterLoad();
};

// findFromStyleNumber(type, number) of one library made once for many
// questions: the first style of each type and style number (modulo 10000).
// It answers as the library stood when made; the owner makes it again
// whenever the styles may have changed.
class TstyleNumberIndex {
public:
  void make(const TmicroLibrary& lib);
  // The same answer as lib.findFromStyleNumber(type, number) when made.
  int32_t find(int32_t type, int32_t number) const;

private:
  static uint64_t key(int32_t type, int32_t number) {
    return uint64_t(uint32_t(type)) << 32 | uint32_t(number % 10000);
  }
  std::vector<std::pair<uint64_t, int32_t>> first; // by key, the first index of each
};

// The current project's style set and its file name; set by the page model
// and legend pages before legends are refreshed; none and empty at start.
extern TmicroLibrary* projectStyles;
extern std::string projectStylefile;

// ---------------------------------------------------------------------------
// Style numbers per object type.
class TmicroNum {
public:
  void setLib(TmicroLibrary* library);
  void eliminateDuplicates(int32_t firstNumber);
  int32_t styleCount(int32_t type, int32_t number) const;
  bool isUnique(int32_t type, int32_t number) const { return styleCount(type, number) == 1; }
  bool numExists(int32_t type, int32_t number) const { return styleCount(type, number) > 0; }
  static int32_t typeCount(const TmicroLibrary& library, int32_t type);
  static int32_t nextFreeNumber(const TmicroLibrary& library, int32_t type, int32_t firstNumber);
  // Numbers the styles at serial positions first..first+count-1 of a type
  // (defaults skipped) firstNumber, firstNumber + 1, ...; a number that
  // would pass 9999 is refused: nothing changes and the answer is false.
  static bool renumber(TmicroLibrary& library, int32_t type, int32_t firstSerial,
                       int32_t firstNumber, int32_t count);
  static void reorder(TmicroLibrary& library, int32_t type);
  static bool duplicatesExist(TmicroLibrary& library, int32_t type);
  bool duplicatesExist(TmicroLibrary& library);
  TmicroLibrary* microLibrary() const { return fm; }

  TmicroLibrary* fm = nullptr;
  // (number, count) in ascending order of number, per type.
  std::vector<std::pair<int32_t, int32_t>> polys, lines, points, textobs;

private:
  std::vector<std::pair<int32_t, int32_t>>* listFor(int32_t type);
  const std::vector<std::pair<int32_t, int32_t>>* listFor(int32_t type) const;
  void count(int32_t type, int32_t number);
};

// ---------------------------------------------------------------------------
// The style engine: value operations on objects and library selections,
// and drawing objects from their styles. The line drawer owns the polygon
// rasteriser, which the engine shares as `pc`.
class TmicroStyle : public TzqObject {
public:
  explicit TmicroStyle(const std::string& filename);
  // Writes a ".styles" library back when not readOnly and its load did not fail.
  ~TmicroStyle() override;
  const char* moduleName() const override { return "r_microStyle"; }

  void clear();
  int32_t defaultValue(int32_t code) const;
  int32_t getvalue(const Tgob& ob, int32_t code) const;
  void setvalue(Tgob& ob, int32_t code, int32_t value);
  void setValues(TgobArray& objects, int32_t code, int32_t value);
  void setValues(TgobArray& objects, int32_t code, const std::string& text);
  bool isVarious(TgobArray& objects, int32_t code);
  bool isVarious(const TmicroArray& selection, int32_t code) const;
  bool isEqual(const TmicroLibraryItem& style, const Tgob& ob) const;
  bool isEqual(uint32_t uid, const Tgob& ob) const;
  bool isEqual(const TmicroLibraryItem& style, const Tgob& ob, int32_t code) const;
  bool isEqual(uint32_t uid, const Tgob& ob, int32_t code) const;
  void restoreDefaults(const TmicroLibraryItem& style, Tgob& ob) const;
  void restoreDefaults(uint32_t uid, Tgob& ob) const;
  void restoreDefault(const TmicroLibraryItem& style, Tgob& ob, int32_t code) const;
  void restoreDefault(uint32_t uid, Tgob& ob, int32_t code) const;
  std::string getCaption(const Tgob& ob) const;
  void inherit(const Tgob& source, Tgob& target) const;
  TmicroLibrary& library() { return *microLibrary; }
  TpolyClip& polyclip() { return *pc; }

  std::string fname;                       // library file bound; empty none
  TpolyClip* pc = nullptr;                 // the line drawer's rasteriser, shared; not owned
  std::unique_ptr<TFancyStyleData> fsd;    // typed record of the style being drawn
  std::unique_ptr<TmicroSymbols> fsymbols; // the point-symbol set
  bool useDefaultArrow = false;
  double lineX = 0, lineY = 0;
  TStrings capList;
  int32_t selcolour = 0; // colour of selected objects
  int32_t borderOption = 0;
  std::unique_ptr<TmicroLibrary> microLibrary;
  bool ghost = false;
  int32_t intensity = 0;
  bool showvertices = false, showBoundaries = true, wantBorders = true, readOnly = false,
       ovalPreview = false;
  int32_t forcedColour = -1;      // overrides every style colour; -1 none
  int32_t ghostColour = 0xDCDCDC; // colour of ghosted drawing
  bool loadFailed = false;        // the library file could not be read

  // ---- styled lines ----
  std::unique_ptr<TlineDraw> lineDraw; // the line drawer; owns the rasteriser `pc`

  // ---- drawing an object from its style (r_microStyle_draw.cpp) ----
  // Draws a point, line, multi-line, polygon or text object into the view's
  // 24-bit bitmap (other types draw nothing) from `style` when given, else
  // from the object's own list. A selected object (state 3 or 4) looks like
  // an unselected one. False (cause in err()) when the object has a point
  // that is not a finite number; nothing is drawn then.
  bool Draw(Tview& view, Tgob& ob);
  bool Draw(Tview& view, Tgob& ob, bool selected);
  bool Draw(Tview& view, Tgob& ob, bool selected, Tpoints* style);
  bool Draw(Tview& view, Tgob& ob, int32_t state, Tpoints* style);
  // Road casings are not drawn separately: nothing, and false.
  bool drawsRoadBases() const { return false; }
  bool DrawRoadBase(Tview& view, Tgob& ob);
  bool DrawRoadBase(Tview& view, Tgob& ob, Tpoints* style);

  // ---- text drawing (r_textMan.cpp) ----
  std::unique_ptr<TtextMan> textMan = std::make_unique<TtextMan>(); // text objects' captions

  // ---- labels (r_microStyle_label.cpp) ----
  // The label point of an object in world units for `lines` caption lines of
  // `fontHt` pixels: a line with a label mode gets its point, offset,
  // rotation and centred justification computed and stored; a point's label
  // sits below its symbol. Sets lineLabelMode and lastFontHt.
  void getLabelXY(Tview& view, Tgob& ob, double& x, double& y, int32_t lines, double fontHt);
  // The rotation (radians) of a line's label in its label mode; 0 in mode 0.
  double getLineLabelRotation(Tgob& ob);
  // Draws the object's label from the caption part of `style` (none: the
  // object's own list) into the view's 24-bit bitmap; "|" in a caption text
  // breaks lines. box becomes the label's screen box (empty when nothing was
  // placed). False when nothing was drawn: no lines, all lines empty, a
  // hidden caption, a font under 2 pixels, no bitmap or a failure while drawing.
  bool DrawLabel(Tview& view, Tgob& ob, const std::string& caption, TRect& box);
  bool DrawLabel(Tview& view, Tgob& ob, const std::string& caption, const Tpoints* style,
                 TRect& box);
  bool DrawLabel(Tview& view, Tgob& ob, const TStrings& lines, TRect& box);
  bool DrawLabel(Tview& view, Tgob& ob, const TStrings& lines, const Tpoints* style, TRect& box);
  // A circle (split: with the object's area in hectares below the caption)
  // of `heightmm` millimetres (under 1: 2.5); an empty caption shows "?".
  TRect DrawCircleLabel(Tview& view, Tgob& ob, const std::string& caption, double heightmm,
                        bool split);
  // Places and draws label lines at screen (x, y) by justification; sizes in
  // pixels, rotation in radians counter-clockwise on screen, margin a
  // percentage of the font height; answers the label's box. `ob` may be none.
  TRect doDrawLabel(Tbm24& bm, const TRect& clip, int32_t x, int32_t y, int32_t fontHt, int32_t hj,
                    int32_t vj, int32_t backType, int32_t backColour, int32_t backOpacity,
                    int32_t shadow, int32_t margin, int32_t tipdx, int32_t tipdy, int32_t arrowType,
                    int32_t arrowColour, int32_t arrowSize, int32_t arrowWidth, double rotation,
                    const TStrings& lines, Tgob* ob);
  // A leader from (x, y) to the tip, kept out of `exclude` (may be none).
  void doDrawArrow(Tbm24& bm, int32_t x, int32_t y, int32_t tipx, int32_t tipy, int32_t arrowType,
                   int32_t colour, int32_t size, int32_t lineWidth, const Trgn* exclude);

  std::unique_ptr<Ttrans> trans = std::make_unique<Ttrans>(); // canvas transforms of labels
  std::unique_ptr<TrgnMake> rm;                  // region-to-outline converter; made on first use
  int32_t lastInx = 0, lastIny = 0;              // the last label's anchor, screen pixels
  bool lastLabelCircle = false;                  // the last label was a circle or split circle
  bool measureOnly = false;                      // labels answer their box without drawing
  double lastFontHt = 0;                         // the last label's font height, pixels
  int32_t lineLabelMode = 0;                     // label mode of the line being labelled; 0 others
  double labelOffsetXmm = 0, labelOffsetYmm = 0; // extra label offset on paper, mm

  // ---- style previews and legend entries (r_microStyle_preview.cpp) ----
  // Draws a sample object of the style into `rect` of the canvas through Draw
  // and DrawLabel: a point, a sine wave (a zigzag for line symbols spaced by
  // vertex), a rectangle (an oval with ovalPreview) or "Text". The short forms
  // take the library style's type, list, border option and sample label (none
  // when the library suppresses legend labels) and erase the background with
  // the canvas's brush colour; without erasing the sample draws over what the
  // canvas shows. ppmm: pixels per millimetre of the canvas.
  void DrawPreview(Tcanvas& canvas, const TRect& rect, TmicroLibraryItem& style, double ppmm);
  void DrawPreview(Tcanvas& canvas, const TRect& rect, TmicroLibraryItem& style, double ppmm,
                   bool erase);
  void DrawPreview(Tcanvas& canvas, const TRect& rect, int32_t obType, const Tpoints& style,
                   const std::string& sampleLabel, double ppmm, bool erase, int32_t border);
  // The library's legend title at (left, top); the pixel height used (0 without a title).
  int32_t DrawlegendTitle(Tcanvas& canvas, int32_t left, int32_t top, TmicroLibrary& library,
                          double ppmm);
  int32_t measureLegendTitle(TmicroLibrary& library, double ppmm);
  // One legend entry of the library's style at `index`: patch, name and
  // notes, sized in millimetres (the title above the first entry).
  void DrawLegendItem(Tcanvas& canvas, int32_t left, int32_t top, TmicroLibrary& library,
                      int32_t index, double ppmm);
  void DrawLegendItem(Tcanvas& canvas, int32_t left, int32_t top, TmicroLibrary& library,
                      int32_t index, double ppmm, bool erase);
  // The least pixel height of the entry's texts.
  int32_t LegendItemMinHeight(Tcanvas& canvas, TmicroLibrary& library, int32_t index, double ppmm);
  // Height and drawing of a style's row in the on-screen style list; the
  // caller sets the canvas font for the entry text.
  int32_t ScreenLegendItemHeight(Tcanvas& canvas, int32_t notesWidth, TmicroLibraryItem* style);
  void DrawScreenLegendItem(Tcanvas& canvas, const TRect& rect, int32_t notesWidth, bool selected,
                            bool highlighted, TmicroLibraryItem* style);

  // Frees the preview bitmap and view where their classes are known.
  struct TpreviewFree {
    void operator()(Tbm24* p) const;
    void operator()(Tview* p) const;
  };
  std::unique_ptr<Tbm24, TpreviewFree> previewBm; // preview bitmap; made on first preview
  std::unique_ptr<Tgob> previewG;                 // sample object; made with the bitmap
  std::unique_ptr<Tview, TpreviewFree> previewV;  // view on the bitmap; made with it
};

// Line label modes (a line's col_linelabelmode, held in symbolMultiply);
// modes 10 to 20000 run along the line offset across it by (mode - 10000)
// percent of the font height.
constexpr int32_t linelabel_free = 0, linelabel_horizontal = 1, linelabel_perpendicular = 2,
                  linelabel_along = 3, linelabel_align = 10000;

// The layer default arrow type (arrow_none: none) and width (mm) of labels
// whose arrow type is taken from the style.
extern int32_t defaultArrowStyle;
extern double defaultArrowWidth;

} // namespace korvane
