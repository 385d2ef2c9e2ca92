#pragma once
// Older binary files of the program: symbol-set files (".syb", `TsymbSet`),
// a table of enhanced metafiles with names and codes, listed, handed out,
// rendered as bitmaps, exported and written as symbol styles; and style
// files (".stl", `Tstl`), fixed-size records converted into the older
// style-set text ("styles" section, style number "." key "=" value).
// Both readers load the whole file and check every count, size, offset and
// name length against it before use: a file that lies is refused as a whole.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"
#include "styles/r_emf.h"

namespace korvane {

class Tbitmap;
class TZQini;

// One entry of a symbol set's table (20 bytes in the file).
struct symbRec {
  int32_t size = 0;            // metafile length in bytes; <= 0 void
  int32_t address = 0;         // metafile offset; its absolute value is used
  uint16_t hotx = 0, hoty = 0; // hot spot, kept but not used
  uint32_t code = 0;           // the symbol's code
  float aspect = 0;            // aspect ratio, kept but not used
};

class TsymbSet : public TzqObject {
public:
  TsymbSet();
  ~TsymbSet() override;
  const char* moduleName() const override { return "r_ZQ3"; }

  // Opens a set (property `filename`). A missing file gives a new empty set
  // with a fresh identity. A file that is not a valid symbol set (wrong
  // signature, or counts, offsets or name lengths that do not fit the file)
  // shows the user "<file> is not a valid Korvane symbol file" and leaves the
  // set empty; false then, with the cause recorded by seterr.
  bool setFilename(const std::string& filename);
  const std::string& filename() const { return fname; }

  // The metafile bytes of the valid entry at `index` (valid until the next
  // call); none outside 0..entries-1 or when the bytes are not a metafile.
  const std::vector<uint8_t>* getsymbol(int32_t index);
  // getsymbol of the first valid entry with that code; none when there is none.
  const std::vector<uint8_t>* getsymbolById(uint32_t code);
  // The bounds rectangle of a metafile's header; empty when it is not one.
  static TRect getbounds(const std::vector<uint8_t>& meta);
  // The symbol on a 24-bit bitmap of its bounds' size (valid until the next
  // call): the background pure white, white of the symbol near-white.
  // None for a bad index, a picture of no or too large a size, or one the
  // metafile player refuses (the cause recorded by seterr).
  Tbitmap* GetAsBitmap(int32_t index);
  // Writes every symbol as "<name>.bmp" (made unique) into `dir`, made when
  // missing. False when the folder cannot be made or a file not written.
  bool exportToDir(const std::string& dir);
  // Writes every symbol as a symbol style (numbers 40001 on) into section
  // "styles" of the settings file.
  void save(TZQini& ini);

  int32_t ID = 0;            // identifier of the set
  int32_t entries = 0;       // number of valid entries
  std::string name;          // the set's name
  std::string creator;       // who made it
  double date = 0;           // days since 30 December 1899, fraction the time of day
  TStrings names;            // names of the valid entries, in the order of `list`
  std::vector<symbRec> list; // the valid entries in file order

private:
  bool refuse(const std::string& why);
  std::string fname;
  std::vector<uint8_t> fdata;  // the whole file
  std::vector<uint8_t> meta;   // the metafile last handed out
  TemfHeader emh;              // header of the metafile last measured
  std::unique_ptr<Tbitmap> bm; // the bitmap last rendered
};

// One record of an old style file, decoded and corrected (the first 180 bytes).
struct styleRec {
  uint8_t signature = 0, ObType = 0;
  int32_t size = 0;
  std::string name; // the style's name (UTF-8)
  uint8_t lSymbolOrientation = 0, lrightedge = 0, lleftedge = 0;
  uint16_t hatchlinewidth = 0, lgap = 0, ldot = 0, ldash = 0; // hundredths
  int32_t Lcolour = 0;
  double Lwidth = 0; // negative: ground units
  uint8_t Lstyle = 0;
  bool Lcaption = false;
  int32_t Scolour = 0;
  uint8_t Stype = 0;
  double Ssize = 0;     // negative: ground units
  uint8_t Scaption = 0; // 1: points not labelled
  int32_t Ccolour = 0;
  double Csize = 0;  // negative: ground units
  std::string Cfont; // caption and text font (UTF-8)
  uint16_t hatchgap = 0, hatch = 0;
  uint8_t Lpercent = 0;
  bool Cbold = false, Citalic = false;
  int32_t Fcolour = 0;
  uint8_t Fstyle = 0;
  bool PCaption = false;
  uint8_t Copaque = 0;
  int32_t Cback = 0;
  uint8_t flags = 0;
  uint8_t Fwash = 0, hatchFlag = 0;
  uint8_t BackColour[4] = {0, 0, 0, 0}; // red, green, blue, unused
};

// Where a converted style set goes: the older style set of the legacy style
// engine reads the settings file written for it.
class TstyleSetReader {
public:
  virtual ~TstyleSetReader() = default;
  // Reads the style set from a settings file; false when it cannot.
  virtual bool loadFromFile(const std::string& filename) = 0;
};

class Tstl : public TzqObject {
public:
  Tstl();
  ~Tstl() override;
  const char* moduleName() const override { return "r_ZQ3"; }

  // Loads a style file (property `source`) and fills `names`. A missing
  // file, a wrong signature, a record size under 180, or a name that runs
  // past its field or record gives an empty converter (count 0); false then.
  bool setSource(const std::string& filename);
  // The record's style name; empty outside 0..count-1.
  std::string getname(int32_t index) const;
  // Reads and corrects record `index`; false (style unchanged) outside the range.
  bool getStyle(styleRec& style, int32_t index);
  // The style lines ("number.key=value") of record `index` for object type
  // obType (1 point, 2 line, 6 polygon, 20 text), appended to `lines`.
  void apply(TStrings& lines, int32_t obType, int32_t index);
  // The same lines, followed by an empty line, written to an open text.
  void applyText(std::string& text, int32_t obType, int32_t index);
  // The same keys set in section "styles" of a settings file.
  void apply(TZQini& ini, int32_t obType, int32_t index);
  // Every record as polygon, line, point and text styles in a new text file;
  // nothing (true) without records. False when the file cannot be written.
  bool save(const std::string& filename);
  // Every record for each object type of `obTypes` (among 1, 2, 6, 20) into
  // a fresh section "styles", then the file is written.
  void save(TZQini& ini, const std::vector<int32_t>& obTypes);
  void save(TZQini& ini) { save(ini, {1, 2, 6, 20}); }
  // Converts into an older style set through a temporary settings file.
  bool save(TstyleSetReader& ssr, const std::vector<int32_t>& obTypes);
  bool save(TstyleSetReader& ssr) { return save(ssr, {1, 2, 6, 20}); }

  const TStrings& names() const { return fnames; }
  int32_t count = 0;     // number of records
  int32_t size = 0;      // record size in bytes
  std::string stylename; // name of the record read last
  TStrings list;         // the "key=value" lines of the style being converted

private:
  std::string recordName(size_t at) const;
  std::string fsource;
  TStrings fnames;
  std::vector<uint8_t> mem; // the whole file
};

} // namespace korvane
