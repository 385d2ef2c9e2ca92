#pragma once
// Point symbols of the older style engine defined as data: a symbol is a
// named list of drawing elements (lines, polygons, circles, ellipses,
// rectangles, text, images, other symbols) in a frame from -100 to 100 on
// both axes, read and written as "key=value" lines ("element.N.key=value"
// for its elements). The symbol manager holds the built-in basic symbols in
// memory. Drawing is not here. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
class TdibSection;
} // namespace korvane

namespace korvane::r_style {

class Tsymbol;
class Tstylerec;
class Tstylesetrec;

struct TsymbolPoint {
  double x = 0, y = 0;
};

// Element types.
constexpr int32_t el_line = 0, el_polygon = 1, el_text = 3, el_circle = 4, el_rectangle = 6,
                  el_ellipse = 7, el_symbol = 8, el_image = 9;

class Telement {
public:
  Telement() { clear(); }
  int32_t index = 0;         // position in its symbol; the prefix of its lines
  bool changed = false;      // a text element's definition or box changed
  Tsymbol* parent = nullptr; // not owned
  std::string symbolName;    // the referenced symbol of a symbol element
  int32_t obType = -1;       // el_*; -1 none
  std::string text, fontname, bitmapfile;
  double frotation = 0; // radians
  double size = 10;     // line width; a symbol element's scale
  double fontsize = 100;
  double width = 200, height = 200, cx = 0, cy = 0; // frame units
  bool bold = false, italic = false, underline = false, outline = false, transparent = false,
       HalfTones = true;
  int32_t linecolour = -1, fillcolour = -1, fontcolour = -1, symbolcolour = -1,
          transparentColour = -1; // resolved; -1 none
  int32_t outlinewidth = 5;
  int32_t linec = -1, fillc = -1, fontc = -1, symbolc = -1, tranc = -1;      // as written; -1 none
  int32_t linet = 100, fillt = 100, fontt = 100, symbolt = 100, trant = 100; // tints
  int32_t repeats = 1;
  std::vector<std::vector<TsymbolPoint>> xy; // parts of points
  const TdibSection* bm = nullptr;           // the set's bitmap of `bitmapfile`, borrowed

  // Back to a new element's values; keeps the rotation, centre, text and switches.
  void clear();
  void assign(const Telement& e);
  // Radians, turned into 0..2pi and snapped to 0, 90, 180 or 270 degrees
  // when within less than a degree of them.
  void setRotation(double value);
  // One "key=value" of the element text form; unknown keys are ignored.
  void setproperty(const std::string& key, const std::string& value);
  // The element's lines, each "element.<index>." + key=value and CR LF.
  std::string getdef() const;
  // Applies the lines of value that begin with this element's prefix.
  void setdef(const std::string& value);
  // The box in frame units; line and polygon renew their box from the points.
  void getboundingbox(double& x1, double& y1, double& x2, double& y2);

private:
  void rebuildCorners();
};

class Tsymbol {
public:
  Tsymbol();
  ~Tsymbol();
  std::string fname; // name
  int32_t uid = 0;   // symbol code
  bool isPredefined = false;
  std::string description, fontname, ch;
  std::vector<std::unique_ptr<Telement>> elements;
  int32_t colour = -1, colourc = -1, colourt = 100;
  double anchorx = 0, anchory = 0;
  bool hidden = false, transparent = true, bold = false, italic = false;
  Tstylesetrec* ssr = nullptr; // the set it was looked up for, borrowed

  int32_t getcount() const { return int32_t(elements.size()); }
  void clear();
  int32_t add();
  void assign(const Tsymbol& source);
  bool containsSymbols() const;
  // The referenced symbols of the symbol elements joined by a carriage return.
  std::string symbolRefs() const;
  std::string getdef();
  // Clears, then applies the lines: first those not about elements ("count"
  // makes the elements), then the element lines.
  void setdef(const std::string& value);
  void setProperty(const std::string& key, const std::string& value);
};

// The basic symbols, built from the built-in table and kept in memory: the
// program settings file is not touched. The style-set operations work on the
// symbol records of a set (its styles of type 17), found by their "name"
// value compared exactly; a name no record holds makes them do nothing.
class TsymbolMan {
public:
  TsymbolMan();
  ~TsymbolMan();
  Tsymbol symb;                                              // the working symbol getbasic fills
  std::vector<std::pair<std::string, int32_t>> basicSymbols; // name, code, in table order

  // The stored definition of a basic symbol ("|" for each line end); empty
  // when there is none.
  std::string storedDef(const std::string& name) const;
  // The working symbol filled from a basic definition (name compared without case for the code).
  Tsymbol& getbasic(const std::string& name);
  // The lines of a basic definition; true when there is at least one.
  bool GetBasicSymbolDef(const std::string& name, std::vector<std::string>& lines) const;

  // ---- symbol records of a style set ----
  // The uid text and record of every symbol record in set order; a set
  // without a file name leaves `list` untouched.
  void SymbolList(Tstylesetrec& ssr, std::vector<std::pair<std::string, Tstylerec*>>& list) const;
  void DeleteAllSymbols(Tstylesetrec& ssr) const;
  // The values of the record's lines that hold "symbol=" (the symbols its
  // symbol elements draw), joined by "~"; empty for an unknown name.
  std::string SymbolRefs(Tstylesetrec& ssr, const std::string& name) const;
  std::string getdesc(Tstylesetrec& ssr, const std::string& name) const;
  void setdesc(Tstylesetrec& ssr, const std::string& name, const std::string& value) const;
  void DeleteSymbol(Tstylesetrec& ssr, const std::string& name) const;
  // A copy of the named record appended under a name no symbol record of
  // the set holds ("name (n)"), with an identity of its own; returns the new
  // name, empty for an unknown name.
  std::string DuplicateSymbol(Tstylesetrec& ssr, const std::string& name) const;
  // A new record right after sr (first in the set when sr is none) holding
  // sr's lines, or without sr the basic definition predefinedName; the name
  // is kept. None when neither gives a line.
  Tstylerec* DuplicateSymbol(Tstylesetrec& ssr, const Tstylerec* sr,
                             const std::string& predefinedName) const;
  // A new record under a unique name made from `name`, holding the basic
  // definition of `name` when isPredefined, else a copy of the set's record
  // of that name (just the name line when there is none); returns the name.
  std::string DuplicateSymbol(Tstylesetrec& ssr, const std::string& name, bool isPredefined) const;
  // A record holding only "name=" and a unique name made from the word
  // "New"; returns the name.
  std::string NewSymbol(Tstylesetrec& ssr) const;
  bool symbolExists(const Tstylesetrec& ssr, const std::string& name) const;
  void RenameSymbol(Tstylesetrec& ssr, const std::string& oldname,
                    const std::string& newname) const;
  // With a bitmap: the set takes it under `name` (replacing the bitmap of
  // that name, case ignored) and bm becomes none. Without one: the set's
  // bitmap of that name is removed, also from its file at the next save.
  void UpdateBitmap(Tstylesetrec& ssr, const std::string& name,
                    std::unique_ptr<TdibSection>& bm) const;
  // The names of the set's bitmaps; true when there is at least one.
  bool BitmapList(const Tstylesetrec& ssr, std::vector<std::string>& list) const;
  // Frees the set's bitmaps that no line of its styles names (a value equal
  // to the bitmap's name, case ignored), also from its file at the next
  // save; the named ones stay, as the styles that draw them need them.
  // Clears the set's bitmapschanged.
  void PurgeBitmaps(Tstylesetrec& ssr) const;

private:
  std::map<std::string, std::string> stored;
};

// The compact definitions of the built-in table: name, code, elements.
struct TbasicSymbolRow {
  const char* name;
  int32_t code;
  std::vector<const char*> elements;
};
const std::vector<TbasicSymbolRow>& basicSymbolTable();

} // namespace korvane::r_style
