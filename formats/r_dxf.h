#pragma once
// DXF drawing exchange files (ASCII), read and written.
//
// TReadDxf reads points, lines, polylines and lightweight polylines (their
// bulges drawn as arcs), circles, hatches (their boundary paths the rings of
// one polygon), single-line texts and block inserts (nested, each level's
// transform composed, grids of copies included) in any object coordinate
// system into a drawing, seen from above, one object per placed entity,
// with the CAD layer
// as attribute "feature", caption and style number, and the tags of ATTDEF
// and ATTRIB records as attribute columns. convertDxfFile turns a DXF file
// into a drawing file. TwriteDXF writes a drawing as an R12 DXF file.
// Main thread only.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TgobArray;
class Tgob;

// Justification codes of text objects as the DXF reader and writer use them.
constexpr int32_t j_left = 0;
constexpr int32_t j_right = 2;
constexpr int32_t j_centre = 6;
constexpr int32_t j_top = 0;
constexpr int32_t j_bottom = 8;

// One CAD layer met on a placed entity: its name (spelled as first met) and
// the kinds of object made on it (bits 1 point, 2 line, 4 polygon, 8 text).
struct TdxfLayer {
  std::string name;
  int32_t id = 0;
};

class TReadDxf : public TzqObject {
public:
  explicit TReadDxf(TgobArray& target);
  ~TReadDxf() override;
  const char* moduleName() const override { return "r_dxf"; }

  // Reads `filename` into the drawing, replacing its objects. True when the
  // file was read to its end (problems that only skip parts, such as an
  // insert of a block that inserts itself, are listed in `problems`); false
  // with the cause in err() for a file that cannot be opened, a binary DXF
  // file, a count that the file cannot hold or more placed entities than
  // maxPlaced, or whose vertices exceed maxPoints. On failure the drawing
  // holds no objects.
  bool doImport();
  // Reads `filename` as doImport does, but hands each object to `sink` as
  // soon as it is made and frees it, so that the reading holds the file's
  // block definitions and not its objects. The file is read twice: the first
  // time finds the layers in use, which fix the objects' style numbers. The
  // objects and their order, values and numbers are those doImport makes (an
  // object's uid is its place among them); the drawing is left with the
  // columns and no objects. False as doImport, or when `sink` returns false
  // (the reading then stops; the sink says why).
  bool importEach(const std::function<bool(Tgob&)>& sink);
  // Divides every point, box and text height of the drawing by 1000.
  void convertFromMillimetres();

  std::string filename;
  bool useOriginalUnits = false; // $DIMLFAC is recorded either way; nothing scales by it
  bool asContours = false;       // adds column "z" holding each object's z (3 decimals)
  // When set, receives each LAYER table record with its colour number as id.
  std::vector<TdxfLayer>* headerLayers = nullptr;
  // After reading: the layers of the placed objects, sorted by name ignoring
  // case; an object's style number is its layer's place here plus the kind's
  // offset (polygon 0, line 10000, point 20000, text 30000).
  std::vector<TdxfLayer> layers;
  // Parts of the file that were skipped, one text each (cyclic or too deeply
  // nested inserts, pairs that could not be used, hatches of spline edges,
  // the counts of entities of types not read).
  std::vector<std::string> problems;
  double originx = 0, originy = 0; // $INSBASE, recorded only
  double originalfactor = 1;       // $DIMLFAC, recorded only
  std::string acadver;             // $ACADVER ("AC1009" ...); empty when absent
  std::string codepage;            // $DWGCODEPAGE as written; empty when absent

  int32_t maxInsertDepth = 16;     // inserts nest at most this deep
  int64_t maxPlaced = 10'000'000;  // placed entities at most
  int64_t maxPoints = 100'000'000; // vertices of the placed entities at most, arcs drawn
  size_t maxLineBytes = 1u << 20;  // a longer line fails the read

private:
  // Starts a reading: the results of the last cleared, `filename` opened
  // past a byte-order mark and the drawing emptied, with its first columns.
  // Null, the drawing untouched, with the cause in err() for a file that
  // cannot be opened or a binary DXF file.
  std::FILE* begin(bool& bom);
  // doImport without a sink, importEach with one.
  bool readFile(const std::function<bool(Tgob&)>* sink);
  // Ends a reading that failed: no objects, no layers, `why` in err().
  bool failWith(ProcGuard& guard, const std::string& why);
  TgobArray* fg; // the drawing filled; not owned
};

// Converts the DXF file `source` into the drawing file `target` (written
// under a temporary name and renamed, so a failure leaves no partial file).
// Objects are written as they are read (TReadDxf::importEach): a drawing of
// any size is converted in the memory of its block definitions.
// False with the cause in `error` when `source` is no DXF file, cannot be
// read or the drawing cannot be written. `notes`, when given, takes what the
// reader left out or drew flat (TReadDxf::problems).
bool convertDxfFile(const std::string& source, const std::string& target,
                    std::string* error = nullptr, TStrings* notes = nullptr);

class TwriteDXF : public TzqObject {
public:
  TwriteDXF();
  ~TwriteDXF() override;
  const char* moduleName() const override { return "r_dxf"; }

  // Writes every object (write) or the selected ones (writeSelected) of g as
  // an R12 DXF file. The file is written under a temporary name and renamed
  // over `filename` when complete. False with the cause in err() when it
  // cannot be written; an existing file is then left as it was.
  bool write(TgobArray& g, const std::string& filename);
  bool writeSelected(TgobArray& g, const std::string& filename);
  // The layer name of a style number: its alias in layeralias, else the
  // number; at most 31 characters.
  std::string getLayerName(int32_t styleNumber) const;

  int32_t featurecol = -2;        // column naming an object's layer; -2 its style number
  bool oldStyleLayerNames = true; // layer names: blanks to '_', 31 characters, upper case
  int32_t decplaces = 3;          // set by each write: 8 for longitude/latitude, else 3
  std::vector<TdxfLayer>* headerLayers = nullptr; // when filled, the LAYER table (id colour)
  std::vector<TdxfLayer> layeralias;              // layer names with a style number as id
  std::vector<TdxfLayer> layerColourAlias;        // layer names with a colour number as id
  std::string fname;                              // the file of the last write

private:
  bool doWrite(TgobArray& g, const std::string& filename, bool selectedOnly);
  std::string layerOf(Tgob& ob) const;
};

} // namespace korvane
