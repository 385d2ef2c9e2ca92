// TfastDra: Open, returnToStart, getItem, getOb, getgob, getAttribute, the
// getNext family, getseed; the scanners TveryFastDra, TreadDraIni, DraBounds
// and DRAcontains.
#include <algorithm>

#include "drawing/r_Dra_internal.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_stream.h"
#include "geometry/r_Geom.h"

namespace korvane {

namespace {

// Block size of the scanners that read only heads, and of getNext's reads.
constexpr uint32_t scanBlock = 64 * 1024;
// Forward reads of records farther apart than this read each record alone.
constexpr uint64_t farGap = 4096;

using dra::isObjectType;

// The geometry type of a record kind for the scanners; 0 for other kinds.
int32_t geometryType(int32_t kind) {
  switch (kind) {
  case ob_line:
  case ob_link:
  case ob_dimension:
    return o_line;
  case ob_polygon:
    return o_polyGon;
  case ob_point:
  case ob_node:
    return o_point;
  case dra::kind_multiline:
    return o_multiline;
  default:
    return 0;
  }
}

} // namespace

struct TfastDra::Tfilter {
  int32_t type = 0;
  bool box = false;
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  int32_t style = -1;
  int64_t dataid = -1;
  const TiList* styles = nullptr;
  const TcList* dataids = nullptr;
};

TfastDra::TfastDra() : fini(std::make_unique<TZQini>()), fcolumns(std::make_unique<Tcolumns>()) {}

TfastDra::~TfastDra() = default;

bool TfastDra::Open(const std::string& filename) {
  setproc("Open");
  ProcGuard guard(*this);
  fname = filename;
  fclosed = false;
  a.clear();
  obList.clear();
  fcount = fObCount = cnt = 0;
  draVersion = 0;
  polyCnt = lineCnt = pointCnt = textCnt = 0;
  x1 = y1 = x2 = y2 = 0;
  fini = std::make_unique<TZQini>();
  fcolumns = std::make_unique<Tcolumns>();
  HaDecPlaces = areadecplaces = linearDecplaces = 2;
  closeFile();
  mem = std::make_unique<Treadstream>(filename);
  if (!mem->opened()) {
    seterr("cannot open " + filename + ": " + mem->err());
    mem.reset();
    return guard.fail();
  }
  dra::Tindex ix;
  dra::indexFile(*mem, filename, ix);
  if (!ix.error.empty()) {
    log("TfastDra ERROR " + filename + ": " + ix.error);
    if (!ix.headOk) {
      seterr(ix.error + ": " + filename);
      return guard.fail();
    }
  }
  a = std::move(ix.a);
  obList = std::move(ix.obList);
  fcount = uint32_t(a.size());
  fObCount = uint32_t(obList.size());
  draVersion = ix.version;
  polyCnt = ix.polyCnt;
  lineCnt = ix.lineCnt;
  pointCnt = ix.pointCnt;
  textCnt = ix.textCnt;
  x1 = ix.x1;
  y1 = ix.y1;
  x2 = ix.x2;
  y2 = ix.y2;
  if (ix.hasIni) {
    fini = TZQini::fromText(ix.iniText);
    fcolumns->loadFromIni(*fini);
    fcolumns->setname = filename;
    dra::mergeSymbols(*fini);
    HaDecPlaces = fini->readInteger("settings", "hectare dec places", 2);
    areadecplaces = fini->readInteger("settings", "area dec places", 2);
    linearDecplaces = fini->readInteger("settings", "linear dec places", 2);
  }
  if (fObCount == 0) {
    seterr("no objects in " + filename);
    return guard.fail();
  }
  return true;
}

void TfastDra::returnToStart() {
  cnt = 0;
  flastEnd = 0;
  if (fclosed || !mem) {
    closeFile();
    mem = std::make_unique<Treadstream>(fname);
    fclosed = false;
  }
}

DraRecord TfastDra::getItem(int32_t recordIndex) const {
  if (recordIndex < 0 || size_t(recordIndex) >= a.size()) return DraRecord();
  return a[size_t(recordIndex)];
}

Tgob* TfastDra::getOb(int32_t index) {
  if (!fgob) fgob = std::make_unique<Tgob>();
  if (index < 0 || size_t(index) >= obList.size()) {
    fgob->clear();
    return fgob.get();
  }
  getgob(*fgob, int32_t(obList[size_t(index)]));
  return fgob.get();
}

void TfastDra::closeFile() {
  flastEnd = 0;
  fblocks.reset();
  mem.reset();
}

bool TfastDra::getgob(Tgob& ob, int32_t recordIndex) {
  return load(ob, recordIndex, false);
}

bool TfastDra::load(Tgob& ob, int32_t recordIndex, bool forward) {
  ob.clear();
  if (recordIndex < 0 || size_t(recordIndex) >= a.size() ||
      !isObjectType(a[size_t(recordIndex)].obType))
    return false;
  // A rested or released file is opened again; the cursor stays where it is.
  if (mem && !mem->opened() && mem->resting()) mem->setrest(false);
  if (!mem || !mem->opened()) {
    closeFile();
    mem = std::make_unique<Treadstream>(fname);
  }
  const DraRecord& e = a[size_t(recordIndex)];
  const bool withAttributes =
      size_t(recordIndex) + 1 < a.size() && a[size_t(recordIndex) + 1].obType == o_attribute;
  // The attribute record follows its object record: both in one read.
  const DraRecord* at = withAttributes ? &a[size_t(recordIndex) + 1] : nullptr;
  const bool adjacent = at && uint64_t(at->position) == uint64_t(e.position) + uint32_t(e.size);
  const uint32_t span = uint32_t(e.size) + (adjacent ? uint32_t(at->size) : 0);
  // Forward reads share blocks while they follow each other closely; a
  // record far past the last one (a sparse box or filter) is read on its
  // own, so that the bytes between are not read at all.
  const uint8_t* rec = nullptr;
  if (forward && mem->opened()) {
    const bool near = uint64_t(e.position) >= flastEnd && e.position - flastEnd <= farGap;
    if (!fblocks) fblocks = std::make_unique<dra::Tblocks>(*mem, scanBlock);
    if (near || fblocks->holds(e.position, span)) rec = fblocks->view(e.position, span);
    flastEnd = uint64_t(e.position) + span;
  }
  if (!rec) {
    if (!mem->opened() || !dra::readAt(*mem, e.position, span, gobmem)) {
      seterr("record cut short at " + std::to_string(e.position) + " in " + fname);
      return false;
    }
    rec = gobmem.data();
  }
  dra::TdecodeOptions opt;
  opt.version = draVersion;
  opt.barCaptions = false;
  bool ok = dra::decodeObject(rec, size_t(e.size), e, withAttributes, opt, ob);
  if (ok && adjacent)
    ok = dra::decodeAttributes(rec + e.size, size_t(at->size), opt, ob);
  else if (ok && withAttributes)
    ok = getAttribute(ob, recordIndex + 1);
  if (!ok) log("TfastDra ERROR pos=" + std::to_string(e.position) + " " + std::to_string(e.obType));
  return true;
}

bool TfastDra::getAttribute(Tgob& ob, int32_t recordIndex) {
  if (recordIndex < 0 || size_t(recordIndex) >= a.size() ||
      a[size_t(recordIndex)].obType != o_attribute)
    return false;
  const DraRecord& e = a[size_t(recordIndex)];
  std::vector<uint8_t>& rec = attrmem;
  if (!mem || !mem->opened() || !dra::readAt(*mem, e.position, uint32_t(e.size), rec)) return false;
  dra::TdecodeOptions opt;
  opt.version = draVersion;
  opt.barCaptions = false;
  return dra::decodeAttributes(rec.data(), size_t(e.size), opt, ob);
}

bool TfastDra::next(const Tfilter& f, Tgob* ob, int32_t* recordIndex) {
  const double bx1 = std::min(f.bx1, f.bx2), bx2 = std::max(f.bx1, f.bx2);
  const double by1 = std::min(f.by1, f.by2), by2 = std::max(f.by1, f.by2);
  const bool byAttributes = f.style >= 0 || f.dataid >= 0 || (f.styles && !f.styles->empty()) ||
                            (f.dataids && !f.dataids->empty());
  const dra::TboxTest box(bx1, by1, bx2, by2);
  while (cnt < obList.size()) {
    const uint32_t ri = obList[cnt++];
    const DraRecord& e = a[ri];
    if (f.type != 0 && e.obType != f.type) continue;
    if (f.box && !box.touches(e)) continue;
    if (byAttributes && ri + 1 < a.size() && a[ri + 1].obType == o_attribute) {
      const DraRecord& at = a[ri + 1];
      if (f.style >= 0 && at.style() != f.style) continue;
      if (f.dataid >= 0 && int64_t(at.dataid()) != f.dataid) continue;
      if (f.styles && !f.styles->empty() &&
          std::find(f.styles->begin(), f.styles->end(), at.style()) == f.styles->end())
        continue;
      if (f.dataids && !f.dataids->empty() &&
          std::find(f.dataids->begin(), f.dataids->end(), at.dataid()) == f.dataids->end())
        continue;
    }
    if (recordIndex) *recordIndex = int32_t(ri);
    if (ob) load(*ob, int32_t(ri), true);
    return true;
  }
  if (f.box) {
    closeFile();
    fclosed = true;
  }
  return false;
}

bool TfastDra::getNext(Tgob& ob) {
  return next(Tfilter(), &ob, nullptr);
}

bool TfastDra::getNext(Tgob& ob, double bx1, double by1, double bx2, double by2) {
  Tfilter f;
  f.box = true;
  f.bx1 = bx1, f.by1 = by1, f.bx2 = bx2, f.by2 = by2;
  return next(f, &ob, nullptr);
}

bool TfastDra::getNext(int32_t& recordIndex, double bx1, double by1, double bx2, double by2) {
  Tfilter f;
  f.box = true;
  f.bx1 = bx1, f.by1 = by1, f.bx2 = bx2, f.by2 = by2;
  return next(f, nullptr, &recordIndex);
}

bool TfastDra::getNext(Tgob& ob, int32_t type) {
  Tfilter f;
  f.type = type;
  return next(f, &ob, nullptr);
}

bool TfastDra::getNext(Tgob& ob, int32_t type, double bx1, double by1, double bx2, double by2) {
  Tfilter f;
  f.type = type;
  f.box = true;
  f.bx1 = bx1, f.by1 = by1, f.bx2 = bx2, f.by2 = by2;
  return next(f, &ob, nullptr);
}

bool TfastDra::getNext(Tgob& ob, int32_t type, int32_t style, int64_t dataid, double bx1,
                       double by1, double bx2, double by2) {
  Tfilter f;
  f.type = type;
  f.style = style;
  f.dataid = dataid;
  f.box = true;
  f.bx1 = bx1, f.by1 = by1, f.bx2 = bx2, f.by2 = by2;
  return next(f, &ob, nullptr);
}

bool TfastDra::getNext(Tgob& ob, int32_t type, const TiList& styles, const TcList& dataids,
                       double bx1, double by1, double bx2, double by2) {
  Tfilter f;
  f.type = type;
  f.styles = &styles;
  f.dataids = &dataids;
  f.box = true;
  f.bx1 = bx1, f.by1 = by1, f.bx2 = bx2, f.by2 = by2;
  return next(f, &ob, nullptr);
}

bool TfastDra::read(TgobArray& g, const TtypeSet& kinds) {
  g.clear();
  int32_t n = 0;
  for (const DraRecord& e : a)
    if (kinds.test(e.kind)) ++n;
  if (n == 0) return false;
  if (fcolumns->getcount() > 0) g.getColumns().assign(*fcolumns);
  g.setlengthOfArray(n);
  int32_t slot = 0;
  for (size_t i = 0; i < a.size() && slot < n; ++i) {
    if (!kinds.test(a[i].kind)) continue;
    auto* ob = new Tgob;
    g.a[size_t(slot)] = ob;
    load(*ob, int32_t(i), true); // file order: block reads
    ob->index = uint32_t(slot++);
    ob->g = &g;
  }
  g.getIni().assign(*fini);
  return true;
}

void TfastDra::rest() {
  if (mem) mem->setrest(true);
}

void TfastDra::getseed(Tgob& ob) {
  if (ob.seedx != seed_unset || ob.xy.empty() || ob.xy[0].empty()) return;
  double x = ob.xy[0][0].x, y = ob.xy[0][0].y;
  switch (ob.fobtype) {
  case o_point:
  case o_text:
    break;
  case o_line:
  case o_multiline:
    getLineman().LinePercentPoint(x, y, ob.xy[0], ob.tipx);
    break;
  case o_polyGon:
    if (!getLineman().seedPoint(x, y, ob.xy)) return;
    break;
  default:
    return;
  }
  ob.seedx = x;
  ob.seedy = y;
}

// ---------------------------------------------------------------------------
TfastArray::TfastArray() = default;

TfastArray::~TfastArray() = default;

int32_t TfastArray::add(const std::string& filename) {
  fitems.push_back(std::make_unique<TfastDra>());
  fitems.back()->Open(filename);
  return int32_t(fitems.size()) - 1;
}

TfastDra* TfastArray::getitem(int32_t index) const {
  if (index < 0 || index >= getcount()) return nullptr;
  return fitems[size_t(index)].get();
}

void TfastArray::delete_(int32_t index) {
  if (index < 0 || index >= getcount()) return;
  fitems.erase(fitems.begin() + index);
}

// ---------------------------------------------------------------------------
TveryFastDra::TveryFastDra(const std::string& filename)
    : f(std::make_unique<Treadstream>(filename)) {
  if (!f->opened()) {
    seterr("cannot open " + filename + ": " + f->err());
    return;
  }
  blocks = std::make_unique<dra::Tblocks>(*f);
  if (const uint8_t* h = blocks->view(0, dra::headSize)) {
    x1 = loadLeI32(h + 6) / 100.0;
    y1 = loadLeI32(h + 10) / 100.0;
    x2 = loadLeI32(h + 14) / 100.0;
    y2 = loadLeI32(h + 18) / 100.0;
  }
}

TveryFastDra::~TveryFastDra() = default;

bool TveryFastDra::opened() const {
  return f && f->opened() && blocks;
}

bool TveryFastDra::getnext() {
  obType = -1;
  if (!opened()) return false;
  const int64_t size = blocks->size();
  while (size - int64_t(pos) > dra::headSize) {
    const uint8_t* h = blocks->view(pos, dra::headSize);
    if (!h) return false;
    const int32_t len = loadLeI32(h + 2);
    const uint8_t kind = h[1];
    if (len < dra::headSize || int64_t(pos) + len > size) return false;
    const uint64_t at = pos;
    pos += uint64_t(len);
    if (kind == o_attribute) {
      int64_t p = int64_t(pos), extra = 0;
      if (!dra::skipTrailingTags(*blocks, p, size, extra)) return false;
      pos = uint64_t(p);
      continue;
    }
    const int32_t type = geometryType(kind);
    if (type == 0) continue;
    const uint8_t* rec = blocks->view(at, uint32_t(len));
    if (!rec) return false;
    const size_t offset = size_t(loadLe16(rec + 22));
    const size_t body = size_t(len) - dra::headSize;
    if (offset > body) continue;
    dra::Treader r(rec + dra::headSize, body);
    if (!dra::readGeometry(r, offset, int64_t((body - offset) / 13) - 1, false, xy) || xy.empty())
      continue;
    bool first = true;
    for (const Txyvalues& part : xy)
      for (const xyrec& p : part) {
        if (first) {
          ox1 = ox2 = p.x;
          oy1 = oy2 = p.y;
          first = false;
        }
        ox1 = std::min(ox1, p.x);
        oy1 = std::min(oy1, p.y);
        ox2 = std::max(ox2, p.x);
        oy2 = std::max(oy2, p.y);
      }
    obType = type;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
TreadDraIni::TreadDraIni()
    : fini(std::make_unique<TZQini>()), fcolumns(std::make_unique<Tcolumns>()) {}

TreadDraIni::~TreadDraIni() = default;

void TreadDraIni::setname(const std::string& filename) {
  fname = filename;
  fini = std::make_unique<TZQini>();
  fcolumns = std::make_unique<Tcolumns>();
  Treadstream f(filename);
  if (!f.opened()) return;
  dra::Tblocks b(f, scanBlock);
  const int64_t size = b.size();
  int64_t pos = dra::headSize;
  while (pos + 12 < size) {
    const uint8_t* h = b.view(uint64_t(pos), dra::headSize);
    if (!h) return;
    const int32_t len = loadLeI32(h + 2);
    const uint8_t kind = h[1];
    if (len < dra::headSize || pos + len > size) return;
    if (kind == o_ini) {
      if (len < 28) return;
      const uint8_t* txt = b.view(uint64_t(pos) + 28, uint32_t(len - 28));
      if (!txt) return;
      fini = TZQini::fromText(std::string(reinterpret_cast<const char*>(txt), size_t(len - 28)));
      fcolumns->loadFromIni(*fini);
      return;
    }
    pos += len;
    if (kind == o_attribute) {
      int64_t extra = 0;
      if (!dra::skipTrailingTags(b, pos, size, extra)) return;
    }
  }
}

bool DraBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2) {
  x1 = y1 = x2 = y2 = 0;
  Treadstream f(filename);
  uint8_t h[dra::headSize];
  if (!f.opened() || f.read(h, dra::headSize) != uint32_t(dra::headSize)) return false;
  x1 = loadLeI32(h + 6) / 100.0;
  y1 = loadLeI32(h + 10) / 100.0;
  x2 = loadLeI32(h + 14) / 100.0;
  y2 = loadLeI32(h + 18) / 100.0;
  return x2 >= x1 && y2 >= y1;
}

bool DRAcontains(const std::string& filename, const TtypeSet& types) {
  Treadstream f(filename);
  if (!f.opened()) {
    log("DRAcontains: cannot open " + filename);
    return false;
  }
  dra::Tblocks b(f, scanBlock);
  const int64_t size = b.size();
  int64_t pos = dra::headSize;
  while (pos + 6 <= size) {
    const uint8_t* h = b.view(uint64_t(pos), 6);
    if (!h) return false;
    const int32_t len = loadLeI32(h + 2);
    const uint8_t kind = h[1];
    if (len < dra::headSize || pos + len > size) return false;
    int32_t type = geometryType(kind);
    if (type == o_multiline) type = 0;
    if (kind == ob_text) type = o_text;
    if (kind == o_attribute) type = o_attribute;
    if (type != 0 && types.test(size_t(type))) return true;
    pos += len;
    if (kind == o_attribute) {
      int64_t extra = 0;
      if (!dra::skipTrailingTags(b, pos, size, extra)) return false;
    }
  }
  return false;
}

} // namespace korvane
