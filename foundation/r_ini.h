#pragma once
// Sectioned settings files: the class through which the program reads and
// writes its settings, style, project, layer and page files, and the one
// program settings file that every part shares.
//
// Text form: "[name]" opens a section; the lines below it (normally
// key=value) belong to it; each saved section ends with an empty line; lines
// end with CR LF. Numbers are written with '.' and no thousands separator;
// both '.' and ',' are read. A file is read in one piece; lookups are linear.
// Value routines use the number and key=value routines of `os`, which must
// exist.
//
// Values are written as they are unless reading them back would change them:
// a value holding a line break, starting or ending with a character below
// code 33, not valid UTF-8, or starting with "<esc>" is written as "<esc>"
// followed by the value with "\\" for a backslash, "\n", "\r", "\t" for
// line feed, carriage return and tab, and "\xHH" for the other control
// bytes, the bytes that are not UTF-8 and a blank at either end. Keys and
// section names that cannot be read back (see writestring) are refused: the
// writer returns false and err() says why.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

// The lines of one section. While watched, every change (add, set, insert,
// delete, clear) calls the owner, except inside a bulk update, whose closing
// calls it once.
class TiniLines {
public:
  int32_t count() const { return int32_t(fitems.size()); }
  bool empty() const { return fitems.empty(); }
  const std::string& operator[](int32_t i) const { return fitems[size_t(i)]; }
  const TStrings& strings() const { return fitems; }
  void add(const std::string& s);
  void insert(int32_t index, const std::string& s);
  void set(int32_t index, const std::string& s);
  void del(int32_t index);
  void clear();
  void assign(const TStrings& lines);
  void beginUpdate() { ++fupdate; }
  void endUpdate();

private:
  friend class TZQini;
  void changedNow();
  TStrings fitems;
  int32_t fupdate = 0;
  std::function<void()> fonChange; // set while watched
};

struct TiniSection {
  std::string name;
  std::unique_ptr<TiniLines> lines;
};

class TZQini {
public:
  static constexpr int64_t kMaxIniBytes = 64 << 20; // largest file read (64 MB)

  // Reads `filename` (see the text form above); links are followed. A
  // missing file gives an empty object with valid false; the first save
  // creates it. A file that exists but does not hold a settings text (after
  // an optional UTF-8 byte-order mark and blank lines, its first byte is not
  // '['), cannot be read, is not a regular file (a pipe or a device is never
  // waited on) or is larger than kMaxIniBytes gives an empty object with
  // valid false that never writes over it; err() then says why. With
  // readOnly the object never writes its file.
  explicit TZQini(const std::string& filename, bool readOnly = false);
  // An object of the lines of `list`; no file name.
  explicit TZQini(const TStrings& list);
  // An empty object with no file name.
  TZQini();
  // The text held in `bytes` (UTF-8, with or without byte-order mark); no file name.
  static std::unique_ptr<TZQini> fromText(const std::string& bytes);
  // Saves when changed and a file name is set.
  ~TZQini();
  TZQini(const TZQini&) = delete;
  TZQini& operator=(const TZQini&) = delete;

  // ---- names and text ----
  const std::string& filename() const { return fname; }
  // The file the text was read from, kept when readOnly clears filename();
  // empty for objects made from lines or text.
  const std::string& source() const { return fsource; }
  void setname(const std::string& name);
  const std::string& dir() const { return fdir; }
  const std::string& parentDir() const { return fparentDir; }
  const std::vector<TiniSection>& sections() const { return sec; }
  // Replaces the sections by those of `list` (empty strings skipped; "[x]"
  // opens section "x", and "[x" without ']' names it by all but its last
  // character, a whole UTF-8 sequence; lines before the first section
  // dropped).
  void loadfromList(const TStrings* list);
  // Appends the text in file form: each non-empty section's header, lines and one empty line.
  void saveToList(TStrings& list) const;
  std::string asText() const;
  void assign(const TZQini& source);

  // ---- sections (names compared without regard to case) ----
  void ReadSections(TStrings& list) const;
  bool sectionExists(const std::string& section) const;
  TiniLines* getSection(const std::string& section);
  TiniLines* getSection(int32_t index);
  // None when `section` is refused (see writestring).
  TiniLines* getOrCreateSection(const std::string& section);
  // False, nothing inserted, when `section` is refused.
  bool insertSection(int32_t index, const std::string& section);
  void ClearSection(const std::string& section);
  void EraseSection(const std::string& section);
  void EraseSection(int32_t index);
  void EraseAll();
  // The key names of the section's lines; `list` untouched when it is missing.
  void ReadSection(const std::string& section, TStrings& list) const;
  TiniLines* ReadSection(const std::string& section) { return getSection(section); }
  // The values (text after the first '=', untrimmed; an escaped value
  // decoded) of the section's lines.
  void ReadSectionValues(const std::string& section, TStrings& list);
  void ReadSectionWithValues(const std::string& section, TStrings& list) const;
  // False, nothing changed, when `section` is refused or a line of `list`
  // would not read back as one line of this section (a line break, a first
  // character '[', text that is not UTF-8).
  bool WriteSection(const std::string& section, const TStrings* list);
  int32_t valueCount(const std::string& section) const;
  // True when a line's untrimmed key name equals `key` (case ignored).
  bool valueExists(const std::string& section, const std::string& key) const;

  // ---- values ----
  // Keys are matched with their leading and trailing characters below code
  // 33 stripped, as the key names of lines are.
  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  std::string readOrCreateString(const std::string& section, const std::string& key,
                                 const std::string& def);
  // Sets key=value, the key as passed. Refused (false, nothing written, err()
  // says why): a section name holding a line break or text that is not
  // UTF-8; a key that is empty once stripped, starts with '[', holds '=', a
  // line break or text that is not UTF-8. The typed writers below refuse the
  // same and return false likewise.
  bool writestring(const std::string& section, const std::string& key, const std::string& value);
  bool writestring(const std::string& section, const std::string& key, const std::string& value,
                   bool clearBlanks);
  // Splits "key=value" at its first '=' and sets that key.
  bool writestring(const std::string& section, const std::string& keyvalue);
  void EraseValue(const std::string& section, const std::string& key);
  // A present but empty or non-numeric value gives 0, a missing key `def`.
  int32_t readInteger(const std::string& section, const std::string& key, int32_t def) const;
  int32_t readOrCreateInteger(const std::string& section, const std::string& key, int32_t def);
  bool writeInteger(const std::string& section, const std::string& key, int32_t value);
  // `def` for a missing key or a value that is not a whole number of 0 or more.
  uint32_t readCardinal(const std::string& section, const std::string& key, uint32_t def) const;
  bool writeCardinal(const std::string& section, const std::string& key, uint32_t value);
  // A value that is not a number gives 0, a missing key `def`.
  double readFloat(const std::string& section, const std::string& key, double def) const;
  double readFloatUK(const std::string& section, const std::string& key, double def) const {
    return readFloat(section, key, def);
  }
  // Fixed point with `decplaces` decimals and '.'.
  bool writeFloat(const std::string& section, const std::string& key, double value);
  bool writeFloatUK(const std::string& section, const std::string& key, double value) {
    return writeFloat(section, key, value);
  }
  // Colours 0x00BBGGRR as "r,g,b"; a missing or empty field takes the default's byte.
  int32_t readRGB(const std::string& section, const std::string& key, int32_t def) const;
  bool writeRGB(const std::string& section, const std::string& key, int32_t value);
  int32_t RGBstr(const std::string& text) const;
  // Byte blocks as upper-case hexadecimal; returns the number of bytes read.
  int32_t readBinaryStream(const std::string& section, const std::string& key,
                           std::vector<uint8_t>& mem) const;
  bool writeBinaryStream(const std::string& section, const std::string& key,
                         const std::vector<uint8_t>& mem);
  // File names stored with "<root>" (below dir) or "<root parent>" (below parentDir).
  std::string readFilename(const std::string& section, const std::string& key,
                           const std::string& def) const;
  bool writeFilename(const std::string& section, const std::string& key, const std::string& value);
  bool writeFilename(const std::string& rootdir, const std::string& section, const std::string& key,
                     const std::string& value);
  std::string detoken(const std::string& path) const;
  std::string enToken(const std::string& path) const;
  // The value of `words` in section "words", or `words` itself.
  std::string wd(const std::string& words) const;

  // ---- writing ----
  // saveAs(filename) when a file name is set. `changed` falls only when the
  // file was written; false when it could not be.
  bool save();
  // Writes the text to `filename` through a temporary file in the same
  // folder, flushed to disk and renamed over it; meanwhile the previous file
  // is kept as filename + "_old", deleted after success and put back after a
  // failure. When `filename` is a symbolic link, all this happens to the file
  // it leads to, so the link stays; the file keeps its permission bits.
  // False when the file could not be written (the previous file stays as it
  // was; err() says why). Does not change fname or changed.
  bool saveAs(const std::string& filename);

  // The cause of the last refusal or failure ("r_base.TZQini. ..."), also
  // recorded in os.err; empty when none.
  const std::string& err() const { return ferr; }

  bool changed = false;    // the content differs from the file
  bool valid = false;      // the file read held at least one section header
  bool autoUpdate = false; // every change is written to the file at once
  int32_t decplaces = 8;   // decimals of written floats

private:
  bool seterr(const std::string& text);
  bool sectionRefused(const std::string& section);
  bool keyRefused(const std::string& key);
  void setFolders(const std::string& name);
  void dochange();
  void watch(TiniLines& lines);
  void watchSections();
  void sectionsChanged();
  int32_t indexOfSection(const std::string& section) const;
  TiniLines* addSection(const std::string& section, bool watched);
  void loadText(const std::string& bytes);

  std::string fname;      // file name; empty for objects that never write
  std::string fsource;    // file read; empty for objects of lines or text
  std::string fdir;       // folder of fname, ending with '/'
  std::string fparentDir; // folder above fdir; empty when none
  std::vector<TiniSection> sec;
  TiniLines* sub = nullptr; // section last read by ReadSectionValues
  bool fsecWatched = false; // adding or removing a section is a change
  bool fkeepFile = false;   // the existing file could not be read: never write over it
  std::string ferr;         // cause of the last refusal or failure; empty when none
};

// The program settings file; none until settings() or initSettings().
extern std::unique_ptr<TZQini> fsettings;
// The program settings file, opened read-write on first use: the
// application data folder + the program's name + ".ini".
TZQini& settings();
// Opens the program settings file on `filename` when none is open yet.
void initSettings(const std::string& filename);
// Sets the marker "changed" of section "settings" to "yes" / "no".
void setChanged();
void clearChanged();

} // namespace korvane
