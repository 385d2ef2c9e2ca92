#pragma once
// Resolved styles of the older style engine: a style definition (`Tstyledef`)
// holds a few top-level values and up to five property records (fill, line,
// symbol, caption, text), filled line by line from "key=value" texts whose
// dotted keys address the records ("line.right.colour", "caption.panel.type").
// Every record follows one protocol: it keeps its owning style, `clear`
// restores its defaults, `setProperty` takes a key without the record's own
// prefix (unknown keys ignored), `slideProperty` moves one number or colour
// towards a target, and `properties` lists its keys with their defaults and
// choices under a parent name and numeric identifiers. Lengths are
// millimetres on the page, or ground units with `sizeOnTheGround`. No routine
// here shows a dialog. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {
class TdibSection;
} // namespace korvane

namespace korvane::r_style {

class Tstyledef;
class Tstylesetrec;
class Tsymbol;

// One simple line.
class TLineData {
public:
  explicit TLineData(Tstyledef* sd = nullptr);
  Tstyledef* fsd = nullptr; // owning style, borrowed; may be none
  int32_t linetype = 20;    // line type code (19 none, 20 solid, ...)
  int32_t colour = 0, tint = 100;
  double width = 0, dot = 0, dash = 0, gap = 0, spacing = 3; // lengths
  bool withBackLine = false;
  int32_t dotcolour = -1, dottint = 100, backcolour = 0, backtint = 100;
  double backextrawidth = 0; // length
  int32_t autocolour = 0;

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// A decoration drawn along a line.
class TeffectData {
public:
  explicit TeffectData(Tstyledef* sd = nullptr);
  Tstyledef* fsd = nullptr;
  int32_t effectType = 0;         // effect code, 0 none
  std::string colourStr = "0";    // the colour text as written
  double width = 6, spacing = 10; // lengths
  int32_t randomspacing = 0, randomwidth = 0;

  void clear();
  // Clears, then copies the source's values when one is given.
  void assign(const TeffectData* source);
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// The start or finish of a line.
class TlineEndData {
public:
  explicit TlineEndData(Tstyledef* sd = nullptr);
  Tstyledef* fsd = nullptr;
  int32_t endType = 0; // line-end code, 0 none
  double size = 3;     // length

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// A point symbol. It takes keys only when its style belongs to a style set.
class TSymbolData {
public:
  explicit TSymbolData(Tstyledef* sd = nullptr);
  ~TSymbolData();
  TSymbolData(const TSymbolData&) = delete;
  TSymbolData& operator=(const TSymbolData&) = delete;
  Tstyledef* fsd = nullptr;
  std::string symbolType;          // symbol name
  std::string symbolset;           // symbol-set name; set by no key
  std::string fontname;            // font of a font symbol
  Tstylesetrec* ssr = nullptr;     // the owner's set at construction, borrowed
  std::string ch = " ";            // the character of a font symbol
  std::string filename;            // bitmap name
  std::unique_ptr<Tsymbol> symb;   // the symbol definition
  const TdibSection* bm = nullptr; // the set's bitmap of `filename`, borrowed
  int32_t colour = 0, tint = 100;
  bool transparent = true;
  double size = 4;     // length
  double rotation = 0; // as written
  double spacing = 5;  // length
  bool bold = false, italic = false;

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// A composite line: a base line, side and centre lines, their effects, line
// ends and symbols; each sub-record none until a key for it arrives.
class TFancyLineData {
public:
  explicit TFancyLineData(Tstyledef* sd = nullptr);
  ~TFancyLineData();
  TFancyLineData(const TFancyLineData&) = delete;
  TFancyLineData& operator=(const TFancyLineData&) = delete;
  Tstyledef* fsd = nullptr;
  int32_t symbolOrientation = 0; // 0 upright, 1 vertical axis follows line, 2 horizontal axis
  bool hassecondsymbol = false, curved = false;
  double maxgap = 10; // length
  std::unique_ptr<TlineEndData> startEnd, finishEnd;
  std::unique_ptr<TLineData> base, right, left;
  std::unique_ptr<TeffectData> righteffect, lefteffect, centreeffect;
  std::unique_ptr<TLineData> centre;
  std::unique_ptr<TSymbolData> symbol, symbol2;

  void clear();
  // Effect keys are read as "right.effect.width" and as the listed
  // "right effect.width" alike.
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);

  TLineData& baseLine();
};

// Text.
class TFontData {
public:
  explicit TFontData(Tstyledef* sd = nullptr);
  Tstyledef* fsd = nullptr;
  std::string font;
  bool bold = false, italic = false, outline = false, underline = false;
  int32_t colour = 0, tint = 100, opacity = 100; // percent for tint and opacity
  int32_t outlinecolour = 0, outlinetint = 100;
  double outlinewidth = 3;            // length
  double height = 2;                  // length
  int32_t hJustify = 0, vjustify = 0; // 0 centre, 1 left, 2 right, 100 bottom, 500 top, ...
  int32_t percentSize = 100;
  int32_t effect = 0; // text effect code

  void clear();
  // Copies every value but the owner.
  void assign(const TFontData& fd);
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// The callout arrow of a caption.
class TarrowData {
public:
  explicit TarrowData(Tstyledef* sd = nullptr);
  Tstyledef* fsd = nullptr;
  int32_t tipType = 4; // 0 none, 1 simple, 2 bubble, 3 arrow, 4 sharp arrow, 5 blob, 6 ring
  int32_t colour = 0;
  bool curved = false;
  double linewidth = 0.4, size = 3; // lengths

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// The panel behind a caption, with its border line.
class TpanelData {
public:
  explicit TpanelData(Tstyledef* sd = nullptr);
  ~TpanelData();
  TpanelData(const TpanelData&) = delete;
  TpanelData& operator=(const TpanelData&) = delete;
  Tstyledef* fsd = nullptr;
  int32_t colour = 0xFFFFFF, tint = 100, opacity = 100;
  double shadow = 0, vmargin = 0.8, hmargin = 1.5; // lengths
  std::unique_ptr<TLineData> linedata;             // the border; always there
  int32_t backType = 1; // 0 none, 1 rectangular panel, 2 round cornered panel

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// A label: its placement with its font, panel, symbol and arrow.
class TcaptionData {
public:
  explicit TcaptionData(Tstyledef* sd = nullptr);
  ~TcaptionData();
  TcaptionData(const TcaptionData&) = delete;
  TcaptionData& operator=(const TcaptionData&) = delete;
  Tstyledef* fsd = nullptr;
  std::unique_ptr<TFontData> font;     // always there
  std::unique_ptr<TarrowData> arrow;   // none until a key for it
  std::unique_ptr<TpanelData> panel;   // always there; opacity 60 when cleared
  std::unique_ptr<TSymbolData> symbol; // none until a key for it; type "none"
  int32_t location = 1; // 0 no label, 1 horizontal, 2 centred on line, 3 above, 4 below, ...
  double lineJustify = 50;
  double rotation = 0;
  double pointLabelOffsetY = 0, labeloffsetX = 0, labelOffsetY = 0; // lengths

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);

private:
  TSymbolData& symbolRec();
};

// A polygon fill: hatches, symbols, dots, edge and a second fill.
class TFillData {
public:
  explicit TFillData(Tstyledef* sd = nullptr);
  ~TFillData();
  TFillData(const TFillData&) = delete;
  TFillData& operator=(const TFillData&) = delete;
  Tstyledef* fsd = nullptr;
  int32_t filltype =
      1; // 0 empty, 1 solid, 2..8 hatches, 9 symbols, 10 dots, 11 bitmap, 20..27 textures
  int32_t colour = 0, tint = 100, opacity = 60;
  double randomness = 0;
  double dotsize = 0.3; // length
  int32_t dotcolour = 0, dottint = 100;
  double dotsizerandomness = 0, dotspacing = 1, dotspacerandomness = 0;
  int32_t edgecolour = 65280, edgetint = 100;
  double edgewidth = 0; // length
  bool edgegraded = false, edgeout = false;
  int32_t edgeopacity = 10;
  bool hassecondhatch = false, hassecondsymbol = false, symbolsspillout = false;
  std::unique_ptr<TLineData> hatch, hatch2;
  std::unique_ptr<TSymbolData> symbol, symbol2;
  std::unique_ptr<Tstyledef> secondSD; // the second fill's style, filled by the owner
  std::string secondfill;              // name of the second fill's style

  void clear();
  void setProperty(const std::string& key, const std::string& value);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  void properties(const std::string& parent, TidStrings& list, int64_t parentCode);
};

// One resolved style.
class Tstyledef {
public:
  // Makes the legacy manager when none exists yet.
  Tstyledef();
  ~Tstyledef();
  Tstyledef(const Tstyledef&) = delete;
  Tstyledef& operator=(const Tstyledef&) = delete;

  TStrings resList;                          // built by getResolved
  std::string uid;                           // identifier within its set
  std::function<void(Tstyledef*)> onChanged; // called by setProperty; may be empty
  std::string modifiedKey;                   // key of the latest setProperty
  bool storeValues = false;                  // record changed keys in thisdef
  bool storeModifiedValues = false;          // record changed keys in modifiers
  TStrings modifiers;                        // lines that win over all others
  TStrings thisdef;                          // own lines, then inherited ones
  TStrings basedondef;                       // consulted after the own lines
  Tstylesetrec* ssr = nullptr;               // the set read from; none for a loose style
  std::string name, basedon, caption, description, category;
  int32_t obType = 6; // 1 point, 2 line, 6 polygon, 20 text, ...
  bool hidden = false, sizeOnTheGround = false, showInLegend = true;
  int32_t priority = 0;
  double styleNum = 0;
  std::unique_ptr<TcaptionData> cap;
  std::unique_ptr<TFillData> Fill;
  std::unique_ptr<TFancyLineData> Line;
  std::unique_ptr<TSymbolData> Symbol;
  std::unique_ptr<TFontData> Text;
  double previewscale = 10000; // scale denominator of previews
  bool rectangularPreview = true, straightPreview = false;

  void clear();
  // Applies one pair (see the source for the order of its steps).
  void setProperty(const std::string& key, const std::string& value);
  // Each line split at its first "="; a line without one is a key with an
  // empty value.
  void setProperties(const TStrings& lines);
  void setProperties(const std::string& text);
  void revert(const std::string& key);
  // "type=" and the type name, then modifiers, own lines and based-on lines
  // whose keys are not yet there. The list is rebuilt on every call.
  const TStrings& getResolved();
  const TStrings& resolvedList() const { return resList; }
  // Every key with its listing text (defaults and choices).
  void properties(TidStrings& list);
  void slideProperty(const std::string& key, const std::string& value, double percent);
  // Refills the style from its set by type and name, keeping its modifiers.
  // False (logged) without a set or when the set no longer has the style.
  bool refresh();

  TFillData& fillRec();
  TFancyLineData& lineRec();
  TSymbolData& symbolRec();
  TcaptionData& captionRec();
  TFontData& textRec();
};

} // namespace korvane::r_style
