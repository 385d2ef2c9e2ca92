#pragma once
// The drawing model: the attribute column schema (`Tcolumn`, `Tcolumns`), the
// drawing object (`Tgob`) with its built-in column values, the drawing
// (`TgobArray`: objects in drawing order, schema, embedded settings, attached
// files, hit tests, lookups, caption templates, attribute export) and ordered
// lists of drawings (`TgobArrays`). Every reader, writer, editor, table and
// renderer exchanges map data in this form. Main thread only; no locking.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "geometry/r_Geom.h"
#include "foundation/r_os_screen.h"

namespace korvane {

class TZQini;
class Tgob;
class TgobArray;
class Tcolumns;
struct TlineRefs;
class TsymbolElements;
class Tview;

// ---------------------------------------------------------------------------
// Object types held in `Tgob::fobtype` (and the older codes of the family).
enum TobjectType : int32_t {
  o_empty = 0,
  o_point = 1,
  o_line = 2,
  o_loop = 5,
  o_polyGon = 6,
  o_multipoint = 10,
  o_multiline = 11,
  o_multipolygon = 12,
  o_group = 13,
  o_range = 14,
  o_chart = 15,
  o_legend = 16,
  o_symbol = 17,
  o_atlas = 18,
  o_division = 19,
  o_text = 20,
  o_arrow = 21,
  o_note = 22,
  o_caption = 23,
  o_circle = 24,
  o_rectangle = 25,
  o_ellipse = 27,
  o_topochain = 50,
  o_topoline = 51,
  o_topopolygon = 52,
  o_old = 53,
  o_attribute = 54,
  o_link = 55,
  o_node = 56,
  o_spoke = 57,
  o_terrain = 61,
  o_styles = 62,
  o_data = 63,
  o_attachment = 64,
  o_ini = 65,
  o_file = 66,
  o_gobattachment = 67,
  o_ini_footer = 68,
  o_version = 69,
  o_bitmap = 70,
  o_metafile = 71,
  o_fileheader = 100,
  o_vectorheader = 101,
  o_bitmapheader = 102,
  o_terrainheader = 103,
  o_invalid = 999
};

// "point", "line", "polygon" or "text" for those object types; empty for others.
std::string objectTypeWord(int32_t type);

// Record kinds of drawing files. They share numbers with the object types but
// mean something else: a kind is converted to a type, never compared with one.
enum TrecordKind : int32_t {
  ob_null = 0,
  ob_line = 1,
  ob_polygon = 2,
  ob_point = 3,
  ob_text = 4,
  ob_arrow = 5,
  ob_note = 12,
  ob_node = 20,
  ob_link = 21,
  ob_dimension = 24
};

// Object states: `Tgob::state` holds one value, compared for equality.
constexpr int32_t gob_normal = 0;
constexpr int32_t gob_edit = 1;
constexpr int32_t gob_deleted = 2;
constexpr int32_t gob_selectgroup = 3;
constexpr int32_t gob_select = 4;
constexpr int32_t gob_changed = 8;
constexpr int32_t gob_invalid = 64;
constexpr int32_t gob_hidden = 128;

// `seedx` holding this value: the label point is not computed yet.
constexpr double seed_unset = 2147483647.0;

// Built-in column codes: values of the object itself, accepted wherever an
// attribute column index (0..999) is.
constexpr int32_t col_stylenum = -2;
constexpr int32_t col_obtype = -3;
constexpr int32_t col_id = -4;
constexpr int32_t col_zq3id = -4;
constexpr int32_t col_area = -5;
constexpr int32_t col_length = -6;
constexpr int32_t col_z = -7;
constexpr int32_t col_hectares = -8;
constexpr int32_t col_acres = -9;
constexpr int32_t col_caption = -10;
constexpr int32_t col_seedx = -11;
constexpr int32_t col_seedy = -12;
constexpr int32_t col_stylecodes = -13;
constexpr int32_t col_textHeight = -14;
constexpr int32_t col_textrotation = -15;
constexpr int32_t col_stylename = -16;
constexpr int32_t col_serial = -17;
constexpr int32_t col_linelabelmode = -18;
constexpr int32_t col_labelx = -19;
constexpr int32_t col_labely = -20;
constexpr int32_t col_tipx = -21;
constexpr int32_t col_tipy = -22;
constexpr int32_t col_labelrt = -23;
constexpr int32_t col_tiptype = -24;
constexpr int32_t col_symbolmultiply = -25;
constexpr int32_t col_vjustify = -26;
constexpr int32_t col_hjustify = -27;
constexpr int32_t col_labelfactor = -28;
constexpr int32_t col_stalk = -29;
constexpr int32_t col_category = -30;
constexpr int32_t col_none = -99;

// Square metres in an acre, as the built-in acre values use it.
constexpr double sqm_per_acre = 4046.86;

// A set of object-type codes.
using TtypeSet = bSet;
// The set of the given codes.
TtypeSet typeSet(std::initializer_list<int32_t> codes);

// ---------------------------------------------------------------------------
// One attribute column.
class Tcolumn {
public:
  Tcolumn();
  ~Tcolumn();
  Tcolumn(const Tcolumn&) = delete;
  Tcolumn& operator=(const Tcolumn&) = delete;

  // name "new", type 1, decplaces 2, width 10, multiline false; default,
  // unitname and fdisplay emptied; other fields kept.
  void clear();
  // Sets the type, then the default value and width that the type gives.
  void settype(int32_t type);
  int32_t datatype() const { return fttype; }
  // Copies name, type (through settype), fdisplay, unitname, readOnly,
  // default, decplaces, multiline, width, dbfwidth, tag, pickListName, hidden,
  // pickList.
  void assign(const Tcolumn& source);
  // The display name; `name` when none is set.
  std::string getdisplay() const { return fdisplay.empty() ? name : fdisplay; }
  std::string displayname() const { return getdisplay(); }

  int32_t fttype = ftString;          // data type code ft*
  std::string fdisplay;               // display name; empty: the name
  intptr_t tag = 0;                   // free value (a built-in column code for the table view)
  int32_t rawIndex = 0;               // position in the source it was read from
  Tcolumns* columns = nullptr;        // the schema that created it, not owned
  bool isLink = false;                // comes from a linked external table
  bool hidden = false;                // not shown in tables
  std::string name;                   // column name; lookups ignore case
  std::string value;                  // scratch value for editors
  std::string unitname;               // units text
  std::string default_;               // default value of new objects
  int32_t decplaces = 0;              // decimal places shown for double values
  int32_t width = 0;                  // display width, table pixels
  int32_t dbfwidth = 0;               // field width in dBase tables
  bool multiline = false;             // values are edited in a multi-line editor
  bool isIndexed = false;             // declared, unused
  bool readOnly = false;              // values not edited by the user
  bool customWidth = false;           // the user set the width
  std::string pickListName;           // name of the pick list
  const TStrings* pickList = nullptr; // the pick list, shared, never owned
};

// A name with the data type code attached (`Tcolumns::getnames`).
using TnamedTypes = std::vector<std::pair<std::string, int32_t>>;

// The ordered attribute columns of a drawing or table; at most 250.
class Tcolumns {
public:
  static constexpr int32_t maxColumns = 250;
  using Tevent = std::function<void(Tcolumns*)>;

  Tcolumns();
  ~Tcolumns();
  Tcolumns(const Tcolumns&) = delete;
  Tcolumns& operator=(const Tcolumns&) = delete;

  // Ownership: while ownsColumns (the default) the schema owns every column
  // in `a`: it makes them (setcount, Insert, Add, AddDef) and frees them
  // (setcount, clear, Delete, the destructor). Otherwise it only refers to
  // columns owned elsewhere. Index arguments are not checked unless said;
  // operations that make a column throw std::bad_alloc only when memory runs
  // out, leaving the schema as it was.

  int32_t getcount() const { return int32_t(a.size()); }
  int32_t count() const { return getcount(); }
  // Grows or shrinks to n slots, freeing the owned columns cut off. More than
  // 250 (or fewer than 0) empties the schema. New slots hold new columns when
  // the schema owns its columns, else stay empty (null).
  void setcount(int32_t n);
  // The column at an index (not checked); owned by the schema, may be null in
  // a schema that does not own its columns.
  Tcolumn* getitem(int32_t index) const { return a[size_t(index)]; }
  const std::string& getName(int32_t index) const { return a[size_t(index)]->name; }
  // Frees every owned column and empties the schema; fires no event.
  void clear() { setcount(0); }
  // Empties the schema and forgets its source type and stored set, keeping
  // the object and its events, so that whatever refers to it stays valid.
  void reset();

  // A new column of the type at index (clamped to 0..count); fires onInsert;
  // returns it. The schema makes it even when it does not own its columns,
  // and then never frees it.
  Tcolumn* Insert(int32_t index, int32_t type);
  // Insert at the end (type ftString when none), then the name; returns the column.
  Tcolumn* Add(int32_t type, const std::string& name);
  Tcolumn* Add(int32_t type);
  Tcolumn* Add();
  // Appends an existing column unchanged and returns its index. An owning
  // schema takes it over and frees it later: pass a column made with new and
  // held nowhere else. No event.
  int32_t Add(Tcolumn* column);
  // Appends a new column read from a one-line definition text (comma text of
  // key=value items; unknown keys are skipped) and returns it, made as
  // Insert makes one. Never fails on bad text: what cannot be read keeps its
  // default.
  Tcolumn* AddDef(const std::string& definition);
  // Frees the column at index (when owned) and removes its slot; fires onDelete.
  void Delete(int32_t index);
  void Swap(int32_t a, int32_t b); // exchanges two slots; fires onSwap
  // Becomes a copy of another schema (empty when it holds more than 250): an
  // owning schema copies the columns' values into its own columns, a
  // non-owning one refers to the other's columns. Fires onInsert once.
  void assign(const Tcolumns& source);
  int32_t indexOf(const Tcolumn* column) const;   // -1 when absent
  int32_t indexOf(const std::string& name) const; // ignoring case; -1 when absent
  // The column of that name (ignoring case), else a new one appended (Add).
  Tcolumn* findOrAdd(const std::string& name, int32_t type);
  Tcolumn* findOnTag(intptr_t tag) const; // the last column with the tag; none when absent
  // Same count and the same names position by position (case counts). Every
  // slot of both must hold a column.
  bool sameNames(const Tcolumns& other) const;
  // Appends a copy of each column of `other` whose name (ignoring case) is
  // missing here; nothing when sameNames.
  void Merge(const Tcolumns& other);
  // (name, type) of every column, in a list the schema keeps and refills on
  // each call.
  const TnamedTypes& getnames();
  const TnamedTypes& columnNames() { return getnames(); }

  // The one-line definition text of a column (index not checked): the
  // items that differ from a new column's, read back by AddDef.
  std::string columnDef(int32_t index) const;
  // Fills the list with "index=definition" lines, one per column.
  void savetoList(TStrings& list) const;
  // Empties the schema, then appends a column per line (the text after the
  // first '='); no list: empty.
  void LoadFromList(const TStrings* list);
  // The "columns" section of the settings: written as savetoList lines, or
  // erased for an empty schema; read back (a missing section empties it).
  void saveToIni(TZQini& ini) const;
  void loadFromIni(TZQini& ini);

  TnamedTypes flist;       // reused by getnames
  std::vector<Tcolumn*> a; // the columns; owned when ownsColumns
  int32_t fileType = 0;    // file_* code of the source
  Tevent onInsert, onDelete, onSwap;
  int32_t changedcolumn = 0; // last column inserted, deleted or swapped
  int32_t swapcolumn = 0;    // second index of the last swap
  bool ownsColumns = true;   // the schema creates and frees its columns
  std::string setname;       // name of a stored column set
  int32_t setIndex = 0;      // index of that set

private:
  void freeColumn(Tcolumn* c);
};

// The code of a type name in a column definition ("integer" 3 ...); 1 for others.
int32_t columnTypeFromName(const std::string& name);
// The name written for a type in a column definition; empty for ftString.
std::string columnTypeName(int32_t type);

// ---------------------------------------------------------------------------
// One file attached to a drawing or an object. Its working copy lives in the
// program's temporary folder.
class TfileImage {
public:
  std::string original;  // full name of the file that was attached
  uint32_t size = 0;     // its size in bytes when attached or last updated
  uint32_t usecount = 0; // kept for its users
};

// Attached files: the working copy's path with its image.
using TfileList = std::vector<std::pair<std::string, std::unique_ptr<TfileImage>>>;

// The fields that most drawing objects never set, made when one is first set
// (defaults as in a new object).
struct TgobExtras {
  TgobExtras();
  ~TgobExtras();
  TgobExtras(const TgobExtras&) = delete;
  TgobExtras& operator=(const TgobExtras&) = delete;

  double textrotation = 0;
  double labelRotation = 0;
  double labelFactor = 1.0;
  double labelx = 0, labely = 0;
  double tipy = 0;
  uint32_t parentuid = 0;
  int32_t labelJustify = 0;
  int32_t tipType = 0;
  std::string lastStyleName, notes, category;
  TfileList attachments;
  Txyvalues validTimes;
  TpolyPolyXYvalues polyxy;
  std::unique_ptr<TsymbolElements> symbolElements;
  void* transitory = nullptr;
  int32_t transitoryIndex = 0;
};

// The attribute values of one object, held through one word. It reads as an
// owning pointer to the list would: false until the list is made (`make`) or
// holds a value, `*values` and `values->` reach the list, `reset` frees the
// values and forgets the list. A list never made reads as an empty list
// through `*` too (on a const object without making one), and values put in
// through `*` or `->` count as made.
//
// Readers of large files put the values in packed (`pack`): every text in
// one block, its length before it, a fraction of what a list of strings
// takes. `size` and `at` read them as they are; the first use of the list
// itself (`*`, `->`, `get`, `make`, even on a const object) unpacks them
// into the list, with the same texts. Main thread only.
class TdataValues {
public:
  TdataValues() = default;
  ~TdataValues() { drop(); }
  TdataValues(const TdataValues&) = delete;
  TdataValues& operator=(const TdataValues&) = delete;

  explicit operator bool() const;
  TStrings& operator*() { return list(); }
  const TStrings& operator*() const { return constList(); }
  TStrings* operator->() { return &list(); }
  const TStrings* operator->() const { return &constList(); }
  // The list; none until made.
  TStrings* get() { return *this ? &list() : nullptr; }
  const TStrings* get() const { return *this ? &constList() : nullptr; }
  // The list, made empty when there is none yet.
  TStrings& make() {
    fword |= madeBit;
    return list();
  }
  // Frees the values and their storage; the list is none until made again.
  void reset() {
    drop();
    fword = 0;
  }

  // The number of values and one of them (i below size), packed or not,
  // without unpacking.
  size_t size() const;
  std::string_view at(size_t i) const;
  // Empties the values and frees their storage, keeping the list made.
  void clear() {
    const bool made = bool(*this);
    reset();
    if (made) fword = madeBit;
  }
  // Makes the list hold these values, packed.
  void pack(const std::string_view* values, size_t count);
  void pack(const TStrings& values);
  // Becomes a copy of another object's values (packed values stay packed);
  // none when the other has none.
  void assign(const TdataValues& source);
  bool packed() const { return (fword & packedBit) != 0; }

private:
  // The word: the address of a list, or while `packedBit` is set of a block
  // (a 32-bit count n, n ends, each value's end after the ends, then the
  // values' bytes; the ends are 16-bit when the texts are short, see
  // r_Data_gob.cpp), or none; `madeBit` marks a list made.
  static constexpr uintptr_t packedBit = 1, madeBit = 2, bits = 3;
  char* block() const { return reinterpret_cast<char*>(fword & ~bits); }
  TStrings* plain() const { return reinterpret_cast<TStrings*>(fword & ~bits); }
  TStrings& list();                  // made when none; unpacks first when packed
  const TStrings& constList() const; // an empty list when none; unpacks when packed
  void unpack() const;
  void drop(); // destroys the list or frees the block
  mutable uintptr_t fword = 0;
};

// A value that is not there (SQL NULL, JSON null), as opposed to an empty
// text: stored in the value list as one NUL character, which no text typed
// or read as text holds, so that it moves with its column wherever the list
// is edited, copied or packed. `getcol` and the writers read it as empty
// text where the format has no NULL; setcol of any other text sets a value.
inline constexpr std::string_view nullValue{"\0", 1};
inline bool isNullValue(std::string_view v) {
  return v.size() == 1 && v[0] == '\0';
}

// A list held through one pointer, made when it is first given an item: an
// object that has none carries 8 bytes for it. Reads as `const
// std::vector<T>&` (empty when none) and offers the common vector calls;
// `ref()` is the list itself, made first, for calls that change it through
// a reference. Emptying it (clear, an empty assignment) frees it.
template <class T> class TrareList {
public:
  using list_type = std::vector<T>;
  using iterator = typename list_type::iterator;
  using const_iterator = typename list_type::const_iterator;

  TrareList() = default;
  TrareList(const TrareList& o) { *this = o.get(); }
  TrareList& operator=(const TrareList& o) {
    if (this != &o) *this = o.get();
    return *this;
  }
  TrareList& operator=(const list_type& v) {
    if (v.empty())
      p.reset();
    else if (p)
      *p = v;
    else
      p = std::make_unique<list_type>(v);
    return *this;
  }
  TrareList& operator=(list_type&& v) {
    if (v.empty())
      p.reset();
    else if (p)
      *p = std::move(v);
    else
      p = std::make_unique<list_type>(std::move(v));
    return *this;
  }
  TrareList& operator=(std::initializer_list<T> v) { return *this = list_type(v); }

  const list_type& get() const { return p ? *p : none(); }
  operator const list_type&() const { return get(); }
  list_type& ref() {
    if (!p) p = std::make_unique<list_type>();
    return *p;
  }

  bool empty() const { return !p || p->empty(); }
  size_t size() const { return p ? p->size() : 0; }
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  // Without a list, an empty range that makes none.
  iterator begin() { return p ? p->begin() : iterator(); }
  iterator end() { return p ? p->end() : iterator(); }
  const T& operator[](size_t i) const { return (*p)[i]; }
  T& operator[](size_t i) { return (*p)[i]; }
  const T& front() const { return p->front(); }
  const T& back() const { return p->back(); }

  void clear() { p.reset(); }
  void reserve(size_t n) {
    if (n) ref().reserve(n);
  }
  void resize(size_t n) {
    if (n)
      ref().resize(n);
    else
      p.reset();
  }
  void push_back(const T& v) { ref().push_back(v); }
  void assign(size_t n, const T& v) {
    if (n)
      ref().assign(n, v);
    else
      p.reset();
  }
  template <class It> iterator insert(const_iterator at, It first, It last) {
    const ptrdiff_t k = p ? at - p->cbegin() : 0;
    list_type& l = ref();
    return l.insert(l.begin() + k, first, last);
  }
  iterator insert(const_iterator at, const T& v) {
    const ptrdiff_t k = p ? at - p->cbegin() : 0;
    list_type& l = ref();
    return l.insert(l.begin() + k, v);
  }
  iterator erase(const_iterator at) { return p->erase(at); }
  iterator erase(const_iterator first, const_iterator last) {
    return p ? p->erase(first, last) : iterator();
  }

  friend bool operator==(const TrareList& a, const TrareList& b) { return a.get() == b.get(); }
  friend bool operator==(const TrareList& a, const list_type& b) { return a.get() == b; }

private:
  static const list_type& none() {
    static const list_type empty;
    return empty;
  }
  std::unique_ptr<list_type> p;
};

// ---------------------------------------------------------------------------
// One drawing object.
class Tgob final : public TzqObject {
public:
  Tgob();
  ~Tgob() override;
  const char* moduleName() const override { return "r_Data"; }
  // Objects come from slabs of equal slots rather than the general heap
  // (r_Data_pool.cpp).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  // The slots of `n` objects at once, each to be made with placement new,
  // and their return once each object's destructor has run: one hold of the
  // slots' lock for a run of objects, where operator new and delete take it
  // for each, for a reader making a drawing's objects and for freeing a
  // whole drawing. takeSlots throws std::bad_alloc, having taken none, when
  // memory runs out.
  static void takeSlots(void** out, size_t n);
  static void giveSlots(void* const* slots, size_t n);

  // Ownership: an object belongs to the drawing whose slot holds it when that
  // drawing owns its objects (TgobArray::owned); `g` only refers to a
  // drawing. The object owns its values, attachments and custom symbol.

  int32_t obType() const { return fobtype; }
  // Sets the type; a point, line or polygon in a drawing that has no data id
  // yet takes the drawing's next one; a line's label goes half-way along it.
  void setType(int32_t type);
  const std::string& getcaption() const { return fcaption; }
  const std::string& getid() const { return fid; }
  const std::string& caption() const { return fcaption; }
  const std::string& id_() const { return fid; }
  int32_t hJustify() const { return fHjustify; }
  int32_t vJustify() const { return fVjustify; }
  // Sets an explicit justification; -1 (for the horizontal one also 99)
  // returns to the default (6) taken from the style.
  void setHjustify(int32_t value);
  void setVjustify(int32_t value);

  // The text of a column (attribute index or built-in code, as gobValue);
  // empty for a column the object has no value in.
  std::string getcol(int32_t code);
  // The stored text of attribute `c` without the quotes setcol puts round a
  // value holding a comma; empty when the object has no value there or it
  // is NULL. Reals come as stored, not rounded to the column's places.
  std::string storedText(int32_t c) const;
  // Sets one value (an attribute index grows the value list as needed; line
  // breaks are kept as LF, a value with a comma is quoted; a NULL value
  // becomes this text); marks the drawing changed whatever the code. Codes
  // it does not know change nothing else.
  void setcol(int32_t code, const std::string& text);
  // Marks an attribute value as NULL (`nullValue`), growing the list as
  // setcol does, and marks the drawing changed; built-in codes are left.
  void setnull(int32_t code);
  // Whether an attribute value is NULL; false for a value never set.
  bool isnull(int32_t code) const {
    return code >= 0 && size_t(code) < fdataList.size() && isNullValue(fdataList.at(size_t(code)));
  }
  // The attribute values, made empty on first use; owned by the object.
  TStrings& getDataList();
  TStrings& dataList() { return getDataList(); }
  // The value of a column of the drawing by name (ignoring case), else of
  // "caption", "id" or "style" (also with "default "); empty when none.
  std::string getdata(const std::string& columnName);
  // Sets a column of the drawing by name; nothing without a drawing or column.
  void setdata(const std::string& columnName, const std::string& text);

  // Sets a style property; with `def`, the property's default value removes
  // it instead.
  void updateStyle(int32_t code, int32_t value, int32_t def);
  void updateStyle(int32_t code, int32_t value);
  int32_t styleValue(int32_t code, int32_t def) const; // def when not set

  // The box of the geometry (kept when there is no point); clears the cached
  // area and length and, with changeLabel, the label point.
  void updateBounds(bool changeLabel = true);
  // Empties the geometry, values, style properties and valid times and
  // resets the type, style number, state, text and label fields, caption, id
  // and z; uid, index, g, data id, box, attachments, custom symbol and notes
  // stay.
  void clear();
  // Takes the uid, style number, text and label fields, caption, id, z,
  // style properties, valid times and (withData) the values of another
  // object; not the geometry.
  void inherit(const Tgob& source, bool withData = true);
  // Becomes a copy of another object (clear, then its type, geometry, box,
  // data id and what inherit takes); keeps index and g.
  void assign(const Tgob& source);
  // Square metres, cached; 0 for types without area. Turns rings the wrong
  // way round (outer clockwise, holes anticlockwise) and then marks the
  // drawing changed.
  double getarea();
  double getlength(); // metres, cached; 0 for types without length

  // A drawing may hold millions of objects, so an object keeps inline only
  // what most objects use, without padding; fields that most objects never
  // set live in a block made when one is first set (TrareField): the rest of
  // the label and the callout, the parent's uid, notes, category, attachments, valid times,
  // multipolygon geometry, custom symbol and tools' scratch. The id and caption are texts held
  // through one pointer each (TrareText).
  uint32_t uid = 0;   // unique id within the drawing
  uint32_t index = 0; // slot in the drawing
  int32_t styleNumber = 0;
  uint32_t dataid = 0;
  int32_t symbolMultiply = 100;         // symbol size percent; lines: label mode
  uint8_t flags = 0;                    // flag bits stored in drawing files (a byte there)
  uint8_t fobtype = 0;                  // object type o_*
  uint8_t state = gob_normal;           // gob_*
  uint8_t justifyFlags = 0;             // bit 1 horizontal, bit 2 vertical set explicitly
  int16_t fHjustify = 6, fVjustify = 6; // justification codes and bits, as hJustify
  uint8_t transitoryHjustify = 0, transitoryVjustify = 0;
  uint8_t groupId = 0;                  // scratch mark
  bool isNoSymbol = false;              // set by the style engine
  TdataValues fdataList;                // attribute values, one per column
  TgobArray* g = nullptr;               // the drawing holding the object, not owned
  double z = 0;                         // altitude, metres
  double seedx = seed_unset, seedy = 0; // label point, world units
  double textheight = 0;
  double tipx = 0; // callout tip; lines: label position in percent
  // cached area of a polygon (square metres) or length of a line (metres);
  // 0 not computed
  double fmeasure = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // bounding box
  TpolyXyValues xy;                      // geometry of every type but 12
  TrareList<TPoint> microstyle;          // (style property code, value) pairs
  TrareText fid;                         // id text
  TrareText fcaption;                    // caption
  union {
    TgobExtras* fextras = nullptr; // the block of the fields below; none until one is set
    TrareField<TgobExtras, &TgobExtras::textrotation> textrotation;
    TrareField<TgobExtras, &TgobExtras::labelRotation> labelRotation;
    TrareField<TgobExtras, &TgobExtras::labelFactor> labelFactor;
    TrareField<TgobExtras, &TgobExtras::labelx> labelx; // label offset from the seed, world units
    TrareField<TgobExtras, &TgobExtras::labely> labely;
    TrareField<TgobExtras, &TgobExtras::tipy> tipy; // callout tip; lines: label position in percent
    TrareField<TgobExtras, &TgobExtras::parentuid> parentuid; // uid of the parent; 0 none
    TrareField<TgobExtras, &TgobExtras::labelJustify> labelJustify;
    TrareField<TgobExtras, &TgobExtras::tipType> tipType; // negative: from the style
    TrareField<TgobExtras, &TgobExtras::lastStyleName>
        lastStyleName; // filled by the attribute table view
    TrareField<TgobExtras, &TgobExtras::notes> notes;
    TrareField<TgobExtras, &TgobExtras::category> category;
    TrareField<TgobExtras, &TgobExtras::attachments> attachments; // files attached to this object
    TrareField<TgobExtras, &TgobExtras::validTimes> validTimes;   // (start, end) time ranges
    TrareField<TgobExtras, &TgobExtras::polyxy> polyxy;           // geometry of a multipolygon
    TrareField<TgobExtras, &TgobExtras::symbolElements> symbolElements; // own custom symbol
    TrareField<TgobExtras, &TgobExtras::transitory> transitory; // scratch reference for tools
    TrareField<TgobExtras, &TgobExtras::transitoryIndex> transitoryIndex;
  };
};

// Draws a drawing plainly into a view for previews: the view's box filled
// white, then every object (loaded through getItem, whatever its state) in the
// canvas's current pen and brush with a one-pixel pen: points as circles of
// osScreen().gp(4) pixels, lines as polylines (one per part), polygons filled with all
// their rings. Other types are not drawn. Nothing happens without a canvas.
void quickDraw(Tview& view, TgobArray& g);

// The name of an object type ("point", "polygon" ...) and its plural; empty
// for a type without one.
std::string ObTypeStr(int32_t type);
std::string ObTypeStrs(int32_t type);
// The display name of a built-in column code ("area m2" ...); the code as a
// number for others.
std::string colTypeStr(int32_t code);
// The value type of a built-in column code: integer, double or (others) text.
int32_t colTypeType(int32_t code);
// The text of a column of an object (attribute index or built-in code).
std::string gobValue(Tgob& ob, int32_t code);
// The code of a built-in column name (exact names) or the index of an
// attribute column of the drawing (ignoring case); col_none when unknown.
int32_t gobColIndex(TgobArray* g, const std::string& name);
// Whether a read object has valid geometry; an invalid one gets type 0 and
// state gob_invalid.
bool gobOK(Tgob& ob);

// ---------------------------------------------------------------------------
// Shape tests of the area hit tests: whether an object's parts of a type touch
// a box, circle, line (within snap) or polygon. They start as the geometry
// engine's exact tests; a test set to none leaves the bounding box to decide.
struct TshapeHits {
  std::function<bool(const TpolyXyValues&, int32_t obType, double x1, double y1, double x2,
                     double y2)>
      box;
  std::function<bool(const TpolyXyValues&, int32_t obType, double x, double y, double r)> circle;
  std::function<bool(const TpolyXyValues&, int32_t obType, const Txyvalues& line, double snap)>
      line;
  std::function<bool(const TpolyXyValues&, int32_t obType, const TpolyXyValues& poly)> poly;
};
extern TshapeHits shapeHits;

// The drawing-file writer and reader (r_Dra): false on failure, cause in the
// drawing's err.
bool writeDrawingFile(TgobArray& g, const std::string& filename);
bool readDrawingFile(TgobArray& g, const std::string& filename);

// Writers and readers the model reaches through a seam: a drawing file
// (file_dra, installed by default) and a dBase table export (installed by a
// higher module). Each returns false and sets the cause with seterr on
// failure; unset, the export reports that the format is not available.
struct TexportHooks {
  std::function<bool(TgobArray& g, const std::string& filename)> saveDra = writeDrawingFile;
  // Writes a table of fields (name, type 'C' or 'N', width, decimals) and
  // rows; with `utf8` a UTF-8 table, else one of code page 850. On failure
  // the old file is left as it was and `error` says why.
  struct Field {
    std::string name;
    char type = 'C';
    int32_t width = 0;
    int32_t decimals = 0;
  };
  std::function<bool(const std::string& filename, const std::vector<Field>& fields,
                     const std::vector<TStrings>& rows, bool utf8)>
      saveDbf;
  std::string error; // the cause of the last failed saveDbf
  // Reads a drawing file into a drawing (the indexed reader).
  std::function<bool(TgobArray& g, const std::string& filename)> readDra = readDrawingFile;
};
extern TexportHooks exportHooks;

// ---------------------------------------------------------------------------
// One drawing.
class TgobArray : public TzqObject {
public:
  using TgobEvent = std::function<void(Tgob*)>;
  using TdrawingEvent = std::function<void(TgobArray*)>;

  TgobArray();
  ~TgobArray() override;
  const char* moduleName() const override { return "r_Data"; }

  // Ownership: while `owned` (true from construction) the drawing owns the
  // objects in its slots and frees them when it removes them (delete_,
  // clearObjects, clearObjectsButNotArray, clear, a new object over a
  // filled slot, the destructor). Adding an outside object by reference
  // (add(Tgob*)) turns `owned` off for good: from then on no object of the
  // drawing is freed by it, those it made before included. The drawing
  // always owns its hit list, settings, schema and attached files. An
  // operation that makes objects throws std::bad_alloc only when memory runs
  // out: the object being made is freed and the slots stay as they were for
  // add(), add(index) and insert; the forms that copy geometry keep the new
  // object in its slot, and copy and append keep what they had copied.

  ThitList& hits() { return *fhits; }
  bool changed() const { return fchanged; }
  // Sets the changed flag; true fires onChanged.
  void setChanged(bool value);
  // Frees the objects (clearObjects), the attached files' records, the
  // settings and their temporary file, and empties the schema (the same
  // schema object: layers, style choices and data links refer to it across a
  // reload); zeroes the box, empties the projection, sets version 3. Keeps
  // owned, parentOwned, highestDataId, the decimal places and the events.
  // Never throws: a failure is shown with errmsg.
  void clear();
  // Frees the objects when owned and empties the slots array; keeps the
  // schema; marks the drawing changed.
  void clearObjects();
  // Frees the objects when owned and empties every slot, keeping their
  // number (so they can load again on demand); marks the drawing changed.
  void clearObjectsButNotArray();
  // Sets the number of slots: new slots are empty, slots cut off are dropped
  // without freeing their objects.
  void setlengthOfArray(int32_t n);
  int32_t getcount() const { return int32_t(a.size()); } // slots, empty ones included
  int32_t count() const { return getcount(); }
  // The object of a slot, asking onGetItem to load an empty one; none for an
  // index outside the slots or a slot left empty. The drawing keeps it.
  Tgob* getItem(int32_t index);
  // The schema, made empty on first use; owned by the drawing, the same
  // object for the drawing's life.
  Tcolumns& getColumns();
  Tcolumns& columns() { return getColumns(); }
  // The schema becomes a copy of the source's (values of the objects untouched).
  void inheritColumns(TgobArray& source);
  // The embedded settings, made on first use over a new temporary file that
  // clear and the destructor delete; owned by the drawing.
  TZQini& getIni();
  // The temporary file of the embedded settings; empty until getIni.
  const std::string& iniFileName() const { return finiName; }

  // ---- adding (r_Data_array.cpp) ----
  // Each form that makes an object returns its slot. The object is the
  // drawing's (owned while `owned`), with uid and index its slot, g this
  // drawing and the columns' defaults as values; onAdd then onChanged fire,
  // except for insert.
  int32_t add(); // a new empty object appended
  // A new empty object in the slot: -1 appends, an index at or past the end
  // grows the slots (those between stay empty); an object already in the
  // slot is replaced, and freed when owned (the slot is expected to be empty).
  int32_t add(int32_t index);
  int32_t add(int32_t type, const Txyvalues& points); // one part, copied; box computed
  int32_t addPoint(double x, double y);               // a point object
  int32_t add(int32_t type, const TpolyXyValues& parts);
  int32_t add(int32_t index, int32_t type, const TpolyXyValues& parts); // slots as add(index)
  // Appends a slot whose object is made when getItem first asks for it: a
  // line holding a copy of part `part` of the object in slot `index` of
  // `source`, as add(o_line, that part) would make it then. Until then the
  // slot is empty and holds a reference of a few bytes instead of the copy,
  // so that a collection of a large drawing's lines costs no copy of them.
  // The copy is of the part as it is when asked for. The slot stays empty
  // when the source has been freed by then, or its slot no longer holds that
  // object or part. Slots moved by insert, delete_, Exchange or MoveItem are
  // made first. -1, nothing added, when the slot or part does not exist.
  int32_t addLineOf(TgobArray& source, int32_t index, int32_t part);
  // Notes that line for addLineOf without a slot yet: a run of lines of one
  // drawing's consecutive slots costs a few bytes in all, for a collection
  // that is rarely read. The noted lines take their slots (addLineOf, in the
  // order noted) when makeNotedLines is called, before any other slot is
  // added or moved, and they count in updateBounds with the box their parts
  // had when noted; a noted line whose source has been freed by then, or
  // whose slot no longer holds an object of the uid noted, or whose part is
  // gone, takes none. Nothing is noted when the slot or part does not exist.
  void noteLineOf(TgobArray& source, int32_t index, int32_t part);
  // Gives every noted line its slot (nothing when none is noted); a reader of
  // such a collection calls it before counting the slots, and every routine
  // that adds or moves a slot before it does.
  void makeNotedLines();
  // Appends an outside object by reference and returns its slot; the caller
  // keeps ownership and must keep it alive while the drawing holds it. Turns
  // `owned` off (see above). Sets the object's index and uid to the slot,
  // and its g to this drawing when parentOwned; marks the drawing changed; no
  // onAdd. A null object takes a slot too. When it throws (no memory) nothing
  // has changed.
  int32_t add(Tgob* ob);
  // Stores an outside object by reference in a slot (growing the slots to
  // reach it) and turns `owned` off; an object already there is neither
  // freed nor reported. -1 for a negative index. Used by on-demand loaders.
  int32_t add(Tgob* ob, int32_t index);
  // A new empty object at index (clamped to 0..count), the later objects
  // moving up one slot (their index renumbered); returns the index; no events.
  int32_t insert(int32_t index);

  // ---- removing and order ----
  // False for an index outside the slots. Otherwise, when owned and the slot
  // holds an object (or objects load on demand), onDelete fires and the
  // object is freed; the slot is removed, later objects renumbered; true.
  bool delete_(int32_t index);
  // Exchange takes valid indexes (not checked) and marks the drawing
  // changed; MoveItem and the four moves built on it do nothing for an index
  // outside the slots and mark the drawing changed when they move.
  void Exchange(int32_t i, int32_t j); // swaps two slots, no renumbering
  void MoveItem(int32_t from, int32_t to);
  int32_t Bringtotop(int32_t i);                      // to the last slot; returns it
  int32_t SendToBack(int32_t i);                      // to slot 0; returns 0
  int32_t UpOne(int32_t i);                           // returns i + 1
  int32_t BackOne(int32_t i);                         // returns i - 1
  int32_t IndexOf(const Tgob* ob) const;              // slot of the object; -1 when absent
  int32_t IndexOf(const Tgob* ob, int32_t max) const; // among the first max slots
  int32_t IndexOfUid(uint32_t uid) const;             // first object with the uid; -1 none

  // ---- columns with the values ----
  // Each changes the schema (firing its events) and every object's values to
  // match, then marks the drawing changed (DeleteColumns does not).
  // Appends a column (default set when not empty) and appends `def` to every
  // object's values; returns the new column's index.
  int32_t addColumn(const std::string& name, const std::string& def, int32_t type,
                    int32_t decimals = 2);
  // Inserts a column at index (past the end: appended; negative: addColumn);
  // returns its index.
  int32_t insertColumn(int32_t index, const std::string& name, const std::string& def, int32_t type,
                       int32_t decimals = 2);
  void DeleteColumn(int32_t index);          // index not checked
  void DeleteColumns(const TiList& indexes); // indexes outside the schema skipped
  void DeleteAllColumns();                   // no schema event
  void swapColumns(int32_t i, int32_t j);

  // ---- copies ----
  // clear, then copies of the source's objects (all, or the selected ones),
  // its schema, projection, highest data id and version; the box is copied,
  // or recomputed for a selection. The source is read through getItem and
  // keeps its objects; the copies are this drawing's. No onAdd. Nothing for
  // the drawing itself.
  void copy(TgobArray& source, bool selectionOnly = false);
  void copy(TgobArray& source, const TiList& indexes); // objects whose index is listed
  void copy(TgobArray& source, const TtypeSet& types); // objects of the types
  // Appends copies of the source's objects (all or the selected), each with
  // a new data id and its values matched by column name (appendData first
  // adds the source's missing columns); recomputes the box; marks changed.
  void append(TgobArray& source, bool appendData, bool selectionOnly);

  // ---- bounds ----
  // The box of the objects with at least one point (positiveOnly: only those
  // whose own x1 and y1 are above 0); zero when none. Empty slots are kept.
  // Nothing while ignoreUpdateBounds.
  void updateBounds(bool positiveOnly = false);
  void repairBounds(); // every object's box, then the drawing's
  // Whether the object at index (not checked) is not hidden and its box
  // touches the box given; false for an empty slot.
  bool inView(int32_t index, double vx1, double vy1, double vx2, double vy2);
  // Clears the object's cached area and fires onChangeArea (index not checked).
  void ChangeArea(int32_t index);

  // ---- attached files (index -1: the drawing's own list) ----
  // The working copies live in the temporary folder and stay on disk; the
  // lists and their records are owned by the drawing or the object.
  // The item whose original name is the file name; -1 when none or no object.
  int32_t FindFile(int32_t index, const std::string& filename);
  // The working copy's path of the file, attaching it (copy made, drawing
  // marked changed) when absent; empty when there is no such object, or with
  // the cause in err when the copy fails. updateIfExists copies the file
  // again over an existing working copy.
  std::string FindOrAddFile(int32_t index, const std::string& filename, bool updateIfExists);
  void deleteAttachment(int32_t index, const std::string& filename); // the record only
  void ListAttachments(int32_t index, TStrings& list); // original names; empty when none

  // ---- queries (r_Data_query.cpp) ----
  // The hit tests fill a hit list (the drawing's own, fhits, unless one is
  // given) with a record per object found and return true when there is
  // one, or the first one's slot (-1 when none). Hidden objects and empty
  // slots never hit; by default points, lines, polygons and texts are tested.
  // The point tests read the slots as they are; the area tests and
  // hitPolyOuterLoop load empty slots through getItem, and LineHit also
  // recomputes the box of each object it tests.
  bool hit(double x, double y, double snap, const TtypeSet& types);
  bool hit(double x, double y, double snap);
  int32_t hitOne(double x, double y, double snap);
  int32_t hitPoly(double x, double y);           // the first polygon holding the point
  bool hitEdge(double x, double y, double snap); // lines and polygons
  bool hitEdge(double x, double y, double snap, bool justOne); // points too
  bool hitEdge(ThitList& list, double x, double y, double snap);
  bool hitEdge(ThitList& list, double x, double y, double snap, const TtypeSet& types);
  bool doHit(ThitList& list, double x, double y, double snap, bool withInside, bool justOne,
             const TtypeSet& types);
  bool BoxHit(double bx1, double by1, double bx2, double by2, const TtypeSet& types);
  bool BoxHit(double bx1, double by1, double bx2, double by2);
  bool CircleHit(double x, double y, double radius, const TtypeSet& types);
  bool CircleHit(double x, double y, double radius);
  bool LineHit(const Txyvalues& points, double snap, const TtypeSet& types); // false for no points
  bool LineHit(const Txyvalues& points, double snap);
  bool PolyHit(const Txyvalues& ring, const TtypeSet& types); // false for an empty outline
  bool PolyHit(const Txyvalues& ring);
  bool PolyHit(const TpolyXyValues& parts, const TtypeSet& types);
  bool PolyHit(const TpolyXyValues& parts);
  // The slot of the first polygon whose outer ring holds the point; -1 when none.
  int32_t hitPolyOuterLoop(double x, double y);
  // Computes the object's label point when it is unset.
  void getseed(Tgob& ob);
  // The slot of the first object whose caption, id, style number or
  // attribute equals the text; -1 when none or the column is unknown.
  int32_t FindFromDataValue(int32_t code, const std::string& text);
  int32_t FindFromDataValue(const std::string& columnName, const std::string& text);
  int32_t findParent(const Tgob& ob) const; // slot of the parent; -1 none
  // Fills the list with the slots of the object's children; true when any.
  bool findChildren(const Tgob& ob, TiList& list) const;
  // Sets the object's caption to the template with its fields filled; unknown
  // fields stay as written.
  void setCaption(Tgob& ob, const std::string& templ);

  // ---- attribute export (r_Data_export.cpp) ----
  // Table export to a dBase or CSV file; false when there was nothing to write
  // or writing failed (cause in err).
  bool SaveAttributes(const std::string& filename, bool includeIntrinsicAttributes,
                      bool onlyselected);
  bool SaveAttributes(const std::string& filename, bool includeIntrinsicAttributes,
                      bool onlyselected, const TiList& rows);
  // Column export; false when writing failed (cause in err).
  bool SaveAttributes(const std::string& filename, const TiList& columns);

  // ---- fields ----
  std::unique_ptr<ThitList> fhits;
  bool fchanged = false;
  std::unique_ptr<TZQini> fini;
  std::vector<Tgob*> a;     // object slots; an empty slot is null
  bool owned = true;        // the drawing frees its objects
  bool parentOwned = false; // objects added by reference get g = this
  bool ignoreUpdateBounds = false;
  double version = 3.0;
  uint32_t highestDataId = 0;
  std::unique_ptr<Tcolumns> fcolumns;
  int32_t HaDecPlaces = 2, areaDecPlaces = 2, linearDecPlaces = 2;
  double lastDx = 0, lastDy = 0; // direction at the last line seed
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t hittest = 0;      // union of the last point hit test's bits
  int32_t pendingIndex = 0; // slot of the current onGetItem / onDelete
  int32_t polyIn = -1;      // last polygon containing the point; -1 none
  TdrawingEvent onChanged;
  TgobEvent onDelete; // the object, or none for a slot not loaded yet
  TgobEvent onAdd;
  TgobEvent onChangeArea;
  TdrawingEvent onGetItem;
  TfileList fileList; // files attached to the drawing
  std::string projectionDef;

private:
  Tgob* newGob(int32_t slot);
  int32_t placeNew(int32_t index);
  void fireAdd(Tgob* ob);
  TfileList* filesOf(int32_t index);
  bool areaHit(int kind, double bx1, double by1, double bx2, double by2,
               const std::function<bool(Tgob&)>& test, const TtypeSet& types);
  void freeIni();
  // Runs an export inside the procedure "SaveAttributes"; a failure's cause
  // stays in err after the procedure ends.
  bool runExport(const std::function<bool()>& work);
  bool saveTable(const std::string& filename, bool includeIntrinsicAttributes, bool onlyselected,
                 const TiList& rows);
  bool saveColumns(const std::string& filename, const TiList& columns);
  std::string finiName;
  // Lines referred to by addLineOf, by slot; none until the first.
  std::unique_ptr<TlineRefs> flineRefs;
  // Expires when the drawing is freed; made on first use (addLineOf).
  std::shared_ptr<const TgobArray*> flife;
  void makeLineRef(int32_t slot);
  void makeAllLineRefs();
  // The place of a source in flineRefs (made first), or none when this
  // drawing itself or one past what a reference can name; and the box of the
  // referred parts widened by some points.
  bool lineSource(TgobArray& source, size_t& place);
  void widenLineBox(const Txyvalues& points);
};

// ---------------------------------------------------------------------------
// An ordered list of drawings searched together.
class TgobArrays : public TzqObject {
public:
  TgobArrays() = default;
  ~TgobArrays() override;
  const char* moduleName() const override { return "r_Data"; }

  // Ownership: one flag for the whole list. Drawings added by reference
  // stay their owner's while `owned` is false; add() (and so copy and
  // add(filename)) makes drawings of the list's own and turns `owned` on,
  // after which clear and the destructor free every drawing of the list,
  // those added by reference included: a list holds either kind, not both.

  int32_t getcount() const { return int32_t(a.size()); }
  int32_t count() const { return getcount(); }
  TgobArray* getitem(int32_t index) const { return a[size_t(index)]; } // not checked
  // Appends a drawing by reference (ownership unchanged); its index, -1 for none.
  int32_t add(TgobArray* g);
  // Appends a new empty drawing of the list's own; turns `owned` on; its index.
  int32_t add();
  // add(), then reads the drawing file into it; the index even when reading
  // failed (cause in err, the drawing left as the reader left it).
  int32_t add(const std::string& filename);
  // Frees the drawings when owned and empties the list.
  void clear();
  // clear, then copies of the other list's drawings (add() each).
  void copy(TgobArrays& list, bool selectionOnly = false);
  void updateBounds();
  // The searches return true with the object found (found, or ob; hitEdge
  // also sets `hit`), false when none; the objects stay their drawings'.
  bool hitPoly(double x, double y, Tgob*& ob);
  bool hitEdge(double x, double y, double snap, Tgob*& ob);
  bool hitPoint(Tgob& ob, double snap, Tgob*& found);
  bool hitLine(Tgob& ob, double snap, Tgob*& found);
  // clear the target, then merges every drawing's objects (not deleted ones;
  // only the selected with selectionOnly) into it as new objects of its own.
  void saveTo(TgobArray& target, bool selectionOnly = false);

  std::vector<TgobArray*> a;
  bool owned = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Thitrec* hit = nullptr; // record of the last edge found by hitEdge
};

} // namespace korvane
