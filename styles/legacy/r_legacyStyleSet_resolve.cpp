// Resolving the styles of a legacy set into style definitions: the lookups
// by type and name or by position, the work definition made current by
// apply, and update from an edited definition.
#include <memory>

#include "foundation/r_object.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbol.h"

namespace korvane::r_style {

namespace {

// Second fills nest; a chain of distinct styles deeper than this is cut,
// and one outermost call resolves at most so many styles in all (a second
// fill may be named both by name and by uid, which would double the work at
// every level).
constexpr size_t kResolveDepth = 32;
constexpr int32_t kResolveBudget = 256;

} // namespace

Tstyledef& Tstylesetrec::workDef() {
  if (!sd) {
    sd = std::make_unique<Tstyledef>();
    sd->ssr = this;
  }
  return *sd;
}

bool Tstylesetrec::resolving(int32_t index) const {
  const Tstylerec* s = getrec(index);
  for (const Tstylerec* r : fresolving)
    if (r == s) return s != nullptr;
  return false;
}

bool Tstylesetrec::getStyleDef(Tstyledef& d, int32_t obtype, const std::string& name) {
  const int32_t i = IndexOf(obtype, name);
  return i >= 0 && getStyleDef(d, i, TStrings{});
}

bool Tstylesetrec::getStyleDef(Tstyledef& d, int32_t obtype, const std::string& name,
                               const TStrings& modifiers) {
  const int32_t i = IndexOf(obtype, name);
  return i >= 0 && getStyleDef(d, i, modifiers);
}

bool Tstylesetrec::getStyleDef(Tstyledef& d, int32_t obtype, const std::string& name, bool) {
  if (getStyleDef(d, obtype, name)) return true;
  d.clear();
  d.ssr = this;
  d.obType = obtype;
  d.name = name;
  return true;
}

// Clear sd and give it the set, type, uid, name and category; its own lines
// are the style's lines merged with the modifiers and the based-on chain;
// apply each line; then the second fill named by uid and the bitmap of a
// bitmap symbol.
bool Tstylesetrec::getStyleDef(Tstyledef& d, int32_t index, const TStrings& modifiers) {
  const Tstylerec* s = getrec(index);
  if (!s || resolving(index) || fresolving.size() >= kResolveDepth) return false;
  if (fresolving.empty())
    fresolveBudget = kResolveBudget;
  else if (--fresolveBudget <= 0)
    return false;
  fresolving.push_back(s);
  struct Pop {
    std::vector<const Tstylerec*>& v;
    ~Pop() { v.pop_back(); }
  } pop{fresolving};

  d.clear();
  d.ssr = this;
  d.obType = s->obType;
  d.uid = s->uid;
  d.name = s->read("name");
  d.category = s->read("category");
  d.thisdef = resolvedLines(index, modifiers);
  d.basedon = s->read("based on");
  if (d.storeValues || d.onChanged) {
    // Recording, or a handler, may change thisdef while it is applied.
    const TStrings lines = d.thisdef;
    d.setProperties(lines);
  } else {
    d.setProperties(d.thisdef);
  }

  if (d.obType == 6 && d.Fill && !d.Fill->secondfill.empty()) {
    const int32_t at = IndexOfUid(d.Fill->secondfill);
    if (at >= 0) {
      auto second = std::make_unique<Tstyledef>();
      if (getStyleDef(*second, at, TStrings{}))
        d.Fill->secondSD = std::move(second);
      else if (resolving(at))
        d.Fill->secondSD.reset();
    }
  }
  if (d.obType == 1 && d.Symbol && d.Symbol->symb->uid == 18)
    for (const Tbitmap& b : fBitmaps)
      if (b.name == d.Symbol->symb->fname) d.Symbol->bm = b.bm.get();
  return true;
}

Tstyledef* Tstylesetrec::apply(int32_t obtype, int32_t index) {
  Tstyledef& w = workDef();
  if (index < 0 || !getrec(index)) {
    w.clear();
    w.ssr = this;
    w.obType = obtype;
    return &w;
  }
  if (!getStyleDef(w, index, TStrings{})) return &w;
  styleman().setStyleDef(&w);
  lastIndex = index;
  return &w;
}

Tstyledef* Tstylesetrec::apply(Tstylerec* sr) {
  return apply(sr, workDef());
}

Tstyledef* Tstylesetrec::apply(Tstylerec* sr, Tstyledef& d) {
  if (!sr) return &d;
  d.clear();
  for (int32_t i = 0; i < getcount(); ++i)
    if (list[size_t(i)].get() == sr) {
      getStyleDef(d, i, TStrings{});
      styleman().setStyleDef(&d);
      return &d;
    }
  // A loose style: its own lines only.
  d.ssr = sr->fssr;
  d.obType = sr->obType;
  d.uid = sr->uid;
  d.name = sr->read("name");
  d.basedon = sr->read("based on");
  const TStrings lines = sr->a;
  d.thisdef = lines;
  d.setProperties(lines);
  styleman().setStyleDef(&d);
  return &d;
}

bool Tstylesetrec::update(const Tstyledef& d) {
  const int32_t i = IndexOfUid(d.uid);
  if (i < 0) return false;
  Tstylerec& s = *list[size_t(i)];
  s.a = d.thisdef;
  s.write("based on", d.basedon);
  s.write("name", d.name);
  changed = true;
  return true;
}

} // namespace korvane::r_style
