// Legacy style sets: Tstylerec's lines, Tstylesetrec's reader and writers,
// numbering, editing by uid, selection and resolution through "based on".
#include "styles/legacy/r_legacyStyleSet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_set>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_random.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/bmp_header.h"
#include "platform/imaging/image_codec.h"
#include "styles/legacy/r_legacyExchange.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyVocab.h"
#include "platform/core/text_case.h"

namespace korvane::r_style {

namespace {

std::string setTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string setKey(const std::string& line) {
  return setTrim(line.substr(0, line.find('=')));
}

// A whole decimal number; false for anything else.
bool setNumber(const std::string& s, int64_t& v) {
  const std::string t = setTrim(s);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Whether the key of a line (trimmed, case ignored) is lowerKey, which is in
// lower case; nothing is copied, as every lookup of a style runs through it.
bool setKeyIs(const std::string& line, const std::string& lowerKey) {
  size_t a = 0, b = line.find('=');
  if (b == std::string::npos) b = line.size();
  while (a < b && (line[a] == ' ' || line[a] == '\t')) ++a;
  while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t')) --b;
  if (b - a != lowerKey.size()) return false;
  for (size_t i = 0; i < lowerKey.size(); ++i)
    if (asciiFold(line[a + i]) != lowerKey[i]) return false;
  return true;
}

int64_t setNumberOr0(const std::string& s) {
  int64_t v = 0;
  return setNumber(s, v) ? v : 0;
}

constexpr int32_t kMaxBitmapSide = 8192;

// A bitmap of the [bitmaps] text: an even number of hexadecimal digits
// holding a BMP stream whose sides are 1 to 8,192 pixels and whose header
// sizes fit its bytes. None, cause in why, otherwise; nothing larger than
// the bytes claim is allocated before the checks.
std::unique_ptr<TdibSection> setDecodeBitmap(const std::string& hex, std::string& why) {
  if (hex.size() % 2) {
    why = "odd number of hexadecimal digits";
    return nullptr;
  }
  std::vector<uint8_t> bytes(hex.size() / 2);
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      why = "not hexadecimal";
      return nullptr;
    }
    bytes[i] = uint8_t(hi * 16 + lo);
  }
  TbmpHeaders h;
  if (bytes.size() < kBmpHeadersBytes || !readBmpHeaders(bytes.data(), bytes.size(), h)) {
    why = "not a BMP stream";
    return nullptr;
  }
  const int64_t w = h.width, ht = h.height < 0 ? -int64_t(h.height) : int64_t(h.height);
  if (w < 1 || ht < 1 || w > kMaxBitmapSide || ht > kMaxBitmapSide) {
    why = "bitmap sides outside 1 to 8192 pixels";
    return nullptr;
  }
  const int64_t rowBytes = (w * std::max<int64_t>(h.bitCount, 1) + 31) / 32 * 4;
  if (h.pixelOffset >= bytes.size() ||
      (h.compression == 0 && int64_t(h.pixelOffset) + rowBytes * ht > int64_t(bytes.size()))) {
    why = "bitmap header sizes past its bytes";
    return nullptr;
  }
  TimageReadOptions o;
  o.maxPixels = int64_t(kMaxBitmapSide) * kMaxBitmapSide;
  auto bm = std::make_unique<TdibSection>();
  if (!readImageMemory(bytes.data(), bytes.size(), *bm, &o)) {
    why = "BMP stream not readable";
    return nullptr;
  }
  return bm;
}

void setAddOnce(TStrings& list, const std::string& s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

} // namespace

int32_t typeFromUid(int64_t uid) {
  switch (uid / 10000) {
  case 1:
    return 2;
  case 2:
    return 1;
  case 3:
    return 20;
  case 4:
    return 17;
  default:
    return 6;
  }
}

int32_t uidBase(int32_t obType) {
  switch (obType) {
  case 6:
    return 0;
  case 2:
    return 10000;
  case 1:
    return 20000;
  case 20:
    return 30000;
  case 17:
    return 40000;
  case 14:
    return 50000;
  case 15:
    return 60000;
  default:
    return 70000;
  }
}

// ---------------------------------------------------------------------------
std::string Tstylerec::read(const std::string& key) const {
  const std::string k = asciiLower(key);
  for (const std::string& line : a)
    if (setKeyIs(line, k)) {
      const size_t eq = line.find('=');
      return eq == std::string::npos ? std::string() : setTrim(line.substr(eq + 1));
    }
  return {};
}

void Tstylerec::write(const std::string& key, const std::string& value) {
  const std::string k = asciiLower(key);
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(setKey(a[i])) == k) {
      if (value.empty())
        a.erase(a.begin() + std::ptrdiff_t(i));
      else
        a[i] = key + "=" + value;
      doChange();
      return;
    }
  if (value.empty()) return;
  a.push_back(key + "=" + value);
  doChange();
}

void Tstylerec::assign(const Tstylerec& sr) {
  preview.reset();
  obType = sr.obType;
  if (obType == 17) globalUid = sr.globalUid;
  a = sr.a;
  if (sr.preview) preview = std::make_shared<TdibSection>(*sr.preview);
}

Tstylerec::Tstylerec(Tstylesetrec* ssr) : fssr(ssr) {
  if (ssr) onChange = [ssr](Tstylerec*) { ssr->doChange(); };
}

void Tstylerec::doChange() {
  preview.reset();
  if (onChange) onChange(this);
}

const TdibSection* Tstylerec::getPreview() {
  if (!preview) refreshPreview();
  return preview.get();
}

void Tstylerec::refreshPreview() {
  styleman().UpdatePreview(this);
}

// ---------------------------------------------------------------------------
Tstylesetrec::Tstylesetrec() : gen(uint32_t(platform::randomWord())) {}

Tstylesetrec::Tstylesetrec(const std::string& filename) : Tstylesetrec() {
  loadFromFile(filename);
  styleSetMan().doCreate(this, filename);
}

Tstylesetrec::Tstylesetrec(TZQini* ini, bool allowEmpty_) : Tstylesetrec() {
  allowEmpty = allowEmpty_;
  if (!ini) return;
  const std::string name = ini->filename().empty() ? ini->source() : ini->filename();
  if (allowEmpty && !ini->sectionExists("styles"))
    fname = name;
  else
    loadFromFile(*ini);
  styleSetMan().doCreate(this, name);
}

Tstylesetrec::~Tstylesetrec() {
  styleSetMan().doDestroy(this);
  if (changed && !fname.empty() && !savetofile(fname)) log("style set not written back: " + ferr);
}

Tstylerec* Tstylesetrec::getrec(int32_t index) const {
  return index >= 0 && index < getcount() ? list[size_t(index)].get() : nullptr;
}

uint32_t Tstylesetrec::newGlobalUid() {
  std::unordered_set<uint32_t> held;
  for (const auto& s : list) held.insert(s->globalUid);
  std::uniform_int_distribution<uint32_t> d(0, 1999999999u);
  for (;;) {
    const uint32_t v = 100000u + d(gen);
    if (!held.count(v)) return v;
  }
}

Tstylerec* Tstylesetrec::appendStyle(const std::string& uid, int32_t obType) {
  auto s = std::make_unique<Tstylerec>(this);
  s->uid = uid;
  s->obType = obType;
  const bool indexed = fuidIndexed == list.size();
  list.push_back(std::move(s));
  if (indexed) {
    fuidIndex.emplace(uid, getcount() - 1);
    fuidIndexed = list.size();
  }
  return list.back().get();
}

void Tstylesetrec::noteKey(const std::string& uid, const std::string& key) {
  if (key.rfind("data", 0) == 0) {
    const size_t dot = key.find('.');
    if (dot != std::string::npos) setAddOnce(customFields, key.substr(dot + 1));
  }
  if (key == "caption.symbol.type") setAddOnce(fCapSymb, uid);
}

bool Tstylesetrec::loadFromFile(const std::string& filename) {
  if (filename.empty()) {
    // The program's default styles, else those of the program settings file;
    // the set keeps no name, so it is never written back.
    const std::string defaults = osFiles().basedir() + "default styles.ZQstyles";
    const bool ok =
        osFiles().FileExists(defaults) ? loadFromFile(defaults) : loadFromFile(settings());
    fname.clear();
    return ok;
  }
  TZQini ini(filename, true);
  if (!ini.valid && !ini.err().empty()) {
    ferr = ini.err();
    fname = filename;
    return false;
  }
  const bool ok = loadFromFile(ini);
  fname = filename;
  return ok;
}

bool Tstylesetrec::loadFromFile(TZQini& ini) {
  polystyleID = "0", linestyleID = "10000", pointstyleID = "20000", textstyleID = "30000";
  fname = ini.filename().empty() ? ini.source() : ini.filename();
  if (!ini.sectionExists("styles")) return true;
  list.clear();
  fuidIndexed = SIZE_MAX;
  customFields.clear();
  fCapSymb.clear();
  if (ini.sectionExists("bitmaps")) {
    TStrings bmLines;
    ini.ReadSectionWithValues("bitmaps", bmLines);
    for (const std::string& line : bmLines) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = setTrim(line.substr(0, eq)), hex = setTrim(line.substr(eq + 1));
      if (hex.empty()) continue;
      bool held = false;
      for (const Tbitmap& b : fBitmaps)
        if (asciiLower(b.name) == asciiLower(name)) held = true;
      if (held) continue;
      std::string why;
      std::unique_ptr<TdibSection> bm = setDecodeBitmap(hex, why);
      if (!bm) {
        log("style set bitmap \"" + name + "\" left out: " + why);
        continue;
      }
      fBitmaps.push_back({name, std::move(bm)});
    }
  }
  TStrings lines;
  ini.ReadSectionWithValues("styles", lines);
  // Files written on Windows hold their names in Windows-1252: a line that is
  // not UTF-8 is read in that code page.
  // A mark of UTF-8 may stand after blanks, or more than once; the line is
  // taken from its first other character, so that it reads back the same
  // once written without them.
  for (std::string& line : lines)
    if (std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
      bool marked = false;
      for (;;) {
        line = setTrim(line);
        if (line.rfind("\xEF\xBB\xBF", 0) != 0) break;
        line.erase(0, 3);
        marked = true;
      }
      line = tableTextToUtf8(marked ? "\xEF\xBB\xBF" + line : line);
    }
  Tstylerec* cur = nullptr;
  std::string curUid;
  bool any = false;
  // Identities are given once every line is read, so that a new one never
  // takes a value a later ".id=" line holds.
  for (const std::string& line : lines) {
    const size_t dot = line.find('.');
    const size_t eq = line.find('=');
    if (dot != std::string::npos) {
      const std::string uid = setTrim(line.substr(0, dot));
      std::string rest = setTrim(line.substr(dot + 1));
      if (!any || uid != curUid) {
        cur = appendStyle(uid, 6);
        curUid = uid;
        any = true;
      }
      if (rest.rfind("type=", 0) == 0) {
        cur->obType = vocabCode(Tvocab::object, setTrim(rest.substr(5)));
      } else if (rest.rfind("id=", 0) == 0) {
        const int64_t v = setNumberOr0(rest.substr(3));
        cur->globalUid = v > 0 && v <= int64_t(UINT32_MAX) ? uint32_t(v) : 0;
      } else {
        noteKey(uid, setKey(rest));
        cur->a.push_back(std::move(rest));
      }
    } else if (eq != std::string::npos) {
      const std::string key = line.substr(0, eq), value = setTrim(line.substr(eq + 1));
      if (key == "polygon style")
        polystyleID = value;
      else if (key == "line style")
        linestyleID = value;
      else if (key == "point style")
        pointstyleID = value;
      else if (key == "text style")
        textstyleID = value;
    }
  }
  std::unordered_set<uint32_t> held;
  for (const auto& s : list) {
    if (s->globalUid == 0 || held.count(s->globalUid)) s->globalUid = newGlobalUid();
    held.insert(s->globalUid);
  }
  settleDefaults();
  changed = false;
  return true;
}

void Tstylesetrec::settleDefaults() {
  struct {
    int32_t type;
    std::string* id;
  } defaults[] = {{6, &polystyleID}, {2, &linestyleID}, {1, &pointstyleID}, {20, &textstyleID}};
  for (auto& d : defaults) {
    const Tstylerec* first = nullptr;
    bool held = false;
    for (const auto& s : list)
      if (s->obType == d.type) {
        if (!first) first = s.get();
        if (s->uid == *d.id) held = true;
      }
    if (first && !held) *d.id = first->uid;
  }
}

void Tstylesetrec::savetofile(TZQini& ini, const std::set<std::string>* uids) {
  // Written as a reader would take them, so that a set read back writes the same.
  settleDefaults();
  ini.EraseSection("styles");
  ini.writestring("styles", "polygon style", polystyleID);
  TiniLines* sec = ini.getSection("styles");
  if (!sec) return;
  sec->beginUpdate();
  sec->add("line style=" + linestyleID);
  sec->add("point style=" + pointstyleID);
  sec->add("text style=" + textstyleID);
  for (const auto& s : list) {
    if (uids && !uids->count(s->uid)) continue;
    sec->add(s->uid + ".type=" + vocabName(Tvocab::object, s->obType));
    if (s->globalUid == 0) s->globalUid = newGlobalUid();
    sec->add(s->uid + ".id=" + std::to_string(s->globalUid));
    for (const std::string& line : s->a) sec->add(s->uid + "." + line);
  }
  sec->endUpdate();
  for (const std::string& gone : fremovedBitmaps) ini.EraseValue("bitmaps", gone);
  for (const Tbitmap& b : fBitmaps) {
    std::vector<uint8_t> bytes;
    if (encodeImage(TimageFormat::bmp, *b.bm, bytes))
      ini.writeBinaryStream("bitmaps", b.name, bytes);
  }
}

const TdibSection* Tstylesetrec::getBitmap(const std::string& name) {
  for (const Tbitmap& b : fBitmaps)
    if (asciiLower(b.name) == asciiLower(name)) return b.bm.get();
  // Only a relative name whose parts never climb out of the set's folder.
  if (name.empty() || name[0] == '/' || fname.empty()) return nullptr;
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    if (name.substr(pos, slash - pos) == "..") return nullptr;
    pos = slash + 1;
  }
  const size_t cut = fname.rfind('/');
  const std::string path =
      (cut == std::string::npos ? std::string() : fname.substr(0, cut + 1)) + name;
  if (!osFiles().FileExists(path)) return nullptr;
  TimageReadOptions o;
  o.maxPixels = int64_t(kMaxBitmapSide) * kMaxBitmapSide;
  auto bm = std::make_unique<TdibSection>();
  if (!readImage(path, *bm, &o)) return nullptr;
  fBitmaps.push_back({name, std::move(bm)});
  return fBitmaps.back().bm.get();
}

bool Tstylesetrec::savetofile(const std::string& filename, const std::set<std::string>* uids) {
  TZQini ini(filename);
  if (!ini.valid && !ini.err().empty()) {
    ferr = ini.err();
    return false;
  }
  savetofile(ini, uids);
  if (!ini.save()) {
    ferr = ini.err().empty() ? "cannot write " + filename : ini.err();
    return false;
  }
  if (filename == fname) {
    changed = false;
    fremovedBitmaps.clear();
  }
  return true;
}

void Tstylesetrec::savetolist(TStrings& out) {
  settleDefaults();
  out.push_back("[styles]");
  out.push_back("polygon style=" + polystyleID);
  out.push_back("line style=" + linestyleID);
  out.push_back("point style=" + pointstyleID);
  out.push_back("text style=" + textstyleID);
  for (const auto& s : list) {
    out.push_back(s->uid + ".type=" + vocabName(Tvocab::object, s->obType));
    if (s->obType == 17) out.push_back(s->uid + ".id=" + std::to_string(s->globalUid));
    for (const std::string& line : s->a) out.push_back(s->uid + "." + line);
  }
  out.push_back("");
  changed = false;
}

std::string Tstylesetrec::NextFreeName(int32_t obType) {
  const int64_t base = uidBase(obType);
  std::unordered_set<std::string> uids;
  for (const auto& s : list) uids.insert(s->uid);
  if (!uids.count(std::to_string(base + lastNew))) {
    const std::string r = std::to_string(base + lastNew);
    ++lastNew;
    return r;
  }
  for (int64_t n = base + 1;; ++n)
    if (!uids.count(std::to_string(n))) {
      lastNew = int32_t(n - base + 1);
      return std::to_string(n);
    }
}

Tstylerec* Tstylesetrec::add(int32_t obType) {
  Tstylerec* s = appendStyle(NextFreeName(obType), obType);
  s->globalUid = newGlobalUid();
  changed = true;
  return s;
}

Tstylerec* Tstylesetrec::insert(int32_t index, int32_t obType) {
  add(obType);
  const int32_t at = std::clamp(index, 0, getcount() - 1);
  std::unique_ptr<Tstylerec> s = std::move(list.back());
  list.pop_back();
  list.insert(list.begin() + at, std::move(s));
  fuidIndexed = SIZE_MAX;
  return list[size_t(at)].get();
}

void Tstylesetrec::delete_(int32_t index) {
  if (index < 0 || index >= getcount()) return;
  list.erase(list.begin() + index);
  fuidIndexed = SIZE_MAX;
  changed = true;
}

int32_t Tstylesetrec::IndexOf(int32_t obtype, const std::string& name) const {
  for (int32_t i = 0; i < getcount(); ++i)
    if ((obtype == 0 || list[size_t(i)]->obType == obtype) && list[size_t(i)]->read("name") == name)
      return i;
  return -1;
}

int32_t Tstylesetrec::IndexOfUid(const std::string& uid) const {
  // Resolving a large set asks for a base by uid for style after style.
  if (list.size() >= 64) {
    if (fuidIndexed != list.size()) {
      fuidIndex.clear();
      for (int32_t i = 0; i < getcount(); ++i) fuidIndex.emplace(list[size_t(i)]->uid, i);
      fuidIndexed = list.size();
    }
    const auto it = fuidIndex.find(uid);
    if (it != fuidIndex.end() && it->second < getcount() && list[size_t(it->second)]->uid == uid)
      return it->second;
  }
  for (int32_t i = 0; i < getcount(); ++i)
    if (list[size_t(i)]->uid == uid) return i;
  return -1;
}

int32_t Tstylesetrec::IndexOfGlobal(int64_t id) const {
  if (id > 99999) {
    for (int32_t i = 0; i < getcount(); ++i)
      if (list[size_t(i)]->globalUid == id) return i;
    return -1;
  }
  return IndexOfUid(std::to_string(id));
}

std::string Tstylesetrec::getname(int32_t index) const {
  const Tstylerec* s = getrec(index);
  if (!s) return {};
  int64_t n = 0;
  if (!setNumber(s->uid, n)) n = 0;
  switch (n) {
  case 0:
    return osText().wd("styles", "unclassified polygon");
  case 10000:
    return osText().wd("styles", "unclassified line");
  case 20000:
    return osText().wd("styles", "unclassified point");
  case 30000:
    return osText().wd("styles", "unclassified text");
  default:
    break;
  }
  const std::string name = s->read("name");
  return name.empty() ? std::to_string(index) : name;
}

void Tstylesetrec::setProperty(const std::string& fullKey, const std::string& value) {
  const size_t dot = fullKey.find('.');
  const std::string uid = setTrim(fullKey.substr(0, dot));
  const std::string key =
      dot == std::string::npos ? std::string() : setTrim(fullKey.substr(dot + 1));
  auto edit = [this, &key, &value](int32_t index) {
    Tstylerec* s = getrec(index);
    if (key.empty()) {
      delete_(index);
      return;
    }
    if (key == "type") {
      s->obType = vocabCode(Tvocab::object, value);
      changed = true;
      return;
    }
    s->write(key, value);
    noteKey(s->uid, key);
  };
  int64_t number = 0;
  if (setNumber(uid, number)) {
    int32_t i = IndexOfUid(uid);
    if (i < 0) {
      appendStyle(uid, typeFromUid(number))->globalUid = newGlobalUid();
      changed = true;
      i = getcount() - 1;
    }
    edit(i);
    return;
  }
  // A range: type name[,first[,last]].
  const size_t c1 = uid.find(',');
  const std::string typeName = setTrim(uid.substr(0, c1));
  int32_t base;
  if (typeName == "polygon")
    base = 0;
  else if (typeName == "line")
    base = 10000;
  else if (typeName == "point")
    base = 20000;
  else if (typeName == "text")
    base = 30000;
  else
    return;
  int64_t first = 0, last = 9999;
  if (c1 != std::string::npos) {
    const size_t c2 = uid.find(',', c1 + 1);
    first = setNumberOr0(uid.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1));
    if (c2 != std::string::npos) last = setNumberOr0(uid.substr(c2 + 1));
  }
  first = first % 10000 + base;
  last = last % 10000 + base;
  for (int32_t i = getcount() - 1; i >= 0; --i) {
    int64_t n = 0;
    if (setNumber(list[size_t(i)]->uid, n) && n >= first && n <= last) edit(i);
  }
}

bool Tstylesetrec::select(const std::set<int32_t>& obTypes, bool sortByType, bool sortByName,
                          bool sortByCat, bool includeHidden, const std::string& nameStartsWith,
                          const std::string& IdStartsWith) {
  selection.clear();
  if (list.empty()) return false;
  const std::string pattern = asciiLower(nameStartsWith);
  std::vector<std::set<int32_t>> passes;
  if (sortByType) {
    for (int32_t t : {6, 2, 1, 20})
      if (obTypes.count(t)) passes.push_back({t});
  } else {
    passes.push_back(obTypes);
  }
  auto matches = [](const std::string& text, const std::string& p) {
    if (!p.empty() && p[0] == '*') return text.find(p.substr(1)) != std::string::npos;
    return text.rfind(p, 0) == 0;
  };
  for (const auto& types : passes) {
    std::vector<std::pair<std::string, int32_t>> found;
    for (int32_t i = 0; i < getcount(); ++i) {
      const Tstylerec& s = *list[size_t(i)];
      if (!types.count(s.obType)) continue;
      if (!includeHidden) {
        const std::string hide = s.read("hide in legends");
        if (!(hide.empty() || hide == "no")) continue;
      }
      std::string sortText = sortByCat ? s.read("category") + "." : "";
      if (sortByName || (!pattern.empty() && pattern != "*")) {
        const std::string name = s.read("name");
        sortText += name;
        if (!pattern.empty() && !matches(asciiLower(name), pattern)) continue;
      }
      if (!IdStartsWith.empty() && IdStartsWith != "*" && !matches(s.uid, IdStartsWith)) continue;
      found.emplace_back(asciiLower(sortText), i);
    }
    if (sortByName || sortByCat)
      std::stable_sort(found.begin(), found.end(),
                       [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& f : found) selection.push_back(f.second);
  }
  return !selection.empty();
}

TStrings Tstylesetrec::resolvedLines(int32_t index, const TStrings& modifiers) const {
  TStrings thisdef;
  const Tstylerec* s = getrec(index);
  if (!s) return thisdef;
  std::string basedon = s->read("based on");
  // Nothing to merge: the style's own lines as they stand.
  if (modifiers.empty() && basedon.empty()) return s->a;
  std::unordered_set<std::string> keys;
  auto take = [&thisdef, &keys](const TStrings& lines, bool skipEmpty) {
    for (const std::string& line : lines) {
      if (skipEmpty && setTrim(line).empty()) continue;
      if (keys.insert(asciiLower(setKey(line))).second) thisdef.push_back(line);
    }
  };
  if (modifiers.empty()) {
    thisdef = s->a;
    for (const std::string& line : thisdef) keys.insert(asciiLower(setKey(line)));
  } else {
    take(modifiers, false);
    take(s->a, true);
  }
  std::unordered_set<std::string> visited{s->uid};
  while (!basedon.empty() && !visited.count(basedon)) {
    const int32_t i = IndexOfGlobal(setNumberOr0(basedon));
    if (i < 0) break;
    visited.insert(basedon);
    const Tstylerec* b = list[size_t(i)].get();
    visited.insert(b->uid);
    take(b->a, true);
    basedon = b->read("based on");
  }
  return thisdef;
}

void Tstylesetrec::reload() {
  fBitmaps.clear();
  fremovedBitmaps.clear();
  customFields.clear();
  fCapSymb.clear();
  if (!fname.empty()) {
    TZQini ini(fname, true);
    const std::string keep = fname;
    if (ini.sectionExists("styles")) loadFromFile(ini);
    fname = keep;
  }
  changed = false;
}

void Tstylesetrec::clear() {
  polystyleID = "0", linestyleID = "10000", pointstyleID = "20000", textstyleID = "30000";
  changed = false;
  reload();
}

void Tstylesetrec::assign(const Tstylesetrec& o) {
  if (&o == this) return;
  fBitmaps.clear();
  list.clear();
  fuidIndexed = SIZE_MAX;
  fCapSymb.clear();
  customFields.clear();
  polystyleID = o.polystyleID, linestyleID = o.linestyleID, pointstyleID = o.pointstyleID,
  textstyleID = o.textstyleID;
  for (const auto& sr : o.list) appendStyle(sr->uid, sr->obType)->assign(*sr);
  for (const Tbitmap& b : o.fBitmaps)
    if (b.bm) fBitmaps.push_back({b.name, std::make_unique<TdibSection>(*b.bm)});
  changed = true;
}

bool Tstylesetrec::loaddefaults() {
  if (allowEmpty) return false;
  const std::string file = osFiles().basedir() + "default styles.ZQstyles";
  if (!osFiles().FileExists(file)) return false;
  return loadFromFile(file);
}

bool Tstylesetrec::getDesc() const {
  const int32_t i = IndexOfUid("options");
  if (i < 0) return false;
  const std::string v = asciiLower(list[size_t(i)]->read("descending"));
  return v == "yes" || v == "true" || v == "1";
}

void Tstylesetrec::setDesc(bool value) {
  int32_t i = IndexOfUid("options");
  if (i < 0) {
    appendStyle("options", 0);
    i = getcount() - 1;
    changed = true;
  }
  list[size_t(i)]->write("descending", value ? "yes" : "no");
}

int32_t Tstylesetrec::IndexOf(const Tstylerec* sr) const {
  for (int32_t i = 0; i < getcount(); ++i)
    if (list[size_t(i)].get() == sr) return i;
  return -1;
}

bool Tstylesetrec::ContainsType(int32_t obType) const {
  for (const auto& sr : list)
    if (sr->obType == obType) return true;
  return false;
}

void Tstylesetrec::swap(const Tstylerec* a, const Tstylerec* b) {
  swap(IndexOf(a), IndexOf(b));
}

void Tstylesetrec::swap(int32_t i, int32_t j) {
  if (i < 0 || j < 0 || i >= getcount() || j >= getcount()) return;
  std::swap(list[size_t(i)], list[size_t(j)]);
  fuidIndexed = SIZE_MAX;
  changed = true;
}

void Tstylesetrec::moveup(int32_t index) {
  if (index >= 0 && index + 1 < getcount()) swap(index, index + 1);
}

void Tstylesetrec::movedown(int32_t index) {
  if (index > 0 && index < getcount()) swap(index, index - 1);
}

void Tstylesetrec::setName(int32_t index, const std::string& value) {
  if (Tstylerec* sr = getrec(index)) sr->write("name", value);
}

Tstylerec* Tstylesetrec::place(int32_t index, std::unique_ptr<Tstylerec> sr,
                               bool overwriteIfExists) {
  if (!sr) return nullptr;
  if (sr->fssr != this || !sr->onChange) {
    sr->fssr = this;
    sr->onChange = [this](Tstylerec*) { doChange(); };
  }
  const std::string name = sr->read("name");
  const int32_t held = name.empty() ? -1 : IndexOf(sr->obType, name);
  if (held >= 0) {
    if (overwriteIfExists) {
      sr->uid = list[size_t(held)]->uid;
      list[size_t(held)] = std::move(sr);
      fuidIndexed = SIZE_MAX;
      changed = true;
      return list[size_t(held)].get();
    }
    for (int32_t n = 1;; ++n) {
      const std::string other = name + " (" + std::to_string(n) + ")";
      if (IndexOf(sr->obType, other) < 0) {
        sr->write("name", other);
        break;
      }
    }
  }
  sr->uid = NextFreeName(sr->obType);
  const int32_t at = std::clamp(index, 0, getcount());
  list.insert(list.begin() + at, std::move(sr));
  fuidIndexed = SIZE_MAX;
  changed = true;
  return list[size_t(at)].get();
}

Tstylerec* Tstylesetrec::add(std::unique_ptr<Tstylerec> sr, bool overwriteIfExists) {
  return place(getcount(), std::move(sr), overwriteIfExists);
}

Tstylerec* Tstylesetrec::insert(int32_t index, std::unique_ptr<Tstylerec> sr,
                                bool overwriteIfExists) {
  return place(index, std::move(sr), overwriteIfExists);
}

std::string Tstylesetrec::defaultName(std::string& id, int32_t obType,
                                      const std::string& unclassified, const char* word) {
  for (const auto& sr : list)
    if (sr->uid == id && sr->obType == obType) return sr->read("name");
  id = unclassified;
  return osText().wd("style", word);
}

std::string Tstylesetrec::getPoly() {
  return defaultName(polystyleID, 6, "0", "unclassified polygon");
}
std::string Tstylesetrec::getLine() {
  return defaultName(linestyleID, 2, "10000", "unclassified line");
}
std::string Tstylesetrec::getPoint() {
  return defaultName(pointstyleID, 1, "20000", "unclassified point");
}
std::string Tstylesetrec::getText() {
  return defaultName(textstyleID, 20, "30000", "unclassified text");
}

// ---------------------------------------------------------------------------
TstyleSetMan::~TstyleSetMan() {
  close();
}

bool TstyleSetMan::close() {
  if (!ini) {
    ssr.reset();
    return true;
  }
  if (ssr) {
    ssr->savetofile(*ini);
    ssr->changed = false;
  }
  ssr.reset();
  const std::string name = ini->filename().empty() ? ini->source() : ini->filename();
  const bool ok = ini->save();
  if (!ok) ferr = ini->err().empty() ? "cannot write " + name : ini->err();
  ini.reset();
  if (ok) Update(name);
  return ok;
}

void TstyleSetMan::doCreate(Tstylesetrec* ssr, const std::string& filename) {
  if (!filename.empty()) list.emplace_back(filename, ssr);
}

void TstyleSetMan::doDestroy(Tstylesetrec* ssr) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->second == ssr) {
      list.erase(it);
      return;
    }
}

void TstyleSetMan::Update(const std::string& filename) {
  for (auto& [name, set] : list)
    if (name == filename) set->reload();
}

std::string styleSetFileRefused(const std::string& filename) {
  if (filename.empty()) return "no style file named";
  const size_t dot = filename.rfind('.');
  if (dot == std::string::npos || asciiLower(filename.substr(dot + 1)) != "zqstyles")
    return "not a style file (.ZQstyles): " + filename;
  if (!osFiles().FileExists(filename)) return "style file not found: " + filename;
  TZQini ini(filename, true);
  if (!ini.valid) return "not a settings file: " + filename;
  return {};
}

bool TstyleSetMan::Macro(int32_t code, const TStrings& lines, const std::string& filename) {
  ferr.clear();
  if (code != 192) return true;
  close();
  Tstylesetrec* edited = defaultSSR;
  if (const std::string why = styleSetFileRefused(filename); !why.empty()) {
    if (!edited) {
      ferr = why;
      return false;
    }
  } else {
    ini = std::make_unique<TZQini>(filename);
    if (!ini->valid) {
      ferr = ini->err().empty() ? "not a settings file: " + filename : ini->err();
      ini.reset();
      return false;
    }
    ssr = std::make_unique<Tstylesetrec>(ini.get());
    edited = ssr.get();
  }
  Tstylesetrec& set = *edited;
  std::string lastNew;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = setTrim(line.substr(0, eq)), value = setTrim(line.substr(eq + 1));
    if (key == "command" || key == "filename") continue;
    const size_t dot = key.find('.');
    if (dot != std::string::npos) {
      const std::string uid = setTrim(key.substr(0, dot)), prop = setTrim(key.substr(dot + 1));
      if (uid.empty()) continue;
      if (uid != lastNew) {
        if (set.IndexOfUid(uid) < 0)
          set.setProperty(uid + ".type", vocabName(Tvocab::object, typeFromUid(setNumberOr0(uid))));
        lastNew = uid;
      }
      if (prop == "id" || prop.empty()) continue;
      set.setProperty(uid + "." + prop, value == "default" ? std::string() : value);
      continue;
    }
    const int32_t i = set.IndexOfUid(key);
    if (value == "delete") {
      if (i >= 0) set.delete_(i);
      if (lastNew == key) lastNew.clear();
      continue;
    }
    const int32_t from = set.IndexOfUid(value);
    if (from < 0) continue;
    int32_t to = i;
    if (to < 0) {
      set.setProperty(key + ".type", vocabName(Tvocab::object, set.getrec(from)->obType));
      to = set.IndexOfUid(key);
      if (to < 0) continue;
    }
    set.getrec(to)->assign(*set.getrec(from));
    set.changed = true;
  }
  // The file written back, and the other sets open on it read it again.
  return !ssr || close();
}

TstyleSetMan& styleSetMan() {
  return styleman().styleSetMan;
}

} // namespace korvane::r_style
