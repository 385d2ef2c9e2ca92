// Legacy symbols: TsymbolMan's operations on the symbol records of a style
// set (SymbolList, DeleteAllSymbols, SymbolRefs, getdesc, setdesc,
// DeleteSymbol, DuplicateSymbol, NewSymbol, symbolExists, RenameSymbol) and
// on its bitmaps (UpdateBitmap, BitmapList, PurgeBitmaps).
#include <algorithm>
#include <cctype>

#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbol.h"
#include "platform/core/text_case.h"

namespace korvane::r_style {

namespace {

constexpr int32_t kSymbolRecord = 17; // object type of a symbol record

// The record of a symbol name; none when no symbol record holds it.
Tstylerec* symSetFind(Tstylesetrec& ssr, const std::string& name) {
  const int32_t i = ssr.IndexOf(kSymbolRecord, name);
  return i < 0 ? nullptr : ssr.getrec(i);
}

// `raw`, or `raw` with " (n)" for the first n that no symbol record's name holds.
std::string symSetUniqueName(const Tstylesetrec& ssr, const std::string& raw) {
  TStrings names;
  for (const auto& s : ssr.list)
    if (s->obType == kSymbolRecord) names.push_back(s->read("name"));
  return osText().UniqueName(names, raw);
}

// A new symbol record at the end of the set with its own identity.
Tstylerec* symSetAdd(Tstylesetrec& ssr) {
  return ssr.add(kSymbolRecord);
}

} // namespace

void TsymbolMan::SymbolList(Tstylesetrec& ssr,
                            std::vector<std::pair<std::string, Tstylerec*>>& list) const {
  if (ssr.fname.empty()) return;
  list.clear();
  for (const auto& s : ssr.list)
    if (s->obType == kSymbolRecord) list.emplace_back(s->uid, s.get());
}

void TsymbolMan::DeleteAllSymbols(Tstylesetrec& ssr) const {
  for (int32_t i = ssr.getcount() - 1; i >= 0; --i)
    if (ssr.list[size_t(i)]->obType == kSymbolRecord) ssr.delete_(i);
}

std::string TsymbolMan::SymbolRefs(Tstylesetrec& ssr, const std::string& name) const {
  const Tstylerec* sr = symSetFind(ssr, name);
  if (!sr) return {};
  std::string refs;
  bool first = true;
  for (const std::string& line : sr->a) {
    if (line.find("symbol=") == std::string::npos) continue;
    if (!first) refs += '~';
    refs += line.substr(line.find('=') + 1);
    first = false;
  }
  return refs;
}

std::string TsymbolMan::getdesc(Tstylesetrec& ssr, const std::string& name) const {
  const Tstylerec* sr = symSetFind(ssr, name);
  return sr ? sr->read("description") : std::string();
}

void TsymbolMan::setdesc(Tstylesetrec& ssr, const std::string& name,
                         const std::string& value) const {
  if (Tstylerec* sr = symSetFind(ssr, name)) sr->write("description", value);
}

void TsymbolMan::DeleteSymbol(Tstylesetrec& ssr, const std::string& name) const {
  const int32_t i = ssr.IndexOf(kSymbolRecord, name);
  if (i >= 0) ssr.delete_(i);
}

std::string TsymbolMan::DuplicateSymbol(Tstylesetrec& ssr, const std::string& name) const {
  const int32_t from = ssr.IndexOf(kSymbolRecord, name);
  if (from < 0) return {};
  const std::string newname = symSetUniqueName(ssr, name);
  Tstylerec* copy = symSetAdd(ssr);
  // The copy keeps the identity the set gave it: two records of one
  // identity would leave the second unreachable by number.
  const uint32_t own = copy->globalUid;
  copy->assign(*ssr.getrec(from));
  copy->globalUid = own;
  copy->write("name", newname);
  return newname;
}

Tstylerec* TsymbolMan::DuplicateSymbol(Tstylesetrec& ssr, const Tstylerec* sr,
                                       const std::string& predefinedName) const {
  TStrings lines;
  if (sr)
    lines = sr->a;
  else
    GetBasicSymbolDef(predefinedName, lines);
  if (lines.empty()) return nullptr;
  int32_t at = 0;
  if (sr)
    for (int32_t i = 0; i < ssr.getcount(); ++i)
      if (ssr.list[size_t(i)].get() == sr) at = i + 1;
  Tstylerec* rec = ssr.insert(at, kSymbolRecord);
  rec->a = lines;
  ssr.doChange();
  return rec;
}

std::string TsymbolMan::DuplicateSymbol(Tstylesetrec& ssr, const std::string& name,
                                        bool isPredefined) const {
  const std::string newname = symSetUniqueName(ssr, name);
  const int32_t from = isPredefined ? -1 : ssr.IndexOf(kSymbolRecord, name);
  Tstylerec* rec = symSetAdd(ssr);
  if (isPredefined) {
    GetBasicSymbolDef(name, rec->a);
  } else if (from >= 0) {
    const uint32_t own = rec->globalUid;
    rec->assign(*ssr.getrec(from));
    rec->globalUid = own;
  }
  rec->write("name", newname);
  return newname;
}

std::string TsymbolMan::NewSymbol(Tstylesetrec& ssr) const {
  const std::string name = symSetUniqueName(ssr, osText().wd("styles", "New"));
  Tstylerec* rec = symSetAdd(ssr);
  rec->write("name", name);
  return name;
}

bool TsymbolMan::symbolExists(const Tstylesetrec& ssr, const std::string& name) const {
  return ssr.IndexOf(kSymbolRecord, name) >= 0;
}

void TsymbolMan::RenameSymbol(Tstylesetrec& ssr, const std::string& oldname,
                              const std::string& newname) const {
  if (Tstylerec* sr = symSetFind(ssr, oldname)) sr->write("name", newname);
}

void TsymbolMan::UpdateBitmap(Tstylesetrec& ssr, const std::string& name,
                              std::unique_ptr<TdibSection>& bm) const {
  const std::string key = asciiLower(name);
  auto held =
      std::find_if(ssr.fBitmaps.begin(), ssr.fBitmaps.end(),
                   [&key](const Tstylesetrec::Tbitmap& b) { return asciiLower(b.name) == key; });
  if (bm) {
    if (held != ssr.fBitmaps.end())
      held->bm = std::move(bm);
    else
      ssr.fBitmaps.push_back({name, std::move(bm)});
  } else {
    if (held == ssr.fBitmaps.end()) return;
    ssr.fremovedBitmaps.insert(held->name);
    ssr.fBitmaps.erase(held);
  }
  bm.reset();
  ssr.bitmapschanged = true;
  ssr.doChange();
}

bool TsymbolMan::BitmapList(const Tstylesetrec& ssr, std::vector<std::string>& list) const {
  list.clear();
  for (const Tstylesetrec::Tbitmap& b : ssr.fBitmaps) list.push_back(b.name);
  return !list.empty();
}

void TsymbolMan::PurgeBitmaps(Tstylesetrec& ssr) const {
  // A bitmap is named by a style when some line's value is its name: a
  // symbol element's "bitmap file", a bitmap symbol's file name, a fill's.
  std::vector<std::string> values;
  for (const auto& s : ssr.list)
    for (const std::string& line : s->a) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string v = line.substr(eq + 1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
      v.erase(0, std::min(v.size(), v.find_first_not_of(" \t")));
      values.push_back(asciiLower(v));
    }
  std::sort(values.begin(), values.end());
  bool dropped = false;
  for (size_t i = ssr.fBitmaps.size(); i-- > 0;) {
    const std::string& name = ssr.fBitmaps[i].name;
    if (std::binary_search(values.begin(), values.end(), asciiLower(name))) continue;
    ssr.fremovedBitmaps.insert(name);
    ssr.fBitmaps.erase(ssr.fBitmaps.begin() + std::ptrdiff_t(i));
    dropped = true;
  }
  ssr.bitmapschanged = false;
  if (dropped) ssr.doChange();
}

} // namespace korvane::r_style
