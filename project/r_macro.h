#pragma once
// The command language: the command record `TmacroRec` that every command of
// the program travels in (typed in a script or filled by a menu), and the
// interpreter `Tmacro` that parses blocks of "key=value" lines and whole
// scripts into records, checks their parameters, maps keywords to command
// numbers and back and hands each record to its `onMacro` event. Nothing
// here carries a command out.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

// Object types of a new object ("object type" key).
constexpr int32_t macro_obPoint = 1;
constexpr int32_t macro_obLine = 2;
constexpr int32_t macro_obPolygon = 6;

// One command and every parameter its block named.
class TmacroRec : public TzqObject {
public:
  TmacroRec() { clear(); }
  // Resets the parameters; gotomode, height and pan keep their values.
  void clear();

  TzqObject* ob = nullptr;  // borrowed: a layer object chosen by a menu, none from scripts
  int32_t command = -1;     // command number; -1 unknown
  int32_t gotomode = 0;     // 0 none, 1 point, 2 caption, 3 attribute value, 4 criteria, 6 layer
  TStrings files;           // layer files, or attribute lines "column=value" of add/modify object
  int32_t opacity = 100;    // percent
  int32_t colour = 0;       // colour value
  int32_t obType = 0;       // macro_ob*; 0 none
  int32_t spatialQuery = 0; // 1 inside, 2 on line, 3 rectangle, 4 circle, 5 in range; 0 none
  int32_t width = 0;        // image width, pixels
  int32_t height = 0;       // image height, pixels
  double x = 0, y = 0;      // a point in world units
  double mp = 0;            // metres per pixel
  double scale = 0;         // scale denominator; 0 not given
  double lat = 0, lng = 0;  // degrees ("lat", "long")
  double minscale = 0;      // smallest scale of a go-to, or a margin in percent
  double rotation = 0;      // degrees
  double factor = 1.0;      // relative zoom factor
  double pan = 0;           // pan step, percent of the view
  double dropin = 0, dropout = 1e9; // layer drop-in and drop-out scales
  double radius = 0;                // radius or range, world units
  double ppmm = 0;                  // output pixels per millimetre
  std::string name;                 // name, caption or table name
  std::string dir;                  // folder, ending with the path separator
  std::string oldname;              // previous name
  std::string layername;            // layer name (case ignored by the layer stack)
  std::string filename;             // file name
  std::string datastr;              // data-link text, or for a go-to "column:value;value"
  std::string maskfile;             // mask drawing of a layer (only an existing file)
  std::string styleStr;             // style choice text, or "property=value;..." items
  std::string intfield, extfield;   // internal and external link columns
  std::string criteria;             // "column=opvalue;..." selection criteria
  std::string target;               // target file, printer or new name
  std::string options;              // options text
  int32_t maskInside = 100, maskOutside = 100; // mask opacity, percent
  bool maskInsideGrey = false, maskOutsideGrey = false;
  bool onlySelected = false;
  bool withFurniture = true;
  bool visible = true;
  bool donotredraw = false; // set by callers: the executor must not redraw after this command
  bool append = false;      // add to the live layer instead of replacing it
  int32_t tool = -1;        // tool code; -1 none
  TpolyXyValues xy;         // parts of a new object: outline, then holes
};

// The interpreter. One instance serves many parses; each parse starts afresh,
// so `mr` and `raw` describe the last parsed block only.
class Tmacro : public TzqObject {
public:
  Tmacro();

  // Empties commandStr, the record, raw and the parse flags.
  void clear();
  // Value of the first raw line whose key (before the first '=') equals key,
  // case ignored; empty when none.
  std::string value(const std::string& key) const;

  // Parses one block; fires onMacro with `mr` when the parameter check passes.
  // Returns the command number (-1 for an unknown keyword).
  int32_t Load(const TStrings& block);
  // A text of several blocks ("|" counts as a line break); "file=name" lines
  // load the named file in place (a file already being loaded is skipped).
  // Returns the command number of the last block loaded (-1 when none).
  int32_t Load(const std::string& text);
  // The text as one block: true when the parameter check passes.
  bool Valid(const std::string& text);
  // One block: true when its keyword is known, whatever the check gives.
  bool Valid(const TStrings& block);
  // Checks a whole script without handing records on; false for no lines or a
  // block failing its check (errorLine then points into that block).
  bool ValidScript(const TStrings& lines) { return doScript(lines, false); }
  // The same, handing every parsed block to onMacro (also the failing one).
  bool RunScript(const TStrings& lines) { return doScript(lines, true); }
  // False for a missing file; else the list form on the file's lines.
  bool RunScript(const std::string& filename);

  // Command number of a lower-case keyword; -1 when unknown.
  static int32_t getMacroCommand(const std::string& keyword);
  // Keyword of a command number that has a listed name; empty for others.
  static std::string macroName(int32_t command);

  int32_t errorLine() const { return ferrline; }

  TmacroRec mr;           // the record of the last parsed block
  TStrings raw;           // parameter lines of the last block as written
  TNotifyEvent onMacro;   // receives each parsed record (sender = &mr)
  std::string commandStr; // lower-cased command text of the block being parsed
  bool validx = false, validy = false, validmp = false, validscale = false;
  bool validminscale = true, validrotation = false, validfactor = false, validtool = false;
  bool validname = false, validdir = false, validpan = false;

private:
  bool check(); // the parameter check of mr.command
  void readParam(const std::string& key, const std::string& val, const std::string& line);
  void readObjectParam(const std::string& key, const std::string& val, const std::string& line);
  void readPoints(const std::string& val, bool hole);
  int32_t parseBlock(const TStrings& block, bool& ok);
  bool doScript(const TStrings& lines, bool running);
  int32_t loadText(const std::string& text, TStrings& loading);
  int32_t loadFile(const std::string& filename, TStrings& loading);

  int32_t ferrline = -1;
};

// The process-wide command record that menus fill and pass on; none until
// the process-wide resources make it. Freed at exit when still assigned,
// together with the function-key table.
extern TmacroRec* macrorec;

} // namespace korvane
