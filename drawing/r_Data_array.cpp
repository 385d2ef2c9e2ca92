// TgobArray: constructor, destructor, setChanged, clear, clearObjects,
// clearObjectsButNotArray, setlengthOfArray, getItem, getColumns,
// inheritColumns, getIni, add (all forms), addPoint, insert, delete_,
// Exchange, MoveItem, Bringtotop, SendToBack, UpOne, BackOne, IndexOf,
// addColumn, insertColumn, DeleteColumn, DeleteColumns, DeleteAllColumns,
// swapColumns, copy, append, updateBounds, repairBounds, inView, ChangeArea,
// FindFile, FindOrAddFile, deleteAttachment, ListAttachments.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_Data_internal.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"

namespace korvane {

namespace {
// The exact shape tests of the shared geometry engine. Zero bounds skip its
// own box test: the drawing has tested the object's box already.
TshapeHits geometryShapeHits() {
  TshapeHits h;
  h.box = [](const TpolyXyValues& xy, int32_t t, double x1, double y1, double x2, double y2) {
    return getLineman().BoxHit(xy, t, 0, 0, 0, 0, x1, y1, x2, y2);
  };
  h.circle = [](const TpolyXyValues& xy, int32_t t, double x, double y, double r) {
    return getLineman().CircleHit(xy, t, 0, 0, 0, 0, x, y, r);
  };
  h.line = [](const TpolyXyValues& xy, int32_t t, const Txyvalues& line, double snap) {
    return line.size() >= 2 && getLineman().LineHit(xy, t, 0, 0, 0, 0, line, snap);
  };
  h.poly = [](const TpolyXyValues& xy, int32_t t, const TpolyXyValues& poly) {
    return getLineman().PolyHit(xy, t, 0, 0, 0, 0, poly);
  };
  return h;
}
} // namespace

TshapeHits shapeHits = geometryShapeHits();
TexportHooks exportHooks;

TgobArray::TgobArray() : fhits(std::make_unique<ThitList>()) {}

TgobArray::~TgobArray() {
  // A drawing being freed reports nothing: its listeners may be gone already.
  onChanged = nullptr;
  onDelete = nullptr;
  onAdd = nullptr;
  onChangeArea = nullptr;
  onGetItem = nullptr;
  try {
    clear();
    fhits.reset();
    fileList.clear();
  } catch (const std::exception& e) {
    korvane::log(std::string("dra destroy: ") + e.what());
  }
}

void TgobArray::setChanged(bool value) {
  fchanged = value;
  if (value && onChanged) onChanged(this);
}

void TgobArray::freeIni() {
  fini.reset();
  if (!finiName.empty()) {
    if (madeOs(osFiles).FileExists(finiName)) std::remove(finiName.c_str());
    finiName.clear();
  }
}

void TgobArray::clear() {
  try {
    clearObjects();
  } catch (...) {
    errmsg(this, "The drawing's objects could not be freed");
  }
  try {
    x1 = y1 = x2 = y2 = 0;
    projectionDef.clear();
    version = 3.0;
    fhits->clear();
    fileList.clear();
    freeIni();
    if (fcolumns) fcolumns->reset();
  } catch (...) {
    errmsg(this, "The drawing could not be emptied");
  }
}

namespace {

// Frees the objects of a drawing that owns them, their slots going back to
// the pool a run at a time (as delete would return each).
void freeObjects(std::vector<Tgob*>& a) {
  constexpr size_t kRun = 256;
  void* run[kRun];
  size_t n = 0;
  for (Tgob*& ob : a) {
    if (!ob) continue;
    ob->~Tgob();
    run[n++] = ob;
    ob = nullptr;
    if (n == kRun) {
      Tgob::giveSlots(run, n);
      n = 0;
    }
  }
  Tgob::giveSlots(run, n);
}

} // namespace

void TgobArray::clearObjects() {
  if (owned) freeObjects(a);
  a.clear();
  flineRefs.reset();
  setChanged(true);
}

void TgobArray::clearObjectsButNotArray() {
  if (owned)
    freeObjects(a);
  else
    std::fill(a.begin(), a.end(), nullptr);
  setChanged(true);
}

void TgobArray::setlengthOfArray(int32_t n) {
  makeNotedLines();
  a.resize(size_t(std::max(n, 0)), nullptr);
  if (flineRefs && flineRefs->refs.size() > a.size()) flineRefs->refs.resize(a.size());
}

Tgob* TgobArray::getItem(int32_t index) {
  if (index < 0 || index >= getcount()) return nullptr;
  if (!a[size_t(index)] && flineRefs) makeLineRef(index);
  if (!a[size_t(index)] && onGetItem) {
    pendingIndex = index;
    onGetItem(this);
  }
  return index < getcount() ? a[size_t(index)] : nullptr;
}

Tcolumns& TgobArray::getColumns() {
  if (!fcolumns) fcolumns = std::make_unique<Tcolumns>();
  return *fcolumns;
}

void TgobArray::inheritColumns(TgobArray& source) {
  getColumns().assign(source.getColumns());
}

TZQini& TgobArray::getIni() {
  if (!fini) {
    finiName = madeOs(osFiles).tempfilename("ini");
    fini = std::make_unique<TZQini>(finiName);
  }
  return *fini;
}

// ---------------------------------------------------------------------------
Tgob* TgobArray::newGob(int32_t slot) {
  auto ob = std::make_unique<Tgob>();
  ob->uid = uint32_t(slot);
  ob->index = uint32_t(slot);
  ob->g = this;
  if (fcolumns && fcolumns->getcount() > 0) {
    TStrings& d = ob->getDataList();
    d.reserve(fcolumns->a.size());
    for (const Tcolumn* c : fcolumns->a) d.push_back(c ? c->default_ : std::string());
  }
  return ob.release();
}

int32_t TgobArray::placeNew(int32_t index) {
  makeNotedLines();
  if (index < 0) index = getcount();
  // The object is made before the slots grow and before an owned object in
  // the slot is freed: a failure leaves the slots as they were, never
  // holding a freed object.
  std::unique_ptr<Tgob> made(newGob(index));
  if (index >= getcount()) a.resize(size_t(index) + 1, nullptr);
  if (flineRefs && size_t(index) < flineRefs->refs.size())
    flineRefs->refs[size_t(index)].ob = nullptr;
  if (a[size_t(index)] && owned) delete a[size_t(index)];
  a[size_t(index)] = made.release();
  return index;
}

void TgobArray::fireAdd(Tgob* ob) {
  if (onAdd) onAdd(ob);
  setChanged(true);
}

int32_t TgobArray::add() {
  return add(-1);
}

int32_t TgobArray::add(int32_t index) {
  index = placeNew(index);
  fireAdd(a[size_t(index)]);
  return index;
}

int32_t TgobArray::add(int32_t type, const Txyvalues& points) {
  return add(-1, type, TpolyXyValues{points});
}

int32_t TgobArray::addPoint(double x, double y) {
  return add(o_point, Txyvalues{{x, y}});
}

int32_t TgobArray::add(int32_t type, const TpolyXyValues& parts) {
  return add(-1, type, parts);
}

int32_t TgobArray::add(int32_t index, int32_t type, const TpolyXyValues& parts) {
  index = placeNew(index);
  Tgob* ob = a[size_t(index)];
  ob->setType(type);
  ob->xy = parts;
  ob->updateBounds(true);
  fireAdd(ob);
  return index;
}

int32_t TgobArray::add(Tgob* ob) {
  makeNotedLines();
  a.push_back(ob);
  owned = false;
  const int32_t i = getcount() - 1;
  if (ob) {
    ob->index = uint32_t(i);
    ob->uid = uint32_t(i);
    if (parentOwned) ob->g = this;
  }
  setChanged(true);
  return i;
}

int32_t TgobArray::add(Tgob* ob, int32_t index) {
  if (index < 0) return -1;
  makeNotedLines();
  if (index >= getcount()) a.resize(size_t(index) + 1, nullptr);
  if (flineRefs && size_t(index) < flineRefs->refs.size())
    flineRefs->refs[size_t(index)].ob = nullptr;
  a[size_t(index)] = ob;
  owned = false;
  return index;
}

int32_t TgobArray::insert(int32_t index) {
  index = std::clamp(index, 0, getcount());
  makeAllLineRefs();
  // made first: a failure leaves the drawing as it was
  std::unique_ptr<Tgob> ob(newGob(index));
  a.insert(a.begin() + index, ob.get());
  ob.release();
  for (size_t i = size_t(index) + 1; i < a.size(); ++i)
    if (a[i]) a[i]->index = uint32_t(i);
  return index;
}

// ---------------------------------------------------------------------------
bool TgobArray::delete_(int32_t index) {
  if (index < 0 || index >= getcount()) return false;
  makeAllLineRefs();
  Tgob* ob = a[size_t(index)];
  // A slot not loaded yet is reported too (with no object) when objects load
  // on demand: the loader must drop that slot's record, or every later slot
  // would load its neighbour's.
  if (owned && (ob || onGetItem)) {
    pendingIndex = index;
    if (onDelete) onDelete(ob);
    delete ob;
  }
  a.erase(a.begin() + index);
  for (size_t i = size_t(index); i < a.size(); ++i)
    if (a[i]) a[i]->index = uint32_t(i);
  setChanged(true);
  return true;
}

void TgobArray::Exchange(int32_t i, int32_t j) {
  makeAllLineRefs();
  std::swap(a[size_t(i)], a[size_t(j)]);
  setChanged(true);
}

void TgobArray::MoveItem(int32_t from, int32_t to) {
  const int32_t n = getcount();
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return;
  makeAllLineRefs();
  Tgob* ob = a[size_t(from)];
  a.erase(a.begin() + from);
  a.insert(a.begin() + to, ob);
  for (int32_t i = std::min(from, to); i <= std::max(from, to); ++i)
    if (a[size_t(i)]) a[size_t(i)]->index = uint32_t(i);
  setChanged(true);
}

int32_t TgobArray::Bringtotop(int32_t i) {
  MoveItem(i, getcount() - 1);
  return getcount() - 1;
}

int32_t TgobArray::SendToBack(int32_t i) {
  MoveItem(i, 0);
  return 0;
}

int32_t TgobArray::UpOne(int32_t i) {
  MoveItem(i, i + 1);
  return i + 1;
}

int32_t TgobArray::BackOne(int32_t i) {
  MoveItem(i, i - 1);
  return i - 1;
}

int32_t TgobArray::IndexOf(const Tgob* ob) const {
  return IndexOf(ob, getcount());
}

int32_t TgobArray::IndexOf(const Tgob* ob, int32_t max) const {
  const int32_t n = std::min(max, getcount());
  for (int32_t i = 0; i < n; ++i)
    if (a[size_t(i)] == ob) return i;
  return -1;
}

int32_t TgobArray::IndexOfUid(uint32_t uid) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] && a[i]->uid == uid) return int32_t(i);
  return -1;
}

// ---------------------------------------------------------------------------
int32_t TgobArray::addColumn(const std::string& name, const std::string& def, int32_t type,
                             int32_t decimals) {
  Tcolumns& cols = getColumns();
  const int32_t old = cols.getcount();
  Tcolumn* c = cols.Add(type);
  c->name = name;
  c->decplaces = decimals;
  if (!def.empty()) c->default_ = def;
  for (Tgob* ob : a) {
    if (!ob) continue;
    TStrings& d = ob->getDataList();
    d.resize(size_t(old));
    d.push_back(def);
  }
  setChanged(true);
  return cols.getcount() - 1;
}

int32_t TgobArray::insertColumn(int32_t index, const std::string& name, const std::string& def,
                                int32_t type, int32_t decimals) {
  if (index < 0) return addColumn(name, def, type, decimals);
  Tcolumns& cols = getColumns();
  const int32_t old = cols.getcount();
  index = std::min(index, old);
  Tcolumn* c = cols.Insert(index, type);
  c->name = name;
  c->default_ = def;
  c->decplaces = decimals;
  for (Tgob* ob : a) {
    if (!ob) continue;
    TStrings& d = ob->getDataList();
    d.resize(size_t(old));
    d.insert(d.begin() + index, def);
  }
  setChanged(true);
  return index;
}

void TgobArray::DeleteColumn(int32_t index) {
  getColumns().Delete(index);
  for (Tgob* ob : a)
    if (ob && ob->fdataList && index < int32_t(ob->fdataList->size()))
      ob->fdataList->erase(ob->fdataList->begin() + index);
  setChanged(true);
}

void TgobArray::DeleteColumns(const TiList& indexes) {
  if (indexes.empty()) return;
  TiList sorted = indexes;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (Tgob* ob : a) {
    if (!ob || !ob->fdataList) continue;
    for (size_t k = sorted.size(); k-- > 0;)
      if (sorted[k] >= 0 && sorted[k] < int32_t(ob->fdataList->size()))
        ob->fdataList->erase(ob->fdataList->begin() + sorted[k]);
  }
  Tcolumns& cols = getColumns();
  for (size_t k = sorted.size(); k-- > 0;)
    if (sorted[k] >= 0 && sorted[k] < cols.getcount()) cols.Delete(sorted[k]);
}

void TgobArray::DeleteAllColumns() {
  if (fcolumns) {
    auto keep = std::move(fcolumns->onDelete);
    fcolumns->clear();
    fcolumns->onDelete = std::move(keep);
  }
  for (Tgob* ob : a)
    if (ob && ob->fdataList) ob->fdataList->clear();
  setChanged(true);
}

void TgobArray::swapColumns(int32_t i, int32_t j) {
  getColumns().Swap(i, j);
  const size_t need = size_t(std::max(i, j)) + 1;
  for (Tgob* ob : a) {
    if (!ob) continue;
    TStrings& d = ob->getDataList();
    if (d.size() < need) d.resize(need);
    std::swap(d[size_t(i)], d[size_t(j)]);
  }
  setChanged(true);
}

// ---------------------------------------------------------------------------
namespace {

// Copies the objects of `source` that `take` accepts into `target`, which
// has been cleared; returns nothing.
void copyObjects(TgobArray& target, TgobArray& source, const std::function<bool(Tgob&)>& take) {
  target.getColumns().assign(source.getColumns());
  source.makeNotedLines();
  const int32_t n = source.getcount();
  target.a.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    Tgob* s = source.getItem(i);
    if (!s || !take(*s)) continue;
    const int32_t slot = target.getcount();
    auto ob = std::make_unique<Tgob>();
    ob->uid = uint32_t(slot);
    ob->index = uint32_t(slot);
    ob->g = &target;
    ob->assign(*s);
    target.a.push_back(ob.get());
    ob.release();
  }
  target.projectionDef = source.projectionDef;
  target.highestDataId = source.highestDataId;
  target.version = source.version;
}

} // namespace

void TgobArray::copy(TgobArray& source, bool selectionOnly) {
  if (&source == this) return;
  clear();
  copyObjects(*this, source, [&](Tgob& s) { return !selectionOnly || s.state == gob_select; });
  if (selectionOnly) {
    updateBounds();
  } else {
    x1 = source.x1;
    y1 = source.y1;
    x2 = source.x2;
    y2 = source.y2;
  }
}

void TgobArray::copy(TgobArray& source, const TiList& indexes) {
  if (&source == this) return;
  clear();
  copyObjects(*this, source, [&](Tgob& s) {
    return std::find(indexes.begin(), indexes.end(), int32_t(s.index)) != indexes.end();
  });
  updateBounds();
}

void TgobArray::copy(TgobArray& source, const TtypeSet& types) {
  if (&source == this) return;
  clear();
  copyObjects(*this, source, [&](Tgob& s) { return types.test(size_t(s.fobtype)); });
  updateBounds();
}

void TgobArray::append(TgobArray& source, bool appendData, bool selectionOnly) {
  if (&source == this) return;
  makeNotedLines();
  source.makeNotedLines();
  Tcolumns& cols = getColumns();
  Tcolumns& scols = source.getColumns();
  if (appendData)
    for (const Tcolumn* c : scols.a)
      if (c && cols.indexOf(c->name) < 0) cols.Add(c->fttype)->assign(*c);
  // source column of each of this drawing's columns; -1 none
  TiList map;
  for (const Tcolumn* c : cols.a) map.push_back(c ? scols.indexOf(c->name) : -1);
  const int32_t n = source.getcount();
  for (int32_t i = 0; i < n; ++i) {
    Tgob* s = source.getItem(i);
    if (!s || (selectionOnly && s->state != gob_select)) continue;
    const int32_t slot = getcount();
    auto ob = std::make_unique<Tgob>();
    ob->uid = uint32_t(slot);
    ob->index = uint32_t(slot);
    ob->assign(*s); // before g is set: the type hands out no data id here
    ob->g = this;
    ++highestDataId;
    ob->dataid = highestDataId;
    // each value as its column shows it (Tgob::getcol); an empty value
    // stays empty, where a real column would show it as 0
    TStrings values;
    for (int32_t m : map) {
      if (m >= 0 && s->isnull(m)) {
        values.emplace_back(nullValue);
        continue;
      }
      const bool empty =
          m < 0 || size_t(m) >= s->fdataList.size() ||
          s->fdataList.at(size_t(m)).find_first_not_of(' ') == std::string_view::npos;
      values.push_back(empty ? std::string() : s->getcol(m));
    }
    ob->getDataList() = std::move(values);
    a.push_back(ob.get());
    ob.release();
  }
  updateBounds();
  setChanged(true);
}

// ---------------------------------------------------------------------------
void TgobArray::updateBounds(bool positiveOnly) {
  if (ignoreUpdateBounds) return;
  x1 = y1 = x2 = y2 = 0;
  bool any = false;
  // Empty slots are skipped, never removed: objects of a drawing read on
  // demand keep the slots their reader fills.
  for (size_t i = a.size(); i-- > 0;) {
    Tgob* ob = a[i];
    if (!ob) continue;
    const bool hasPoint =
        std::any_of(ob->xy.begin(), ob->xy.end(), [](const Txyvalues& p) { return !p.empty(); }) ||
        std::any_of(ob->polyxy.begin(), ob->polyxy.end(), [](const TpolyXyValues& p) {
          return std::any_of(p.begin(), p.end(), [](const Txyvalues& r) { return !r.empty(); });
        });
    if (!hasPoint) continue;
    if (positiveOnly && !(ob->x1 > 0 && ob->y1 > 0)) continue;
    if (!any) {
      x1 = ob->x1;
      y1 = ob->y1;
      x2 = ob->x2;
      y2 = ob->y2;
      any = true;
    } else {
      x1 = std::min(x1, ob->x1);
      y1 = std::min(y1, ob->y1);
      x2 = std::max(x2, ob->x2);
      y2 = std::max(y2, ob->y2);
    }
  }
  // The slots not made yet count with the box their parts had when added.
  if (flineRefs && flineRefs->any && (!positiveOnly || (flineRefs->x1 > 0 && flineRefs->y1 > 0))) {
    const TlineRefs& r = *flineRefs;
    if (!any) {
      x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
    } else {
      x1 = std::min(x1, r.x1), y1 = std::min(y1, r.y1);
      x2 = std::max(x2, r.x2), y2 = std::max(y2, r.y2);
    }
  }
}

void TgobArray::repairBounds() {
  for (Tgob* ob : a)
    if (ob) ob->updateBounds(true);
  updateBounds();
}

bool TgobArray::inView(int32_t index, double vx1, double vy1, double vx2, double vy2) {
  Tgob* ob = a[size_t(index)];
  if (!ob || ob->state == gob_hidden) return false;
  return ob->x1 <= std::max(vx1, vx2) && ob->x2 >= std::min(vx1, vx2) &&
         ob->y1 <= std::max(vy1, vy2) && ob->y2 >= std::min(vy1, vy2);
}

void TgobArray::ChangeArea(int32_t index) {
  Tgob* ob = a[size_t(index)];
  if (!ob) return;
  ob->fmeasure = 0;
  if (onChangeArea) onChangeArea(ob);
}

// ---------------------------------------------------------------------------
TfileList* TgobArray::filesOf(int32_t index) {
  if (index < 0) return &fileList;
  if (index >= getcount() || !a[size_t(index)]) return nullptr;
  return &a[size_t(index)]->attachments;
}

int32_t TgobArray::FindFile(int32_t index, const std::string& filename) {
  TfileList* l = filesOf(index);
  if (!l) return -1;
  for (size_t i = 0; i < l->size(); ++i)
    if ((*l)[i].second && (*l)[i].second->original == filename) return int32_t(i);
  return -1;
}

std::string TgobArray::FindOrAddFile(int32_t index, const std::string& filename,
                                     bool updateIfExists) {
  TfileList* l = filesOf(index);
  if (!l) return "";
  Tos& o = createOs();
  const int32_t i = FindFile(index, filename);
  if (i >= 0) {
    auto& item = (*l)[size_t(i)];
    if (updateIfExists && o.copyfile(filename, item.first))
      item.second->size = o.getfilesize(filename);
    return item.first;
  }
  const std::string copy = o.tempfilename(o.ExtractFileExt(filename));
  if (copy.empty() || !o.copyfile(filename, copy)) {
    seterr("attach file failed: " + filename);
    return "";
  }
  auto img = std::make_unique<TfileImage>();
  img->original = filename;
  img->size = o.getfilesize(filename);
  l->emplace_back(copy, std::move(img));
  setChanged(true);
  return copy;
}

void TgobArray::deleteAttachment(int32_t index, const std::string& filename) {
  const int32_t i = FindFile(index, filename);
  if (i < 0) return;
  TfileList* l = filesOf(index);
  l->erase(l->begin() + i);
  setChanged(true);
}

void TgobArray::ListAttachments(int32_t index, TStrings& list) {
  list.clear();
  if (TfileList* l = filesOf(index))
    for (const auto& item : *l)
      if (item.second) list.push_back(item.second->original);
}

} // namespace korvane
