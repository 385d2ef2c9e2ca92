// TbackUpLive: the undo history (save, delayed saves, undo, redo, positions,
// retrieve, clearing, the step list); TrestoreLive: recovery of the previous
// session; liveHistoryFile.
//
// Table "live": serial INTEGER default 0 | data BLOB (snapshot) | date TEXT
// (time of day) | clue TEXT. Rows exist for serials 1..count; a row of serial
// 0, when present, holds the drawing as it was before the first step (taken
// when an edit is announced on an empty history), which undo from step 1
// brings back. Histories without it read as before: undo from step 1 then
// empties the drawing. The history's
// connection runs in exclusive locking mode, so the file stays locked while
// its instance lives and is released by the system when the process ends,
// however it ends: a locked history belongs to a running instance.
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "backup/r_backUp.h"
#include "foundation/r_messages.h"
#include "foundation/r_timer.h"
#include "storage/r_sqlite.h"

namespace korvane {

namespace {

constexpr const char* liveTable = "live";
constexpr double pollSeconds = 0.25;
// SQLite's destructor arguments of a bind: the bytes stay valid while the
// statement runs (static), or SQLite copies them first (transient).
void (*const staticBytes)(void*) = nullptr;
void (*const transientBytes)(void*) = reinterpret_cast<void (*)(void*)>(-1);

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string timeOfDay() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// True when `filename` exists and another connection holds it locked (or it
// is no database at all): the file belongs to someone else.
bool inUse(const std::string& filename) {
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec)) return false;
  TliteDB probe;
  probe.suppressErrorMessages = true;
  probe.busyRetries = 2;
  probe.setfile(filename);
  const bool busy = !probe.valid();
  probe.close();
  return busy;
}

// The highest step a history file holds; 0 when none, or it is no history.
int32_t lastStep(const std::string& filename) {
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec)) return 0;
  TliteDB probe;
  probe.suppressErrorMessages = true;
  probe.busyRetries = 2;
  probe.setfile(filename);
  const int32_t last =
      probe.valid() && probe.tableExists(liveTable) ? probe.getMaxI(liveTable, "serial") : 0;
  probe.close();
  return last;
}

// The history files of every instance beside `filename` (its name, and its
// stem + "-N" with the same extension), in instance order.
std::vector<std::string> historyFiles(const std::string& filename) {
  namespace fs = std::filesystem;
  const fs::path p(filename);
  const std::string dir = p.parent_path().empty() ? std::string() : p.parent_path().string() + "/";
  const std::string stem = p.stem().string(), ext = p.extension().string();
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == stem + ext) {
      found.emplace_back(1, dir + name);
      continue;
    }
    const std::string head = stem + "-";
    if (name.size() <= head.size() + ext.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - ext.size());
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    found.emplace_back(std::stol(digits), dir + name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> r;
  for (auto& f : found) r.push_back(std::move(f.second));
  return r;
}

bool readStep(TliteDB& db, int32_t serial, TsnapStream& mem) {
  mem.clear();
  sqlite3_stmt* st = db.start("SELECT data FROM live WHERE serial = ?", {TsqlParam::Int(serial)});
  if (!st) return false;
  bool ok = false;
  if (db.getnext(st)) ok = db.getBlob(st, 0, mem) && !mem.empty();
  db.finish(st);
  return ok;
}

// Runs one writing statement with its "?" parameters bound in order; a blob
// is bound without a copy (SQLite reads the caller's bytes, which stay
// unchanged until this returns). The statement commits on its own. False,
// with the cause in `why` and reported by the database layer, when it does
// not run to completion.
bool writeStep(TliteDB& db, const char* sql, const TsqlParams& params, std::string& why) {
  if (!db.valid() || !q || !q->loaded()) {
    why = "no database";
    return false;
  }
  sqlite3_stmt* st = nullptr;
  int rc = q->pprepare(db.db(), sql, -1, &st, nullptr);
  for (size_t i = 0; rc == SQLITE_OK_ && st && i < params.size(); ++i) {
    const TsqlParam& p = params[i];
    const int n = int(i) + 1;
    switch (p.kind) {
    case TsqlParam::null:
      rc = q->pbindnull(st, n);
      break;
    case TsqlParam::integer:
      rc = q->pbindInt64(st, n, p.i);
      break;
    case TsqlParam::real:
      rc = q->pbindDbl(st, n, p.d);
      break;
    case TsqlParam::text:
      rc = q->pbindtext(st, n, p.s.data(), int(p.s.size()), transientBytes);
      break;
    case TsqlParam::blob:
      rc = q->pbindblob(st, n, p.p, p.n, staticBytes);
      break;
    }
  }
  if (rc == SQLITE_OK_ && st) rc = q->pstep(st);
  const bool ok = rc == SQLITE_DONE_;
  if (!ok) {
    why = TsqlBase::errorMessage(rc);
    db.RaiseError("Error executing SQL statement\rError: " + why + "\rFile: " + db.database(), sql);
  }
  if (st) q->pfinalize(st);
  return ok;
}

} // namespace

std::string liveHistoryFile(const std::string& configDir, int32_t instance) {
  return configDir + (instance > 1 ? "backUpLive-" + std::to_string(instance) + ".db"
                                   : std::string("backUpLive.db"));
}

// ---------------------------------------------------------------------------
TrestoreLive::TrestoreLive(const std::string& filename, const std::string& copyName)
    : fcopy(copyName) {
  namespace fs = std::filesystem;
  // every instance's history that no running instance holds and that holds
  // a step, newest first
  std::vector<std::pair<fs::file_time_type, std::string>> files;
  for (const std::string& f : historyFiles(filename)) {
    if (inUse(f) || lastStep(f) < 1) continue;
    std::error_code ec;
    files.emplace_back(fs::last_write_time(f, ec), f);
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& f : files) candidates.push_back(std::move(f.second));
  std::error_code ec;
  fs::remove(copyName, ec);
  // the newest that gives a drawing
  for (size_t i = 0; i < candidates.size() && !found; ++i) found = open(i);
}

bool TrestoreLive::open(size_t i) {
  namespace fs = std::filesystem;
  db.reset();
  g.reset();
  if (i >= candidates.size()) return false;
  const std::string& filename = candidates[i];
  std::error_code ec;
  fs::copy_file(filename, fcopy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    log("cannot copy " + filename + ": " + ec.message());
    return false;
  }
  const std::string& copyName = fcopy;
  db = std::make_unique<TliteDB>();
  db->suppressErrorMessages = true;
  db->setfile(copyName);
  const int32_t last =
      db->valid() && db->tableExists(liveTable) ? db->getMaxI(liveTable, "serial") : 0;
  if (last < 1) {
    db.reset();
    return false;
  }
  g = std::make_unique<TgobArray>();
  return load(last);
}

TrestoreLive::~TrestoreLive() = default;

bool TrestoreLive::load(int32_t serial) {
  if (!db || !g) return false;
  TsnapStream mem;
  if (!readStep(*db, serial, mem)) return false;
  gm.loadFromMem(*g, mem);
  if (g->getcount() == 0) return false;
  g->updateBounds();
  return true;
}

// ---------------------------------------------------------------------------
TbackUpLive::TbackUpLive(const std::string& filename) : clock(steadySeconds) {
  namespace fs = std::filesystem;
  const fs::path p(filename);
  const std::string dir = p.parent_path().empty() ? std::string() : p.parent_path().string() + "/";
  frestore = std::make_unique<TrestoreLive>(filename, dir + "priorlive.db");
  // A file that a running instance holds, or that holds an ended session's
  // steps, is not ours: use the first free name beside it. The ended
  // sessions' histories go once this one has stored its first step.
  fprior = frestore->candidates;
  std::string file = filename;
  for (int32_t n = 2;
       n < 1000 && (inUse(file) || std::find(fprior.begin(), fprior.end(), file) != fprior.end());
       ++n)
    file = dir + p.stem().string() + "-" + std::to_string(n) + p.extension().string();
  std::error_code ec;
  fs::remove(file, ec);
  db = std::make_unique<TliteDB>();
  db->setfile(file);
  if (!db->valid()) {
    log("undo history not available: " + db->err());
    db.reset();
    return;
  }
  for (const char* pragma : connectionPragmas) db->RawExecSQL(pragma);
  if (db->tableExists(liveTable)) {
    db->ExecSQL("DELETE FROM live");
  } else {
    db->startTable(liveTable);
    db->addField("serial", ftInteger, "0");
    db->addField("data", ftBlob);
    db->addField("date", ftString);
    db->addField("clue", ftString);
    db->createtable(db->NewTableStr(liveTable));
  }
  if (!db->tableExists(liveTable)) {
    log("undo history table not made: " + db->err());
    db.reset();
  }
}

TbackUpLive::~TbackUpLive() {
  onChange = nullptr;
  onNeedRedraw = nullptr;
  clear();
  timer.reset();
}

void TbackUpLive::fire(bool redraw) {
  if (onChange) onChange(this);
  if (redraw && onNeedRedraw) onNeedRedraw(this);
}

bool TbackUpLive::save(const std::string& clue) {
  if (!db || !fg) return false;
  if (fpos < fcnt) {
    if (!db->ExecSQL("DELETE FROM live WHERE serial > ?", {TsqlParam::Int(fpos)}, true)) {
      seterr("steps above " + std::to_string(fpos) + " not dropped");
      return false;
    }
    fcnt = fpos;
  }
  if (!gm.saveToMem(*fg, gmem)) {
    seterr(gm.err());
    return false;
  }
  std::string why;
  if (!writeStep(*db, "INSERT INTO live (serial, data, date, clue) VALUES (?, ?, ?, ?)",
                 {TsqlParam::Int(fcnt + 1), TsqlParam::Blob(&gmem), TsqlParam::Text(timeOfDay()),
                  TsqlParam::Text(clue)},
                 why)) {
    seterr("step not stored: " + why);
    return false;
  }
  ++fcnt;
  fpos = fcnt;
  isMajorUpdate = true;
  // this session can now be recovered on its own: the ended sessions'
  // histories are no longer needed
  for (const std::string& f : fprior) {
    std::error_code ec;
    if (!inUse(f)) std::filesystem::remove(f, ec);
  }
  fprior.clear();
  fire(false);
  return true;
}

bool TbackUpLive::overwriteStep(int32_t serial) {
  if (!db || !fg || serial < 1) return false;
  if (!gm.saveToMem(*fg, gmem)) return false;
  std::string why;
  if (writeStep(*db, "UPDATE live SET data = ? WHERE serial = ?",
                {TsqlParam::Blob(&gmem), TsqlParam::Int(serial)}, why))
    return true;
  seterr("step " + std::to_string(serial) + " not rewritten: " + why);
  return false;
}

void TbackUpLive::armTimer() {
  if (!timer) {
    timer = std::make_unique<TmainTimer>();
    timer->SetInterval(uint32_t(pollSeconds * 1000));
    timer->SetOnTimer([this](TmainTimer&) { poll(); });
  }
  timer->SetEnabled(true);
}

void TbackUpLive::stopTimers() {
  majorDue = minorDue = false;
  if (timer) timer->SetEnabled(false);
}

// A change announced on an empty history without applyPending first still
// keeps a drawing to undo to: the drawing as it is now, so that undoing the
// first step never empties the layer.
void TbackUpLive::keepBaseIfNone() {
  if (fcnt == 0 && !fbase && !majorDue && !minorDue) keepBase();
}

void TbackUpLive::DelayedSave(int32_t seconds, const std::string& clue) {
  keepBaseIfNone();
  stopTimers();
  fclue = clue;
  majorDue = true;
  majorAt = clock() + seconds;
  armTimer();
}

void TbackUpLive::DelayedMinorSave(const std::string& clue) {
  keepBaseIfNone();
  fclue = clue;
  minorDue = true;
  minorAt = clock() + 10;
  armTimer();
}

void TbackUpLive::carryOutMajor() {
  stopTimers();
  save(fclue);
}

void TbackUpLive::carryOutMinor() {
  minorDue = false;
  if (!majorDue && timer) timer->SetEnabled(false);
  if (!db || !fg) return;
  // The first step of a history is always a full one.
  if (fpos != fcnt || isMajorUpdate || fcnt == 0) {
    save(fclue);
    isMajorUpdate = false;
  } else {
    overwriteStep(fpos);
  }
}

void TbackUpLive::poll() {
  const double now = clock();
  if (majorDue && now >= majorAt) carryOutMajor();
  if (minorDue && now >= minorAt) carryOutMinor();
}

void TbackUpLive::applyPending() {
  if (majorDue)
    carryOutMajor();
  else if (minorDue)
    carryOutMinor();
  else if (fcnt == 0)
    keepBase();
}

bool TbackUpLive::keepBase() {
  if (!db || !fg || fcnt != 0) return false;
  if (!gm.saveToMem(*fg, gmem)) {
    seterr(gm.err());
    return false;
  }
  std::string why;
  if (!db->ExecSQL("DELETE FROM live WHERE serial = 0") ||
      !writeStep(*db, "INSERT INTO live (serial, data, date, clue) VALUES (0, ?, ?, ?)",
                 {TsqlParam::Blob(&gmem), TsqlParam::Text(timeOfDay()), TsqlParam::Text("")},
                 why)) {
    fbase = false;
    seterr("drawing before the first step not stored: " + why);
    return false;
  }
  fbase = true;
  return true;
}

bool TbackUpLive::undo() {
  if (fpos == 0 || !fg) return false;
  if (minorDue) carryOutMinor();
  if (majorDue) carryOutMajor();
  if (fpos == fcnt) overwriteStep(fpos);
  if (fpos > 1)
    retrieve(*fg, fpos - 1);
  else if (!fbase || !retrieve(*fg, 0))
    fg->clearObjects(); // before the first step, with no kept drawing: empty
  --fpos;
  fire(true);
  return true;
}

bool TbackUpLive::redo() {
  if (fpos >= fcnt || !fg) return false;
  retrieve(*fg, fpos + 1);
  ++fpos;
  fire(true);
  return true;
}

void TbackUpLive::setPos(int32_t n) {
  if (n > fcnt || n < 0) return;
  if (minorDue) carryOutMinor();
  if (majorDue) carryOutMajor();
  fpos = n;
  load(n);
  fire(true);
}

void TbackUpLive::GoToPosition(int32_t n) {
  if (n < 0 || n > fcnt || !load(n)) return;
  fpos = n;
  fire(true);
}

bool TbackUpLive::retrieve(TgobArray& target, int32_t n) {
  stopTimers();
  if (!db) return false;
  if (!readStep(*db, n, gmem)) return false;
  gm.loadFromMem(target, gmem);
  target.updateBounds();
  return true;
}

void TbackUpLive::clear() {
  stopTimers();
  if (db) db->ExecSQL("DELETE FROM live");
  fbase = false;
  fcnt = fpos = 0;
  fire(false);
}

void TbackUpLive::clearLast() {
  stopTimers();
  if (fcnt == 0) return;
  if (db) db->ExecSQL("DELETE FROM live WHERE serial = ?", {TsqlParam::Int(fcnt)}, true);
  fcnt = fpos = fcnt - 1;
  fire(false);
}

void TbackUpLive::clearToPosition(int32_t n) {
  stopTimers();
  n = std::clamp(n, 0, fcnt);
  if (db) db->ExecSQL("DELETE FROM live WHERE serial > ?", {TsqlParam::Int(n)}, true);
  fcnt = fpos = n;
  fire(false);
}

const TStrings& TbackUpLive::getList() {
  fList.clear();
  if (!db) return fList;
  sqlite3_stmt* st = db->start("SELECT date, clue FROM live WHERE serial > 0 ORDER BY serial");
  if (!st) return fList;
  while (db->getnext(st)) fList.push_back(db->getstr(st, 0) + "  " + db->getstr(st, 1));
  db->finish(st);
  return fList;
}

} // namespace korvane
