#pragma once
// Drawing files (".dra"): the writer `TwriteDra` (whole drawings or a stream of
// objects), the indexed reader `TreadDra2` (record heads indexed in one pass,
// objects loaded on demand into its drawing), the sequential reader `TfastDra`
// (objects streamed through type, style, data-id and box filters tested on the
// index) and the scanners that answer one question each without building a
// drawing (`TveryFastDra`, `TreadDraIni`, `DraBounds`, `DRAcontains`).
// Main thread only; no locking.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

class Treadstream;
class TwriteStream;
class TmainTimer;
namespace dra {
class Tblocks;
}
namespace platform {
class TmappedFile;
class TsaveFile;
} // namespace platform

// The current format version written into the version record.
constexpr int32_t dra_version = 5;

// One index entry of a drawing-file reader. Entries are kept small (32
// bytes) since a file of a million objects has two million of them: the
// bounds are held as the record head stores them, in hundredths, and an
// attribute record's style and data id take their place.
struct DraRecord {
  uint32_t position = 0; // file position of the record's head
  int32_t size = 0;      // record length, head included (attribute records: with trailing tags)
  int32_t obType = 0;    // object-type code of the record's kind; 0 unknown
  uint8_t kind = 0;      // the record kind (byte 1 of the head)
  // Object records: x1, y1, x2, y2 in hundredths of a world unit. Attribute
  // records: the value of tag 2 (style), then of tag 10 (data id).
  int32_t v[4] = {0, 0, 0, 0};

  // Object records: bounds, world units.
  double x1() const { return v[0] / 100.0; }
  double y1() const { return v[1] / 100.0; }
  double x2() const { return v[2] / 100.0; }
  double y2() const { return v[3] / 100.0; }
  // Attribute records.
  int32_t style() const { return v[0]; }
  uint32_t dataid() const { return uint32_t(v[1]); }
};

// The object-type code that readers give a record kind; 0 for unknown kinds.
int32_t draKindType(int32_t kind);

// The index entries of a drawing-file reader: either held in memory (built by
// walking the drawing) or read in place from the reader's index file mapped
// into memory, which a million-object drawing opens without copying or filling
// 64 MB. Entries are read only; changing or adding entries goes through
// own(), which first copies mapped entries into memory. Copies share a
// mapping.
class TdraEntries {
public:
  size_t size() const { return fn; }
  bool empty() const { return fn == 0; }
  const DraRecord& operator[](size_t i) const { return fp[i]; }
  const DraRecord& back() const { return fp[fn - 1]; }
  const DraRecord* begin() const { return fp; }
  const DraRecord* end() const { return fp + fn; }
  const DraRecord* data() const { return fp; }
  void clear();
  void push_back(const DraRecord& e) {
    own().push_back(e);
    sync();
  }
  // The entries held in memory, copied there first when mapped; call sync()
  // after changing their number.
  std::vector<DraRecord>& own();
  void sync() {
    fp = fown.data();
    fn = fown.size();
  }
  // Shows `n` entries at `p` inside `map`, which stays mapped while any copy
  // of these entries shows it.
  void view(const DraRecord* p, size_t n, std::shared_ptr<const platform::TmappedFile> map);
  // Mapped entries: hands back the memory of entries before `upTo` (they are
  // read again from the file when asked for). Nothing for entries in memory.
  void release(size_t upTo) const;
  // Whether the entries are read in place from a mapped file.
  bool mapped() const { return fkeep != nullptr; }

  TdraEntries() = default;
  TdraEntries(const TdraEntries& o) { *this = o; }
  TdraEntries(TdraEntries&& o) noexcept { *this = std::move(o); }
  TdraEntries& operator=(const TdraEntries& o);
  TdraEntries& operator=(TdraEntries&& o) noexcept;

private:
  std::vector<DraRecord> fown;                        // the entries when held in memory
  std::shared_ptr<const platform::TmappedFile> fkeep; // the mapping shown; none in memory
  const DraRecord* fp = nullptr;                      // the entries shown
  size_t fn = 0;                                      // their number
};

// ---------------------------------------------------------------------------
// Writes drawings to drawing files. The file is assembled under a temporary
// name in the target's folder and replaces the target only when complete, so
// a failed write leaves an existing file untouched.
class TwriteDra : public TzqObject {
public:
  TwriteDra();
  ~TwriteDra() override;
  const char* moduleName() const override { return "r_Dra"; }

  // Writes every object of `g`. False when the file could not be completed
  // or an object could not be written (cause in err; see writeState).
  bool write(TgobArray& g, const std::string& filename);
  // Writes the objects whose state equals `state` (every object while
  // anystate is set); with `indices`, only those objects in that order.
  // Objects that the format cannot hold (wrong type or geometry) are left
  // out, marked gob_invalid and kept in the drawing; the file is completed
  // with the rest and the result is false with their count in err.
  bool writeState(TgobArray& g, const std::string& filename, int32_t state);
  bool writeState(TgobArray& g, const std::string& filename, int32_t state, const TiList* indices);

  // Streaming protocol: start; writeGob per object; writeColumns; finish.
  // start creates the temporary file and writes the head and version record.
  bool start(const std::string& filename);
  // Writes one object record with its attribute record and attached files;
  // false when the object is not written (refused, or the writer aborted).
  bool writeGob(Tgob& ob);
  // The drawing's schema and settings keys into its embedded settings, its
  // attached files, the settings record and the trailer.
  bool writeColumns(TgobArray& g);
  // Completes the file head and moves the file to its name; false when any
  // step of the file failed (the target is then untouched). With holdRename
  // the complete file stays under its temporary name, on the disk, until
  // commitHeld.
  bool finish();
  // Moves a file finish held to its name and indexes it; false, `why` saying
  // why, with the target untouched, when it cannot.
  bool commitHeld(std::string& why);
  // The temporary file a held finish keeps the drawing in, and the file it
  // replaces; empty when none is held.
  std::string heldPath() const;
  std::string heldTarget() const;
  // Drops an unfinished file; the target is untouched.
  void cancel();
  // The file that writeState (state 0) makes of `g`, as bytes: written to a
  // temporary ".dra" file that is read back and deleted. False when writing
  // failed (cause in err).
  bool saveToMem(TgobArray& g, std::vector<uint8_t>& out);

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // bounds of the objects written, world units
  int32_t obcnt = 0;                     // objects written
  int32_t refused = 0;                   // objects refused by the last writeState
  std::string fname;                     // the target file
  bool anystate = false;                 // write whatever the objects' state
  bool abort = false;                    // an object failed; later steps are skipped
  bool replaced = false;                 // the last finish moved the file to its name
  bool holdRename = false;               // finish leaves the file under its temporary name
  // Bytes collected before each file write (64 KiB at least); 0, the
  // stream's whole buffer. A writer fed objects as they are read keeps its
  // memory small with a smaller one.
  uint32_t bufferBytes = 0;

private:
  void writeAttributes(Tgob& ob);
  void writeAttachments(Tgob& ob);
  void writeFile(int32_t kind, const std::string& filename, const std::string& attachedName);
  void writeIni(TZQini& ini);
  void writeVersion();
  // Progress back to 0, reported.
  void finishProgress();
  bool put(const std::vector<uint8_t>& bytes);
  std::unique_ptr<TwriteStream> mem;          // the temporary file while open
  std::unique_ptr<platform::TsaveFile> fsave; // the save by rename the temporary file belongs to
  std::vector<uint8_t> buf;                   // the record being assembled
  std::string fstep;                          // step label inside writeGob, for the log
  TStrings fsymbols;                          // "symbols" lines gathered by writeState
  TStrings fsymbolCodes;                      // their codes
  bool fgatherSymbols = false;                // writeState is gathering symbols
};

// Writes `g` to `filename` with a temporary writer; false on failure (cause in os err).
bool SaveDraFile(TgobArray& g, const std::string& filename);

// The index file a large drawing file keeps beside it ("<filename>.kvx").
std::string draIndexFileName(const std::string& filename);
// Removes a drawing file's index file, if it has one.
void removeDraIndex(const std::string& filename);

// ---------------------------------------------------------------------------
// Reads a drawing file on demand: Open indexes the record heads; the reader's
// drawing has one empty slot per object, filled from the file the first time
// getItem asks for it. Freeing the reader with a changed drawing rewrites the
// file.
class TreadDra2 : public TzqObject {
public:
  TreadDra2();
  ~TreadDra2() override;
  const char* moduleName() const override { return "r_Dra"; }

  // Indexes `filename`. True when it holds at least one object; false (cause
  // in err) when it cannot be opened or holds none.
  bool Open(const std::string& filename);
  uint32_t getcnt() const { return fObCount; }
  uint32_t count() const { return fObCount; }
  // The object at object index `index`, loaded when its slot is empty; none
  // outside the range.
  Tgob* getOb(int32_t index);
  // The type code of the object's index entry without loading it; 0 outside.
  int32_t getType(int32_t index) const;
  // True when the object's entry bounds touch or overlap the box.
  bool inView(double bx1, double by1, double bx2, double by2, int32_t index) const;
  // Decodes the object record at index entry `recordIndex` (and its attribute
  // record) into `ob`; false when the entry is no object or the file is gone.
  bool getgob(Tgob& ob, int32_t recordIndex);
  // Applies the attribute record at `recordIndex`; false when it is none.
  bool getAttribute(Tgob& ob, int32_t recordIndex);
  // Empties `target` and copies every object of `filename` into it; false
  // when the file cannot be opened or holds no object.
  bool Read(TgobArray& target, const std::string& filename);
  // Writes the reader's drawing to `filename` (every slot loaded first);
  // saving over the reader's own file reopens it afterwards.
  bool SaveTo(const std::string& filename);
  // Grows `target` by the reader's objects (copies, loaded as needed) and
  // recomputes its bounds.
  void appendTo(TgobArray& target);
  // The reader's own hit list, made on first use.
  ThitList& getHitList();
  // The file stays open from a load until closeDelay ms after the last one.
  static constexpr uint32_t closeDelay = 100;
  bool fileOpen() const;

  TgobArray& gobArray() { return slots(); }
  Tcolumns& columns() { return g->getColumns(); }
  bool largefile() const { return flargefile; }
  // The index and the object list, checked first (see a).
  const TdraEntries& index() const {
    entriesReady();
    return a;
  }
  const std::vector<uint32_t>& objectList() const {
    entriesReady();
    return obList;
  }

  // The index, one entry per record after the file head, and per object its
  // entry in a. Open answers from an index file's head alone; the entries are
  // checked (and walked again from the drawing when they fail) by the first
  // use, through entriesReady, which every reader of these calls first.
  mutable TdraEntries a;
  mutable std::vector<uint32_t> obList;
  mutable uint32_t fObCount = 0;
  bool flargefile = false; // the file exceeds 10,000,000 bytes
  int32_t draVersion = 0;  // from the version record; 0 none
  std::string fname;
  uint32_t polyCnt = 0, lineCnt = 0, pointCnt = 0, textCnt = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the file head's bounds, world units
  bool fbad = false;                     // the last Open failed: no file, or not a drawing file

private:
  // Makes a and obList checked; false when the drawing cannot be indexed
  // again (they are then empty).
  bool entriesReady() const;
  // Open, with the reader's drawing sized to one empty slot per object
  // (`ownSlots`) or left so until slots() is first asked for (Read, whose
  // objects go to another drawing).
  bool open(const std::string& filename, bool ownSlots);
  // The reader's drawing, sized first when Read left it unsized.
  TgobArray& slots();
  bool fslotsPending = false;
  mutable bool funchecked = false;        // a shows an index file's entries not yet checked
  int64_t fstampSize = 0, fstampTime = 0; // the drawing's size and time when opened
  uint64_t fentriesSum = 0;               // the index file's checksum of its entries
  void doGetItem(TgobArray* sender);
  void doDelete(Tgob* ob);
  void doTimer();
  // getgob reading through `blocks`, or through the stream when none.
  bool load(Tgob& ob, int32_t recordIndex, dra::Tblocks* blocks);
  bool readRecord(uint32_t recordIndex, std::vector<uint8_t>& out);
  std::unique_ptr<TgobArray> g;
  std::unique_ptr<Treadstream> mem;
  std::vector<uint8_t> gobmem;
  std::vector<uint8_t> attrmem;      // the attribute record being decoded
  std::unique_ptr<ThitList> fhits;   // getHitList
  std::unique_ptr<TmainTimer> timer; // closes the file closeDelay ms after the last load
};

// Reads a drawing file (by its extension) into `g`; false for other names, `g` untouched.
bool ReadDra(TgobArray& g, const std::string& filename);
// The same into a new drawing owned by the caller; `g` unchanged for other names.
bool ReadDraFile(TgobArray*& g, const std::string& filename);

// ---------------------------------------------------------------------------
// Streams the objects of a drawing file through filters tested on the index.
class TfastDra : public TzqObject {
public:
  TfastDra();
  ~TfastDra() override;
  const char* moduleName() const override { return "r_Dra"; }

  // Indexes `filename`; true when it holds at least one object.
  bool Open(const std::string& filename);
  // Cursor back to the first object; reopens a file closed by a box search.
  void returnToStart();
  DraRecord getItem(int32_t recordIndex) const;
  // Object `index` decoded into the reused object (valid until the next call).
  Tgob* getOb(int32_t index);
  bool getgob(Tgob& ob, int32_t recordIndex);
  bool getAttribute(Tgob& ob, int32_t recordIndex);

  // The next object after the cursor that passes the filters; false at the
  // end. Type 0: any type; style or dataid below 0, or an empty list: any.
  // The style and data-id tests pass objects without an attribute record.
  bool getNext(Tgob& ob);
  bool getNext(Tgob& ob, double bx1, double by1, double bx2, double by2);
  bool getNext(int32_t& recordIndex, double bx1, double by1, double bx2, double by2);
  bool getNext(Tgob& ob, int32_t type);
  bool getNext(Tgob& ob, int32_t type, double bx1, double by1, double bx2, double by2);
  bool getNext(Tgob& ob, int32_t type, int32_t style, int64_t dataid, double bx1, double by1,
               double bx2, double by2);
  bool getNext(Tgob& ob, int32_t type, const TiList& styles, const TcList& dataids, double bx1,
               double by1, double bx2, double by2);
  // Sets the label point of an object whose seedx is unset.
  void getseed(Tgob& ob);
  // Empties `g` and fills it with the records whose kind is in `kinds`
  // (ob_* codes), in file order, with the file's schema and embedded
  // settings; false, `g` empty, when no record has such a kind.
  bool read(TgobArray& g, const TtypeSet& kinds);
  // Releases the open file; the next read reopens it.
  void rest();

  TZQini& ini() { return *fini; }
  Tcolumns& columns() { return *fcolumns; }
  uint32_t allCount() const { return fcount; }
  uint32_t Count() const { return fObCount; }

  TdraEntries a; // the index, one entry per record after the file head
  std::vector<uint32_t> obList;
  uint32_t fcount = 0, fObCount = 0;
  uint32_t cnt = 0; // cursor: next position in obList
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t draVersion = 0;
  int32_t HaDecPlaces = 2, areadecplaces = 2, linearDecplaces = 2;
  uint32_t polyCnt = 0, lineCnt = 0, pointCnt = 0, textCnt = 0;

private:
  struct Tfilter;
  bool next(const Tfilter& f, Tgob* ob, int32_t* recordIndex);
  // getgob; `forward`: through fblocks, for reads that move forward in the file.
  bool load(Tgob& ob, int32_t recordIndex, bool forward);
  // Drops the stream and the blocks read from it.
  void closeFile();
  std::unique_ptr<TZQini> fini;
  std::unique_ptr<Tcolumns> fcolumns;
  std::unique_ptr<Treadstream> mem;
  std::unique_ptr<dra::Tblocks> fblocks; // block reads of mem for getNext; none until used
  std::unique_ptr<Tgob> fgob;
  std::vector<uint8_t> gobmem;
  std::vector<uint8_t> attrmem;
  std::string fname;
  bool fclosed = false;  // a box search ran out and released the file
  uint64_t flastEnd = 0; // file position after the last record read forward
};

// ---------------------------------------------------------------------------
// Sequential readers, one per file.
class TfastArray {
public:
  TfastArray();
  ~TfastArray();
  TfastArray(const TfastArray&) = delete;
  TfastArray& operator=(const TfastArray&) = delete;
  // Opens `filename` with a new reader and appends it; its position.
  int32_t add(const std::string& filename);
  // The reader at `index`; none outside the range.
  TfastDra* getitem(int32_t index) const;
  int32_t getcount() const { return int32_t(fitems.size()); }
  // Frees the reader at `index`; later readers move up.
  void delete_(int32_t index);
  void clear() { fitems.clear(); }

private:
  std::vector<std::unique_ptr<TfastDra>> fitems;
};

// ---------------------------------------------------------------------------
// Streams the bare geometry of points, lines, polygons and multilines.
class TveryFastDra : public TzqObject {
public:
  // Opens the file and reads the head's bounds; a file that cannot be opened
  // leaves opened() false (cause in err) and getnext answers false.
  explicit TveryFastDra(const std::string& filename);
  ~TveryFastDra() override;
  const char* moduleName() const override { return "r_Dra"; }
  bool opened() const;
  // The next geometry record into obType, xy and ox1..oy2; false at the end.
  bool getnext();

  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;     // the file head's bounds
  double ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0; // bounds of the last object's points
  int32_t obType = -1;                       // 1, 2, 6 or 11; -1 none
  TpolyXyValues xy;                          // the last object's parts

private:
  std::unique_ptr<Treadstream> f;
  std::unique_ptr<dra::Tblocks> blocks; // sequential reads of f
  uint64_t pos = 24;
};

// The embedded settings and column schema of a drawing file.
class TreadDraIni : public TzqObject {
public:
  TreadDraIni();
  ~TreadDraIni() override;
  const char* moduleName() const override { return "r_Dra"; }
  // Reads the file's settings; both stay empty when it has none or cannot be opened.
  void setname(const std::string& filename);
  const std::string& filename() const { return fname; }
  TZQini& ini() { return *fini; }
  Tcolumns& columns() { return *fcolumns; }

private:
  std::string fname;
  std::unique_ptr<TZQini> fini;
  std::unique_ptr<Tcolumns> fcolumns;
};

// The file head's bounds in world units; true when x2 >= x1 and y2 >= y1;
// false with zeros when the file cannot be opened.
bool DraBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2);
// True as soon as a record's kind maps to a type in `types`.
bool DRAcontains(const std::string& filename, const TtypeSet& types);

} // namespace korvane
