#pragma once
// The one manager of the older, text-keyed style engine: its default values,
// the colour-text rules and the fill- and line-type lists built from its word
// tables. It is made once, by whichever user asks first (`styleman()`), and
// freed at exit. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacyVocab.h"

namespace korvane {
class Tblend;
class Tcanvas;
class Tcontrol;
class TdibSection;
class TrgnMake;
class Trgn;
class Ttrans;
class Tview;
} // namespace korvane

namespace korvane::r_style {

class TsymbolMan;
class Tsymbol;
class Tstyledef;
class TLineData;
class TFillData;
class TSymbolData;
class TFontData;
class TarrowData;
class TfillDraw;
class TsymbolDraw;
class TlineDraw;
class TtextDraw;
class TcaptionDraw;
class ThierarchyLines;
class TcolourRange;

class TstyleMan : public TzqObject {
public:
  TstyleMan();
  ~TstyleMan() override;
  const char* moduleName() const override { return "r_legacyStyleMan"; }
  TstyleMan(const TstyleMan&) = delete;
  TstyleMan& operator=(const TstyleMan&) = delete;

  // ---- defaults a cleared record starts with ----
  double ppmm = 4.0;      // screen pixels per millimetre of the surface drawn
  double currentMp = 1.0; // metres per screen pixel of the map drawn
  double defLineWidth = 0.2, defLineGap = 1.0, defLineDot = 0.5, defLineDash = 2.0; // mm
  int32_t defaultColour = 0xDCFFFF; // "light yellow"
  int32_t defOpacity = 60;          // percent
  std::string defFontName = "Arial";
  std::string defLegendCaption = "Abc";
  // A style file whose [styles] lines are the default style lines
  // (SaveDefaultStyles); empty: "default styles.ZQstyles" in the program folder.
  std::string defaultStylefile;
  double defFontSize = 2.0;         // mm
  double defSymbolSize = 4.0;       // mm
  int32_t defSymbolCode = 1;        // "solid circle"
  double defPointLabelOffset = 8.0; // mm
  int32_t mintextheight = 6;
  int32_t lastcolour = -1; // the colour last picked from the map; -1 none
  int32_t ghostcolour = 0xDCDCDC;
  bool grayscale = false; // colours read from texts turn grey
  bool ghost = false;     // plain shapes in ghostcolour, dotted
  double pendingArea = 0; // square metres shown by a split circle caption
  // Drawing switches of patches and objects.
  bool quickpolys = false, quicktransparent = false, invisible = false, supressBoundaries = false,
       actualSizePointsInPatch = false, selectedShowVertices = false, selected = false,
       fillOnly = false, showLineEnds = false;
  int32_t showvertices = 0; // 0 none, 1 squares, 2 arrow marks, 3 ticks
  TRect LastCaptionBox{};   // the box of the caption drawn last
  double LastCaptionAngle = 0;
  int32_t roadstatus = 0; // line pass: 0 back and front, 1 back only, 2 front only
  std::string currentPolygonStyle = "none", currentLinestyle = "none", currentPointstyle = "none",
              currentTextStyle = "none";
  // Fill names 0..11 and line names 19..27, 29, 30 with their codes.
  std::vector<std::pair<int32_t, std::string>> ffillTypes, flineTypes;
  const std::vector<std::pair<int32_t, std::string>>& filltypes() const { return ffillTypes; }
  const std::vector<std::pair<int32_t, std::string>>& linetypes() const { return flineTypes; }
  // The current style's name.
  const std::string& stylename() const { return fstyle; }
  void setstylename(const std::string& name) { fstyle = name; }
  bool focused = false;
  // Switches for polygons, lines, points and text; all on.
  bool withpolys = true, withlines = true, withpoints = true, withtext = true;
  TStrings basicstyles; // empty
  // The working point list of the drawing operations and its part lengths.
  Tpoints a;
  TiList polys;
  // A clip region (not owned) that polygon drawing intersects its clip with
  // and leaves as the canvas's clip afterwards; none: the canvas's own clip
  // comes back.
  const Trgn* clipR = nullptr;
  std::unique_ptr<Tblend> blend; // blending and tinting of canvases
  std::unique_ptr<TrgnMake> rm;  // region maker
  std::unique_ptr<Ttrans> trans; // canvas transforms and clips

  // ---- colours ----
  // Reads a colour text (grey when `grayscale` is set); always true.
  bool colourFromName(const std::string& text, int32_t& colour, int32_t& tint) const;
  // The colour itself, or at its tint when that is below 100; "none" -1.
  int32_t colourFromName(const std::string& text) const;
  int32_t colourCodeFromName(const std::string& name) const;
  int32_t colourFromCode(int32_t code) const;
  std::string colourNameFromCode(int32_t code) const;
  std::string colourNameFromRGB(int32_t colour) const;
  int32_t colourCodeFromRGB(int32_t colour) const;
  int32_t colourToGray(int32_t colour) const;
  // The 23 names in code order.
  std::vector<std::string> colourList() const;

  TstyleSetMan styleSetMan; // registry of open sets

  // The basic symbols, made on first request.
  TsymbolMan& symbolMan();
  TsymbolMan& getSymbolMan() { return symbolMan(); }

  // ---- the current style and the default records ----
  std::unique_ptr<Tstyledef> defStyleDef;           // the current style when none is set
  std::unique_ptr<Tstyledef> basicStyle;            // a second working definition
  std::unique_ptr<TLineData> defLine, defBlankLine; // the second of type "none"
  std::unique_ptr<TFillData> defFill;
  std::unique_ptr<TSymbolData> defSymbol;
  std::unique_ptr<TFontData> defFont;
  std::unique_ptr<TarrowData> defArrow;
  // The style the drawers use; never none.
  Tstyledef* styleDef() const { return fstyleDef; }
  // Makes sd the current style, or the default style when none is given.
  // A definition that goes away while current hands the default back.
  void setStyleDef(Tstyledef* sd);
  // Pixels of a length: metres over `currentMp` (0 taken as 1 and kept) for
  // a style sized on the ground, else millimetres times `ppmm`; a length
  // above 0 gives at least the minimum.
  double PixelWidthD(double mm, double minimum = 1.0);
  int32_t PixelWidth(double mm);

  // ---- style lookup and properties of a set ----
  bool styleExists(const Tstylesetrec* ssr, int32_t obtype, const std::string& uid) const;
  bool getStyle(Tstylesetrec* ssr, const std::string& name, int32_t obtype, Tstyledef& sd);
  bool getStyle(Tstylesetrec* ssr, const std::string& name, int32_t obtype, Tstyledef& sd,
                const TStrings& modifiers);
  // A missing style gives a new, empty definition; modifiers are not applied.
  bool getStyle(Tstylesetrec* ssr, const std::string& name, int32_t obtype, Tstyledef& sd,
                const TStrings& modifiers, bool allownew);
  // By uid; false when the set has none.
  bool getStyle(Tstylesetrec* ssr, const std::string& uid, Tstyledef& sd);
  bool getStyle(Tstylesetrec* ssr, const std::string& name, Tstyledef& sd,
                const TStrings& modifiers, int32_t obtype, bool allownew);
  bool quickGetStyle(Tstylesetrec* ssr, const std::string& name, int32_t obType, Tstyledef& sd);
  // The style of that uid, else the first of the set; an empty set clears sd.
  bool quickGetStyle(Tstylesetrec* ssr, int64_t id, Tstyledef& sd);
  // sd cleared, typed and refreshed (false without a set).
  bool getDefaultStyle(int32_t obType, Tstyledef& sd);
  // The styles of the same type that may serve as base for the style of
  // that uid (their base chains do not reach it), in set order.
  void getAllowableBasedOn(Tstylesetrec* ssr, const std::string& uid,
                           std::vector<std::pair<std::string, Tstylerec*>>& out);
  bool CanBeBasedOn(Tstylesetrec* ssr, int32_t obtype, const std::string& listId,
                    const std::string& basedon);
  int32_t GetPriority(Tstylesetrec* ssr, const std::string& name, int32_t obtype);
  bool RenameStyle(Tstylesetrec* ssr, int32_t obtype, const std::string& oldname,
                   const std::string& newname);
  void setProperty(Tstylesetrec* ssr, const std::string& uid, const std::string& key,
                   const std::string& value);
  void setProperty(Tstylesetrec* ssr, int32_t obtype, const std::string& name,
                   const std::string& key, const std::string& value);
  void deleteStyle(Tstylesetrec* ssr, int32_t obtype, const std::string& name);
  // Modifiers, own lines, based-on lines (keys without case), else the
  // polygon default.
  std::string getProperty(const Tstyledef& sd, const std::string& key) const;
  // The value type of a key by its last dotted part: 1 text, 3 integer,
  // 5 boolean, 6 number, 51 colour.
  int32_t PropertyType(const std::string& key) const;
  // The key's line in basedOn when it has one, else the type's default.
  std::string defProp(int32_t obtype, const std::string& key, const TStrings& basedOn) const;
  std::string defProp(const std::string& key) const { return defProp(6, key); }
  // The default of a key for an object type; empty when it has none.
  std::string defProp(int32_t obtype, const std::string& key) const;
  int32_t defPropI(const std::string& key) const;
  double defPropD(const std::string& key) const;
  // The work symbol filled from a symbol style; true.
  bool getSymbol(Tstylesetrec* ssr, Tstylerec* sr, Tsymbol*& sym);
  // The symbol a point style names: a symbol style of the set by number
  // (false), else the basic symbol of that name or "solid circle" (true).
  bool getSymbol(Tstylesetrec* ssr, const std::string& name, Tsymbol*& sym);

  // The one fill drawer, made with the manager; callers load it from the
  // style they draw.
  TfillDraw& fill();
  // The symbol, line, text (of text objects) and caption drawers, made with
  // the manager.
  TsymbolDraw& symbol();
  TlineDraw& line();
  TtextDraw& text();
  TcaptionDraw& caption();
  // The hierarchy-line drawer, made with the manager, drawing with line()
  // and the current style.
  ThierarchyLines& LineHierarchy();
  // Draws a symbol for the symbol drawer; the element painter
  // (drawSymbolElements) from the start. Without one a silver disc is drawn.
  std::function<void(TsymbolDraw&)> onSymbolDraw;

  // ---- units and captions ----
  // Progress as a fraction: the percentage (rounded) through the base's
  // window, then onPercent once more when it is set.
  void setProgress(double fraction);
  // A number typed in the current linear unit, in metres with 6 decimals
  // (0 when the text is not a number).
  std::string worldToMetric(const std::string& text) const;
  // A number typed in the current paper unit, in millimetres with 6 decimals.
  std::string ToMetric(const std::string& text) const;
  // Metres in the current linear unit, with 2 decimals.
  std::string worldFromMetric(double metres) const;
  // Millimetres in the current paper unit, with 2 decimals.
  std::string FromMetric(double mm) const;
  std::string worldUnitStr() const;
  // The linear unit's short name on the ground, else the paper unit's.
  std::string UnitStr(bool onTheGround) const;
  // The caption (worded from the group "styles") left of the control and the
  // unit right of it.
  void SizeCaption(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                   bool onTheGround) const;
  // Pen 1 pixel, solid, black; brush solid, white; font Arial 9 point, plain.
  static void DefaultCanvas(Tcanvas& canvas);

  // ---- patches and previews ----
  // The current style drawn small into box: a symbol 80% of the box's
  // height, a wavy or straight line, a fill (an ellipse unless the style has
  // rectangular previews, a compound style's symbol in the right half) or a
  // sample text. False for other types and without a current style.
  bool Patch(Tcanvas& canvas, const TRect& box, double pixelsPerMm);
  bool Patch(Tcanvas& canvas, const TRect& box, double pixelsPerMm, bool withborder, bool enabled);
  // The bands of a range side by side: colours, gradients or the bands'
  // styles found in ssr by name and type, else by uid.
  void RangePatch(Tcanvas& canvas, const TRect& box, Tstylesetrec* ssr, TcolourRange& cr,
                  double pixelsPerMm);
  void RangePatch(Tcanvas& canvas, const TRect& box, Tstylesetrec* ssr, TcolourRange& cr,
                  double pixelsPerMm, bool enabled);
  // The style's preview, 140 x 50 pixels (polygons 140 x 66 with a white
  // margin of 8), for point, line, polygon and text styles.
  void UpdatePreview(Tstylerec* sr);
  void UpdatePreviews(Tstylesetrec* ssr);

  // ---- objects drawn into a view with the current style ----
  void Polygon(Tview& vw, const TpolyPoints& rings);
  // A polygon with holes: fill, outside edge and boundary; 1 to 3 points
  // set one pixel.
  void Polygon(Tview& vw, const Tpoints& pts, const TiList& parts);
  void Polyline(Tview& vw, const Tpoints& pts, const TiList& parts);
  void Polyline(Tview& vw, const Tpoints& pts);
  void Polyline(Tview& vw, const Tpoints& pts, bool closed);
  void Point(Tview& vw, int32_t x, int32_t y, Tstyledef* sd);
  void Point(Tview& vw, int32_t x, int32_t y);
  void TextObject(Tview& vw, const Tpoints& pts, double TextHeight, int32_t hJustify,
                  int32_t Vjustify, double rotation, const std::string& value, double maxgap);
  void TextObject(Tview& vw, int32_t x, int32_t y, double TextHeight, const std::string& value);
  // A text object in world coordinates; its height in ground metres.
  void TextObject(Tview& vw, const Txyvalues& xy, Tstyledef* sd);
  // The path of a caption's arrow (see legacyArrowPath).
  void ArrowPath(Tcanvas& canvas, int32_t tipsize, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                 int32_t pathType, double labelRotation, const TRect& extent, Tpoints& points,
                 double& arrowangle);
  TRect DrawCaption(Tview& vw, int32_t x, int32_t y, int32_t tipx, int32_t tipy, double rotation,
                    const std::string& value);
  TRect DrawCaption(Tview& vw, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                    const std::string& value);
  TRect DrawCaption(Tview& vw, int32_t x, int32_t y, const std::string& value);
  TRect MeasureCaption(Tview& vw, int32_t x, int32_t y, int32_t tipx, int32_t tipy, double rotation,
                       const std::string& value);
  // A caption at a point of a line running along (dx, dy), kept upright.
  void DrawLineCaption(Tview& vw, int32_t x, int32_t y, double dx, double dy,
                       const std::string& value);
  // The first drawing failure since the last call, for the one notice a
  // caller shows after its paint; empty when drawing went well. Each
  // failure is logged with its step where it happens, and drawing goes on.
  std::string takeNotice();
  std::string BasicStyleName(int32_t code) const;
  int32_t BasicStyleCode(const std::string& name) const;

  // ---- words (see r_legacyVocab.h) ----
  std::string name(Tvocab family, int32_t code) const { return vocabName(family, code); }
  int32_t code(Tvocab family, const std::string& text) const { return vocabCode(family, text); }

private:
  bool polygonPatch(Tcanvas& canvas, const TRect& box, bool withborder, bool enabled);
  void vertexMarks(Tcanvas& c, const Tpoints& xy, bool closed);
  void drawingFailed(const std::string& step, const std::string& why);
  std::string fnotice;
  std::string fstyle;
  std::unique_ptr<TdibSection> vertexBM, vertexBM2; // the arrow marks, made on first use
  std::unique_ptr<TsymbolMan> fsymbolMan;
  std::unique_ptr<TfillDraw> ffill;
  std::unique_ptr<TsymbolDraw> fsymbol;
  std::unique_ptr<TlineDraw> fline;
  std::unique_ptr<TtextDraw> ftext;
  std::unique_ptr<TcaptionDraw> fcaption;
  std::unique_ptr<ThierarchyLines> fLineHierarchy;
  std::unique_ptr<Tsymbol> fsym; // the work symbol getSymbol hands out
  Tstyledef* fstyleDef = nullptr;
};

// The manager, made on first use (the log records it); freed at exit.
TstyleMan& styleman();
// The manager when one has been made; none before.
TstyleMan* stylemanIfMade();
// How many managers this process has made (one at most).
int32_t stylemanMade();

} // namespace korvane::r_style
