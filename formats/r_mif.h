#pragma once
// MapInfo interchange pairs: a MIF file (header and geometry) with a MID
// file (one row of attribute values per object). TwriteMif writes a drawing
// as a pair; TreadMif reads a pair into a drawing. Main thread only.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TgobArray;

class TwriteMif : public TzqObject {
public:
  TwriteMif() : TzqObject("mifWriter") {}
  const char* moduleName() const override { return "r_mif"; }

  // Writes the points, lines and polygons of g as `filename` (".mif") and
  // the MID file beside it (same name, extension ".mid"), the header naming
  // `projectionStr` (a "CoordSys ..." clause, TlatLong::getMIF) with the
  // drawing's bounds. Texts are written in Windows-1252 under Charset
  // "WindowsLatin1" when every one fits, else in UTF-8 under "UTF-8". Both
  // files are written under temporary names and renamed when complete.
  // False with the cause in err() when either cannot be written; existing
  // files are then left as they were.
  bool write(TgobArray& g, const std::string& filename, const std::string& projectionStr);

  int32_t decplaces = 3; // set by write: 8 for longitude/latitude clauses, else 3
};

class TreadMif : public TzqObject {
public:
  TreadMif() : TzqObject("mifReader") {}
  const char* moduleName() const override { return "r_mif"; }

  // Reads the pair of `source` (the MID file is found beside it whatever the
  // case of its extension) into g, replacing its objects. A MIF file whose
  // first two columns are zq_caption and zq_style (as this program writes
  // them) gives those values to each object's caption and style number;
  // every other column becomes an attribute column. True when g holds
  // objects afterwards; false with the cause in err() for a missing or
  // unreadable MID file, a bad row, more objects than MID rows, or counts
  // the file cannot hold (g then holds the objects read so far).
  bool read(TgobArray& g, const std::string& source);
  // The header's CoordSys clause, lower case, without its bounds.
  const std::string& coordStr() const { return fcoordstr; }
  char delimiter() const { return ch; }

private:
  std::string fcoordstr;
  char ch = '\t';
};

} // namespace korvane
