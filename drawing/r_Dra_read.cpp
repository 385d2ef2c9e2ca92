// TreadDra2: Open, getOb, getType, inView, getgob, getAttribute, Read, SaveTo,
// doGetItem, doDelete; ReadDra, ReadDraFile and the model's read hook.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "drawing/r_Data_internal.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_stream.h"
#include "foundation/r_timer.h"
#include "platform/core/pl_cores.h"

namespace korvane {

namespace {

constexpr int64_t largeFileBytes = 10000000;

using dra::isObjectType;

// "settings" / "highest id" of a drawing's embedded settings; 0 when absent
// or not a whole number that fits 32 bits.
uint32_t draReadHighestId(const TZQini& ini) {
  const std::string text = ini.readString("settings", "highest id", "");
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

// The slots of a read's objects, handed out in order. For a large read on more than one core a
// second thread takes them from the pool ahead of the reader, a run at a
// time, and touches each once: the system's zeroing of the pool's fresh
// pages then runs beside the decoding rather than inside it. Between runs,
// and once every run is taken until the read ends, it does the same for the
// next slab of each pool of value and point-list blocks that is filling up
// (prepareBlockSlabs); those the read did not take go back when it ends.
// That thread handles raw memory only, never an object or a drawing. A run the helper
// has not reached (or could not take) is taken by the reader itself, so the
// slots come out the same with or without the helper. Slots taken and not
// handed out go back when the read ends.
class TslotsAhead {
public:
  explicit TslotsAhead(uint32_t count)
      : n(count), runs((count + kRun - 1) / kRun), slot(new void*[count]),
        state(new std::atomic<uint8_t>[runs]) {
    for (uint32_t r = 0; r < runs; ++r) state[r].store(run_free, std::memory_order_relaxed);
    if (count < kAheadFrom || platform::usableCores() < 2) return;
    // With a third core the pools' slabs have a thread of their own, so that
    // the objects' slots stay ahead of the reader.
    const bool twoHelpers = platform::usableCores() >= 3;
    try {
      helper = std::thread([this, twoHelpers] { takeAhead(!twoHelpers); });
      if (twoHelpers) blockHelper = std::thread([this] { prepareUntilStopped(); });
    } catch (const std::system_error&) {
      // No second thread: the reader takes every run itself.
    }
  }
  ~TslotsAhead() {
    stop.store(true, std::memory_order_relaxed);
    if (blockHelper.joinable()) blockHelper.join();
    if (helper.joinable()) {
      helper.join();
      releaseBlockSlabs();
    }
    for (uint32_t r = handed / kRun; r < runs; ++r) {
      if (state[r].load(std::memory_order_acquire) != run_ready) continue;
      const uint32_t from = std::max(handed, r * kRun);
      const uint32_t to = runEnd(r);
      if (from < to) Tgob::giveSlots(slot.get() + from, to - from);
    }
  }
  TslotsAhead(const TslotsAhead&) = delete;
  TslotsAhead& operator=(const TslotsAhead&) = delete;

  // The next slot; throws std::bad_alloc when memory runs out.
  void* next() {
    const uint32_t r = handed / kRun;
    if (handed % kRun == 0) ready(r);
    return slot[handed++];
  }

private:
  static constexpr uint32_t kRun = 4096;
  static constexpr uint32_t kAheadFrom = 8 * kRun;
  enum : uint8_t { run_free, run_taking, run_ready, run_failed };

  uint32_t runEnd(uint32_t r) const { return std::min(n, (r + 1) * kRun); }
  void take(uint32_t r) { Tgob::takeSlots(slot.get() + size_t(r) * kRun, runEnd(r) - r * kRun); }
  // Makes run r ready: takes it here when no one has, else waits for the
  // helper to finish it. (Taking a later run meanwhile would gain nothing:
  // the pool makes its fresh slabs one at a time.)
  void ready(uint32_t r) {
    for (;;) {
      const uint8_t s = state[r].load(std::memory_order_acquire);
      if (s == run_ready) return;
      if (s == run_failed || (s == run_free && claim(r))) {
        take(r);
        state[r].store(run_ready, std::memory_order_release);
        return;
      }
      std::this_thread::yield();
    }
  }
  bool claim(uint32_t r) {
    uint8_t s = run_free;
    return state[r].compare_exchange_strong(s, run_taking, std::memory_order_acquire);
  }
  // `withBlocks`: the pools' slabs are made ready here too, between runs and
  // after the last.
  void takeAhead(bool withBlocks) {
    for (uint32_t r = 0; r < runs && !stop.load(std::memory_order_relaxed); ++r) {
      if (!claim(r)) continue;
      try {
        take(r);
      } catch (const std::bad_alloc&) {
        state[r].store(run_failed, std::memory_order_release);
        return;
      }
      for (uint32_t k = r * kRun; k < runEnd(r); ++k) *static_cast<volatile char*>(slot[k]) = 0;
      state[r].store(run_ready, std::memory_order_release);
      if (withBlocks) prepareBlocks();
    }
    if (withBlocks) prepareUntilStopped();
  }
  void prepareUntilStopped() {
    while (!stop.load(std::memory_order_relaxed))
      if (!prepareBlocks()) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  static bool prepareBlocks() {
    try {
      return prepareBlockSlabs();
    } catch (const std::bad_alloc&) {
      return false; // the reader's own takes meet the shortage
    }
  }

  const uint32_t n, runs;
  std::unique_ptr<void*[]> slot;
  std::unique_ptr<std::atomic<uint8_t>[]> state;
  uint32_t handed = 0; // slots handed out, by the reader's thread only
  std::atomic<bool> stop{false};
  std::thread helper, blockHelper;
};

} // namespace

TreadDra2::TreadDra2() : g(std::make_unique<TgobArray>()), timer(std::make_unique<TmainTimer>()) {
  g->onGetItem = [this](TgobArray* sender) { doGetItem(sender); };
  g->onDelete = [this](Tgob* ob) { doDelete(ob); };
  timer->SetEnabled(false);
  timer->SetInterval(closeDelay);
  timer->SetOnTimer([this](TmainTimer&) { doTimer(); });
}

TreadDra2::~TreadDra2() {
  try {
    if (g->changed() && !fname.empty() && !SaveTo(fname)) log("save on close failed: " + err());
  } catch (const std::exception& e) {
    log(std::string("save on close failed: ") + e.what());
  }
  g->onGetItem = nullptr;
  g->onDelete = nullptr;
  timer.reset();
}

bool TreadDra2::fileOpen() const {
  return mem && mem->opened();
}

void TreadDra2::doTimer() {
  mem.reset();
  timer->SetEnabled(false);
}

bool TreadDra2::Open(const std::string& filename) {
  return open(filename, true);
}

TgobArray& TreadDra2::slots() {
  if (fslotsPending) {
    fslotsPending = false;
    const bool changed = g->changed();
    dra::reserveLarge(g->a, fObCount);
    g->setlengthOfArray(int32_t(fObCount));
    g->setChanged(changed);
  }
  return *g;
}

bool TreadDra2::open(const std::string& filename, bool ownSlots) {
  setproc("Open");
  ProcGuard guard(*this);
  fbad = true;
  fslotsPending = false;
  mem.reset();
  timer->SetEnabled(false);
  g->clear();
  g->highestDataId = 0; // the reader's drawing is the new file's alone
  a.clear();
  obList.clear();
  fObCount = 0;
  funchecked = false;
  draVersion = 0;
  polyCnt = lineCnt = pointCnt = textCnt = 0;
  x1 = y1 = x2 = y2 = 0;
  fname = filename;
  mem = std::make_unique<Treadstream>(filename);
  if (!mem->opened()) {
    seterr("cannot open " + filename + ": " + mem->err());
    mem.reset();
    g->setChanged(false);
    return guard.fail();
  }
  flargefile = mem->size() > largeFileBytes;
  dra::Tindex ix;
  dra::indexFile(*mem, filename, ix, true);
  if (!ix.error.empty()) {
    log("TreadDra2 ERROR " + filename + ": " + ix.error);
    if (!ix.headOk) {
      seterr(ix.error + ": " + filename);
      g->setChanged(false);
      return guard.fail();
    }
  }
  fbad = false;
  a = std::move(ix.a);
  obList = std::move(ix.obList);
  funchecked = ix.unchecked;
  fObCount = funchecked ? ix.objects : uint32_t(obList.size());
  fstampSize = ix.stamp.size;
  fstampTime = ix.stamp.mtime;
  fentriesSum = ix.entriesSum;
  draVersion = ix.version;
  polyCnt = ix.polyCnt;
  lineCnt = ix.lineCnt;
  pointCnt = ix.pointCnt;
  textCnt = ix.textCnt;
  x1 = g->x1 = ix.x1;
  y1 = g->y1 = ix.y1;
  x2 = g->x2 = ix.x2;
  y2 = g->y2 = ix.y2;
  g->projectionDef.clear();
  if (ix.hasIni) {
    TZQini& ini = g->getIni();
    ini.assign(*TZQini::fromText(ix.iniText));
    g->projectionDef = ini.readString("context", "projection", "");
    g->getColumns().loadFromIni(ini);
    g->getColumns().setname = filename;
    g->HaDecPlaces = ini.readInteger("settings", "hectare dec places", 2);
    g->areaDecPlaces = ini.readInteger("settings", "area dec places", 2);
    g->linearDecPlaces = ini.readInteger("settings", "linear dec places", 2);
    // Data ids handed out after a reload start above the highest the writer
    // recorded, so a new object never takes the id of an earlier one.
    g->highestDataId = draReadHighestId(ini);
    dra::mergeSymbols(ini);
  }
  if (ownSlots) {
    dra::reserveLarge(g->a, fObCount);
    g->setlengthOfArray(int32_t(fObCount));
  } else {
    fslotsPending = true;
  }
  g->setChanged(false);
  if (fObCount == 0) {
    seterr("no objects in " + filename);
    return guard.fail();
  }
  return true;
}

bool TreadDra2::entriesReady() const {
  if (!funchecked) return true;
  funchecked = false;
  dra::Tindex ix;
  ix.a = a;
  ix.unchecked = true;
  ix.objects = fObCount;
  ix.polyCnt = polyCnt, ix.lineCnt = lineCnt, ix.pointCnt = pointCnt, ix.textCnt = textCnt;
  dra::Tstamp stamp;
  stamp.size = fstampSize;
  stamp.mtime = fstampTime;
  ix.entriesSum = fentriesSum;
  if (dra::checkIndexEntries(ix, stamp)) {
    obList = std::move(ix.obList);
    return true;
  }
  // The index file's entries are damaged: walk the drawing again, as an open
  // without an index file would, and replace the index file.
  korvane::log("TreadDra2: index file of " + fname + " damaged, indexing the drawing again");
  a.clear();
  obList.clear();
  Treadstream f(fname);
  dra::Tindex walked;
  dra::Tstamp now;
  if (!f.opened() || !dra::fileStamp(fname, now) || now.size != stamp.size ||
      now.mtime != stamp.mtime || now.size != f.size()) {
    fObCount = 0;
    return false;
  }
  dra::buildIndex(f, walked);
  if (walked.headOk && walked.error.empty()) dra::writeIndexFile(fname, stamp, walked);
  a = std::move(walked.a);
  obList = std::move(walked.obList);
  if (obList.size() != fObCount) {
    fObCount = uint32_t(obList.size());
    if (!fslotsPending) g->setlengthOfArray(int32_t(fObCount));
  }
  return true;
}

Tgob* TreadDra2::getOb(int32_t index) {
  return slots().getItem(index);
}

int32_t TreadDra2::getType(int32_t index) const {
  entriesReady();
  if (index < 0 || size_t(index) >= obList.size()) return 0;
  return a[obList[size_t(index)]].obType;
}

bool TreadDra2::inView(double bx1, double by1, double bx2, double by2, int32_t index) const {
  entriesReady();
  if (index < 0 || size_t(index) >= obList.size()) return false;
  const DraRecord& e = a[obList[size_t(index)]];
  return isObjectType(e.obType) && dra::boundsTouch(e, std::min(bx1, bx2), std::min(by1, by2),
                                                    std::max(bx1, bx2), std::max(by1, by2));
}

bool TreadDra2::readRecord(uint32_t recordIndex, std::vector<uint8_t>& out) {
  if (!mem || !mem->opened()) {
    mem = std::make_unique<Treadstream>(fname);
    if (!mem->opened()) {
      seterr("cannot open " + fname + ": " + mem->err());
      mem.reset();
      return false;
    }
  }
  const DraRecord& e = a[recordIndex];
  if (!dra::readAt(*mem, e.position, uint32_t(e.size), out)) {
    seterr("record cut short at " + std::to_string(e.position) + " in " + fname);
    return false;
  }
  return true;
}

bool TreadDra2::getgob(Tgob& ob, int32_t recordIndex) {
  timer->SetEnabled(false);
  const bool ok = load(ob, recordIndex, nullptr);
  if (ok) timer->SetEnabled(true);
  return ok;
}

bool TreadDra2::load(Tgob& ob, int32_t recordIndex, dra::Tblocks* blocks) {
  entriesReady();
  // decodeObject clears the object first; the early returns clear it here.
  if (recordIndex < 0 || size_t(recordIndex) >= a.size() ||
      !isObjectType(a[size_t(recordIndex)].obType)) {
    ob.clear();
    return false;
  }
  const DraRecord& e = a[size_t(recordIndex)];
  const uint8_t* rec = nullptr;
  if (blocks) {
    rec = blocks->view(e.position, uint32_t(e.size));
    if (!rec) {
      ob.clear();
      seterr("record cut short at " + std::to_string(e.position) + " in " + fname);
      return false;
    }
  } else {
    if (!readRecord(uint32_t(recordIndex), gobmem)) {
      ob.clear();
      return false;
    }
    rec = gobmem.data();
  }
  const bool withAttributes =
      size_t(recordIndex) + 1 < a.size() && a[size_t(recordIndex) + 1].obType == o_attribute;
  dra::TdecodeOptions opt;
  opt.version = draVersion;
  opt.barCaptions = true;
  bool ok = dra::decodeObject(rec, size_t(e.size), e, withAttributes, opt, ob);
  if (ok && withAttributes) {
    const DraRecord& at = a[size_t(recordIndex) + 1];
    if (blocks) {
      const uint8_t* arec = blocks->view(at.position, uint32_t(at.size));
      ok = arec && dra::decodeAttributes(arec, size_t(at.size), opt, ob);
    } else {
      ok = getAttribute(ob, recordIndex + 1);
    }
  }
  // An object's own id counts too, for files whose record lags behind.
  if (ok && ob.g) ob.g->highestDataId = std::max(ob.g->highestDataId, ob.dataid);
  if (ok)
    gobOK(ob);
  else
    log("TreadDra2 ERROR pos=" + std::to_string(e.position) + " " + std::to_string(e.obType));
  return true;
}

bool TreadDra2::getAttribute(Tgob& ob, int32_t recordIndex) {
  entriesReady();
  if (recordIndex < 0 || size_t(recordIndex) >= a.size() ||
      a[size_t(recordIndex)].obType != o_attribute)
    return false;
  if (!readRecord(uint32_t(recordIndex), attrmem)) return false;
  dra::TdecodeOptions opt;
  opt.version = draVersion;
  opt.barCaptions = true;
  return dra::decodeAttributes(attrmem.data(), size_t(a[size_t(recordIndex)].size), opt, ob);
}

void TreadDra2::doGetItem(TgobArray* sender) {
  const int32_t i = sender->pendingIndex;
  entriesReady();
  if (i < 0 || i >= sender->getcount() || sender->a[size_t(i)] || size_t(i) >= obList.size())
    return;
  auto* ob = new Tgob;
  sender->a[size_t(i)] = ob;
  ob->g = sender;
  ob->index = uint32_t(i);
  getgob(*ob, int32_t(obList[size_t(i)]));
  ob->g = sender;
  ob->index = uint32_t(i);
}

void TreadDra2::doDelete(Tgob*) {
  const int32_t i = g->pendingIndex;
  entriesReady();
  if (i < 0 || size_t(i) >= obList.size()) return;
  obList.erase(obList.begin() + i);
  --fObCount;
}

bool TreadDra2::Read(TgobArray& target, const std::string& filename) {
  target.clear();
  if (!open(filename, false)) return false;
  entriesReady();
  target.HaDecPlaces = g->HaDecPlaces;
  target.areaDecPlaces = g->areaDecPlaces;
  target.linearDecPlaces = g->linearDecPlaces;
  if (g->fcolumns && g->fcolumns->getcount() > 0) target.getColumns().assign(*g->fcolumns);
  target.highestDataId = std::max(target.highestDataId, g->highestDataId);
  target.projectionDef = g->projectionDef;
  // every section of the embedded settings comes with the drawing (data
  // links, context keys of other programs), so that a save keeps them
  if (g->fini) target.getIni().assign(*g->fini);
  dra::reserveLarge(target.a, fObCount);
  target.setlengthOfArray(int32_t(fObCount));
  // Objects follow each other in the file: read it in large blocks. The
  // drawing's bounds are gathered as each object arrives, while it is in the
  // cache, as updateBounds would gather them afterwards.
  dra::Tblocks blocks(*mem, 256 << 10);
  if (flargefile) blocks.readAhead();
  bool any = false;
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  // The objects' slots are taken a run at a time; those not yet used go
  // back should the read end early.
  TslotsAhead slots(fObCount);
  for (uint32_t i = 0; i < fObCount; ++i) {
    auto* ob = ::new (slots.next()) Tgob;
    target.a[i] = ob;
    ob->g = &target;
    load(*ob, int32_t(obList[i]), &blocks);
    ob->g = &target;
    ob->index = i;
    // The index entries passed are not read again: their memory goes back
    // as the objects' grows, so a large file's index never adds to the peak.
    if (i % 65536 == 65535) a.release(obList[i]);
    const bool hasPoint =
        std::any_of(ob->xy.begin(), ob->xy.end(), [](const Txyvalues& p) { return !p.empty(); }) ||
        std::any_of(ob->polyxy.begin(), ob->polyxy.end(), [](const TpolyXyValues& p) {
          return std::any_of(p.begin(), p.end(), [](const Txyvalues& r) { return !r.empty(); });
        });
    if (!hasPoint) continue;
    if (!any) {
      bx1 = ob->x1, by1 = ob->y1, bx2 = ob->x2, by2 = ob->y2;
      any = true;
    } else {
      bx1 = std::min(bx1, ob->x1), by1 = std::min(by1, ob->y1);
      bx2 = std::max(bx2, ob->x2), by2 = std::max(by2, ob->y2);
    }
  }
  if (!target.ignoreUpdateBounds)
    target.x1 = bx1, target.y1 = by1, target.x2 = bx2, target.y2 = by2;
  target.setChanged(false);
  timer->SetEnabled(true);
  return true;
}

void TreadDra2::appendTo(TgobArray& target) {
  slots();
  const int32_t first = target.getcount();
  target.setlengthOfArray(first + int32_t(fObCount));
  for (uint32_t i = 0; i < fObCount; ++i) {
    auto* ob = new Tgob;
    target.a[size_t(first) + i] = ob;
    if (Tgob* src = getOb(int32_t(i))) ob->assign(*src);
    ob->g = &target;
    ob->index = uint32_t(first) + i;
  }
  target.updateBounds();
}

ThitList& TreadDra2::getHitList() {
  if (!fhits) fhits = std::make_unique<ThitList>();
  return *fhits;
}

bool TreadDra2::SaveTo(const std::string& filename) {
  slots();
  for (int32_t i = 0; i < g->getcount(); ++i) g->getItem(i);
  const bool own = madeOs(osText).StrEqual(filename, fname);
  if (own) mem.reset();
  TwriteDra w;
  const bool ok = w.write(*g, filename);
  if (!ok) seterr(w.err());
  if (own && w.replaced) {
    g->clearObjectsButNotArray();
    Open(filename);
  }
  if (ok || w.replaced) g->setChanged(false);
  return ok;
}

bool ReadDra(TgobArray& g, const std::string& filename) {
  if (madeOs(osFileTypes).getFileType(filename) != file_dra) return false;
  g.clear();
  TreadDra2 r;
  if (r.Read(g, filename)) return true;
  if (r.fbad) {
    g.seterr(r.err());
    return false;
  }
  return true; // a drawing file without objects
}

bool ReadDraFile(TgobArray*& g, const std::string& filename) {
  if (madeOs(osFileTypes).getFileType(filename) != file_dra) return false;
  g = new TgobArray;
  return ReadDra(*g, filename);
}

bool readDrawingFile(TgobArray& g, const std::string& filename) {
  if (madeOs(osFileTypes).getFileType(filename) != file_dra) {
    g.seterr("not a drawing file: " + filename);
    return false;
  }
  return ReadDra(g, filename);
}

} // namespace korvane
