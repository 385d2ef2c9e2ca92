// The style library (r_microStyle.h): construction with the four defaults,
// uids, adding, inserting, deleting, moving, finding, listing and sorting
// styles, the temporary line styles, copying property groups and the
// propagation of edited styles to the objects linked to them.
#include <algorithm>
#include <random>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "platform/core/pl_random.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_internal.h"
#include "styles/r_styleCodes.h"

namespace korvane {

TmicroLibrary* projectStyles = nullptr;
std::string projectStylefile;

namespace ms_internal {

uint32_t drawUid(int32_t obType) {
  // One generator for the whole unit, seeded once: seeding from the clock on
  // every call would hand one uid to all styles made within a clock tick.
  static std::mt19937 gen{uint32_t(platform::randomWord())};
  std::uniform_int_distribution<uint32_t> d(0, 999999997u);
  // A multiple of 10,000 is a built-in style's uid, left out of every list:
  // a new style given one would never be shown.
  uint32_t uid = 0;
  do uid = d(gen) + 1 + uidBlockStart(obType);
  while (uid % 10000 == 0);
  return uid;
}

} // namespace ms_internal

namespace {

bool mlStartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Replaces the pairs whose dotted name begins with prefix by the source's.
void mlCopyGroup(TmicroLibrary& lib, const TmicroLibraryItem& source, const std::string& prefix,
                 int32_t onlyType) {
  Tpoints taken;
  for (const TPoint& p : source.codes) {
    const std::string n = codeToStr(p.x);
    if (!n.empty() && mlStartsWith(n, prefix)) taken.push_back(p);
  }
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    TmicroLibraryItem* s = lib.getItem(i);
    if (s == &source || s->flag != 1) continue;
    if (onlyType >= 0 && s->obtype != onlyType) continue;
    Tpoints kept;
    for (const TPoint& p : s->codes) {
      const std::string n = codeToStr(p.x);
      if (n.empty() || !mlStartsWith(n, prefix)) kept.push_back(p);
    }
    kept.insert(kept.end(), taken.begin(), taken.end());
    s->codes = std::move(kept);
  }
}

} // namespace

TmicroLibrary::TmicroLibrary(const std::string& filename, TmicroStyle* engine) : ms(engine) {
  static const int32_t types[4] = {o_polyGon, o_line, o_point, o_text};
  Tos& o = createOs();
  for (int32_t i = 0; i < 4; ++i) {
    auto s = makeItem(types[i]);
    s->uid = uint32_t(i) * uidBlock;
    s->UserStyleNum = -1;
    s->name = o.wd("styles", "global default") + " " + o.wd("styles", ObTypeStr(types[i]));
    a.push_back(std::move(s));
  }
  tempMli = makeItem(o_line);
  intStyleSetSymbols = std::make_unique<TcustomSymbols>();
  if (!filename.empty()) loadfromfile(filename);
}

TmicroLibrary::~TmicroLibrary() = default;

std::unique_ptr<TmicroLibraryItem> TmicroLibrary::makeItem(int32_t type) const {
  auto s = std::make_unique<TmicroLibraryItem>();
  s->ms = ms;
  s->obtype = type;
  return s;
}

int32_t TmicroLibrary::IndexOf(const TmicroLibraryItem* item) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == item) return int32_t(i);
  return -1;
}

int32_t TmicroLibrary::add(int32_t type) {
  auto s = makeItem(type);
  uint32_t uid = 0;
  checkUid(uid, type);
  s->uid = uid;
  if (defaultLegendItemHeight > 0) s->heightmm = defaultLegendItemHeight;
  if (type == o_point) s->setvalue(8101, 1);
  a.push_back(std::move(s));
  changed = true;
  return int32_t(a.size()) - 1;
}

int32_t TmicroLibrary::add() {
  auto s = makeItem(0);
  if (defaultLegendItemHeight > 0) s->heightmm = defaultLegendItemHeight;
  a.push_back(std::move(s));
  changed = true;
  return int32_t(a.size()) - 1;
}

int32_t TmicroLibrary::insert(int32_t position, int32_t type) {
  auto s = makeItem(type);
  uint32_t uid = 0;
  checkUid(uid, type);
  s->uid = uid;
  if (type == o_point) s->setvalue(8101, 1);
  position = std::clamp(position, 0, getcount());
  a.insert(a.begin() + position, std::move(s));
  return position;
}

void TmicroLibrary::insert(int32_t position, const TmicroArray& sel, bool newUids) {
  for (int32_t i = 0; i < sel.getcount(); ++i) {
    const TmicroLibraryItem* src = sel.getItem(i);
    const int32_t at = position < 0 ? add(src->obtype) : insert(position + i, src->obtype);
    TmicroLibraryItem* s = getItem(at);
    s->assign(*src);
    if (!newUids) s->uid = src->uid;
  }
}

void TmicroLibrary::delete_(int32_t position) {
  a.erase(a.begin() + position);
  changed = true;
}

std::unique_ptr<TmicroLibraryItem> TmicroLibrary::remove(int32_t position) {
  auto s = std::move(a[size_t(position)]);
  a.erase(a.begin() + position);
  return s;
}

std::unique_ptr<TmicroLibraryItem> TmicroLibrary::remove(TmicroLibraryItem* item) {
  const int32_t at = IndexOf(item);
  return at < 0 ? nullptr : remove(at);
}

void TmicroLibrary::delete_(TmicroLibraryItem* item) {
  const int32_t at = IndexOf(item);
  if (at >= 0) delete_(at);
}

void TmicroLibrary::exchange(int32_t i, int32_t j) {
  std::swap(a[size_t(i)], a[size_t(j)]);
  changed = true;
}

void TmicroLibrary::exchange(TmicroLibraryItem* s1, TmicroLibraryItem* s2) {
  const int32_t i = IndexOf(s1), j = IndexOf(s2);
  if (i >= 0 && j >= 0) std::swap(a[size_t(i)], a[size_t(j)]);
}

void TmicroLibrary::clearDefaults() {
  for (int32_t i = getcount() - 1; i >= 0; --i)
    if (a[size_t(i)]->uid % uidBlock == 0) a.erase(a.begin() + i);
}

void TmicroLibrary::resetLegend() {
  legColumnWidth = 70;
  legPatchWidth = 20;
  legFont = "Arial";
  legFontSize = 2.5;
  legTitleBold = legTitleItalic = false;
  legTitleColour = 0;
  legTitle.clear();
  legTitleSize = 3.5;
  legTitleFont = "Arial";
  legSpace = 0;
}

void TmicroLibrary::freeFrom(size_t first) {
  if (a.size() > first) a.erase(a.begin() + std::ptrdiff_t(first), a.end());
}

void TmicroLibrary::clear() {
  resetLegend();
  if (a.empty()) return;
  freeFrom(withDefaults() ? 4 : 0);
  intStyleSetSymbols->clear();
  symbolsFile.clear();
  symbolsOption = symbols_system;
}

void TmicroLibrary::clearAll() {
  a.clear();
  resetLegend();
}

void TmicroLibrary::assign(const TmicroLibrary& src) {
  if (&src == this) return;
  legColumnWidth = src.legColumnWidth;
  legPatchWidth = src.legPatchWidth;
  legFont = src.legFont;
  legFontSize = src.legFontSize;
  legTitleBold = src.legTitleBold;
  legTitleItalic = src.legTitleItalic;
  legTitleColour = src.legTitleColour;
  legTitle = src.legTitle;
  legTitleSize = src.legTitleSize;
  legTitleFont = src.legTitleFont;
  legSpace = src.legSpace;
  defaultLegendItemHeight = src.defaultLegendItemHeight;
  suppresslegendLabels = src.suppresslegendLabels;
  freeFrom(withDefaults() ? 4 : 0);
  for (int32_t i = src.withDefaults() ? 4 : 0; i < src.getcount(); ++i) {
    const TmicroLibraryItem* s = src.getItem(i);
    getItem(add(s->obtype))->assign(*s);
  }
}

TcustomSymbols* TmicroLibrary::getSSS() {
  switch (symbolsOption) {
  case symbols_internal:
    return intStyleSetSymbols.get();
  case symbols_system:
    return &getCustomSymbols();
  case symbols_file:
    if (!extStyleSetSymbols) {
      extStyleSetSymbols = std::make_unique<TcustomSymbols>();
      extStyleSetSymbols->loadFromFile(symbolsFile);
      extStyleSetSymbols->readonly = true;
    }
    return extStyleSetSymbols.get();
  default:
    return nullptr;
  }
}

void TmicroLibrary::checkUid(uint32_t& uid, int32_t type) const {
  if (uid != 0 && find(uid) < 0) return;
  do uid = ms_internal::drawUid(type);
  while (find(uid) >= 0);
}

int32_t TmicroLibrary::find(uint32_t uid) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->uid == uid) return int32_t(i);
  return -1;
}

int32_t TmicroLibrary::find(int32_t type, uint32_t uid) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->uid == uid && a[i]->obtype == type) return int32_t(i);
  return -1;
}

int32_t TmicroLibrary::findOrDefault(uint32_t uid) const {
  const int32_t at = find(uid);
  return at >= 0 ? at : find(uid / uidBlock * uidBlock);
}

int32_t TmicroLibrary::findOrDefault(int32_t type, uint32_t uid) const {
  const int32_t at = find(type, uid);
  if (at >= 0) return at;
  switch (type) {
  case o_point:
    return 2;
  case o_line:
    return 1;
  case o_polyGon:
    return 0;
  case o_text:
    return 3;
  default:
    return -1;
  }
}

int32_t TmicroLibrary::find(const std::string& name) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->name == name) return int32_t(i);
  return -1;
}

int32_t TmicroLibrary::find(const std::string& name, int32_t type) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->name == name && a[i]->obtype == type) return int32_t(i);
  return -1;
}

int32_t TmicroLibrary::findFromStyleNumber(int32_t type, int32_t number) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->obtype == type && a[i]->UserStyleNum % 10000 == number % 10000) return int32_t(i);
  return -1;
}

void TstyleNumberIndex::make(const TmicroLibrary& lib) {
  first.clear();
  first.reserve(size_t(lib.getcount()));
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    const TmicroLibraryItem& item = *lib.getItem(i);
    first.emplace_back(key(item.obtype, item.UserStyleNum), i);
  }
  // By key, the lowest index first; then one entry per key.
  std::sort(first.begin(), first.end());
  first.erase(std::unique(first.begin(), first.end(),
                          [](const auto& x, const auto& y) { return x.first == y.first; }),
              first.end());
}

int32_t TstyleNumberIndex::find(int32_t type, int32_t number) const {
  const uint64_t k = key(type, number);
  auto at = std::lower_bound(first.begin(), first.end(), k,
                             [](const auto& e, uint64_t v) { return e.first < v; });
  return at != first.end() && at->first == k ? at->second : -1;
}

int32_t TmicroLibrary::findFromStyleNumber(int32_t number) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i]->UserStyleNum == number) return int32_t(i);
  return -1;
}

TmicroLibraryItem* TmicroLibrary::defaultStyle(int32_t type, int32_t number) {
  int32_t at;
  switch (type) {
  case o_polyGon:
    at = 0;
    break;
  case o_point:
    at = 2;
    break;
  case o_text:
    at = 3;
    break;
  case o_line:
    at = 1;
    break;
  default:
    return nullptr;
  }
  if (type != o_line || number <= 0) return at < getcount() ? getItem(at) : nullptr;
  // Widths, dashes and gaps in hundredths of a millimetre.
  static const int32_t table[5][4] = {
      {60, -1, -1, -1}, {40, 21, 100, 50}, {30, 21, 150, 60}, {20, 21, 50, 50}, {10, 21, 50, 100}};
  TmicroLibraryItem& t = *tempMli;
  t.codes.clear();
  t.obtype = o_line;
  if (number <= 5) {
    const int32_t* row = table[number - 1];
    t.setvalue(10001, row[0]);
    if (row[1] >= 0) {
      t.setvalue(10000, row[1]);
      t.setvalue(10002, row[2]);
      t.setvalue(10003, row[3]);
    }
  }
  return &t;
}

void TmicroLibrary::loadList(int32_t type, TstyleList& list) {
  list.clear();
  for (auto& s : a)
    if (s->obtype == type) list.push_back({s->name, s.get()});
  if (list.empty()) {
    TmicroLibraryItem* s = getItem(add(type));
    list.push_back({s->name, s});
  }
}

void TmicroLibrary::loadList(int32_t type, const std::string& filter, int32_t min, int32_t max,
                             TstyleList& list) {
  loadList(type, filter, min, max, false, list);
}

void TmicroLibrary::loadList(int32_t type, const std::string& filter, int32_t min, int32_t max,
                             bool withDefault, TstyleList& list) {
  list.clear();
  createOs();
  auto addDefaults = [&] {
    for (auto& s : a)
      if (s->obtype == type && s->isDefault()) list.push_back({s->name, s.get()});
  };
  if (withDefault && filter.empty() && min == 0 && max == 9999) addDefaults();
  const std::string f = osText().FoldCase(filter);
  for (auto& s : a) {
    if (s->obtype != type || s->UserStyleNum < min || s->UserStyleNum > max) continue;
    if (!f.empty() && osText().FoldCase(s->name).find(f) == std::string::npos) continue;
    list.push_back({s->name, s.get()});
  }
  if (list.empty()) addDefaults();
}

namespace {

void mlSortBy(TmicroLibrary& lib, int32_t type, bool byNumber) {
  std::vector<size_t> pos;
  std::vector<std::pair<std::string, std::unique_ptr<TmicroLibraryItem>>> keyed;
  for (size_t i = 0; i < size_t(lib.getcount()); ++i) {
    TmicroLibraryItem* s = lib.a[i].get();
    if (s->obtype != type || s->isDefault()) continue;
    std::string key = s->name;
    if (byNumber) {
      key = std::to_string(std::max(s->UserStyleNum, 0));
      if (key.size() < 5) key.insert(0, 5 - key.size(), '0');
    }
    pos.push_back(i);
    keyed.emplace_back(std::move(key), std::move(lib.a[i]));
  }
  createOs();
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    return osText().CompareText(x.first, y.first) < 0;
  });
  for (size_t k = 0; k < pos.size(); ++k) lib.a[pos[k]] = std::move(keyed[k].second);
}

} // namespace

void TmicroLibrary::sort(int32_t type) {
  mlSortBy(*this, type, false);
}
void TmicroLibrary::sortByStyleNumber(int32_t type) {
  mlSortBy(*this, type, true);
}

void TmicroLibrary::setAllLabels(const TmicroLibraryItem& s) {
  mlCopyGroup(*this, s, "caption", -1);
}
void TmicroLibrary::setAllLines(const TmicroLibraryItem& s) {
  mlCopyGroup(*this, s, "line.", o_line);
}
void TmicroLibrary::setAllBorders(const TmicroLibraryItem& s) {
  mlCopyGroup(*this, s, "line.", o_polyGon);
}

void TmicroLibrary::updateInternalStyles(TgobArray& objects) {
  if (a.empty() || !changed) return;
  std::vector<std::pair<uint32_t, TmicroLibraryItem*>> edited;
  for (auto& s : a)
    if (s->changed) {
      edited.emplace_back(s->uid, s.get());
      s->changed = false;
    }
  for (int32_t i = 0; i < objects.getcount(); ++i) {
    Tgob* ob = objects.getItem(i);
    if (!ob) continue;
    uint32_t link = uint32_t(getStyleValue(ob->microstyle, style_predefined, 0));
    if (link == 0) link = uint32_t(getStyleValue(ob->microstyle, style_waspredefined, 0));
    if (link == 0) continue;
    for (const auto& [uid, s] : edited) {
      if (uid != link || s->obtype != ob->fobtype) continue;
      for (const TPoint& p : s->codes) ob->updateStyle(p.x, p.y);
      break;
    }
  }
  changed = false;
}

void TmicroLibrary::updateLegend() {
  if (fname.empty() || a.empty()) return;
  Tos& o = createOs();
  const double own = o.FileLastModified(fname);
  std::unique_ptr<TmicroLibrary> temp;
  std::string tempFile;
  for (size_t i = 0; i < a.size(); ++i) {
    TmicroLibraryItem& s = *a[i];
    if (!s.legAutoUpdate || !o.FileExists(s.legStylefile)) continue;
    const std::string file = s.legStylefile;
    const bool isProject = !projectStylefile.empty() && file == projectStylefile;
    if (!isProject && file != tempFile && !(o.FileLastModified(file) > own)) continue;
    const std::string keptName = s.legName, keptLabel = s.legLabel;
    const double keptHeight = s.heightmm, keptGap = s.legGap;
    const int32_t keptBorder = s.legBorder;
    const bool keptLine = s.withLine, keptBreak = s.withBreak;
    const TmicroLibraryItem* src = nullptr;
    if (isProject) {
      if (projectStyles) {
        const int32_t at = projectStyles->find(s.obtype, s.uid);
        if (at >= 0) src = projectStyles->getItem(at);
      }
    } else {
      if (file != tempFile) {
        temp = std::make_unique<TmicroLibrary>(std::string(), ms);
        temp->loadfromfile(file);
        tempFile = file;
      }
      const int32_t at = temp->find(s.uid);
      if (at >= 0) src = temp->getItem(at);
    }
    if (src && src != &s) {
      s.assign(*src);
      s.legStylefile = file;
      s.legAutoUpdate = true;
    }
    s.legName = keptName;
    s.legLabel = keptLabel;
    s.heightmm = keptHeight;
    s.legGap = keptGap;
    s.legBorder = keptBorder;
    s.withLine = keptLine;
    s.withBreak = keptBreak;
  }
}

} // namespace korvane
