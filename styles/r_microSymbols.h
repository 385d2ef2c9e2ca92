#pragma once
// Point-symbol sets: a numbered collection of point symbols (small vector
// drawings in the frame -100..100, y upwards) loaded from the symbol
// settings file "symbols.ini" of the program's resources or from a list of
// custom symbols; looking a symbol up by code, listing symbols for pickers,
// and drawing one at a pixel point at any height, rotation and colours.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcanvas;
class Ttrans;
class TZQini;
class TsymbolElements;
class TelementRec;
class TcustomSymbols;

// The symbol settings file's name in the program's resource folder.
constexpr const char* symbolsIniName = "symbols.ini";
// The symbol settings file the program ships: the resource folder of the
// environment object plus symbolsIniName; empty without an environment.
std::string symbolsIniPath();

class TmicroSymbols {
public:
  // Loads the symbols of `inifile` when it names an existing file (read
  // only); an empty or missing name gives an empty set.
  explicit TmicroSymbols(const std::string& inifile = "");
  ~TmicroSymbols();
  TmicroSymbols(const TmicroSymbols&) = delete;
  TmicroSymbols& operator=(const TmicroSymbols&) = delete;

  // Replaces the symbols by one per section of the settings file, in file
  // order. Numbers are read with '.' as the decimal separator whatever the
  // locale; a number that does not parse is 0, a missing key its default.
  void loadSymbols(const TZQini& ini);
  // Replaces the symbols by independent copies of the custom symbols.
  void loadSymbols(TcustomSymbols& customsymbols);
  // Appends a new empty symbol; its index.
  int32_t add();
  int32_t getcount() const { return int32_t(symbols.size()); }
  int32_t count() const { return getcount(); }
  // The symbol at 0..count-1; none outside.
  TsymbolElements* getSymbolFromIndex(int32_t index) const;
  // Codes above 999999: the style set's custom symbols, then the program's
  // global ones; other codes: the first symbol of the set with the code.
  // None when not held.
  TsymbolElements* getSymbol(int32_t code) const;
  // The symbols' translated names with their codes as ids: never 999; 15
  // and 1000 only withfont; then, withcustom, the style set's custom
  // symbols by their own names.
  void getSymbolNames(TidStrings& lines);
  void getSymbolNames(TidStrings& lines, bool withfont, bool withcustom);

  // Draws `symbol` centred on (x, y) at `height` pixels, turned clockwise by
  // `rotation` degrees; linePx is the default line width in pixels; colour
  // and fillcolour (0x00BBGGRR) replace the elements' missing colours, -1
  // leaves them, -2 paints element n in colour n (hit testing). Without a
  // symbol a grey placeholder disc is drawn. Sets lastSymbolBox (canvas
  // pixels) and maxScaling; leaves the canvas's world transform as found.
  void DrawSymbol(Tcanvas& canvas, int32_t x, int32_t y, int32_t height, int32_t linePx,
                  int32_t colour, int32_t fillcolour, double rotation, TsymbolElements* symbol);
  void DrawSymbol(Tcanvas& canvas, int32_t x, int32_t y, int32_t height, int32_t linePx,
                  int32_t colour, int32_t fillcolour, double sine, double cosine,
                  TsymbolElements* symbol);

  std::unique_ptr<Ttrans> trans; // world transforms pushed while drawing
  double fixedwidth = 0;         // > 0: the line width of every outline, symbol units
  std::vector<std::unique_ptr<TsymbolElements>> symbols; // load order
  bool showselection = false;                // selection highlights, vertex marks, anchors
  bool overrideColours = false;              // the call's colours replace the elements' own
  int32_t forcedColour = 0;                  // colour used with overrideColours
  int32_t insertionx = 0, insertiony = 0;    // insertion offset, symbol units
  int32_t maxheight = 0;                     // > 0: the largest height drawn, pixels
  double maxScaling = 1.0;                   // how much maxheight reduced the last draw
  TRect lastSymbolBox;                       // canvas box of the last drawn symbol
  TcustomSymbols* StyleSetSymbols = nullptr; // the style set's custom symbols; not owned

private:
  struct Tdraw;
  // The symbols being drawn, outermost first: a nested symbol already on it
  // (a symbol that contains itself, directly or through others) is skipped.
  std::vector<const TsymbolElements*> drawingChain;
  void drawElement(Tcanvas& canvas, Tdraw& st, int32_t n, TelementRec& e);
  void missingDot(Tcanvas& canvas, Tdraw& st, const TelementRec& e);
  void hitBox(Tcanvas& canvas, Tdraw& st, const TRect& r);
};

} // namespace korvane
