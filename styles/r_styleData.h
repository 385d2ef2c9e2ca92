#pragma once
// Typed style records: a style's (code, value) list decoded into fill, line,
// point-symbol, text and label records in which every property has a field
// of its type and unit and every property the list does not hold keeps its
// default. TFancyStyleData::getDefault answers the default of any code for
// the whole program. Reals are the value / 100 (millimetres, or metres on
// the ground when the metres flag is set); colours 0x00BBGGRR, -1 none.
// Each record keeps a changed flag: clear() restores its cleared values only
// when something touched it since the last clear.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_types.h"

namespace korvane {

class TsymbolElements;

// A line or hatch line (line block: slot = code mod 20).
class TLineData {
public:
  TLineData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();
  // Sets the default line type and the current type.
  void setdefault(int32_t type);

  int32_t linetype = 20;     // kind 92
  double width = 0.2;        // mm
  double dash = 2;           // mm
  double gap = 1;            // mm
  double dot = 0.5;          // mm
  double spacing = 3;        // mm; 0 is replaced by 3.00
  double backextrawidth = 0; // mm
  int32_t colour = 0;        // 0x00BBGGRR
  int32_t backcolour = 0;    // 0x00BBGGRR
  int32_t dotcolour = -1;    // -1 none
  int32_t opacity = 100;     // percent
  bool withback = false;     // with a back line
  bool withsymbols = false;  // with symbols along the line
  int32_t defaultType = 20;  // l_solid unless the owner set another
  bool changed = true;
};

// A line effect (effect block).
class TeffectData {
public:
  TeffectData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();

  int32_t effecttype = 0; // kind 96
  double width = 6;       // mm
  double spacing = 10;    // mm
  int32_t randomwidth = 0;
  int32_t randomspacing = 0;
  int32_t opacity = 100; // percent
  int32_t colour = 0;
  bool changed = true;
};

// A point symbol (symbol block). Type 999 owns an empty custom symbol.
class TSymbolData {
public:
  TSymbolData();
  ~TSymbolData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();
  void setdefault(int32_t type);

  int32_t symboltype = 1;     // kind 93
  double size = 4;            // mm; 0.30 or less is replaced by 4.00
  double spacing = 5;         // mm; 0.30 or less is replaced by 5.00
  double rotation = 0;        // degrees
  int32_t colour = 0;         // 0x00BBGGRR
  std::string font = "Arial"; // name given by the font manager for the identifier
  bool transparent = true;
  bool bold = false;
  bool italic = false;
  uint16_t character = 32; // character code of a font symbol
  int32_t align = 0;       // symbol_upright, symbol_verticalaxis, symbol_horizontalaxis
  int32_t randomness = 0;
  int32_t customid = 0;                    // custom symbol code
  int32_t insertionx = 0;                  // symbol units
  int32_t insertiony = 0;                  // symbol units
  int32_t spacingtype = 0;                 // symbolspace_*
  int32_t defaultType = 1;                 // symb_circle_solid unless the owner set another
  std::unique_ptr<TsymbolElements> custom; // the definition of type 999; none otherwise
  bool changed = true;
};

// The font of a text object or a label (text block; hidden is code 1220).
class TFontData {
public:
  TFontData();
  void setProperty(int32_t code, int32_t value);
  // Reduces the code modulo 100, so slot 19 and 20 (1219, 1220) give 0.
  int32_t getDefault(int32_t code) const;
  void clear();
  // Copies every field of another font record, hidden included.
  void assign(const TFontData& other);

  std::string font = "Arial";
  bool bold = false, italic = false, outline = false, underline = false;
  int32_t colour = 0;
  int32_t opacity = 100;
  int32_t outlinecolour = 0;
  double outlinewidth = 3; // a cleared record holds 3.0 while getDefault gives 3 (0.03)
  double height = 2;       // mm; 0 is replaced by 2.00
  int32_t hjustify = 6;    // kind 99
  int32_t vjustify = 6;    // kind 98
  int32_t percentsize = 100;
  int32_t effect = 0; // texteffect_*
  int32_t extraspace = 0;
  bool halo = false;
  bool autoheight = true;
  double textheight = 5; // mm; 0 is replaced by 5.00
  bool hidden = false;
  bool changed = true;
};

// The label's call-out arrow.
class TarrowData {
public:
  TarrowData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();

  int32_t arrowtype = 8; // kind 97, arrow_none
  int32_t colour = 0;
  double linewidth = 0.25; // mm; 0 replaced
  double size = 3;         // mm; 0 replaced
  bool curved = false;
  bool changed = true;
};

// The label's panel with its border line (codes whose remainder modulo 1000 is below 300).
class TpanelData {
public:
  TpanelData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();

  TLineData border;      // default type 20
  int32_t paneltype = 1; // kind 94, back_panel
  int32_t colour = 0xFFFFFF;
  int32_t opacity = 100;
  double vmargin = 0.8; // mm
  double hmargin = 1.5; // mm
  double shadow = 0;    // mm
  int32_t margin = 33;
  bool changed = true;
};

// A line end; no changed flag, always cleared.
class TlineEndData {
public:
  TlineEndData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();

  int32_t endtype = 0; // kind 95
  double size = 3;     // mm; 0 replaced
};

// The label: font, panel, symbol and arrow by the hundreds digit of the code
// (0 and 3 panel, 1 symbol, 2 font, 4 arrow, 5 the placement fields).
class TcaptionData {
public:
  TcaptionData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  // Clears the symbol and sets its type to none every time; the font, panel
  // and arrow when a label property was set since the last clear.
  void clear();

  TFontData font;
  TpanelData panel;
  TSymbolData symbol;
  TarrowData arrow;
  double linejustify = 50; // stored without division
  int32_t location = 1;
  double offsetx = 0;  // mm
  double offsety = 0;  // mm
  double rotation = 0; // degrees
  bool changed = true;
};

// The polygon fill: hatches, fill symbols and its own fields (code mod 30).
class TFillData {
public:
  TFillData();
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();

  TLineData hatch;      // default type 20
  TLineData hatch2;     // default type 19, cleared to 19 every time
  TSymbolData symbol;   // default type 1
  TSymbolData symbol2;  // default type 1000, cleared to 1000 every time
  int32_t filltype = 1; // kind 91, f_solid
  int32_t opacity = 60; // percent, clamped to 0..100
  int32_t colour = 0xDCFFFF;
  double randomness = 0;
  int32_t dotcolour = 0;
  double dotsize = 0.3; // mm; 0 replaced
  double dotsizerandomness = 0;
  double dotspacerandomness = 0;
  double dotspacing = 1; // mm; 0 replaced
  double edgewidth = 0;  // mm
  int32_t edgecolour = 180;
  int32_t edgetint = 100;
  int32_t edgeopacity = 50;
  bool edgegraded = false, edgeout = false, hassecondhatch = false, hassecondsymbol = false,
       symbolsspillout = false, squarespacing = false;
  int32_t symboltrim = 0; // f_trim_*
  int32_t polygondots = 0;
  int32_t symbolmix = 50;
  bool changed = true;
};

// A styled line: ends, base and side lines, line symbols and side effects.
class TFancyLineData {
public:
  TFancyLineData();
  // Passes the code on to the part its hundreds and thousands digits name.
  void setProperty(int32_t code, int32_t value);
  int32_t getDefault(int32_t code) const;
  void clear();

  TlineEndData start, finish;
  TLineData base;                // default type 20
  TLineData right, left, centre; // default type 19
  TSymbolData symbol, symbol2;   // default type 1000
  TeffectData righteffect, lefteffect, centreeffect;
  int32_t symbolorientation = 0;
  double maxgap = 10; // mm
  bool curved = false;
  bool changed = true;
};

// The whole decoded style.
class TFancyStyleData {
public:
  TFancyStyleData();
  ~TFancyStyleData();
  TFancyStyleData(const TFancyStyleData&) = delete;
  TFancyStyleData& operator=(const TFancyStyleData&) = delete;

  // Clears, keeps obType and decodes every pair in order. A pair of code 801
  // is rewritten in the caller's list to 18111 (the line symbol's alignment).
  void load(int32_t obType, Tpoints& values);
  // Decodes only what a label needs: the label, the point symbol and the
  // metres flag; the point symbol is not cleared first.
  void loadCaption(int32_t obType, const Tpoints& values);
  // The default of any property code; 0 for codes below 100 and whole-style codes.
  int32_t getDefault(int32_t code) const;
  // uid 0, the records cleared, metres flag false; the object type is kept.
  void clear();

  bool metres = false; // sizes are metres on the ground (20004)
  int32_t obType = 0;  // object type of the last load
  int32_t uid = 0;     // library style uid (code 1)
  std::unique_ptr<TFillData> fill;
  std::unique_ptr<TFancyLineData> line;
  std::unique_ptr<TSymbolData> symbol;
  std::unique_ptr<TFontData> text;
  std::unique_ptr<TcaptionData> caption;
};

} // namespace korvane
