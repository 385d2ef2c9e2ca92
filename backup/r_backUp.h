#pragma once
// Snapshots and the undo history of the live drawing: `TgobMem` codes a whole
// drawing into one memory block (header, column list, one record per
// object); `TbackUpLive` keeps one snapshot per edit as a numbered step in an
// SQLite database, moves the drawing back and forward through the steps, and
// through `TrestoreLive` offers the newest step of a session that ended
// without emptying its history. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

namespace korvane {

class TliteDB;
class TmainTimer;

// A byte block (a snapshot while it is built or read).
using TsnapStream = std::vector<uint8_t>;

// Codes drawings to and from snapshots. Layout (little-endian):
//   head, 48 bytes: 0 u32 block size | 4 u16 version 1 | 8 f64 x1 | 16 f64 y2 |
//     24 f64 x2 | 32 f64 y1 | 40 u32 object count | 44 u16 column text bytes
//   column text: the schema's lines, each followed by CR LF (UTF-8)
//   per object, a 144-byte head: 0 u32 record size | 4 u16 type | 8..32 f64
//     x1, y2, x2, y1 | 40 i32 style | 48 f64 textheight | 56 f64 textrotation |
//     64 f64 labelRotation | 72 f64 labelFactor | 80 i32 labelJustify |
//     88 f64 labelx | 96 f64 labely | 104 f64 tipx | 112 f64 tipy |
//     120 i32 tipType | 124 i32 justifyFlags | 128 i32 symbolMultiply |
//     132 u32 attribute bytes | 136 u16 caption bytes | 138 u16 id bytes
//   then the attribute text (each value escaped: "\\" for '\', "\r" and "\n"
//   for line breaks; UTF-8; CR LF after each), caption and id (UTF-16LE) and
//   the geometry: lines, multipoints and texts one point list (i32 n, n x 2
//   f64); polygons and multilines i32 parts and a point list per part;
//   multipolygons i32 polygons, per polygon i32 rings and a list per ring;
//   points nothing (the point is x1, y1).
//   Version 2 records go on after the geometry with the rest of the object:
//     u32 bytes that follow | u32 mask of the fields present, in this order:
//     1 u32 flags | 2 u32 uid | 4 u32 parentuid | 8 i32 state | 16 u32 dataid
//     | 32 f64 z | 64 f64 seedx, seedy | 128 i32 horizontal, vertical
//     justification | 256 notes | 512 category (texts: u32 bytes, UTF-8) |
//     1024 u32 n, n (i32, i32) style overrides | 2048 u32 n, n (f64, f64)
//     valid times | 4096 u32 n attachments, each: path text, u32 1 when an
//     image follows: original text, u32 size, u32 use count | 8192 custom
//     symbol: definition text, name text, i32 code, f64 insertion x, y.
//   Absent fields keep the values of a new object. The block size at 0
//   must equal the block's length.
class TgobMem : public TzqObject {
public:
  static constexpr uint32_t headSize = 48;
  static constexpr uint32_t gobHeadSize = 144;
  static constexpr uint32_t snapVersion = 2; // 1: records end with the geometry

  TgobMem();
  ~TgobMem() override;
  const char* moduleName() const override { return "r_backUp"; }

  // Replaces `mem` by the snapshot of `g`. False (cause in err) when the
  // column text exceeds 65,535 bytes or the block would exceed 4 GiB.
  bool saveToMem(TgobArray& g, TsnapStream& mem);
  // Empties `g` and reads the objects that pass the filters: a box (off when
  // bx1 == bx2) that the object's extent touches, and a type set (empty:
  // any). True when `g` then holds an object; false for a block that does
  // not hold what its sizes say (cause in err, `g` holding what was read).
  bool loadFromMem(TgobArray& g, const TsnapStream& mem);
  bool loadFromMem(TgobArray& g, const TtypeSet& types, const TsnapStream& mem);
  bool loadFromMem(TgobArray& g, double bx1, double by1, double bx2, double by2,
                   const TsnapStream& mem);
  bool loadFromMem(TgobArray& g, double bx1, double by1, double bx2, double by2,
                   const TtypeSet& types, const TsnapStream& mem);
  // The snapshot's column list into `columns`; false when it has none.
  bool getColumns(Tcolumns& columns, const TsnapStream& mem);
  // Decodes one object record (`size` bytes at `p`, head included) into the
  // reusable object, cleared first, and answers it (owned here, overwritten
  // by the next call); none, cause in err, for a record that does not hold
  // what its sizes say.
  Tgob* getGob(const uint8_t* p, size_t size);

  uint32_t obStart() const { return fstart; }
  TiList sizes; // record size of each object of the last saveToMem

private:
  uint32_t fstart = 0;
  uint32_t fcolumnsSize = 0;
  std::unique_ptr<Tgob> fgob; // the object getGob answers
};

// The histories of sessions that ended without emptying them: every
// instance's history file beside the given one ("backUpLive.db",
// "backUpLive-N.db") that no running instance holds and that holds a step.
// The newest is copied to "priorlive.db" and its last step read.
class TrestoreLive : public TzqObject {
public:
  // `filename`: the first instance's history file; `copyName`: where the
  // copy of the history read goes. Nothing is found when no history file is
  // free and holds a step.
  TrestoreLive(const std::string& filename, const std::string& copyName);
  // Copies candidate `i` and reads its last step into g; true when g then
  // holds an object.
  bool open(size_t i);
  ~TrestoreLive() override;
  const char* moduleName() const override { return "r_backUp"; }
  // Reads step `serial` of the copy into g; true when g then holds an object.
  bool load(int32_t serial);

  bool found = false;
  std::unique_ptr<TgobArray> g; // the recovered drawing; none when nothing was found
  TStrings candidates;          // the ended sessions' history files, newest first

private:
  std::string fcopy; // where the copy goes
  std::unique_ptr<TliteDB> db;
  TgobMem gm;
};

// The undo history of one drawing. Steps 1..count are rows of table "live";
// position 0..count is the step the drawing shows (0: before the first). The
// drawing before the first step is kept as row 0 when an edit is announced
// (applyPending) on an empty history, so that undoing the first step after a
// project is opened gives the opened drawing back, not an empty one.
class TbackUpLive : public TzqObject {
public:
  // Opens a fresh history on `filename`, or on the first free name beside
  // it when a running instance holds it or it keeps an ended session's
  // steps (the recovery object reads those first; they are deleted when this
  // history stores its first step). The history holds an exclusive lock on
  // its file while the instance runs, so a second instance finds it busy and
  // never empties it; see liveHistoryFile.
  explicit TbackUpLive(const std::string& filename);
  // Empties the history (a normal exit leaves nothing to recover).
  ~TbackUpLive() override;
  const char* moduleName() const override { return "r_backUp"; }

  // Stores the drawing as a new step; steps above the position are dropped
  // first. False when the step could not be stored (count and position then
  // stay as they were).
  bool save(const std::string& clue);
  void DelayedSave(const std::string& clue) { DelayedSave(3, clue); }
  void DelayedSave(int32_t seconds, const std::string& clue);
  void DelayedMinorSave(const std::string& clue);
  // Carries out the pending delayed save now: the major one, else the minor
  // one; with nothing pending on an empty history, keeps the drawing as the
  // state before the first step (keepBase). Editing code calls it before a
  // change.
  void applyPending();
  // Stores the drawing as the state before the first step (row 0); only on
  // an empty history. False when it could not be stored (undo from step 1
  // then empties the drawing).
  bool keepBase();
  // keepBase when the history is empty, holds no such drawing yet and no
  // save is due: editing code whose steps merge calls it before a change.
  void keepBaseIfNone();
  // Carries out the delayed saves whose time has come; the timer calls it.
  void poll();
  bool undo();
  bool redo();
  bool undoAvailable() const { return fpos > 0; }
  bool redoAvailable() const { return fpos < fcnt && !majorDue && !minorDue; }
  void setPos(int32_t n);
  void GoToPosition(int32_t n);
  bool load(int32_t n) { return fg && retrieve(*fg, n); }
  // Reads step n into any drawing; false when there is no such step.
  bool retrieve(TgobArray& target, int32_t n);
  void clear();
  void clearLast();
  void clearToPosition(int32_t n);
  // "date  clue" per step, in step order.
  const TStrings& getList();

  int32_t count() const { return fcnt; }
  int32_t position() const { return fpos; }
  bool pending() const { return majorDue || minorDue; }
  bool hasDatabase() const { return db != nullptr; }
  TgobArray* g() const { return fg; }
  void setG(TgobArray* value) { fg = value; }
  TrestoreLive& restore() { return *frestore; }

  // The statements that set up the history's connection, in order, before
  // its table is made: 64 KiB pages, as a step is one blob of megabytes; no
  // waiting for the disk (the file only has to outlive the process); the
  // file locked while the instance runs.
  static constexpr const char* connectionPragmas[] = {
      "PRAGMA page_size=65536", "PRAGMA synchronous=OFF", "PRAGMA locking_mode=EXCLUSIVE"};

  // Seconds on a steady clock; tests replace it to drive delayed saves.
  std::function<double()> clock;
  TNotifyEvent onChange;
  TNotifyEvent onNeedRedraw;
  bool isMajorUpdate = false;

private:
  void stopTimers();
  void carryOutMajor();
  void carryOutMinor();
  bool overwriteStep(int32_t serial);
  void fire(bool redraw);
  void armTimer();
  std::unique_ptr<TliteDB> db;
  TgobMem gm;
  TsnapStream gmem;
  std::unique_ptr<TmainTimer> timer; // polls while a delayed save is pending
  std::unique_ptr<TrestoreLive> frestore;
  TStrings fprior; // ended sessions' histories, deleted once this one has a step
  TgobArray* fg = nullptr;
  TStrings fList;
  std::string fclue;
  int32_t fcnt = 0, fpos = 0;
  bool fbase = false; // row 0 holds the drawing before the first step
  bool majorDue = false, minorDue = false;
  double majorAt = 0, minorAt = 0; // clock seconds when each is due
};

// The history file of this instance in `configDir`: "backUpLive.db" for the
// first instance, "backUpLive-N.db" for instance N above 1.
std::string liveHistoryFile(const std::string& configDir, int32_t instance);

} // namespace korvane

namespace korvane {

// Numbered drawing files "1.dra", "2.dra" ... in a folder, written a number
// of seconds after the last change, with undo and redo through them.
class TsimplebackUp : public TzqObject {
public:
  // `folder` ending with '/'; empty: the configuration folder + "backup/".
  // The folder is made with any missing parents.
  explicit TsimplebackUp(const std::string& folder = "");
  // Clears the folder.
  ~TsimplebackUp() override;
  const char* moduleName() const override { return "r_backUp"; }

  // Clears the folder, writes copy 1 of `g` and keeps `g` as the drawing backed up.
  void openProject(TgobArray& g);
  // Writes a copy of the drawing backed up `interval` seconds from now.
  void DelayedBackUp();
  // Writes the next copy of `g` and deletes the copies above it.
  void backUp(TgobArray& g);
  bool undo(TgobArray& g);
  bool redo(TgobArray& g);
  void undo();
  void redo();
  bool undoAvailable() const;
  bool redoAvailable() const;
  // Stops a pending backup, count 0, and deletes everything in the folder.
  void clear();
  // The file of copy n.
  std::string copyName(int32_t n) const { return dir + std::to_string(n) + ".dra"; }

  std::string dir;
  int32_t count = 0;     // number of the current copy; 0 before the first
  int32_t interval = 10; // seconds of delay
  TNotifyEvent onRedrawLivelayer, onStatus, onNeedsUpdate;

private:
  bool readCopy(TgobArray& g, int32_t n);
  TgobArray* fg = nullptr;
  std::unique_ptr<TmainTimer> timer;
};

} // namespace korvane

namespace korvane {

// The backup database: versions of drawing files kept as snapshots in table
// "files" (data BLOB | filename TEXT | date TEXT "yyyy-mm-dd hh:mm:ss", local
// time), grouped by file name into a tree for the backup panel; and
// temporary copies of the live drawing under the live name (temporary folder
// + "tempbackup.dra"), which the tree never lists and age purging keeps.
// The newest of several rows is the one with the highest row id. Main
// thread only.
class TbackUpDB : public TzqObject {
public:
  // One file of the tree with the date texts of its versions, oldest first.
  struct Tversions {
    std::string filename;
    TStrings dates;
  };

  // Opens (making when missing) the database `filename`; an older table
  // layout (user_version below the current one) is dropped. Then purges by
  // the setting "days to save" of group "live" (90 when absent).
  explicit TbackUpDB(const std::string& filename);
  // Deletes the temporary live copies and closes the database.
  ~TbackUpDB() override;
  const char* moduleName() const override { return "r_backUp"; }

  bool valid() const;
  // Stores the current content of drawing file `filename` as a new version
  // and rebuilds the tree; false (cause in err) for a name that is not a
  // drawing file, a file that cannot be read or a failed insert.
  bool save(const std::string& filename);
  // Stores a temporary copy of `drawing`; the tree is not rebuilt.
  bool saveLive(TgobArray& drawing);
  // Replaces `drawing` by the newest live copy and deletes that copy; false,
  // `drawing` untouched, when there is none or it cannot be decoded.
  bool getLastLive(TgobArray& drawing);
  bool livePresent();
  void purgeLive();
  // The snapshot of version (filename, date) into a new stream; false and
  // no stream when there is no such row or its blob is empty.
  bool get(const std::string& filename, const std::string& date, std::unique_ptr<TsnapStream>& mem);
  // The version decoded into the store's own drawing (valid until the next
  // call); empty for a name that is not a drawing file or a missing version.
  TgobArray& get(const std::string& filename, const std::string& date);
  // Deletes one version and rebuilds the tree.
  bool Delete(const std::string& filename, const std::string& date);
  // Deletes every version stored more than `days` days (fractions included)
  // before now, and every version whose date cannot be read; live copies stay.
  void purge(double days);
  // Deletes every version of `filename` and rebuilds the tree.
  void purge(const std::string& filename);
  // The date texts of `filename` (ASCII case ignored), or an empty list.
  const TStrings& getVersions(const std::string& filename) const;
  TStrings filenames() const;
  const std::vector<Tversions>& tree() const { return st; }
  void clearTree() { st.clear(); }
  // Rebuilds the tree from the table, file names sorted ignoring case, and
  // fires onRefreshTree.
  void refreshTree();
  // The file name under which live copies are stored.
  const std::string& liveName() const { return flive; }

  static constexpr int32_t tableVersion = 1; // PRAGMA user_version of the current layout
  TNotifyEvent onRefreshTree;

private:
  bool insert(TgobArray& drawing, const std::string& filename);
  std::unique_ptr<TliteDB> db;
  std::vector<Tversions> st;
  TStrings empty;
  std::unique_ptr<TgobArray> g;
  TgobMem gm;
  std::string flive;
};

} // namespace korvane
