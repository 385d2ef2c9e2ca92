// The style engine's value operations and the style record (r_microStyle.h):
// getStyleValue, geoVersion, TmicroLibraryItem (values, assign, apply2,
// loadfrom), TmicroArray (spreads over a selection) and TmicroStyle
// (construction, destruction, values on objects, equality, restoring).
#include "styles/r_microStyle.h"

#include <cmath>

#include "foundation/r_base.h"
#include "foundation/r_checked.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/pl_file.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle_internal.h"
#include "styles/r_microSymbols.h"
#include "styles/r_polyRaster.h"
#include "styles/r_styleData.h"

namespace korvane {

namespace {

// The index of the first pair with the code, -1 when none.
int32_t msFindPair(const Tpoints& list, int32_t code) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].x == code) return int32_t(i);
  return -1;
}

// Sets or (value == def) removes the pair of a code, keeping list order.
void msPutPair(Tpoints& list, int32_t code, int32_t value, int32_t def) {
  const int32_t at = msFindPair(list, code);
  if (value == def) {
    if (at >= 0) list.erase(list.begin() + at);
  } else if (at >= 0) {
    list[size_t(at)].y = value;
  } else {
    list.push_back(TPoint{code, value});
  }
}

int32_t msDefault(const TmicroStyle* ms, int32_t code) {
  if (code < 0) return 0;
  if (ms) return ms->defaultValue(code);
  static const TFancyStyleData plain;
  return plain.getDefault(code);
}

} // namespace

uint32_t uidBlockStart(int32_t obType) {
  switch (obType) {
  case o_line:
    return uidBlock;
  case o_point:
    return 2 * uidBlock;
  case o_text:
    return 3 * uidBlock;
  default:
    return 0;
  }
}

int32_t styleNumberOffset(int32_t obType) {
  switch (obType) {
  case o_polyGon:
    return 0;
  case o_line:
    return 10000;
  case o_point:
    return 20000;
  case o_text:
    return 30000;
  default:
    return -1;
  }
}

int32_t getStyleValue(const Tpoints& list, int32_t code, int32_t def) {
  const int32_t at = msFindPair(list, code);
  return at < 0 ? def : list[size_t(at)].y;
}

int32_t geoVersion(const std::string& filename) {
  std::string b, why;
  if (!platform::readRegularFile(filename, b, why, 2) || b.size() < 2) return 5;
  return b[1] == 'v' ? 4 : 5;
}

// ---------------------------------------------------------------------------
int32_t TmicroLibraryItem::getvalue(int32_t code) const {
  if (code < 0) return 0;
  const int32_t at = msFindPair(codes, code);
  return at >= 0 ? codes[size_t(at)].y : msDefault(ms, code);
}

void TmicroLibraryItem::setvalue(int32_t code, int32_t value) {
  if (code == style_styleNum) {
    UserStyleNum = value;
    return;
  }
  if (code < 0) return;
  msPutPair(codes, code, value, msDefault(ms, code));
}

void TmicroLibraryItem::assign(const TmicroLibraryItem& s) {
  if (&s == this) return;
  name = s.name;
  notes = s.notes;
  category = s.category;
  heightmm = s.heightmm;
  legGap = s.legGap;
  legBorder = s.legBorder;
  legLabel = s.legLabel;
  legName = s.legName;
  legAutoUpdate = s.legAutoUpdate;
  legStylefile = s.legStylefile;
  withLine = s.withLine;
  withBreak = s.withBreak;
  obtype = s.obtype;
  UserStyleNum = s.UserStyleNum;
  codes = s.codes;
}

bool TmicroLibraryItem::apply2(Tgob& ob) const {
  if (ob.fobtype != obtype) return false;
  ob.microstyle.assign(1, TPoint{style_predefined, int32_t(uid)});
  ob.styleNumber = UserStyleNum;
  for (const TPoint& p : codes) {
    if (p.x == style_vjustify)
      ob.setVjustify(p.y);
    else if (p.x == style_hjustify)
      ob.setHjustify(p.y);
    else if (p.x == style_rotation)
      ob.textrotation = p.y / 100.0;
  }
  const int32_t autoHt = getStyleValue(codes, 7217, 1);
  const int32_t ht = getStyleValue(codes, 7218, 0);
  if (msFindPair(codes, 7217) >= 0 && autoHt <= 0 && ht > 0) ob.textheight = ht / 100.0;
  return true;
}

void TmicroLibraryItem::loadfrom(const Tgob& ob) {
  obtype = ob.fobtype;
  codes = ob.microstyle;
  if (ob.fHjustify != 0) codes.push_back(TPoint{style_hjustify, ob.fHjustify});
  if (ob.fVjustify != 0) codes.push_back(TPoint{style_vjustify, ob.fVjustify});
  if (ob.textrotation != 0)
    codes.push_back(TPoint{style_rotation, roundToInt32Or(ob.textrotation * 100, 0)});
  const int32_t at = msFindPair(ob.microstyle, style_predefined);
  if (at >= 0)
    uid = uint32_t(ob.microstyle[size_t(at)].y);
  else
    uid = ms_internal::drawUid(obtype);
}

// ---------------------------------------------------------------------------
void TmicroArray::setValue(int32_t code, int32_t value) {
  for (TmicroLibraryItem* s : a) s->setvalue(code, value);
}

void TmicroArray::setValue(int32_t code, const std::string& text) {
  for (TmicroLibraryItem* s : a) {
    switch (code) {
    case style_legendname:
      s->legName = text;
      break;
    case style_styleNum:
      s->UserStyleNum = madeOs(osNumbers).StrToInt(text);
      break;
    case style_legendlabel:
      s->legLabel = text;
      break;
    case style_name:
      s->name = text;
      break;
    case style_category:
      s->category = text;
      break;
    case style_notes:
      s->notes = text;
      break;
    default:
      break;
    }
  }
}

void TmicroArray::setRange(int32_t code, int32_t start, int32_t finish) {
  const int64_t n = int64_t(a.size());
  for (int64_t i = 0; i < n; ++i) {
    // The product is a 32-bit one in the stored format's arithmetic; it is
    // taken in 64 bits here so that wide ranges cannot overflow.
    const int32_t v = n == 1 ? start : int32_t(start + (int64_t(finish) - start) * i / (n - 1));
    a[size_t(i)]->setvalue(code, v);
  }
}

void TmicroArray::setColourRange(int32_t code, int32_t start, int32_t finish) {
  const size_t n = a.size();
  for (size_t i = 0; i < n; ++i) {
    const int32_t v =
        n == 1 ? start
               : madeOs(osBlend).FadeColour(start, finish, double(i) * 100.0 / double(n - 1));
    a[i]->setvalue(code, v);
  }
}

void TmicroArray::setRange(int32_t code, const std::string& pattern) {
  if (code != style_name || pattern.empty()) return;
  const size_t hash = pattern.find('#');
  if (hash == std::string::npos) {
    for (TmicroLibraryItem* s : a) s->name = pattern;
    return;
  }
  size_t end = hash + 1;
  while (end < pattern.size() &&
         (pattern[end] == '+' || (pattern[end] >= '0' && pattern[end] <= '9')))
    ++end;
  const std::string run = pattern.substr(hash, end - hash);
  const std::string before = pattern.substr(0, hash), rest = pattern.substr(end);
  int32_t startNum = 0;
  if (run.size() > 2 && !madeOs(osNumbers).StrToInt(run.substr(2), startNum)) startNum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    a[i]->name = before + std::to_string(int64_t(startNum) + int64_t(i)) + rest;
}

// ---------------------------------------------------------------------------
TmicroStyle::TmicroStyle(const std::string& filename) : fname(filename) {
  fsd = std::make_unique<TFancyStyleData>();
  lineDraw = std::make_unique<TlineDraw>();
  lineDraw->ms = this;
  pc = lineDraw->pc.get();
  pc->ms = this;
  selcolour = madeOs(osBlend).FadeColour(0x00FFFF, 0x0000FF, 50);
  microLibrary = std::make_unique<TmicroLibrary>(std::string(), this);
  if (!fname.empty()) loadFailed = !microLibrary->loadfromfile(fname);
  fsymbols = std::make_unique<TmicroSymbols>(symbolsIniPath());
  fsymbols->StyleSetSymbols = microLibrary->getSSS();
}

TmicroStyle::~TmicroStyle() {
  // A library whose file could not be read holds only what clear left;
  // writing it back would replace the user's file with that.
  if (!fname.empty() && !readOnly && !loadFailed &&
      madeOs(osFileTypes).getFileType(fname) == file_styles && microLibrary)
    microLibrary->savetofile(fname);
}

void TmicroStyle::clear() {
  fsd->clear();
  showBoundaries = true;
}

int32_t TmicroStyle::defaultValue(int32_t code) const {
  return code < 0 ? 0 : fsd->getDefault(code);
}

int32_t TmicroStyle::getvalue(const Tgob& ob, int32_t code) const {
  if (code >= 0) {
    const int32_t at = msFindPair(ob.microstyle, code);
    return at >= 0 ? ob.microstyle[size_t(at)].y : defaultValue(code);
  }
  switch (code) {
  case style_styleNum:
    return ob.styleNumber % 10000;
  case style_vjustify:
    return ob.fVjustify;
  case style_hjustify:
    return ob.fHjustify;
  case style_rotation:
    return roundToInt32Or(ob.textrotation * 100, 0);
  default:
    return 0;
  }
}

void TmicroStyle::setvalue(Tgob& ob, int32_t code, int32_t value) {
  if (code < 0) {
    switch (code) {
    case style_styleNum: {
      const int32_t off = styleNumberOffset(ob.fobtype);
      if (off >= 0) ob.styleNumber = value + off;
      break;
    }
    case style_vjustify:
      ob.setVjustify(value);
      break;
    case style_hjustify:
      ob.setHjustify(value);
      break;
    case style_rotation:
      ob.textrotation = value / 100.0;
      break;
    default:
      break;
    }
    return;
  }
  msPutPair(ob.microstyle.ref(), code, value, defaultValue(code));
  const int32_t link = msFindPair(ob.microstyle, style_predefined);
  if (link >= 0) ob.microstyle[size_t(link)].x = style_waspredefined;
}

void TmicroStyle::setValues(TgobArray& objects, int32_t code, int32_t value) {
  for (int32_t i = 0; i < objects.getcount(); ++i)
    if (Tgob* ob = objects.getItem(i)) setvalue(*ob, code, value);
}

void TmicroStyle::setValues(TgobArray& objects, int32_t code, const std::string& text) {
  for (int32_t i = 0; i < objects.getcount(); ++i) {
    Tgob* ob = objects.getItem(i);
    if (!ob) continue;
    switch (code) {
    case style_styleNum: {
      const int32_t off = styleNumberOffset(ob->fobtype);
      if (off >= 0) ob->styleNumber = madeOs(osNumbers).StrToInt(text) % 10000 + off;
      break;
    }
    case style_category:
      ob->category = text;
      break;
    case style_notes:
      ob->notes = text;
      break;
    case style_caption:
      ob->fcaption = text;
      break;
    default:
      break;
    }
  }
}

bool TmicroStyle::isVarious(TgobArray& objects, int32_t code) {
  Tgob* first = nullptr;
  for (int32_t i = 0; i < objects.getcount(); ++i) {
    Tgob* ob = objects.getItem(i);
    if (!ob) continue;
    if (!first) {
      first = ob;
      continue;
    }
    bool differs;
    switch (code) {
    case style_styleNum:
      differs = ob->styleNumber % 10000 != first->styleNumber % 10000;
      break;
    case style_category:
      differs = ob->category != first->category;
      break;
    case style_notes:
      differs = ob->notes != first->notes;
      break;
    case style_caption:
      differs = ob->fcaption != first->fcaption;
      break;
    default:
      differs = getvalue(*ob, code) != getvalue(*first, code);
      break;
    }
    if (differs) return true;
  }
  return false;
}

bool TmicroStyle::isVarious(const TmicroArray& sel, int32_t code) const {
  if (sel.a.empty()) return false;
  const TmicroLibraryItem& f = *sel.a[0];
  for (size_t i = 1; i < sel.a.size(); ++i) {
    const TmicroLibraryItem& s = *sel.a[i];
    bool differs;
    switch (code) {
    case style_legendname:
      differs = s.legName != f.legName;
      break;
    case style_styleNum:
      differs = s.UserStyleNum != f.UserStyleNum;
      break;
    case style_legendlabel:
      differs = s.legLabel != f.legLabel;
      break;
    case style_name:
      differs = s.name != f.name;
      break;
    case style_category:
      differs = s.category != f.category;
      break;
    case style_notes:
      differs = s.notes != f.notes;
      break;
    default:
      differs = s.getvalue(code) != f.getvalue(code);
      break;
    }
    if (differs) return true;
  }
  return false;
}

bool TmicroStyle::isEqual(const TmicroLibraryItem& style, const Tgob& ob) const {
  if (ob.microstyle.size() != style.codes.size() + 1) return false;
  for (const TPoint& p : ob.microstyle) {
    if (p.x <= 2) continue;
    const int32_t at = msFindPair(style.codes, p.x);
    if (at < 0 || style.codes[size_t(at)].y != p.y) return false;
  }
  return true;
}

bool TmicroStyle::isEqual(uint32_t uid, const Tgob& ob) const {
  const int32_t at = microLibrary->find(uid);
  return at >= 0 && isEqual(*microLibrary->getItem(at), ob);
}

bool TmicroStyle::isEqual(const TmicroLibraryItem& style, const Tgob& ob, int32_t code) const {
  const int32_t i = msFindPair(style.codes, code), j = msFindPair(ob.microstyle, code);
  return i >= 0 && j >= 0 && style.codes[size_t(i)].y == ob.microstyle[size_t(j)].y;
}

bool TmicroStyle::isEqual(uint32_t uid, const Tgob& ob, int32_t code) const {
  const int32_t at = microLibrary->find(uid);
  return at >= 0 && isEqual(*microLibrary->getItem(at), ob, code);
}

void TmicroStyle::restoreDefaults(const TmicroLibraryItem& style, Tgob& ob) const {
  ob.microstyle.assign(1, TPoint{style_predefined, int32_t(style.uid)});
  ob.microstyle.insert(ob.microstyle.end(), style.codes.begin(), style.codes.end());
}

void TmicroStyle::restoreDefaults(uint32_t uid, Tgob& ob) const {
  const int32_t at = microLibrary->find(uid);
  if (at >= 0) restoreDefaults(*microLibrary->getItem(at), ob);
}

void TmicroStyle::restoreDefault(const TmicroLibraryItem& style, Tgob& ob, int32_t code) const {
  const int32_t i = msFindPair(style.codes, code), j = msFindPair(ob.microstyle, code);
  if (i >= 0) {
    if (j >= 0)
      ob.microstyle[size_t(j)].y = style.codes[size_t(i)].y;
    else
      ob.microstyle.push_back(style.codes[size_t(i)]);
  } else if (j >= 0) {
    ob.microstyle.erase(ob.microstyle.begin() + j);
  }
}

void TmicroStyle::restoreDefault(uint32_t uid, Tgob& ob, int32_t code) const {
  const int32_t at = microLibrary->find(uid);
  if (at >= 0) restoreDefault(*microLibrary->getItem(at), ob, code);
}

std::string TmicroStyle::getCaption(const Tgob& ob) const {
  return ob.getcaption();
}

void TmicroStyle::inherit(const Tgob& source, Tgob& target) const {
  if (&source == &target || source.fobtype != target.fobtype) return;
  target.microstyle = source.microstyle;
}

} // namespace korvane
