#pragma once
// Sets of the older style engine: ordered styles, each a list of key=value
// lines under a numeric uid, stored as the [styles] section of a settings
// file (".ZQstyles" files, or any settings file). Reading a set never marks
// it changed; a set writes itself back into its own file only after an edit.
// The [bitmaps] section holds named BMP images as hexadecimal text, read with
// limits (sides up to 8,192 pixels, sizes that fit the bytes). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/r_object.h"
#include "styles/r_ZQ3.h"

namespace korvane {
class TZQini;
class TdibSection;
} // namespace korvane

namespace korvane::r_style {

class Tstylesetrec;
class Tstyledef;

// One style: its uid, identity across sets, object type and own lines.
class Tstylerec {
public:
  // Made for a set, its onChange marks the set changed.
  explicit Tstylerec(Tstylesetrec* ssr = nullptr);
  Tstylerec(const Tstylerec&) = delete;
  Tstylerec& operator=(const Tstylerec&) = delete;
  Tstylesetrec* fssr = nullptr; // owning set; none for a loose style
  std::string uid;              // number in the set, in decimal
  uint32_t globalUid = 0;       // 0 none yet
  int32_t obType = 6;           // object type (1 point, 2 line, 6 polygon, 20 text, 17 symbol, ...)
  TStrings a;                   // key=value lines in order
  // The preview drawn last; none until asked for, dropped at every change.
  std::shared_ptr<TdibSection> preview;
  const TdibSection* getPreview();
  void refreshPreview();

  // The value of a key (compared without case); empty when absent.
  std::string read(const std::string& key) const;
  // Replaces the key's line or appends it; an empty value removes it.
  void write(const std::string& key, const std::string& value);
  // Copies type, lines, and the identity of a symbol style; not the uid.
  // onChange does not fire.
  void assign(const Tstylerec& sr);
  // Fired after every change of the lines; the set's own link when the
  // style belongs to one.
  std::function<void(Tstylerec*)> onChange;

private:
  void doChange();
};

// Also where the older-style converter puts a converted ".stl" file.
class Tstylesetrec : public TstyleSetReader {
public:
  Tstylesetrec();
  // Reads the file (read only) and takes its name.
  // Registered under the file name while it lives.
  explicit Tstylesetrec(const std::string& filename);
  // Reads an open settings file (none: an empty, unnamed, unregistered set)
  // and takes its name; with allowEmpty a file without [styles] is only
  // named. Registered under the file's name while it lives.
  explicit Tstylesetrec(TZQini* ini, bool allowEmpty = false);
  // Writes itself back into its file when it was edited; a failed write is
  // logged with its cause.
  ~Tstylesetrec() override;
  Tstylesetrec(const Tstylesetrec&) = delete;
  Tstylesetrec& operator=(const Tstylesetrec&) = delete;

  std::string fname; // the file read and saved to; empty none
  bool allowEmpty = false;
  int32_t lastNew = 0; // offset of the next uid to try in a type's block
  std::vector<std::unique_ptr<Tstylerec>> list;
  std::vector<int32_t> selection; // positions found by select
  std::string polystyleID = "0", linestyleID = "10000", pointstyleID = "20000",
              textstyleID = "30000";
  TStrings customFields, fCapSymb;
  struct Tbitmap {
    std::string name;
    std::unique_ptr<TdibSection> bm;
  };
  std::vector<Tbitmap> fBitmaps; // named bitmaps; the set owns them
  // Names of bitmaps taken out of fBitmaps since the set was read or saved:
  // saving removes them from the file's [bitmaps] (case ignored).
  std::set<std::string> fremovedBitmaps;
  bool bitmapschanged = false; // bitmaps added or removed since the last purge
  bool changed = false;        // edited since read or saved
  std::string ferr;            // cause of the last failure

  bool edited = false;              // no operation sets it
  std::set<std::string> stylesUsed; // no operation fills it
  TStrings temp;                    // scratch lines of a resolution

  int32_t getcount() const { return int32_t(list.size()); }
  int32_t count() const { return getcount(); }
  Tstylerec* item(int32_t index) const { return getrec(index); }
  const TStrings& StylesWithCapSymbols() const { return fCapSymb; }
  bool sortDescending() const { return getDesc(); }
  void setSortDescending(bool value) { setDesc(value); }
  const std::string& filename() const { return fname; }
  // The default uids back to "0", "10000", "20000", "30000", not changed,
  // then reload.
  void clear();
  // This set's bitmaps and styles replaced by copies of those of o (same
  // uids), its default uids taken; fname stays. Marks the set changed.
  void assign(const Tstylesetrec& o);
  // Unless allowEmpty: reads "default styles.ZQstyles" of the program folder
  // when it exists, which becomes fname. False when it was not read.
  bool loaddefaults();
  // "descending" of the style "options" ("yes", "true", "1" in any case);
  // false without that style. setDesc writes "yes" or "no" there, adding the
  // style (type 0) when missing.
  bool getDesc() const;
  void setDesc(bool value);
  int32_t IndexOf(const std::string& name) const { return IndexOf(0, name); }
  int32_t IndexOf(const Tstylerec* sr) const;
  bool ContainsType(int32_t obType) const;
  // Exchange two entries (positions outside the list: nothing); changed.
  void swap(const Tstylerec* a, const Tstylerec* b);
  void swap(int32_t i, int32_t j);
  // One place towards the end unless last / towards the start unless first.
  void moveup(int32_t index);
  void movedown(int32_t index);
  void setName(int32_t index, const std::string& value);
  // A style made by the caller: with overwriteIfExists it takes the place
  // (and uid) of a style of its type and name, which is freed; otherwise a
  // name held by its type becomes "name (n)" with the smallest free n, and
  // the style gets the next free uid of its type and is appended (insert: at
  // a position, clamped). Its globalUid is left as it is.
  Tstylerec* add(std::unique_ptr<Tstylerec> sr, bool overwriteIfExists);
  Tstylerec* insert(int32_t index, std::unique_ptr<Tstylerec> sr, bool overwriteIfExists);
  // The name of the default style of polygons, lines, points or texts; when
  // the default uid names no such style it goes back to the unclassified uid
  // and that wording is returned.
  std::string getPoly();
  std::string getLine();
  std::string getPoint();
  std::string getText();
  Tstylerec* getrec(int32_t index) const;
  // Reads [styles] of a settings file; false (cause in ferr) when the file
  // cannot be read. The set is not marked changed. Without a name: the
  // program folder's "default styles.ZQstyles" when it exists, else the
  // program settings file, and the set stays unnamed.
  bool loadFromFile(const std::string& filename) override;
  bool loadFromFile(TZQini& ini);
  // Writes the set into a settings file (other sections kept); only the
  // styles of uids when given. False, cause in ferr, when it cannot be written.
  bool savetofile(const std::string& filename, const std::set<std::string>* uids = nullptr);
  void savetofile(TZQini& ini, const std::set<std::string>* uids = nullptr);
  void savetolist(TStrings& out);

  std::string NextFreeName(int32_t obType);
  Tstylerec* add(int32_t obType);
  // As add, at a position (clamped to the list).
  Tstylerec* insert(int32_t index, int32_t obType);
  void delete_(int32_t index);
  int32_t IndexOf(int32_t obtype, const std::string& name) const;
  int32_t IndexOfUid(const std::string& uid) const;
  // Above 99999 a globalUid, else a uid number.
  int32_t IndexOfGlobal(int64_t id) const;
  std::string getname(int32_t index) const;
  // "uid.key" = value; a type name with an optional ",first,last" range
  // edits every such style; an empty key deletes.
  void setProperty(const std::string& key, const std::string& value);
  bool select(const std::set<int32_t>& obTypes, bool sortByType, bool sortByName, bool sortByCat,
              bool includeHidden, const std::string& nameStartsWith = "",
              const std::string& IdStartsWith = "");
  // The style at a position with what it inherits through "based on":
  // modifiers first, then its own lines, then each base's lines whose keys
  // are not yet there; a chain that comes back ends.
  TStrings resolvedLines(int32_t index, const TStrings& modifiers = {}) const;
  // The bitmap of that name (case ignored) held by the set; else, for a
  // relative name that stays inside the set's folder, the image file there,
  // loaded and kept. None otherwise (absolute paths, "..").
  const TdibSection* getBitmap(const std::string& name);
  // A new identity of at least 100000 that no style of the set holds.
  uint32_t newGlobalUid();
  void doChange() { changed = true; }
  // Reads fname again (styles replaced only when it has [styles]); not changed.
  void reload();
  // A default uid that names no style of its type, where the set has one,
  // becomes the first style of that type.
  void settleDefaults();

  // ---- resolving into style definitions ----
  // The style of that type and name resolved into sd (modifier lines win
  // over its own); false, sd untouched, when there is none.
  bool getStyleDef(Tstyledef& sd, int32_t obtype, const std::string& name);
  bool getStyleDef(Tstyledef& sd, int32_t obtype, const std::string& name,
                   const TStrings& modifiers);
  // As the first form; a missing style gives a new, empty definition of
  // that type and name. Always true.
  bool getStyleDef(Tstyledef& sd, int32_t obtype, const std::string& name, bool allowNew);
  // The style at a position with what it inherits through "based on", its
  // second fill and its bitmap symbol. False for a position outside the
  // set, and for a style already being resolved further up (a second fill
  // that leads back), sd untouched.
  bool getStyleDef(Tstyledef& sd, int32_t index, const TStrings& modifiers);
  // Whether the style at a position is being resolved just now.
  bool resolving(int32_t index) const;
  // The work definition loaded from a style and made the manager's current
  // style; below 0 cleared and given the type.
  Tstyledef* apply(int32_t obtype, int32_t index);
  Tstyledef* apply(Tstylerec* sr);
  Tstyledef* apply(Tstylerec* sr, Tstyledef& sd);
  // The style of sd's uid takes sd's own lines, "based on" and "name";
  // false when there is none.
  bool update(const Tstyledef& sd);
  // The set's work definition, made on first use.
  Tstyledef& workDef();
  int32_t lastIndex = -1; // position last made current by apply

private:
  std::unique_ptr<Tstyledef> sd;
  std::vector<const Tstylerec*> fresolving; // styles being resolved, outermost first
  int32_t fresolveBudget = 0;               // nested resolutions left in this call
  Tstylerec* appendStyle(const std::string& uid, int32_t obType);
  Tstylerec* place(int32_t index, std::unique_ptr<Tstylerec> sr, bool overwriteIfExists);
  std::string defaultName(std::string& id, int32_t obType, const std::string& unclassified,
                          const char* word);
  void noteKey(const std::string& uid, const std::string& key);
  std::mt19937 gen;
  // Positions of the uids (the first of each), for IndexOfUid; built again
  // when the list's length has changed since, and every hit checked.
  mutable std::unordered_map<std::string, int32_t> fuidIndex;
  mutable size_t fuidIndexed = SIZE_MAX;
};

// The registry of open sets by file, and the script command "edit style".
class TstyleSetMan {
public:
  TstyleSetMan() = default;
  ~TstyleSetMan();
  TstyleSetMan(const TstyleSetMan&) = delete;
  TstyleSetMan& operator=(const TstyleSetMan&) = delete;

  std::unique_ptr<Tstylesetrec> ssr;                       // the set the command edits
  std::unique_ptr<TZQini> ini;                             // its settings file, while open
  std::vector<std::pair<std::string, Tstylesetrec*>> list; // file name, set (not owned)
  Tstylesetrec* defaultSSR = nullptr; // edited when the command names no file; none
  std::string ferr;                   // why the last command failed

  // With a settings file open: the edited set written into it, both freed
  // (the file written), and every open set of that file reads it again.
  // Else only forgets the set. False, cause in ferr, when the file cannot be
  // written.
  bool close();

  void doCreate(Tstylesetrec* ssr, const std::string& filename);
  void doDestroy(Tstylesetrec* ssr);
  // Every open set of that file reads it again.
  void Update(const std::string& filename);
  // Runs "edit style" (192) on its lines ("filename=", "uid=delete",
  // "uid=other uid", "uid.key=value" with "default" for removal). Only an
  // existing ".ZQstyles" file that reads as a settings file is edited; else
  // false with the reason in ferr. The file is written back, and every other
  // set open on it reads it again.
  bool Macro(int32_t code, const TStrings& lines, const std::string& filename);
};
// The registry of the one legacy manager.
TstyleSetMan& styleSetMan();
// Why a file cannot be edited as a legacy style set; empty when it can.
std::string styleSetFileRefused(const std::string& filename);

// The type a bare uid stands for: uid div 10000 (0 polygon, 1 line, 2 point,
// 3 text, 4 symbol, else polygon).
int32_t typeFromUid(int64_t uid);
// The base of a type's uid block.
int32_t uidBase(int32_t obType);

} // namespace korvane::r_style
