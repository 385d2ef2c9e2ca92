// Tgob: constructor, destructor, setType, setHjustify, setVjustify, getcol,
// setcol, getDataList, getdata, setdata, updateStyle, styleValue,
// updateBounds, clear, inherit, assign, getarea, getlength. Free routines
// typeSet, ObTypeStr, ObTypeStrs, colTypeStr, colTypeType, gobValue,
// gobColIndex, gobOK.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_Data_internal.h"
#include "foundation/r_base.h"

namespace korvane {

TtypeSet typeSet(std::initializer_list<int32_t> codes) {
  TtypeSet s;
  for (int32_t c : codes)
    if (c >= 0 && c < 256) s.set(size_t(c));
  return s;
}

namespace {

struct TypeName {
  int32_t code;
  const char* one;
  const char* many;
};
constexpr TypeName typeNames[] = {{o_point, "point", "points"},
                                  {o_line, "line", "lines"},
                                  {o_polyGon, "polygon", "polygons"},
                                  {o_multipoint, "multipoint", "multipoints"},
                                  {o_multiline, "multiline", "multilines"},
                                  {o_multipolygon, "multipolygon", "multipolygons"},
                                  {o_text, "text", "text"},
                                  {o_link, "link", "links"},
                                  {o_node, "node", "nodes"},
                                  {o_spoke, "spoke", "spokes"}};

std::string uk2(double d) {
  return madeOs(osNumbers).DoubleToStrUK(d, 2);
}
double ukNumber(const std::string& s) {
  return madeOs(osNumbers).StrToDoubleUK(s);
}
int32_t wholeNumber(const std::string& s) {
  return madeOs(osNumbers).StrToInt(s);
}

// Signed area of one polygon, reorienting rings in place: the outer ring
// clockwise, holes anticlockwise. Sets `reversed` when a ring was turned.
double polygonArea(TpolyXyValues& rings, bool& reversed) {
  TlineMan& lm = getLineman();
  double sum = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    double ar = lm.area(rings[i]);
    if ((i == 0 && ar < 0) || (i > 0 && ar > 0)) {
      std::reverse(rings[i].begin(), rings[i].end());
      ar = -ar;
      reversed = true;
    }
    sum += ar;
  }
  return sum;
}

} // namespace

std::string ObTypeStr(int32_t type) {
  for (const auto& t : typeNames)
    if (t.code == type) return t.one;
  return "";
}

std::string ObTypeStrs(int32_t type) {
  for (const auto& t : typeNames)
    if (t.code == type) return t.many;
  return "";
}

std::string colTypeStr(int32_t code) {
  switch (code) {
  case col_stylenum:
    return "style number";
  case col_obtype:
    return "object type";
  case col_id:
    return "id";
  case col_area:
    return "area m2";
  case col_length:
    return "length m";
  case col_z:
    return "altitude m";
  case col_hectares:
    return "area ha";
  case col_acres:
    return "acres";
  case col_caption:
    return "caption";
  case col_seedx:
    return "seed x";
  case col_seedy:
    return "seed y";
  case col_textHeight:
    return "text height";
  case col_textrotation:
    return "text rotation";
  case col_stylename:
    return "style name";
  case col_serial:
    return "serial";
  default:
    return std::to_string(code);
  }
}

int32_t colTypeType(int32_t code) {
  switch (code) {
  case col_stylenum:
  case col_serial:
    return ftInteger;
  case col_area:
  case col_length:
  case col_z:
  case col_hectares:
  case col_acres:
  case col_seedx:
  case col_seedy:
    return ftDouble;
  default:
    return ftString;
  }
}

namespace {

// More decimal places than the table's places pop-up offers come from the
// file (a dBase field written as 24 digits with 15 decimals) and hold no
// choice of the user's.
constexpr int32_t kChosenPlacesMax = 8;

// A decimal value as its column shows it: with the column's places, or for
// a column of more places than a user chooses, as the shortest text that
// reads back as the value, cut to those places (12.5, not 12.500000000000000).
std::string shownDouble(Tos& o, double v, int32_t places) {
  if (places <= kChosenPlacesMax || !std::isfinite(v)) return o.DoubleToStr(v, places);
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (res.ec != std::errc()) return o.DoubleToStr(v, places);
  const std::string shortest(buf, res.ptr);
  const size_t point = shortest.find('.');
  const int32_t needed = point == std::string::npos ? 0 : int32_t(shortest.size() - point - 1);
  return o.DoubleToString(v, std::min(places, needed));
}

} // namespace

std::string gobValue(Tgob& ob, int32_t code) {
  Tos& o = createOs();
  if (code >= 0) {
    if (code >= maxAttributeIndex) return "";
    std::string v = ob.storedText(code);
    if (ob.g && ob.g->fcolumns && code < ob.g->fcolumns->getcount()) {
      const Tcolumn* c = ob.g->fcolumns->getitem(code);
      if (c && c->fttype == ftDouble) v = shownDouble(o, o.StrToDoubleUK(v), c->decplaces);
    }
    return v;
  }
  switch (code) {
  case col_stylenum:
    return std::to_string(ob.styleNumber);
  case col_obtype:
    return ObTypeStr(ob.fobtype);
  case col_id:
    return ob.fid;
  case col_area:
    return uk2(ob.getarea());
  case col_length:
    return uk2(ob.getlength());
  case col_z:
    return uk2(ob.z);
  case col_hectares:
    return uk2(ob.getarea() / 10000.0);
  case col_acres:
    return uk2(ob.getarea() / sqm_per_acre);
  case col_caption:
    return ob.fcaption;
  case col_seedx:
  case col_seedy: {
    if (ob.g)
      ob.g->getseed(ob);
    else {
      double dx = 0, dy = 0;
      computeSeed(ob, dx, dy);
    }
    return uk2(code == col_seedx ? ob.seedx : ob.seedy);
  }
  case col_stylecodes: {
    std::string r;
    for (const TPoint& p : ob.microstyle) {
      if (!r.empty()) r += ' ';
      r += std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return r;
  }
  case col_textHeight:
    return uk2(ob.textheight);
  case col_textrotation:
    return uk2(ob.textrotation);
  case col_serial:
    return std::to_string(ob.index);
  case col_linelabelmode:
  case col_symbolmultiply:
    return std::to_string(ob.symbolMultiply);
  case col_labelx:
    return uk2(ob.labelx);
  case col_labely:
    return uk2(ob.labely);
  case col_tipx:
    return uk2(ob.tipx);
  case col_tipy:
    return uk2(ob.tipy);
  case col_labelrt:
    return uk2(ob.labelRotation);
  case col_tiptype:
    return std::to_string(ob.tipType);
  case col_vjustify:
    return std::to_string(ob.fVjustify);
  case col_hjustify:
    return std::to_string(ob.fHjustify);
  case col_labelfactor:
    return uk2(ob.labelFactor);
  default:
    return "";
  }
}

int32_t gobColIndex(TgobArray* g, const std::string& name) {
  static const std::pair<const char*, int32_t> names[] = {{"style number", col_stylenum},
                                                          {"object type", col_obtype},
                                                          {"id", col_id},
                                                          {"zq_id", col_id},
                                                          {"z", col_z},
                                                          {"caption", col_caption},
                                                          {"style codes", col_stylecodes},
                                                          {"text height", col_textHeight},
                                                          {"text rotation", col_textrotation},
                                                          {"line label mode", col_linelabelmode}};
  for (const auto& [n, c] : names)
    if (name == n) return c;
  if (g) {
    const int32_t i = g->getColumns().indexOf(name);
    if (i >= 0) return i;
  }
  return col_none;
}

bool gobOK(Tgob& ob) {
  bool ok = !ob.xy.empty();
  if (ok) {
    switch (ob.fobtype) {
    case o_point:
      ok = ob.xy.size() == 1 && ob.xy[0].size() == 1;
      break;
    case o_line:
      ok = ob.xy.size() == 1 && ob.xy[0].size() >= 2;
      break;
    case o_text:
      ok = ob.xy.size() == 1 && !ob.xy[0].empty();
      break;
    case o_polyGon:
      ok =
          std::all_of(ob.xy.begin(), ob.xy.end(), [](const Txyvalues& p) { return p.size() >= 4; });
      break;
    case o_multiline:
      ok =
          std::all_of(ob.xy.begin(), ob.xy.end(), [](const Txyvalues& p) { return p.size() >= 2; });
      break;
    default:
      ok = false;
    }
  }
  if (!ok) {
    ob.setType(o_empty);
    ob.state = gob_invalid;
  }
  return ok;
}

// ---------------------------------------------------------------------------
TgobExtras::TgobExtras() = default;
TgobExtras::~TgobExtras() = default;

Tgob::Tgob() = default;

Tgob::~Tgob() {
  delete fextras;
}

void Tgob::setType(int32_t type) {
  if (type != fobtype) fmeasure = 0; // an area is no length
  fobtype = type;
  if ((type == o_point || type == o_line || type == o_polyGon) && dataid == 0 && g) {
    ++g->highestDataId;
    dataid = g->highestDataId;
  }
  if (type == o_line) {
    tipx = 50;
    symbolMultiply = 0;
  }
}

void Tgob::setHjustify(int32_t value) {
  if (value == -1 || value == 99) {
    fHjustify = 6;
    justifyFlags &= ~1;
  } else {
    fHjustify = value;
    justifyFlags |= 1;
  }
}

void Tgob::setVjustify(int32_t value) {
  if (value == -1) {
    fVjustify = 6;
    justifyFlags &= ~2;
  } else {
    fVjustify = value;
    justifyFlags |= 2;
  }
}

std::string Tgob::getcol(int32_t code) {
  return gobValue(*this, code);
}

std::string Tgob::storedText(int32_t c) const {
  if (c < 0 || size_t(c) >= fdataList.size() || isnull(c)) return {};
  const std::string_view v = fdataList.at(size_t(c));
  if (v.size() > 1 && v.front() == '"' && v.back() == '"')
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

void Tgob::setcol(int32_t code, const std::string& text) {
  if (code >= 0) {
    if (code < maxAttributeIndex) {
      TStrings& d = getDataList();
      if (int32_t(d.size()) <= code) d.resize(size_t(code) + 1);
      // A line break is kept as LF (CR LF and a lone CR become one): the
      // stored lists end each value with CR LF, which a value then never holds.
      std::string v;
      v.reserve(text.size());
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        v += text[i] == '\r' ? '\n' : text[i];
      }
      // Values holding a comma are stored in double quotes, and so are values
      // that begin and end with one, so that reading takes off exactly the
      // quotes added here.
      if (!v.empty() && (v.find(',') != std::string::npos ||
                         (v.size() > 1 && v.front() == '"' && v.back() == '"')))
        v = "\"" + v + "\"";
      d[size_t(code)] = v;
    }
  } else {
    switch (code) {
    case col_stylenum:
      styleNumber = wholeNumber(text);
      break;
    case col_id:
      fid = text;
      break;
    case col_z:
      z = ukNumber(text);
      break;
    case col_caption:
      fcaption = text;
      break;
    case col_stylecodes: {
      std::istringstream in(text);
      std::string pair;
      while (in >> pair) {
        const size_t c = pair.find(',');
        const std::string a = pair.substr(0, c);
        const std::string b = c == std::string::npos ? "" : pair.substr(c + 1);
        updateStyle(wholeNumber(a), wholeNumber(b));
      }
      break;
    }
    case col_textHeight:
      textheight = ukNumber(text);
      break;
    case col_textrotation:
      textrotation = ukNumber(text);
      break;
    case col_linelabelmode:
    case col_symbolmultiply:
      symbolMultiply = wholeNumber(text);
      break;
    case col_labelx:
      labelx = ukNumber(text);
      break;
    case col_labely:
      labely = ukNumber(text);
      break;
    case col_tipx:
      tipx = ukNumber(text);
      break;
    case col_tipy:
      tipy = ukNumber(text);
      break;
    case col_labelrt:
      labelRotation = ukNumber(text);
      break;
    case col_tiptype:
      tipType = wholeNumber(text);
      break;
    case col_vjustify:
      setVjustify(wholeNumber(text));
      break;
    case col_hjustify:
      setHjustify(wholeNumber(text));
      break;
    case col_labelfactor:
      labelFactor = ukNumber(text);
      break;
    default:
      break;
    }
  }
  if (g) g->setChanged(true);
}

void Tgob::setnull(int32_t code) {
  if (code < 0 || code >= maxAttributeIndex) return;
  TStrings& d = getDataList();
  if (int32_t(d.size()) <= code) d.resize(size_t(code) + 1);
  d[size_t(code)] = nullValue;
  if (g) g->setChanged(true);
}

// ---------------------------------------------------------------------------
// TdataValues

namespace {

// A block starts with a 32-bit word: the count n, with the top bit set when
// the ends are 16-bit (every text together shorter than 64 KiB, as nearly
// all are) or the next bit when they are 8-bit (shorter than 256 bytes, as
// most rows of a table are), then the n ends, then the texts.
constexpr uint32_t narrowEnds = 0x80000000u, byteEnds = 0x40000000u;
constexpr uint32_t countBits = ~(narrowEnds | byteEnds);

uint32_t blockHead(const char* b) {
  uint32_t n = 0;
  std::memcpy(&n, b, sizeof n);
  return n;
}

uint32_t blockCount(const char* b) {
  return blockHead(b) & countBits;
}

size_t endBytes(uint32_t head) {
  return head & byteEnds ? 1 : head & narrowEnds ? sizeof(uint16_t) : sizeof(uint32_t);
}

uint32_t blockEnd(const char* b, uint32_t head, size_t i) {
  const char* at = b + sizeof(uint32_t) + endBytes(head) * i;
  if (head & byteEnds) return uint8_t(*at);
  if (head & narrowEnds) {
    uint16_t e = 0;
    std::memcpy(&e, at, sizeof e);
    return e;
  }
  uint32_t e = 0;
  std::memcpy(&e, at, sizeof e);
  return e;
}

const char* blockText(const char* b, uint32_t head) {
  return b + sizeof(uint32_t) + endBytes(head) * (head & countBits);
}

size_t blockBytes(const char* b) {
  const uint32_t head = blockHead(b), n = head & countBits;
  return size_t(blockText(b, head) - b) + (n ? blockEnd(b, head, n - 1) : 0);
}

} // namespace

TdataValues::operator bool() const {
  if (fword & bits) return true;
  const TStrings* l = plain();
  return l && !l->empty();
}

size_t TdataValues::size() const {
  if (packed()) return blockCount(block());
  const TStrings* l = plain();
  return l ? l->size() : 0;
}

std::string_view TdataValues::at(size_t i) const {
  if (!packed()) return (*plain())[i];
  const char* b = block();
  const uint32_t head = blockHead(b);
  const uint32_t from = i ? blockEnd(b, head, i - 1) : 0;
  return std::string_view(blockText(b, head) + from, blockEnd(b, head, i) - from);
}

void TdataValues::unpack() const {
  char* b = block();
  const size_t n = blockCount(b);
  auto values = std::make_unique<TStrings>();
  values->reserve(n);
  for (size_t i = 0; i < n; ++i) values->emplace_back(at(i));
  giveValueBlock(b, blockBytes(b));
  fword = reinterpret_cast<uintptr_t>(values.release()) | madeBit;
}

TStrings& TdataValues::list() {
  if (packed()) unpack();
  if (!plain()) fword |= reinterpret_cast<uintptr_t>(new TStrings());
  return *plain();
}

const TStrings& TdataValues::constList() const {
  if (packed()) unpack();
  if (const TStrings* l = plain()) return *l;
  static const TStrings none;
  return none;
}

void TdataValues::drop() {
  if (packed())
    giveValueBlock(block(), blockBytes(block()));
  else
    delete plain();
  fword &= bits & ~packedBit;
}

void TdataValues::pack(const std::string_view* values, size_t count) {
  size_t text = 0;
  for (size_t i = 0; i < count; ++i) text += values[i].size();
  const uint32_t width = text <= UINT8_MAX ? byteEnds : text <= UINT16_MAX ? narrowEnds : 0;
  const size_t endSize = endBytes(width), ends = endSize * count;
  const size_t bytes = sizeof(uint32_t) + ends + text;
  if (count == 0 || count > countBits || text > UINT32_MAX) {
    // nothing to pack, or more than the block's ends can say: a plain list
    auto list = count ? std::make_unique<TStrings>() : nullptr;
    if (list) {
      list->reserve(count);
      for (size_t i = 0; i < count; ++i) list->emplace_back(values[i]);
    }
    reset();
    fword = reinterpret_cast<uintptr_t>(list.release()) | madeBit;
    return;
  }
  char* b = static_cast<char*>(takeValueBlock(bytes));
  const uint32_t head = uint32_t(count) | width;
  std::memcpy(b, &head, sizeof head);
  char* at = b + sizeof(uint32_t) + ends;
  uint32_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!values[i].empty()) std::memcpy(at + end, values[i].data(), values[i].size());
    end += uint32_t(values[i].size());
    char* e = b + sizeof(uint32_t) + endSize * i;
    if (endSize == 1) {
      *e = char(uint8_t(end));
    } else if (endSize == sizeof(uint16_t)) {
      const uint16_t e16 = uint16_t(end);
      std::memcpy(e, &e16, sizeof e16);
    } else {
      std::memcpy(e, &end, sizeof end);
    }
  }
  reset();
  fword = reinterpret_cast<uintptr_t>(b) | packedBit | madeBit;
}

void TdataValues::pack(const TStrings& values) {
  std::vector<std::string_view> views(values.begin(), values.end());
  pack(views.data(), views.size());
}

void TdataValues::assign(const TdataValues& s) {
  if (&s == this) return;
  if (!s) {
    if (*this) clear();
    return;
  }
  if (s.packed()) {
    const size_t bytes = blockBytes(s.block());
    char* b = static_cast<char*>(takeValueBlock(bytes));
    std::memcpy(b, s.block(), bytes);
    reset();
    fword = reinterpret_cast<uintptr_t>(b) | packedBit | madeBit;
  } else {
    list() = *s;
    fword |= madeBit;
  }
}

TStrings& Tgob::getDataList() {
  return fdataList.make();
}

std::string Tgob::getdata(const std::string& columnName) {
  if (g) {
    const int32_t i = g->getColumns().indexOf(columnName);
    if (i >= 0) return getcol(i);
  }
  if (columnName == "caption" || columnName == "default caption") return fcaption;
  if (columnName == "id" || columnName == "default id") return fid;
  if (columnName == "style" || columnName == "default style") return std::to_string(styleNumber);
  return "";
}

void Tgob::setdata(const std::string& columnName, const std::string& text) {
  if (!g) return;
  const int32_t i = g->getColumns().indexOf(columnName);
  if (i >= 0) setcol(i, text);
}

void Tgob::updateStyle(int32_t code, int32_t value, int32_t def) {
  if (value != def) {
    updateStyle(code, value);
    return;
  }
  auto it = std::find_if(microstyle.begin(), microstyle.end(),
                         [code](const TPoint& p) { return p.x == code; });
  if (it != microstyle.end()) microstyle.erase(it);
}

void Tgob::updateStyle(int32_t code, int32_t value) {
  for (TPoint& p : microstyle)
    if (p.x == code) {
      p.y = value;
      return;
    }
  microstyle.push_back(TPoint{code, value});
}

int32_t Tgob::styleValue(int32_t code, int32_t def) const {
  for (const TPoint& p : microstyle)
    if (p.x == code) return p.y;
  return def;
}

void Tgob::updateBounds(bool changeLabel) {
  bool any = false;
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  auto take = [&](const Txyvalues& part) {
    for (const xyrec& p : part) {
      if (!any) {
        bx1 = bx2 = p.x;
        by1 = by2 = p.y;
        any = true;
      } else {
        bx1 = std::min(bx1, p.x);
        by1 = std::min(by1, p.y);
        bx2 = std::max(bx2, p.x);
        by2 = std::max(by2, p.y);
      }
    }
  };
  if (fobtype == o_multipolygon) {
    for (const TpolyXyValues& poly : polyxy)
      for (const Txyvalues& ring : poly) take(ring);
  } else {
    for (const Txyvalues& part : xy) take(part);
  }
  if (any) {
    x1 = bx1;
    y1 = by1;
    x2 = bx2;
    y2 = by2;
  }
  if (changeLabel) seedx = seed_unset;
  fmeasure = 0;
}

void Tgob::clear() {
  if (fdataList) fdataList.clear();
  polyxy.clear();
  xy.clear();
  microstyle.clear();
  validTimes.clear();
  fobtype = 0;
  styleNumber = 0;
  state = gob_normal;
  textheight = 5.0;
  textrotation = 0;
  labelRotation = 0;
  labelFactor = 1.0;
  labelJustify = 0;
  fHjustify = 6;
  fVjustify = 6;
  justifyFlags = 0;
  tipType = 0;
  tipx = 0;
  tipy = 0;
  symbolMultiply = 100;
  fcaption.clear();
  fid.clear();
  fmeasure = 0;
  seedx = seed_unset;
  z = 0;
}

void Tgob::inherit(const Tgob& s, bool withData) {
  if (&s == this) return;
  uid = s.uid;
  styleNumber = s.styleNumber;
  textheight = s.textheight;
  textrotation = s.textrotation;
  labelRotation = s.labelRotation;
  labelFactor = s.labelFactor;
  labelJustify = s.labelJustify;
  setHjustify(s.fHjustify);
  setVjustify(s.fVjustify);
  fcaption = s.fcaption;
  fid = s.fid;
  z = s.z;
  fmeasure = 0;
  if (withData) fdataList.assign(s.fdataList);
  microstyle = s.microstyle;
  validTimes = s.validTimes;
}

void Tgob::assign(const Tgob& s) {
  if (&s == this) return;
  clear();
  setType(s.fobtype);
  dataid = s.dataid;
  x1 = s.x1;
  y1 = s.y1;
  x2 = s.x2;
  y2 = s.y2;
  z = s.z;
  inherit(s, true);
  labelx = s.labelx;
  labely = s.labely;
  tipx = s.tipx;
  tipy = s.tipy;
  tipType = s.tipType;
  symbolMultiply = s.symbolMultiply;
  seedx = seed_unset;
  // the area comes along, as before; a line measures itself again
  fmeasure = s.fobtype == o_polyGon || s.fobtype == o_multipolygon ? s.fmeasure : 0;
  if (s.fobtype == o_multipolygon)
    polyxy = s.polyxy;
  else
    xy = s.xy;
  styleNumber = s.styleNumber;
}

double Tgob::getarea() {
  bool reversed = false;
  if (fobtype == o_polyGon) {
    if (!(fmeasure > 0)) fmeasure = polygonArea(xy, reversed);
  } else if (fobtype == o_multipolygon) {
    if (!(fmeasure > 0)) {
      fmeasure = 0;
      for (TpolyXyValues& poly : polyxy.ref()) fmeasure += polygonArea(poly, reversed);
    }
  } else {
    return 0;
  }
  if (reversed && g) g->setChanged(true);
  return fmeasure;
}

double Tgob::getlength() {
  TlineMan& lm = getLineman();
  // A line keeps its length; a polygon's cache holds its area, so its
  // outline is measured each time.
  if (fobtype == o_line || fobtype == o_multiline) {
    if (fmeasure == 0)
      for (const Txyvalues& part : xy) fmeasure += lm.linelength(part);
    return fmeasure;
  }
  double length = 0;
  if (fobtype == o_polyGon)
    for (const Txyvalues& part : xy) length += lm.linelength(part);
  else if (fobtype == o_multipolygon)
    for (const TpolyXyValues& poly : polyxy)
      for (const Txyvalues& ring : poly) length += lm.linelength(ring);
  return length;
}

} // namespace korvane
