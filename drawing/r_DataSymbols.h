#pragma once
// Custom point symbols: one symbol (`TsymbolElements`) as a list of drawing
// elements (`TelementRec`) in the frame -100..100 with its one-line definition
// text, and the store of symbols kept as definition lines (`TcustomSymbols`)
// with the user's library `customSymbols` ("custom symbols.txt" in the
// configuration folder). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TZQini;

// Custom symbol codes start here; lower codes are built-in point symbols.
constexpr int32_t customSymbolBase = 1000000;
// The most a bitmap or metafile element's payload may hold, and the most
// pixels a side a bitmap payload may have; one beyond them is kept as its
// text but never decoded, and drawn as the missing-symbol dot.
constexpr size_t maxSymbolPayloadBytes = size_t(16) << 20;
constexpr int32_t maxSymbolBitmapSide = 8192;

// A new random custom symbol code: 1,000,000 plus 0..1,999,999,999.
int32_t newSymbolCode();

// Style property codes that carry a custom symbol code.
constexpr int32_t fill_symbol_customid = 4113;
constexpr int32_t fill_symbol2_customid = 5113;
constexpr int32_t symbol_customid = 8113;
constexpr int32_t line_symbol_customid = 18113;
constexpr int32_t line_symbol2_customid = 19113;

// One element of a custom symbol; coordinates and sizes in symbol units.
class TelementRec {
public:
  TelementRec() = default;
  ~TelementRec() = default;
  TelementRec(const TelementRec&) = delete;
  TelementRec& operator=(const TelementRec&) = delete;

  // Copies everything but `selected`; the points are replaced.
  void assign(const TelementRec& source);
  // Sets one property from the key-and-value form of older style files.
  void setProperty(const std::string& key, const std::string& value);

  int32_t obType = 0;                        // element kind (o_* code); 0 none
  bool transparent = false;                  // drawn as outline only
  bool bold = false;                         // text element
  bool italic = false;                       // text element
  bool selected = false;                     // editor state, never stored or copied
  int32_t symbol = 0;                        // symbol element: built-in symbol code
  int32_t colour = -1;                       // line colour, red in the lowest byte; -1 none
  int32_t anchorx = -100;                    // editor state
  int32_t anchory = -100;                    // editor state
  int32_t fillColour = -1;                   // fill colour; -1 none
  double cx = 0, cy = 0;                     // centre
  double radius = 0;                         // circle radius; size of symbol, bitmap, metafile
  double linewidth = 2.5;                    // line width; text height of a text
  double width = 0, height = 0;              // ellipse size; rectangle size before its corners
  std::string textstr;                       // text
  std::string fontname;                      // text font
  Txyvalues xy;                              // line and polygon vertices; rectangle corners
  std::unique_ptr<std::vector<uint8_t>> bm;  // bitmap element: BMP file image bytes
  std::unique_ptr<std::vector<uint8_t>> emf; // metafile element: EMF file image bytes
  std::string emfDef;                        // metafile text of an older style file, written as is
  std::string heldPayload; // payload text over maxSymbolPayloadBytes, written as is
};

// One custom symbol.
class TsymbolElements {
public:
  TsymbolElements(); // empty, with a new random code
  ~TsymbolElements() = default;
  TsymbolElements(const TsymbolElements&) = delete;
  TsymbolElements& operator=(const TsymbolElements&) = delete;

  void clear(); // no elements, empty name, code 0, insertion point 0, 0
  // Copies name, insertion point and elements; the code stays 0.
  void assign(const TsymbolElements& source);
  int32_t add(); // a new default element; its index
  void delete_(int32_t index);
  void swap(int32_t i, int32_t j);
  int32_t indexof(const TelementRec* element) const;
  TelementRec* getitem(int32_t index) const { return a[size_t(index)].get(); }
  int32_t getcount() const { return int32_t(a.size()); }
  int32_t count() const { return getcount(); }
  void setcount(int32_t n); // replaces all elements by n default ones
  std::string getdef();     // the definition text
  std::string definition() { return getdef(); }
  void setdef(const std::string& text);
  bool getHasLines() const;
  bool hasLines() const { return getHasLines(); }
  // The elements in drawing order (the list `a`).
  std::vector<std::unique_ptr<TelementRec>>& elements() { return a; }

  std::vector<std::unique_ptr<TelementRec>> a;
  double insertx = 0, inserty = 0; // insertion point, symbol units
  std::string name;
  int32_t code = 0;
};

// A store of custom symbols kept as definition lines.
class TcustomSymbols {
public:
  TcustomSymbols(); // empty, no file
  // Read from a file: a map, styles or symbols file gives its "symbols"
  // section (a file that is not a settings text is read as plain lines and
  // is never written back); any other file gives its lines. fname keeps the
  // name.
  explicit TcustomSymbols(const std::string& filename);
  // The user's library: configuration folder + "custom symbols.txt".
  static std::unique_ptr<TcustomSymbols> create();
  // Writes the store back when changed, named and not read-only.
  ~TcustomSymbols();
  TcustomSymbols(const TcustomSymbols&) = delete;
  TcustomSymbols& operator=(const TcustomSymbols&) = delete;

  void loadFromTextFile(const std::string& filename);
  void loadFromFile(const std::string& filename);
  void addfromini(TZQini& ini);
  void loadfromini(TZQini& ini);
  void savetoIni(TZQini& ini);
  void saveToFile(const std::string& filename);

  int32_t getcount() const { return int32_t(list.size()); }
  int32_t count() const { return getcount(); }
  TsymbolElements* find(int32_t code);
  TsymbolElements* getItem(int32_t index);
  bool exists(int32_t code) const;
  int32_t indexOf(const TsymbolElements* symbol) const;

  bool add(const std::string& codeText, const std::string& rest);
  int32_t add(const std::string& rest);
  int32_t insert(int32_t index, const std::string& rest);
  void add(const TsymbolElements& symbol);
  TsymbolElements* new_();
  TsymbolElements* FindOrAdd(int32_t code);
  int32_t copy(TcustomSymbols& source, int32_t code);
  void append(TcustomSymbols& other);
  void update(int32_t code);
  void update(TsymbolElements* symbol);
  void update();
  void delete_(int32_t index);
  void swap(int32_t i, int32_t j);
  void clear();
  // True for a code of 1,000,000 or more; else replaces it and returns false.
  static bool checkCode(int32_t& code);
  void doChange() { changed = true; }
  // A new random custom code that no symbol of the store uses.
  int32_t unusedCode() const;

  // A definition line with its parsed symbol (none until asked for).
  struct Tline {
    std::string text;
    std::unique_ptr<TsymbolElements> parsed;
  };

  TsymbolElements* se = nullptr; // the symbol last parsed by getItem
  std::string fname;             // file written back to; empty none
  bool changed = false;
  bool readonly = false;
  std::vector<Tline> list; // one definition line per symbol
  TStrings names;          // the code of each line, as decimal text

private:
  TsymbolElements* parsedAt(int32_t index);
  void addLine(const std::string& text, int32_t code);
  void readLines(const TStrings& lines);
};

// The user's library; none until created (the program's resources make it).
extern std::unique_ptr<TcustomSymbols> customSymbols;
// `customSymbols`, created with TcustomSymbols::create when missing.
TcustomSymbols& getCustomSymbols();

} // namespace korvane
